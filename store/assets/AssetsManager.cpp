/*
 * Brings the store's catalogue, versioned resources and server time to their callers, and answers
 * questions about book folders on disk. Initialize must run first, as it sets the folders, base
 * address and preferences the rest relies on. Catalogue and resource loads share
 * LoadRemoteCoroutine, which polls once a second, repeats after time-outs and limits parallel
 * network transfers; the time request has its own routine. Resources are looked for in the cache,
 * then in the package, then on the server, and a download is cached with its version. Callbacks
 * hold a checked reference to the manager, because it can disappear while a request runs.
 */
#include "store/assets/AssetsManager.h"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/io/PathCheck.h"
#include "engine/render/Texture2D.h"
#include "foundation/formats/NDebug.h"
#include "foundation/formats/Value.h"
#include "services/connectivity/Misc.h"
#include "services/prefs/UserPreferences.h"

namespace VodoZadud {

namespace {

// False for a null request as well, so callbacks may test whatever they are handed.
bool Finished(const AssetsManager::Request& request) {
  return request && request->isDone() && request->isSuccess();
}

// Resource names arrive as "/covers/..."; the leading slashes only join them to a base.
std::string_view Relative(std::string_view file) {
  while (!file.empty() && file.front() == '/') file.remove_prefix(1);
  return file;
}

// Keeps the load count right however the routine ends (finished, stopped or destroyed).
struct InFlight {
  Engine::Ref<AssetsManager> owner;
  // True only between Take and Release, so a routine dropped while still queuing gives back no
  // place it never took.
  bool held = false;
  void Take() {
    if (AssetsManager* m = owner.Get()) {
      ++m->activeLoadingCount;
      held = true;
    }
  }
  void Release() {
    // Makes a second call harmless: the routine releases explicitly and the destructor calls this
    // again.
    if (!held) return;
    held = false;
    if (AssetsManager* m = owner.Get()) --m->activeLoadingCount;
  }
  ~InFlight() { Release(); }
};

}  // namespace

// Counts steps of 100 nanoseconds. The constant moves the origin 719162 days before 1970, to the
// first day of year 1.
int64_t AssetsManager::UtcTicks() {
  using namespace std::chrono;
  const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return since1970 + 621355968000000000LL;
}

void AssetsManager::Awake() {
  instance = this;
  Initialize();
}

void AssetsManager::Initialize() {
  // A second Initialize keeps the loaded preferences, including versions not yet saved.
  if (!prefs) prefs = Prefs::Load("assets", false);
  streamingPath = Engine::Folders::streamingAssetsPath();
  cachePath = Engine::Folders::temporaryCachePath() + "/cache";
  dataPath = Engine::Folders::persistentDataPath();
  Engine::Files::CreateDirectories(cachePath);
  Engine::Files::CreateDirectories(dataPath + "/files");
  SetDownloadsInProgress(0);
  // A set baseUrl function wins over storeUrl. Trailing slashes are cut because resource names and
  // the paths added below begin with one.
  url = baseUrl ? baseUrl() : storeUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  initialized_ = true;
}

void AssetsManager::SavePrefs() {
  if (!prefs) return;
  // A failed save is only logged; the versions stay in memory and the next pause or disable tries
  // again.
  try {
    prefs->Save();
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("cannot save the store's asset versions: ") + e.what());
  }
}

void AssetsManager::OnDisable() { SavePrefs(); }

void AssetsManager::OnApplicationPause(bool paused) {
  if (paused) SavePrefs();
}

// -- catalogue -------------------------------------------------------------------------------

void AssetsManager::LoadData(OnData onUpdate) {
  // The changing query makes each address new, so an HTTP cache on the way does not answer with an
  // old copy.
  const std::string stamp = "?t=" + std::to_string(UtcTicks());
  if (url.empty() || !Misc::Misc::InternetAvailable()) {
    LoadLocalData(std::move(onUpdate));
    return;
  }
  Engine::Ref<AssetsManager> self(this);
  LoadRemote(url + "/data.time" + stamp, [self, stamp, onUpdate](Request request) {
    AssetsManager* m = self.Get();
    if (!m) return;
    if (!Finished(request)) {
      m->LoadLocalData(onUpdate);
      return;
    }
    const std::string text = request->text();
    // Equal stamps mean the saved catalogue is current, and the larger download is skipped. A
    // missing stamp file counts as different.
    auto saved = Engine::Files::ReadAllText(m->dataPath + "/data.time");
    if (saved && *saved == text) {
      m->LoadLocalData(onUpdate);
      return;
    }
    m->FetchCatalogue(stamp, text, onUpdate);
  }, CataloguePolicy());
}

void AssetsManager::FetchCatalogue(std::string stamp, std::string stampText, OnData onUpdate) {
  Engine::Ref<AssetsManager> self(this);
  LoadRemote(url + "/data.bor" + stamp, [self, stampText, onUpdate](Request request) {
    AssetsManager* m = self.Get();
    if (!m) return;
    if (!Finished(request)) {
      m->LoadLocalData(onUpdate);
      return;
    }
    // Parsed before anything is written, so only a readable catalogue replaces the saved one.
    auto data = Structure::Data::Parse(request->data());
    if (!data) {
      // Garbage from the server must not leave the store without its saved catalogue.
      m->LoadLocalData(onUpdate);
      return;
    }
    std::string why;
    // The stamp follows the catalogue it announces: a stamp saved without its catalogue
    // would keep an old copy in use until the server's stamp changed again.
    if (!Engine::Files::WriteAtomic(m->dataPath + "/data.bor", request->data(), &why))
      Engine::Log::Error("cannot save the catalogue: " + why);
    else if (!Engine::Files::WriteAtomic(m->dataPath + "/data.time", std::string_view(stampText), &why))
      Engine::Log::Error("cannot save the catalogue stamp: " + why);
    // Reached even when saving failed: the session uses the new catalogue all the same. True marks
    // data fresh from the server; the local paths pass false.
    onUpdate(data, true);
  }, CataloguePolicy());
}

// Tries the saved catalogue, then the packaged one. onUpdate is called on every path without a
// check, so it must not be empty, and it has to accept null data.
void AssetsManager::LoadLocalData(OnData onUpdate) {
  const std::string saved = dataPath + "/data.bor";
  if (Engine::Files::FileExists(saved)) {
    if (auto bytes = Engine::Files::ReadAll(saved)) {
      if (auto data = Structure::Data::Parse(*bytes)) {
        onUpdate(data, false);
        return;
      }
    }
    Engine::Log::Warning("the saved catalogue is unreadable; using the packaged one");
    // Forget its stamp too, so that the next load fetches the catalogue again even when the
    // server's stamp has not changed.
    Engine::Files::Delete(dataPath + "/data.time");
  }
  std::string why;
  auto bytes = Engine::Files::ReadAll(streamingPath + "/data.bor", &why);
  if (!bytes) {
    Engine::Log::Warning("no packaged catalogue: " + why);
    onUpdate(nullptr, false);
    return;
  }
  onUpdate(Structure::Data::Parse(*bytes), false);
}

// -- load routine ----------------------------------------------------------------------------

void AssetsManager::LoadRemote(const std::string& path, OnRequest onComplete) {
  LoadRemote(path, std::move(onComplete), Policy{});
}

void AssetsManager::LoadRemote(const std::string& path, OnRequest onComplete, Policy policy) {
  StartRoutine(LoadRemoteCoroutine(path, std::move(onComplete), policy));
}

// The parameters are values because the coroutine frame outlives the caller's strings. The request
// handed back may have failed or still be running, so onComplete must check it.
Engine::Routine AssetsManager::LoadRemoteCoroutine(std::string path, OnRequest onComplete, Policy policy) {
  bool local = false;
  std::string address = path;
  if (!path.empty() && path.front() == '/') {
    // Local addresses take no transfer slot, get no transfer time-out and are given up after one
    // repeat.
    local = true;
    address = "file://" + path;
  } else if (path.size() > 1 && path[1] == ':') {
    local = true;
    address = "file://" + path;
  } else if (path.rfind("jar:", 0) == 0) {
    local = true;
    // Each replacement removes one slash, so "assets///x" needs two rounds to become "assets/x",
    // and the loop must end.
    for (size_t at; (at = address.find("assets//")) != std::string::npos;) address.replace(at, 8, "assets/");
  }
  const int32_t limit = policy.timeoutTicks >= 0 ? policy.timeoutTicks : timeout;
  InFlight slot{Engine::Ref<AssetsManager>(this)};
  // Waits while more than 5 transfers run, so a sixth may start and a seventh queues. Nothing
  // suspends between the last check and Take, so no other routine slips in there.
  if (!local) {
    while (activeLoadingCount > 5) co_await Engine::NextFrame{};
    slot.Take();
  }
  // Used again after a time-out, because each attempt needs a request of its own.
  auto start = [&] {
    auto request = Engine::WebRequest::Get(address);
    // The transfer never outlives the routine's own time-out by much.
    if (!local) request->SetTimeout(static_cast<double>(limit) + 2.0);
    request->Send();
    return request;
  };
  int32_t tries = 0;
  int32_t ticks = 0;
  Request request = start();
  for (;;) {
    // The state is looked at only after each wait, so even a cached file takes about a second to
    // arrive. Real time keeps this independent of the game's time scale.
    co_await Engine::WaitRealtime{1.0f};
    ++ticks;
    NDebug::Log("Tick: " + std::to_string(ticks));
    // Success is tested before the give-up conditions, so a result that came in during the last
    // wait still counts.
    if (Finished(request)) break;
    // Without this policy a request that failed early is held until the tick limit and only then
    // repeated.
    if (policy.handBackAtOnce && request->isDone()) break;
    if (local && tries > 0) break;
    if (tries > repeatesOnFailed) break;
    // With a limit of 10 the abort comes at tick 11. That is why the transfer's own time-out is
    // set 2 seconds above the limit: this loop acts first.
    if (ticks > limit) {
      NDebug::Log("Timeout");
      request->Abort();
      if (policy.handBackAtOnce) break;
      request = start();
      ++tries;
      ticks = 0;
    }
  }
  // Released before the callback, so that loads started from it find the place free.
  slot.Release();
  if (onComplete) onComplete(request);
}

// -- versioned resources ---------------------------------------------------------------------

std::optional<std::string> AssetsManager::CacheFile(const std::string& file) const {
  // Nothing is returned when the name can't be joined to the cache folder; callers must test for
  // that.
  return Engine::PathCheck::Join(cachePath, Relative(file));
}

// A refused name calls onComplete with null before this returns; the other paths answer later. The
// preferences must be loaded, as they are read without a check.
void AssetsManager::LoadWWW(const std::string& file, int32_t version, OnRequest onComplete, bool forceReload) {
  auto cached = CacheFile(file);
  if (!cached) {
    Engine::Log::Error("refused store resource name: " + file);
    if (onComplete) onComplete(nullptr);
    return;
  }
  // Skips both local copies, yet the download still replaces the cached file and its version.
  if (forceReload) {
    LoadStored(url + file, file, version, std::move(onComplete));
    return;
  }
  const Value stored = prefs->GetData()->Get(file);
  // The file and its recorded version must both match. A file without an integer entry counts as
  // outdated.
  if (Engine::Files::FileExists(*cached) && stored.Is(ValueKind::Int) && stored.AsInt() == version) {
    LoadRemote(*cached, [onComplete](Request request) {
      if (onComplete) onComplete(Finished(request) ? request : nullptr);
    });
    return;
  }
  auto packaged = Engine::PathCheck::Join(streamingPath, Relative(file));
  // A packaged file is taken whatever version was asked for, and nothing is written to the cache.
  if (packaged && Engine::Files::FileExists(*packaged)) {
    LoadRemote(*packaged, [onComplete](Request request) {
      if (onComplete) onComplete(Finished(request) ? request : nullptr);
    });
    return;
  }
  LoadStored(url + file + "?t=" + std::to_string(UtcTicks()), file, version, std::move(onComplete));
}

void AssetsManager::LoadStored(const std::string& address, const std::string& file, int32_t version,
                               OnRequest onComplete) {
  Engine::Ref<AssetsManager> self(this);
  LoadRemote(address, [self, file, version, onComplete](Request request) {
    AssetsManager* m = self.Get();
    // An unfinished or failed request is never cached and never handed on.
    if (!m || !Finished(request)) {
      if (onComplete) onComplete(nullptr);
      return;
    }
    m->StoreInCache(request, file, version);
    if (onComplete) onComplete(request);
  });
}

void AssetsManager::StoreInCache(const Request& request, const std::string& file, int32_t version) {
  // An empty body is not cached, though LoadStored still hands the request on.
  if (request->data().empty()) return;
  auto target = CacheFile(file);
  if (!target) return;
  std::string why;
  if (!Engine::Files::WriteAtomic(*target, request->data(), &why)) {
    Engine::Log::Error("cannot cache " + file + ": " + why);
    return;
  }
  // Recorded only after the file is in place: a failed write leaves the old version standing, and
  // the next load fetches again. The entry reaches the disk with the next SavePrefs.
  prefs->Set(file, Value(version));
}

void AssetsManager::Load(const std::string& path, int32_t version,
                         std::function<void(std::shared_ptr<Engine::Texture2D>)> action, bool forceReload) {
  // A failed load or an undecodable picture ends without calling action, so a caller waiting for
  // it gets no notice.
  LoadWWW(path, version, [path, action](Request request) {
    if (!request) return;
    auto texture = Engine::Texture2D::Create(2, 2);
    if (!texture->LoadImage(request->data(), true)) {
      Engine::Log::Warning("store resource " + path + " is not a picture");
      return;
    }
    if (action) action(texture);
  }, forceReload);
}

// -- time service ----------------------------------------------------------------------------

void AssetsManager::GetCurrentTimestamp(std::function<void(double)> onTimestamp, std::function<void()> onFail) {
  // Without a separate time service the store's own address is asked; with neither, onFail is
  // called at once.
  const std::string base = timeServiceUrl.empty() ? url : timeServiceUrl;
  if (base.empty()) {
    if (onFail) onFail();
    return;
  }
  auto request = Engine::WebRequest::Get(base + "/timestamp?t=" + std::to_string(UtcTicks()));
  request->SetTimeout(timeServiceTimeout);
  request->Send();
  const float limit = timeServiceTimeout;
  // The lambda captures nothing and takes everything as parameters. Those are copied into the
  // coroutine frame, while captures would die with the lambda object when this function returns.
  auto wait = [](Request request, float limit, std::function<void(double)> onTimestamp,
                 std::function<void()> onFail) -> Engine::Routine {
    float waited = 0.0f;
    // The limit is counted in unscaled frame time, so a slowed or stopped game clock doesn't
    // stretch it.
    while (!request->isDone() && waited < limit) {
      co_await Engine::NextFrame{};
      waited += Engine::Time::unscaledDeltaTime();
    }
    if (!request->isDone()) request->Abort();
    double value = 0.0;
    bool ok = false;
    if (request->isSuccess()) {
      const std::string text = request->text();
      const char* first = text.data();
      const char* last = text.data() + text.size();
      while (first < last && (*first == ' ' || *first == '\n' || *first == '\r' || *first == '\t')) ++first;
      while (last > first && (last[-1] == ' ' || last[-1] == '\n' || last[-1] == '\r' || last[-1] == '\t')) --last;
      // from_chars skips no leading white space, hence the trimming above. Requiring end == last
      // refuses partly numeric replies: "12abc" would otherwise pass as 12.
      auto [end, ec] = std::from_chars(first, last, value);
      ok = ec == std::errc() && end == last && first != last;
    }
    if (ok) {
      if (onTimestamp) onTimestamp(value);
    } else if (onFail) {
      onFail();
    }
  };
  StartRoutine(wait(request, limit, std::move(onTimestamp), std::move(onFail)));
}

// -- texts -----------------------------------------------------------------------------------

std::string AssetsManager::EscapeURL(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  auto percent = [&](unsigned b) {
    // Writes one byte as two upper-case hex digits, the high half first: 47, the slash, becomes
    // "%2F".
    out += '%';
    out += hex[(b >> 4) & 0xF];
    out += hex[b & 0xF];
  };
  for (char16_t u : Utf16::FromUtf8(text)) {
    // These characters pass unchanged: letters, digits, and the listed codes such as '-', '.' and
    // '_'.
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == 33 || u == 34 ||
        (u >= 39 && u <= 46) || u == 95 || u == 127) {
      out += static_cast<char>(u);
    } else if (u == ' ') {
      out += '+';
    } else if (u <= 255) {
      // Units up to 255 become a single byte of their own value, not UTF-8: U+00E9 gives "%E9",
      // while U+044F takes the branch below and gives "%D1%8F".
      percent(u);
    } else {
      // Wider units go as the percent-encoded bytes of their UTF-8 form.
      std::string bytes;
      Utf16::AppendUnit(bytes, u);
      for (unsigned char b : bytes) percent(b);
    }
  }
  return out;
}

// -- books -----------------------------------------------------------------------------------

namespace {

// The folder name of a book in the interface language, or nothing when the key would make
// it leave its parent folder.
std::optional<std::string> BookFolder(const std::string& parent, const Structure::Book* book) {
  if (!book) return std::nullopt;
  // Key "94" with language "X" gives "94-X", so each language of a book has its own folder.
  const std::string name = book->key + "-" + UserPreferences::Instance()->Language();
  // Separators are refused in the whole name, language included, so that it stays one folder
  // directly under the parent.
  if (book->key.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    Engine::Log::Error("refused book key: " + book->key);
    return std::nullopt;
  }
  auto path = Engine::PathCheck::Join(parent, name);
  if (!path) Engine::Log::Error("refused book key: " + book->key);
  return path;
}

}  // namespace

// An empty result means a null book or a refused key; the methods below test for it before
// touching the disk.
std::string AssetsManager::GetBookPath(const Structure::Book* book) const {
  return BookFolder(dataPath + "/files", book).value_or(std::string());
}

std::string AssetsManager::GetBookStreamingAssetsPath(const Structure::Book* book) const {
  return BookFolder(streamingPath + "/files", book).value_or(std::string());
}

// Only the book with key "94" counts as packaged; the disk is not looked at.
bool AssetsManager::HasBookStreamingAssetsData(const Structure::Book* book) const {
  return book && book->key == "94";
}

bool AssetsManager::IsBookDownloaded(const Structure::Book* book) const {
  // The version is compared first, so an outdated folder doesn't count as downloaded.
  if (!book || book->DownloadedVersion() != book->version) return false;
  const std::string path = GetBookPath(book);
  return (!path.empty() && Engine::Files::DirectoryExists(path)) || HasBookStreamingAssetsData(book);
}

bool AssetsManager::IsBookNeedToUpdate(const Structure::Book* book) const {
  // The mirror of IsBookDownloaded: the same evidence of content, but with differing versions. At
  // most one of the two is true, and both are false when there is no content.
  if (!book || book->DownloadedVersion() == book->version) return false;
  const std::string path = GetBookPath(book);
  return (!path.empty() && Engine::Files::DirectoryExists(path)) || HasBookStreamingAssetsData(book);
}

bool AssetsManager::HasDownloadedContent(const Structure::Book* book) const {
  const std::string path = GetBookPath(book);
  if (path.empty()) return false;
  // An archive alone is enough here, so an interrupted download counts as content.
  return Engine::Files::DirectoryExists(path) || Engine::Files::FileExists(path + ".zip");
}

bool AssetsManager::IsPartiallyDownloaded(const Structure::Book* book) const {
  const std::string path = GetBookPath(book);
  // A null book gives an empty path and leaves here, before its key is read below.
  if (path.empty() || !Engine::Files::FileExists(path + ".zip")) return false;
  // An archive begun for another version doesn't count, as it can't be continued into the current
  // one.
  return prefs->Get<int32_t>("downloading-version-" + book->key, 0) == book->version;
}

// Reads only the stored number without looking for the archive; IsPartiallyDownloaded tells
// whether there is one.
float AssetsManager::PartiallyDownloadedProgress(const Structure::Book* book) const {
  if (!book) return 0.0f;
  return prefs->Get<float>("downloading-version-" + book->key + "-progress", 0.0f);
}

void AssetsManager::DeleteBook(const Structure::Book* book) {
  const std::string path = GetBookPath(book);
  if (path.empty()) return;
  std::string why;
  // Folder and archive are handled separately, so a failure with one doesn't keep the other. The
  // preference entries stay, but IsPartiallyDownloaded turns false once the archive is gone.
  if (Engine::Files::Exists(path) && !Engine::Files::DeleteRecursive(path, &why))
    Engine::Log::Error("cannot delete " + path + ": " + why);
  if (Engine::Files::Exists(path + ".zip") && !Engine::Files::Delete(path + ".zip", &why))
    Engine::Log::Error("cannot delete " + path + ".zip: " + why);
}

void AssetsManager::SetDownloadsInProgress(int32_t value) {
  if (value == _downloadsInProgress) return;
  // A negative value is stored as its magnitude, -2 as 2.
  _downloadsInProgress = value < 0 ? -value : value;
}

void AssetsManager::UnzipProgressCallback(const std::optional<std::string>& message) {
  if (!message) return;
  // The map is created by the first message of any form, even one rejected below.
  if (!unzipProgressMap) unzipProgressMap.emplace();
  // The last bar separates the number, so names may contain bars: "a|b|45" sets 0.45 for "a|b". A
  // message without a bar or with an empty name is dropped.
  const size_t bar = message->rfind('|');
  if (bar == std::string::npos || bar == 0) return;
  const char* first = message->data() + bar + 1;
  const char* last = message->data() + message->size();
  int32_t percent = 0;
  auto [end, ec] = std::from_chars(first, last, percent);
  // The whole rest must be an integer; "45%" or an empty rest leaves the earlier progress as it
  // was.
  if (ec != std::errc() || end != last || first == last) return;
  (*unzipProgressMap)[message->substr(0, bar)] = static_cast<float>(percent) / 100.0f;
}

}  // namespace VodoZadud
