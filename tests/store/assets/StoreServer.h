/*
 * Test code calls the public methods from its own thread while Handle answers on httplib's pool
 * threads. The two sides meet in maps guarded by one mutex, and a condition variable lets Release
 * and Stop wake stalled handlers. Handle records the request first, then answers according to the
 * mode stored for the path. Start must come before base(), because the port is picked while
 * binding.
 */
#pragma once
// A loopback store server for the tests: serves "data.time", "data.bor", resources and the
// time service under /store, counts every request by path, and can answer with errors,
// garbage, or stall until told to go on (every stall is bounded and ends when the server
// stops).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace StoreTest {

class StoreServer {
 public:
  enum class Mode { Ok, Error, Garbage, Stall };

  ~StoreServer() { Stop(); }

  void Start() {
    server_ = std::make_unique<httplib::Server>();
    // A stalled request occupies its thread, so the pool must be larger than the number of stalls
    // a test holds at once. httplib takes ownership of the returned queue.
    server_->new_task_queue = [] { return new httplib::ThreadPool(12); };
    // One request per connection, so idle connections do not hold pool threads.
    server_->set_keep_alive_max_count(1);
    // The captured part is the path after /store/, without the query: "/store/covers/x.png?t=5"
    // arrives in Handle as "covers/x.png".
    server_->Get(R"(/store/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      Handle(req.matches[1].str(), req, res);
    });
    stopping_ = false;
    // Binding happens on the calling thread, so the port is known before Start returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits up to 500 x 2 ms = 1 s for the listener, since stop() is meant for a server that is
    // already running.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  void Stop() {
    {
      // The flag changes under the lock, so a handler between testing its condition and falling
      // asleep cannot miss the wake-up.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // Makes a second Stop harmless, such as the destructor's after an explicit call. Stalled
    // handlers are woken before the join, which would otherwise wait for them.
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/store"; }

  // Content and mode of one path ("data.time", "data.bor", "covers/x.png", "timestamp").
  void Serve(const std::string& path, std::string body, Mode mode = Mode::Ok) {
    std::lock_guard lock(mutex_);
    files_[path] = {std::move(body), mode};
  }
  void SetMode(const std::string& path, Mode mode) {
    std::lock_guard lock(mutex_);
    // A path not served before gets an entry with an empty body.
    files_[path].mode = mode;
  }
  // Lets stalled requests of that path answer (with their content).
  void Release(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      // The release is permanent: later stalled requests for this path answer without waiting.
      released_.insert(path);
    }
    wake_.notify_all();
  }

  int hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  // Includes requests answered with 404, because Handle counts before it looks the path up.
  int totalHits() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [p, h] : hits_) n += h;
    return n;
  }
  // Counts stalled requests only; the other modes answer without touching it.
  int inFlight() const { return inFlight_; }
  int maxInFlight() const { return maxInFlight_; }
  std::string lastQuery(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = queries_.find(path);
    return it == queries_.end() ? std::string() : it->second;
  }

 private:
  struct File {
    std::string body;
    Mode mode = Mode::Ok;
  };

  void Handle(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    File file;
    {
      std::lock_guard lock(mutex_);
      ++hits_[path];
      queries_[path] = req.has_param("t") ? req.get_param_value("t") : std::string();
      auto it = files_.find(path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      // Works on a copy, so the lock is not held while answering and a later Serve does not alter
      // this answer.
      file = it->second;
    }
    switch (file.mode) {
      case Mode::Ok:
        res.set_content(file.body, "application/octet-stream");
        return;
      case Mode::Error:
        res.status = 500;
        res.set_content("server error", "text/plain");
        return;
      case Mode::Garbage:
        res.set_content("<html>not what you asked for</html>", "text/html");
        return;
      case Mode::Stall: {
        const int now = ++inFlight_;
        // Raises the peak without a lock. A failed exchange reloads seen, so the loop ends once
        // this thread has stored its value or another has stored one at least as large.
        for (int seen = maxInFlight_; now > seen && !maxInFlight_.compare_exchange_weak(seen, now);) {
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::seconds(20), [&] { return stopping_ || released_.count(path) > 0; });
        // Tells a release apart from a stop or the 20 s limit: only a released request gets its
        // content, the others get 503.
        const bool released = released_.count(path) > 0;
        lock.unlock();
        --inFlight_;
        if (released) {
          res.set_content(file.body, "application/octet-stream");
        } else {
          res.status = 503;
        }
        return;
      }
    }
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, File> files_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> queries_;
  std::set<std::string> released_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
};

}  // namespace StoreTest
