#pragma once
// A small store server for tests and book makers, on the loopback only. It answers the
// store client's BOR JSON-RPC batches (accounts kept in memory), serves the catalogue, store
// resources and book zips from a folder (byte ranges too), answers the time service, logs every
// request without its keys, and misbehaves on demand.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/formats/Value.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace TestStore {

enum class Fault {
  None,
  HttpError,    // status 500 for RPC calls
  ErrorAnswer,  // every request of a batch answered with an error map
  Stall,        // hold the answer until told otherwise or the server stops (bounded)
  Drop,         // close the connection without an answer
  Garbage,      // a body that is not BOR
  NoRange,      // a ranged file request answered whole with 200
  HostileZip,   // every .zip served as an archive whose entry climbs out of its folder
  WrongRange,   // a ranged file request answered 206 with the range one byte further on
  EmptyRange,   // a ranged file request answered 206 with its Content-Range and no body
};

// "none", "http-error", "error-answer", "stall", "drop", "garbage", "no-range", "hostile-zip",
// "wrong-range", "empty-range". A stall or drop set for the method "GET" holds or drops file
// requests instead of RPC batches.
std::optional<Fault> FaultNamed(const std::string& name);
const char* NameOf(Fault fault);

// One JSON-RPC request as the server saw it.
struct Call {
  std::string method;
  int32_t id = 0;
  Value params;
  bool sentUserKey = false;
  bool knownUserKey = false;
  bool rightAccessKey = false;
  std::string language;
};

class Server {
 public:
  // Files are served from root (may be empty: no files).
  explicit Server(std::string root = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 (port 0: a free one) and serves on a thread. Returns the port, or -1.
  int Start(int port = 0);
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string base() const;

  // The access key requests must carry; a request with another one gets 403. Empty: any.
  void SetAccessKey(std::string key);
  // A fault for the next `count` matching requests (-1: until changed). `method` limits an RPC
  // fault to batches holding that method (empty: every batch). A stalled answer is held until
  // the next SetFault (or the server stops, or 30 s).
  void SetFault(Fault fault, int count = -1, std::string method = {});
  Fault fault() const;
  // Answers batches of two or more in reverse order (the client must match by id).
  void SetReverseBatches(bool reverse) { reverse_ = reverse; }
  void SetServerTime(int32_t seconds) { serverTime_ = seconds; }
  // Version records (version, platform, deviceId) that "user/get_versions" adds to every
  // account's own.
  void AddVersionRecord(const std::string& version, const std::string& platform);

  // What arrived.
  std::vector<Call> calls() const;
  std::vector<Call> callsOf(const std::string& method) const;
  std::vector<std::string> log() const;
  // Every event record accepted by "events/bulk", in arrival order.
  std::vector<Value> events() const;
  int accounts() const;
  // The most batches holding `method` that were being answered at once.
  int maxConcurrent(const std::string& method) const;
  // Writes each log line here as well (the tool prints them).
  void SetLogSink(std::function<void(const std::string&)> sink);

 private:
  struct Account {
    std::string userKey;
    int32_t userId = 0;
    std::string email, password, deviceId, service, socialId;
    std::vector<std::pair<std::string, std::string>> versions;  // version, platform
    ValueMap favorites;
  };

  void HandleRpc(const httplib::Request& req, httplib::Response& res);
  void HandleControl(const httplib::Request& req, httplib::Response& res);
  bool HandleFileFault(const httplib::Request& req, httplib::Response& res);
  Value Answer(const std::string& method, const ValueMap& params, Account* account, const std::string& deviceHint);
  Account& NewAccount();
  Account* AccountByKey(const std::string& key);
  bool TakeFault(Fault wanted, const std::vector<std::string>& methods);
  void Log(const std::string& line);
  void StallWhile();

  std::string root_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> reverse_{false};
  std::atomic<int32_t> serverTime_{1700000000};

  mutable std::mutex mutex_;
  std::string accessKey_;
  Fault fault_ = Fault::None;
  // Counts SetFault calls: a stalled answer is held until the next one.
  uint64_t faultEpoch_ = 0;
  int faultCount_ = -1;
  std::string faultMethod_;
  std::vector<Call> calls_;
  std::map<std::string, int> concurrent_, maxConcurrent_;
  std::vector<std::string> log_;
  std::vector<Value> events_;
  std::vector<std::unique_ptr<Account>> accounts_;
  std::vector<std::pair<std::string, std::string>> extraVersions_;
  std::vector<Value> rates_;
  std::function<void(const std::string&)> sink_;
  uint64_t keySeed_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace TestStore
