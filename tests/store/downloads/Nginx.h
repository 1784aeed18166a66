/*
 * Start() settles the port, writes a configuration for it, spawns the program and tries to connect
 * until it answers; Stop() ends the process and collects its exit status. Both go by pid_, which
 * is positive while a child is running and -1 otherwise, so a second Start() or Stop() does
 * nothing. port_ outlives a stop, and passing it to the next Start() keeps the address. Tests
 * learn from Requests() which ranges were asked.
 */
#pragma once
// Runs the system's nginx for one test: its own prefix, configuration, pid and log files in a
// temporary folder, serving only that folder's "www" on a free loopback port, in the
// foreground (no daemon, no master), stopped by the test. Every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// POSIX leaves this declaration to the program. It hands the test's environment on to nginx.
extern char** environ;

namespace DownloadTest {

class Nginx {
 public:
  // The nginx program, or empty when it is not installed.
  static std::string Program() {
    // The first path that may be executed wins.
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
      if (access(p, X_OK) == 0) return p;
    return {};
  }

  explicit Nginx(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_ + "/www");
    std::filesystem::create_directories(folder_ + "/temp");
  }
  // Ends the process even when a failed assertion leaves the test early.
  ~Nginx() { Stop(); }

  std::string www() const { return folder_ + "/www"; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Starts on `port` (0: a free one). False when nginx did not come up within 10 s.
  bool Start(int port = 0) {
    // With nginx already running, `port` is ignored and the present one stays.
    if (pid_ > 0) return true;
    port_ = port > 0 ? port : FreePort();
    if (port_ <= 0) return false;
    // Needs port_, which goes into the listen line.
    WriteConfig();
    const std::string program = Program();
    const std::string conf = folder_ + "/nginx.conf";
    const std::string errors = folder_ + "/error.log";
    // "-e" names the error log on the command line, so messages from before the configuration is
    // read land there too.
    std::vector<std::string> args = {program, "-p", folder_ + "/", "-c", conf, "-e", errors};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until the spawn. The list
    // has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    pid_ = pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Accepts()) return true;
      int status = 0;
      // nginx may exit at once, for example over a bad configuration; this notices it without
      // waiting out the 10 s. The call has also reaped the child, so pid_ is cleared to keep
      // Stop() from signalling a number that may be reused.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
  }

  // Stops the server: a quit signal, then a kill after 5 s.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid returns 0 as long as the child runs; its pid or an error ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        kill(pid_, SIGKILL);
        // Waits without a limit, as SIGKILL cannot be ignored, and leaves no zombie behind.
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

  // Request lines of the access log ("GET /path?query HTTP/1.1") with their Range header.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    // A log that does not exist yet gives an empty list.
    std::ifstream in(folder_ + "/access.log");
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  void ClearRequests() const { std::ofstream(folder_ + "/access.log", std::ios::trunc); }
  std::string ErrorLog() const {
    std::ifstream in(folder_ + "/error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick one, and getsockname reads which it was.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
    // Closed again, because nginx has to bind the same port itself.
    close(fd);
    return port;
  }

  bool Accepts() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    // Only connects and sends no request; success means that the port is listening.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
  }

  void WriteConfig() const {
    const std::string t = folder_ + "/temp";
    // The stream is closed at the end of this method, so the file is complete before nginx is
    // spawned.
    std::ofstream conf(folder_ + "/nginx.conf", std::ios::trunc);
    // Without daemon and master the spawned pid is the serving process itself, so the signals and
    // waits of Stop() reach it. The tests search the access log for "[bytes=" and "] 206", so
    // log_format has to keep the range in brackets with the status behind it. The temp paths keep
    // nginx out of system folders that the test's user may not write to.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << folder_ << "/nginx.pid;\n"
         << "error_log " << folder_ << "/error.log warn;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  log_format ranged '$request [$http_range] $status';\n"
         << "  access_log " << folder_ << "/access.log ranged;\n"
         << "  client_body_temp_path " << t << "/body;\n"
         << "  proxy_temp_path " << t << "/proxy;\n"
         << "  fastcgi_temp_path " << t << "/fastcgi;\n"
         << "  uwsgi_temp_path " << t << "/uwsgi;\n"
         << "  scgi_temp_path " << t << "/scgi;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << ";\n"
         << "    root " << folder_ << "/www;\n"
         << "    location / { autoindex off; }\n"
         << "  }\n"
         << "}\n";
  }

  std::string folder_;
  // -1 until the first Start(), so base() is of use only after that.
  int port_ = -1;
  pid_t pid_ = -1;
};

}  // namespace DownloadTest
