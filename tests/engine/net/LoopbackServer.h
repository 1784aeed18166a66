#pragma once

// A cpp-httplib server on 127.0.0.1 and a free port, started and stopped by the test that owns
// it. Register handlers on server() before Start(). Handlers that stall should wait through
// SleepUnlessStopping so that Stop() never hangs.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace TestSupport {

class LoopbackServer {
public:
    // Plain HTTP.
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) { configure(); }

    // HTTPS with the given PEM certificate (chain) and private key.
    LoopbackServer(const std::string& certPath, const std::string& keyPath)
        : server_(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())),
          tls_(true) {
        if (!server_->is_valid())
            throw std::runtime_error("TLS server could not load " + certPath);
        configure();
    }

    ~LoopbackServer() { Stop(); }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return *server_; }

    void Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void Stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    bool stopping() const { return stopping_; }

    // "http://127.0.0.1:PORT" + path (https for a TLS server).
    std::string url(const std::string& path = "/") const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
               path;
    }

    // Sleeps up to seconds; returns false early when the server is stopping.
    bool SleepUnlessStopping(double seconds) const {
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            if (stopping_)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void configure() {
        // One request per connection, so no worker idles in keep-alive when the test stops.
        server_->set_keep_alive_max_count(1);
    }

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace TestSupport
