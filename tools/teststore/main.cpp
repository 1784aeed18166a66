// teststore --root DIR --port N [--access-key-file FILE] [--fault NAME[:COUNT]] [--reverse]
// A local store server on 127.0.0.1 for book makers and tests. Port 0 picks a free port; the
// port is printed as "teststore: listening on http://127.0.0.1:PORT". Every request is logged on
// stdout (keys never). POST /control?fault=NAME[&count=N][&method=M] changes the fault.
// Files are served from DIR as they lie: the catalogue at DIR/STORE_NAME/data.time and
// data.bor, and a book's zips under the fragment that "book/get_link" gives ("/books/KEY/"),
// so DIR/STORE_NAME/books/KEY/PLATFORM-LANGUAGE.zip.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tools/teststore/TestStore.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage(const char* why) {
  std::fprintf(stderr,
               "teststore: %s\n"
               "usage: teststore --root DIR --port N [--access-key-file FILE] [--fault NAME[:COUNT]] [--reverse]\n"
               "faults: none http-error error-answer stall drop garbage no-range hostile-zip\n",
               why);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string root;
  int port = -1;
  std::string keyFile;
  std::string fault;
  bool reverse = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--root") {
      const char* v = next();
      if (!v) return Usage("--root needs a folder");
      root = v;
    } else if (arg == "--port") {
      const char* v = next();
      char* end = nullptr;
      const long n = v ? std::strtol(v, &end, 10) : -1;
      if (!v || *end || n < 0 || n > 65535) return Usage("--port needs a number from 0 to 65535");
      port = static_cast<int>(n);
    } else if (arg == "--access-key-file") {
      const char* v = next();
      if (!v) return Usage("--access-key-file needs a file");
      keyFile = v;
    } else if (arg == "--fault") {
      const char* v = next();
      if (!v) return Usage("--fault needs a name");
      fault = v;
    } else if (arg == "--reverse") {
      reverse = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage("a local store server");
      return 0;
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (port < 0) return Usage("--port is required");

  TestStore::Server server(root);
  if (!keyFile.empty()) {
    // From a file, so that the key never shows in a process list.
    std::ifstream in(keyFile);
    std::string key;
    if (!in || !std::getline(in, key)) return Usage("cannot read the access-key file");
    server.SetAccessKey(key);
  }
  if (!fault.empty()) {
    const auto colon = fault.find(':');
    const auto kind = TestStore::FaultNamed(fault.substr(0, colon));
    if (!kind) return Usage(("unknown fault " + fault).c_str());
    const int count = colon == std::string::npos ? -1 : std::atoi(fault.c_str() + colon + 1);
    server.SetFault(*kind, count);
  }
  server.SetReverseBatches(reverse);
  server.SetLogSink([](const std::string& line) {
    std::printf("teststore: %s\n", line.c_str());
    std::fflush(stdout);
  });
  if (server.Start(port) < 0) {
    std::fprintf(stderr, "teststore: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("teststore: listening on %s\n", server.base().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}
