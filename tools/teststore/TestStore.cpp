/*
 * Runs a local HTTP server that plays a book store for tests: it answers batches of BOR-encoded
 * calls, serves files from a root folder and misbehaves on request. A test sets a fault through
 * SetFault or the /control path; the handlers claim it with TakeFault, which counts it down. Calls
 * go through HandleRpc, which records them and lets Answer work on the accounts held in memory.
 * Handlers run on the server's threads while tests read the results, so the shared records are
 * guarded by mutex_. Start must succeed before base() gives a usable address, and Stop ends
 * stalled answers before joining the thread.
 */
#include "tools/teststore/TestStore.h"

#include <httplib.h>

#include <algorithm>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/formats/BOR.h"

namespace TestStore {

namespace {

// Used both to register the handler and to keep these requests out of the general request log.
constexpr const char* kRpcPath = "/api/vodozadud.bor";
// The longest a stalled answer is held, so that a forgotten stall cannot hang a test.
constexpr int kStallLimitMs = 30000;

// Read in both directions, by FaultNamed and by NameOf. A new Fault needs a row here, or it cannot
// be set through /control and is logged as "none".
const std::pair<Fault, const char*> kFaultNames[] = {
    {Fault::None, "none"},       {Fault::HttpError, "http-error"}, {Fault::ErrorAnswer, "error-answer"},
    {Fault::Stall, "stall"},     {Fault::Drop, "drop"},            {Fault::Garbage, "garbage"},
    {Fault::NoRange, "no-range"}, {Fault::HostileZip, "hostile-zip"}, {Fault::WrongRange, "wrong-range"},
    {Fault::EmptyRange, "empty-range"},
};

// Methods whose caller must send a known user key.
bool NeedsUserKey(const std::string& method) {
  // Methods that Answer does not know are also true here, so without a known key they get the user
  // key error and not "Method not found". Answer relies on this test when it uses account without
  // looking for null.
  return method != "user/mobile_register" && method != "rateus/history" && method != "rateus/create";
}

// A missing key and a value that is not a string both give an empty string, so callers test for
// empty and not for a type.
std::string Text(const ValueMap& map, const char* key) {
  const Value v = map.Get(key);
  return v.IsString() ? v.ToStdString() : std::string();
}

// Builds the error object of an answer. The data key is left out when data is null, not sent as a
// null.
Value Error(int32_t code, const std::string& message, Value data = Value()) {
  auto e = std::make_shared<ValueMap>();
  e->Set("code", code);
  e->Set("message", message);
  if (!data.IsNull()) e->Set("data", data);
  return Value(e);
}

// A plain file name segment: letters, digits, '-', '_', '.', and not a way up.
bool PlainSegment(const std::string& s) {
  // The two dot names would pass the character test below, so they are refused first. A slash is
  // not among the accepted characters, so one segment cannot reach into another folder.
  if (s.empty() || s == "." || s == "..") return false;
  // The unsigned type matters: isalnum is undefined for the negative values a plain char may hold.
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

// Zip numbers are stored with the low byte first, whatever the byte order of the machine: 0x0102
// is appended as 02 01.
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
// Also low byte first: 0x04034b50 becomes 50 4b 03 04, the "PK" mark at the start of a zip entry.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A stored (uncompressed) zip archive of one entry named to climb out of the folder it is
// unpacked into.
std::string HostileZip() {
  // The name is what the test is about; the rest of the archive is well formed, so that an
  // unpacker gets as far as looking at the name.
  const std::string name = "../../escaped.txt";
  const std::string data = "this file must not be written outside the book folder\n";
  const uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  std::string zip;
  // The local header comes first: 30 fixed bytes, then the 17 bytes of the name and the 54 bytes
  // of data. Both sizes are the same because the entry is stored without compression.
  Put32(zip, 0x04034b50);
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put32(zip, crc);
  Put32(zip, static_cast<uint32_t>(data.size()));
  Put32(zip, static_cast<uint32_t>(data.size()));
  Put16(zip, static_cast<uint16_t>(name.size()));
  Put16(zip, 0);
  zip += name;
  zip += data;
  // The central directory starts here, at 30 + 17 + 54 = 101. The end record must repeat this
  // offset, so it is measured before anything more is appended.
  const uint32_t central = static_cast<uint32_t>(zip.size());
  // The directory entry repeats the checksum, sizes and name of the local header, and the two have
  // to agree. Its last number is the offset of that header, 0 because the entry opens the archive.
  Put32(zip, 0x02014b50);
  Put16(zip, 20);
  Put16(zip, 20);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put32(zip, crc);
  Put32(zip, static_cast<uint32_t>(data.size()));
  Put32(zip, static_cast<uint32_t>(data.size()));
  Put16(zip, static_cast<uint16_t>(name.size()));
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put32(zip, 0);
  Put32(zip, 0);
  zip += name;
  const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;
  // The end record gives one entry on this disk and one in all, then the size and the offset of
  // the directory. A reader starts from here to find the entries.
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 1);
  Put16(zip, 1);
  Put32(zip, centralSize);
  Put32(zip, central);
  Put16(zip, 0);
  return zip;
}

}  // namespace

// An unknown name gives nullopt and not Fault::None, so that HandleControl can tell a misspelt
// fault from a request to clear it.
std::optional<Fault> FaultNamed(const std::string& name) {
  for (const auto& [fault, text] : kFaultNames)
    if (name == text) return fault;
  return std::nullopt;
}

const char* NameOf(Fault fault) {
  for (const auto& [f, text] : kFaultNames)
    if (f == fault) return text;
  return "none";
}

Server::Server(std::string root) : root_(std::move(root)) {}

// A std::thread that is still joinable when destroyed ends the program, so the server is stopped
// and joined first.
Server::~Server() { Stop(); }

// Start fills port_, with -1 when binding fails, so the address is of use only after a successful
// Start.
std::string Server::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void Server::SetAccessKey(std::string key) {
  std::lock_guard lock(mutex_);
  accessKey_ = std::move(key);
}

// A negative count keeps the fault until it is replaced, a positive one lets it apply that many
// times, and 0 means that it never applies. An empty method matches every call. The epoch grows
// even when the same fault is set again, and this is what releases answers that StallWhile is
// holding.
void Server::SetFault(Fault fault, int count, std::string method) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  ++faultEpoch_;
  faultCount_ = count;
  faultMethod_ = std::move(method);
}

// Gives None once a counted fault has been used up, since TakeFault clears it with the last use.
Fault Server::fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

// These records are listed by user/get_versions for whichever account asks, ahead of the account's
// own.
void Server::AddVersionRecord(const std::string& version, const std::string& platform) {
  std::lock_guard lock(mutex_);
  extraVersions_.emplace_back(version, platform);
}

// Returns a copy taken under the lock, so a test can walk through it while requests still arrive.
// Calls that were refused or hit by a fault are in it too, as HandleRpc records them beforehand.
std::vector<Call> Server::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<Call> Server::callsOf(const std::string& method) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.method == method) out.push_back(c);
  return out;
}

std::vector<std::string> Server::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<Value> Server::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The highest number of calls of this method under way at one moment, 0 if it was never called.
// Two calls of it in the same batch count as two.
int Server::maxConcurrent(const std::string& method) const {
  std::lock_guard lock(mutex_);
  auto it = maxConcurrent_.find(method);
  return it == maxConcurrent_.end() ? 0 : it->second;
}

int Server::accounts() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(accounts_.size());
}

void Server::SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

// The sink is copied under the lock and called after its release, so a sink may use the server's
// other methods without blocking on mutex_. With several threads the sink may therefore see lines
// in another order than log_ holds them.
void Server::Log(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(line);
    sink = sink_;
  }
  if (sink) sink(line);
}

// Called with the fault that a handler is about to act on; counts it down when it applies.
bool Server::TakeFault(Fault wanted, const std::vector<std::string>& methods) {
  std::lock_guard lock(mutex_);
  // Testing and counting down happen under one lock, so two requests at the same time cannot both
  // take the last use.
  if (fault_ != wanted || faultCount_ == 0) return false;
  // With a method set, one entry of the list must equal it. An empty list then never matches, so a
  // hostile-zip fault works only without a method.
  if (!faultMethod_.empty()) {
    bool found = false;
    for (const std::string& m : methods) found = found || m == faultMethod_;
    if (!found) return false;
  }
  // A count of 2 goes to 1 and then to 0, and at 0 the fault becomes None. A count of -1 skips the
  // decrement and stays in force. The epoch is left alone here, so using up a single stall does
  // not release the very answer it is stalling.
  if (faultCount_ > 0 && --faultCount_ == 0) fault_ = Fault::None;
  return true;
}

void Server::StallWhile() {
  // Holds the calling handler until SetFault is called, Stop begins or the limit is reached, which
  // is 3000 rounds of 10 ms. The epoch at entry is kept, so another stall set later also ends this
  // one.
  uint64_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    epoch = faultEpoch_;
  }
  for (int waited = 0; waited < kStallLimitMs && !stopping_; waited += 10) {
    {
      // The lock is held only for the comparison and not during the sleep; otherwise SetFault
      // could not get in to end the stall.
      std::lock_guard lock(mutex_);
      if (faultEpoch_ != epoch) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Returns the port in use, or -1 when binding fails. Port 0 asks for a free one. Restarting stops
// the old server first, but the accounts, calls and fault of this object are kept.
int Server::Start(int port) {
  Stop();
  http_ = std::make_unique<httplib::Server>();
  stopping_ = false;
  http_->Post(kRpcPath, [this](const httplib::Request& req, httplib::Response& res) { HandleRpc(req, res); });
  http_->Post("/control", [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); });
  http_->Get("/timestamp", [this](const httplib::Request& req, httplib::Response& res) {
    Log("GET /timestamp -> 200");
    (void)req;
    res.set_content(std::to_string(serverTime_.load()), "text/plain");
  });
  // This runs ahead of the routes and the mounted folder, which lets a fault take the place of a
  // file that would otherwise be served normally.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return HandleFileFault(req, res) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    // These paths have handlers that write their own lines, with details such as the method names
    // that are not visible here.
    if (req.path == kRpcPath || req.path == "/control" || req.path == "/timestamp") return;
    std::string line = req.method + " " + req.path;
    if (req.has_header("Range")) line += " [" + req.get_header_value("Range") + "]";
    Log(line + " -> " + std::to_string(res.status));
  });
  // Without an existing root folder nothing is mounted, and only the registered routes answer.
  if (!root_.empty() && std::filesystem::is_directory(root_)) http_->set_mount_point("/", root_);
  if (port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    http_.reset();
    port_ = -1;
    return -1;
  }
  // The port is bound before the thread starts, so its number and a failure are known here; the
  // thread only accepts connections.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // Waits up to 2 seconds (1000 times 2 ms) for the listening loop, so that callers normally get a
  // server that is already running.
  for (int i = 0; i < 1000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return port_;
}

void Server::Stop() {
  // Set before the join: a handler inside StallWhile sees it within about 10 ms, while otherwise
  // the join could wait for the full stall limit. Calling Stop again, or before Start, does
  // nothing more, as both the server and the thread are tested.
  stopping_ = true;
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
}

// Sets a fault from outside the process, for example with fault=http-error, count=2 and
// method=book/get_link. The fault "none" clears the current one and also releases stalled answers.
void Server::HandleControl(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.get_param_value("fault");
  const auto fault = FaultNamed(name);
  if (!fault) {
    res.status = 400;
    res.set_content("unknown fault\n", "text/plain");
    return;
  }
  // Without a count the fault stays until replaced. A count that is not a number is read by atoi
  // as 0, and then the fault never applies.
  int count = -1;
  if (req.has_param("count")) count = std::atoi(req.get_param_value("count").c_str());
  SetFault(*fault, count, req.get_param_value("method"));
  Log(std::string("POST /control fault=") + NameOf(*fault) + " count=" + std::to_string(count));
  res.set_content("ok\n", "text/plain");
}

// Returns true when it has answered the request itself; false lets the normal routing go on. Apart
// from the zip fault, it acts only on requests that carry a Range header.
bool Server::HandleFileFault(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path == "/timestamp") return false;
  const bool isZip = req.path.size() > 4 && req.path.compare(req.path.size() - 4, 4, ".zip") == 0;
  // This applies to the path alone, so the file need not exist and no Range header is needed.
  if (isZip && TakeFault(Fault::HostileZip, {})) {
    res.set_content(HostileZip(), "application/zip");
    return true;
  }
  if (!req.has_header("Range") || root_.empty()) return false;
  // The fault is only looked at here and taken further down, once the file is known to open. A
  // request for a missing file thus does not use up a count.
  Fault fault = Fault::None;
  bool forFiles = false;
  {
    std::lock_guard lock(mutex_);
    if (faultCount_ != 0) fault = fault_;
    forFiles = faultMethod_ == "GET";
  }
  // Stall and Drop are shared with the call handler, so files react to them only when the method
  // is set to "GET" explicitly. The three range faults concern files alone and need no method.
  const bool fileStallOrDrop = (fault == Fault::Stall || fault == Fault::Drop) && forFiles;
  if (fault != Fault::NoRange && fault != Fault::WrongRange && fault != Fault::EmptyRange && !fileStallOrDrop)
    return false;
  // The path is rebuilt one segment at a time: /books/a/1.zip becomes root/books/a/1.zip. Empty
  // segments are skipped, and one that PlainSegment refuses leaves the request to the normal
  // routing.
  std::filesystem::path file = root_;
  std::stringstream segments(req.path);
  std::string segment;
  while (std::getline(segments, segment, '/')) {
    if (segment.empty()) continue;
    if (!PlainSegment(segment)) return false;
    file /= segment;
  }
  std::ifstream in(file, std::ios::binary);
  // TakeFault tests everything again under the lock, because the fault may have been changed or
  // used up since it was looked at above.
  if (!in || !TakeFault(fault, {"GET"})) return false;
  const std::string range = req.get_header_value("Range");
  if (fault == Fault::Stall) {
    Log("GET " + req.path + " [" + range + "] -> stalled");
    StallWhile();
    res.status = 503;
    return true;
  }
  if (fault == Fault::Drop) {
    Log("GET " + req.path + " [" + range + "] -> dropped");
    res.set_content_provider(
        16, "application/octet-stream", [](size_t, size_t, httplib::DataSink&) { return false; });
    return true;
  }
  std::ostringstream body;
  body << in.rdbuf();
  const std::string whole = body.str();
  // The server library would cut the body to the asked range afterwards; these answers make
  // their own, so the parsed ranges go.
  const auto asked = req.ranges;
  const_cast<httplib::Request&>(req).ranges.clear();
  if (fault == Fault::NoRange) {
    // The whole file with 200, as a server that ignores ranges does.
    res.status = 200;
    res.set_content(whole, "application/octet-stream");
    Log("GET " + req.path + " [" + range + "] -> 200 (ranges ignored)");
    return true;
  }
  // Take bytes=100-199 of a 1000-byte file. WrongRange moves the start to 101 and sends 99 bytes
  // labelled 101-199/1000, while EmptyRange keeps the label 100-199/1000 but sends no bytes.
  size_t from = asked.empty() || asked.front().first < 0 ? 0 : static_cast<size_t>(asked.front().first);
  if (fault == Fault::WrongRange) ++from;
  // For an empty file the subtraction wraps round, but the next test answers 416 before the value
  // is used.
  size_t to = asked.empty() || asked.front().second < 0 ? whole.size() - 1 : static_cast<size_t>(asked.front().second);
  if (whole.empty() || from >= whole.size()) {
    res.status = 416;
    return true;
  }
  // An end past the file is cut to the last byte: 900-5000 of 1000 bytes becomes 900-999.
  to = std::min(to, whole.size() - 1);
  res.status = 206;
  res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                      std::to_string(whole.size()));
  if (fault == Fault::WrongRange)
    res.set_content(whole.substr(from, to - from + 1), "application/octet-stream");
  else
    res.set_content(std::string(), "application/octet-stream");
  Log("GET " + req.path + " [" + range + "] -> 206 (" + NameOf(fault) + ")");
  return true;
}

// Creates an account and returns a reference to it. The accounts are held by pointer, so the
// reference stays good when the list grows. Ids start at 1 and follow the order of creation. It
// locks nothing itself and is reached only from Answer, under the lock taken by HandleRpc.
Server::Account& Server::NewAccount() {
  auto account = std::make_unique<Account>();
  account->userId = static_cast<int32_t>(accounts_.size()) + 1;
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    // An xorshift step for each hex digit, so the same seed gives the same keys in the same order.
    // The seed must not be zero, because zero stays zero under these steps and every key would be
    // 32 times '0'.
    keySeed_ ^= keySeed_ << 13;
    keySeed_ ^= keySeed_ >> 7;
    keySeed_ ^= keySeed_ << 17;
    account->userKey += hex[keySeed_ & 15];
  }
  accounts_.push_back(std::move(account));
  return *accounts_.back();
}

// An empty key, as when the header is missing, matches no account. The caller must hold mutex_;
// the pointer belongs to accounts_.
Server::Account* Server::AccountByKey(const std::string& key) {
  if (key.empty()) return nullptr;
  for (auto& a : accounts_)
    if (a->userKey == key) return a.get();
  return nullptr;
}

// Answers one batch: decode it, record the calls, check the access key, apply a fault if one is
// due, and only then work out the answers. Each early return still passes through the destructor
// of busy.
void Server::HandleRpc(const httplib::Request& req, httplib::Response& res) {
  Value batch;
  try {
    batch = BOR::Decode(std::string_view(req.body));
  } catch (const std::exception&) {
    // A body that cannot be decoded counts as a batch without requests and, unless the key check
    // or a fault steps in, gets an empty list as its answer.
    batch = Value();
  }
  std::vector<Value> requests;
  if (batch.IsList())
    requests = *batch.AsList();
  else if (batch.IsMap())
    requests.push_back(batch);
  // An entry that is not a map adds an empty name, so the list keeps one name per request.
  std::vector<std::string> methods;
  for (const Value& r : requests)
    methods.push_back(r.IsMap() ? Text(*r.AsMap(), "method") : std::string());
  std::string names;
  for (const std::string& m : methods) names += (names.empty() ? "" : ",") + m;

  // Counted while this batch is being answered.
  struct Busy {
    Server& server;
    std::vector<std::string> methods;
    Busy(Server& s, std::vector<std::string> m) : server(s), methods(std::move(m)) {
      // If two batches with book/all overlap, the running count reaches 2 and so does the maximum.
      // When both are done the count is back at 0 and the maximum stays 2. A stalled batch counts
      // for as long as it is held.
      std::lock_guard lock(server.mutex_);
      for (const std::string& method : methods)
        server.maxConcurrent_[method] = std::max(server.maxConcurrent_[method], ++server.concurrent_[method]);
    }
    ~Busy() {
      std::lock_guard lock(server.mutex_);
      for (const std::string& method : methods) --server.concurrent_[method];
    }
  } busy(*this, methods);

  const std::string accessKey = req.get_header_value("X-AccessKey");
  const bool sentUserKey = req.has_header("X-UserKey");
  const std::string userKey = req.get_header_value("X-UserKey");
  bool rightAccess = false;
  {
    std::lock_guard lock(mutex_);
    // While no access key is set, each request passes, with or without the header.
    rightAccess = accessKey_.empty() || accessKey == accessKey_;
  }
  {
    // Recorded before the key check and the faults, so a test also sees calls that got no proper
    // answer. Whether the user key is known is judged at this moment, before the batch itself can
    // create accounts.
    std::lock_guard lock(mutex_);
    Account* account = AccountByKey(userKey);
    for (const Value& r : requests) {
      const ValueMap empty;
      const ValueMap& m = r.IsMap() ? *r.AsMap() : empty;
      const Value idValue = m.Get("id");
      calls_.push_back(Call{Text(m, "method"), idValue.IsInteger() ? static_cast<int32_t>(idValue.ToInt64()) : 0,
                            m.Get("params"), sentUserKey, account != nullptr, rightAccess,
                            req.get_header_value("X-Accept-Language")});
    }
  }
  // This comes before the faults, so a request with the wrong key does not use up a count.
  if (!rightAccess) {
    Log("POST " + std::string(kRpcPath) + " " + names + " -> 403 (wrong access key)");
    res.status = 403;
    return;
  }
  if (TakeFault(Fault::Stall, methods)) {
    Log("POST " + std::string(kRpcPath) + " " + names + " -> stalled");
    StallWhile();
    res.status = 503;
    return;
  }
  if (TakeFault(Fault::HttpError, methods)) {
    Log("POST " + std::string(kRpcPath) + " " + names + " -> 500");
    res.status = 500;
    return;
  }
  if (TakeFault(Fault::Drop, methods)) {
    Log("POST " + std::string(kRpcPath) + " " + names + " -> dropped");
    // A provider that fails closes the connection before any answer.
    res.set_content_provider(
        16, "application/octet-stream", [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (TakeFault(Fault::Garbage, methods)) {
    Log("POST " + std::string(kRpcPath) + " " + names + " -> garbage");
    res.set_content(std::string("\x07not bor", 8), "application/octet-stream");
    return;
  }
  // Taken once for the batch: one count is spent, and every request in it gets the error.
  const bool errorAnswer = TakeFault(Fault::ErrorAnswer, methods);

  auto answers = std::make_shared<ValueList>();
  {
    // Held over the whole batch, so its requests are answered in order with no other batch in
    // between. Answer and NewAccount depend on this lock.
    std::lock_guard lock(mutex_);
    for (const Value& r : requests) {
      auto response = std::make_shared<ValueMap>();
      const ValueMap empty;
      const ValueMap& m = r.IsMap() ? *r.AsMap() : empty;
      const Value idValue = m.Get("id");
      const int32_t id = idValue.IsInteger() ? static_cast<int32_t>(idValue.ToInt64()) : 0;
      const std::string method = Text(m, "method");
      const Value params = m.Get("params");
      // Looked up again for each request, since the lock was released after the calls were
      // recorded.
      Account* account = AccountByKey(userKey);
      response->Set("jsonrpc", "2.0");
      response->Set("id", id);
      // The first reason that applies wins: the fault, then the form of the request, then the user
      // key. A request without a params map is therefore an Invalid Request even when its key is
      // unknown too.
      if (errorAnswer) {
        response->Set("error", Error(-32000, "refused by the test store",
                                     Value::Map({"message", "refused by the test store"})));
      } else if (Text(m, "jsonrpc") != "2.0" || method.empty() || !params.IsMap()) {
        response->Set("error", Error(-32600, "Invalid Request"));
      } else if (NeedsUserKey(method) && !account) {
        response->Set("error", Error(-32001, "unknown user key"));
      } else {
        Value result = Answer(method, *params.AsMap(), account, Text(*params.AsMap(), "deviceid"));
        // Answer has a single return value, so a failure comes back wrapped under "__error" and is
        // unwrapped here. No real result may use that key.
        if (result.IsMap() && result.AsMap()->Contains("__error"))
          response->Set("error", result.AsMap()->Get("__error"));
        else
          response->Set("result", result);
      }
      answers->push_back(Value(response));
    }
  }
  // Puts the answers in reverse order with their ids unchanged, so a client passes only if it
  // matches answers by id and not by position.
  if (reverse_ && answers->size() >= 2) std::reverse(answers->begin(), answers->end());
  // A single answer is sent bare, even when the request was a list of one; two or more, or none,
  // go out as a list.
  const Value out = answers->size() == 1 ? (*answers)[0] : Value(answers);
  std::vector<uint8_t> bytes = BOR::Encode(out);
  Log("POST " + std::string(kRpcPath) + " " + names + " -> 200" + (errorAnswer ? " (error answer)" : ""));
  res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
}

// The result of one method, or a map holding "__error" for an error answer. Runs under the lock.
Value Server::Answer(const std::string& method, const ValueMap& params, Account* account,
                     const std::string& deviceHint) {
  // The data argument of the error carries either a plain text per field or a list of a format and
  // its argument, so clients meet both shapes.
  auto fail = [](int32_t code, const std::string& message, Value data = Value()) {
    return Value::Map({"__error", Error(code, message, std::move(data))});
  };
  auto accountResult = [](const Account& a) {
    return Value::Map({"user_key", a.userKey, "user_id", a.userId, "email", a.email});
  };
  if (method == "user/mobile_register") {
    // A device that registers again gets its earlier account and key back, as long as that account
    // has no email. Without a device id each call makes a new account.
    Account* same = nullptr;
    for (auto& a : accounts_)
      if (!deviceHint.empty() && a->deviceId == deviceHint && a->email.empty()) same = a.get();
    Account& a = same ? *same : NewAccount();
    a.deviceId = deviceHint;
    const std::string version = Text(params, "version");
    const std::string platform = Text(params, "platform");
    bool known = false;
    for (const auto& [v, p] : a.versions) known = known || (v == version && p == platform);
    // Each pair of version and platform is kept once, and an empty version is not recorded.
    if (!known && !version.empty()) a.versions.emplace_back(version, platform);
    return Value::Map({"user_key", a.userKey, "user_id", a.userId});
  }
  if (method == "user/register") {
    const std::string email = Text(params, "email");
    for (auto& a : accounts_)
      if (a->email == email)
        return fail(-32602, "Invalid params", Value::Map({"email", Value::List({"is %s", "taken"})}));
    // Five characters are refused and six are accepted.
    if (Text(params, "password").size() < 6)
      return fail(-32602, "Invalid params", Value::Map({"password", "too short"}));
    Account& a = NewAccount();
    a.email = email;
    a.password = Text(params, "password");
    a.deviceId = Text(params, "deviceid");
    return accountResult(a);
  }
  if (method == "user/sign_in") {
    for (auto& a : accounts_)
      if (!a->email.empty() && a->email == Text(params, "email")) {
        if (a->password != Text(params, "password"))
          return fail(-32602, "Invalid params", Value::Map({"password", "is wrong"}));
        return accountResult(*a);
      }
    return fail(-32602, "Invalid params", Value::Map({"email", Value::List({"%s is unknown", Text(params, "email")})}));
  }
  if (method == "user/mobile_social_sign_in") {
    for (auto& a : accounts_)
      if (a->service == Text(params, "service") && a->socialId == Text(params, "socialid") && !a->socialId.empty())
        return accountResult(*a);
    Account& a = NewAccount();
    a.service = Text(params, "service");
    a.socialId = Text(params, "socialid");
    a.email = Text(params, "email");
    return accountResult(a);
  }
  // Nothing changes in the account, so its key still works afterwards.
  if (method == "user/sign_out") return Value(true);
  if (method == "user/forgot_password") {
    for (auto& a : accounts_)
      if (!a->email.empty() && a->email == Text(params, "email")) return Value(true);
    return fail(-32602, "Invalid params", Value::Map({"email", Value::List({"%s is unknown", Text(params, "email")})}));
  }
  if (method == "user/change_email" || method == "user/change_password") {
    // account cannot be null here or in the later branches that use it, because HandleRpc has
    // already refused these methods without a known user key. The same holds for favorites and
    // versions.
    if (account->password != Text(params, "password"))
      return fail(-32602, "Invalid params", Value::Map({"password", "is wrong"}));
    if (method == "user/change_email")
      account->email = Text(params, "new_email");
    else
      account->password = Text(params, "new_password");
    return Value(true);
  }
  // The time is read with load because the /timestamp handler reads the same value without taking
  // the lock.
  if (method == "book/all") return Value::Map({"timestamp", serverTime_.load()});
  if (method == "misc/server_time") return Value(serverTime_.load());
  if (method == "book/get_link") {
    // The link is the path fragment under {store}/{store name} where the book's zips lie.
    const std::string book = Text(params, "book");
    if (!PlainSegment(book)) return fail(-32602, "Invalid params", Value::Map({"message", "unknown book"}));
    return Value::Map({"link", "/books/" + book + "/"});
  }
  if (method == "book/favorite") {
    const Value favorite = params.Get("favorite");
    // Anything but a boolean true, a missing value included, is stored and answered as false.
    const bool on = favorite.Is(ValueKind::Bool) && favorite.AsBool();
    account->favorites.Set(Text(params, "book"), on);
    return Value::Map({"book", Text(params, "book"), "favorite", on});
  }
  if (method == "bonuses/all") return Value::Map({"user_bonuses", Value::NewMap()});
  // The list is copied because the answer is encoded after the lock is released, when another
  // request may already be adding to rates_. The ratings are shared by all callers, as neither
  // rating method needs a user key.
  if (method == "rateus/history") return Value(std::make_shared<ValueList>(rates_));
  if (method == "rateus/create") {
    rates_.push_back(Value::Map({"platform", Text(params, "platform"), "timestamp", serverTime_.load()}));
    return Value(true);
  }
  // Accepted without being stored, so there is nothing a later call could read back.
  if (method == "user/preferences/private/set") return Value(true);
  if (method == "user/get_versions") {
    auto list = std::make_shared<ValueList>();
    auto add = [&](const std::string& v, const std::string& p) {
      // The records added by the test carry the caller's device id as well, so they look like
      // versions of the caller's own device.
      list->push_back(Value::Map({"version", v, "platform", p, "deviceId", account->deviceId}));
    };
    for (const auto& [v, p] : extraVersions_) add(v, p);
    for (const auto& [v, p] : account->versions) add(v, p);
    return Value(list);
  }
  if (method == "events/bulk") {
    const Value events = params.Get("events");
    if (!events.IsList()) return fail(-32602, "Invalid params", Value::Map({"message", "no events"}));
    // Events of all accounts go into one list in order of arrival. The count in the answer covers
    // this call only: three events sent give 3, whatever was stored before.
    for (const Value& e : *events.AsList()) events_.push_back(e);
    return Value::Map({"count", static_cast<int32_t>(events.AsList()->size())});
  }
  return fail(-32601, "Method not found");
}

}  // namespace TestStore
