/*
 * Runs an httplib server beside the test: listening has its own thread, and Handle runs on
 * httplib's workers while the test steps the client. Start binds before it starts the thread, so
 * port() and base() are settled once it returns; Stop keeps both, which lets a test come back on
 * the same port. Handle reads the mode for each request, so SetMode takes effect while the server
 * runs. The collected records share mutex_, are handed out as copies, and survive a Stop and a new
 * Start.
 */
#pragma once
// A loopback analytics server for the tests: records every batch it accepts and can answer
// with errors, stall, answer an HTML page, or be down (stopped, same port when restarted).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/formats/JSON.h"

namespace ServicesTest {

class AnalyticsServer {
 public:
  enum class Mode { Ok, ErrorMember, Html, Http500, PlainOk, Stall };

  ~AnalyticsServer() { Stop(); }

  // Port 0 takes a free one; otherwise that port (a server back after being down).
  void Start(int port = 0) {
    server_ = std::make_unique<httplib::Server>();
    server_->set_keep_alive_max_count(1);
    server_->Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    stopping_ = false;
    if (port == 0) {
      port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
      port_ = port;
    } else {
      throw std::runtime_error("cannot bind the loopback port again");
    }
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // httplib's stop() acts on a running server only, so wait up to 1 s (500 times 2 ms) for the
    // thread to get there.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  void Stop() {
    // Set before the join, since a stalled Handle would otherwise keep its worker, and with it the
    // join, for up to 10 s.
    stopping_ = true;
    // A call before Start or after an earlier Stop finds no thread to join; the destructor depends
    // on this.
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }
  int port() const { return port_; }
  void SetMode(Mode mode) { mode_ = mode; }

  // The events of every batch answered with success, in arrival order.
  std::vector<Value> accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  std::vector<std::size_t> batchSizes() const {
    std::lock_guard lock(mutex_);
    return batchSizes_;
  }
  int requests() const { return requests_; }
  Value lastEnvelope() const {
    std::lock_guard lock(mutex_);
    return lastEnvelope_;
  }
  std::string lastContentType() const {
    std::lock_guard lock(mutex_);
    return contentType_;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    // Counted on arrival, so a test can see a request that Stall is still holding.
    ++requests_;
    Value envelope = NuvoraWerk::Prefs::JSON::Decode(req.body);
    {
      std::lock_guard lock(mutex_);
      lastEnvelope_ = envelope;
      contentType_ = req.get_header_value("Content-Type");
    }
    switch (mode_.load()) {
      case Mode::Ok: {
        std::lock_guard lock(mutex_);
        if (envelope.IsMap()) {
          Value params = envelope.AsMap()->Get("params");
          if (params.IsMap()) {
            Value events = params.AsMap()->Get("events");
            if (events.IsList()) {
              // Recorded before the answer leaves, so tests also wait for the client's upload to
              // end before they read its queue.
              for (const Value& e : *events.AsList()) accepted_.push_back(e);
              batchSizes_.push_back(events.AsList()->size());
            }
          }
        }
        res.set_content(R"({"jsonrpc":"2.0","id":1,"result":"ok"})", "application/json");
        return;
      }
      case Mode::ErrorMember:
        res.set_content(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"rejected"}})",
                        "application/json");
        return;
      case Mode::Html:
        res.set_content("<html><body>Service temporarily unavailable</body></html>", "text/html");
        return;
      case Mode::Http500:
        res.status = 500;
        // The body claims success, so only the status tells the client to refuse.
        res.set_content(R"({"jsonrpc":"2.0","id":1,"result":"ok"})", "application/json");
        return;
      case Mode::PlainOk:
        res.set_content("OK", "text/plain");
        return;
      case Mode::Stall:
        // Holds for at most 1000 times 10 ms = 10 s. A change to another mode ends the hold but
        // still gives 503 and records nothing, as the switch above read the mode once.
        for (int i = 0; i < 1000 && !stopping_ && mode_ == Mode::Stall; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = 503;
        return;
    }
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<Mode> mode_{Mode::Ok};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<Value> accepted_;
  std::vector<std::size_t> batchSizes_;
  Value lastEnvelope_;
  std::string contentType_;
};

}  // namespace ServicesTest
