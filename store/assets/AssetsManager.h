#pragma once
// The store's file and network layer: the catalogue with its change stamp (fresh, saved or
// packaged), versioned store resources through a local cache, one load routine for every
// network load of the store (at most six in flight, ticking once a second, re-issuing stalled
// requests), the remote time service, and questions about downloaded books. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"
#include "foundation/prefs/Prefs.h"
#include "store/catalogue/Book.h"
#include "store/catalogue/Data.h"

namespace Engine {
class Texture2D;
}

namespace VodoZadud {

class AssetsManager : public Engine::Behaviour {
 public:
  enum class Error : int32_t { INVALID_CONNECTION = 0, QUEUE_IS_FULL = 1 };

  using Request = std::shared_ptr<Engine::WebRequest>;
  using OnData = std::function<void(std::shared_ptr<Structure::Data> data, bool updated)>;
  using OnRequest = std::function<void(Request request)>;

  // How long the load routine waits for one address.
  struct Policy {
    // Ticks before a stalled request is dropped; below 0: the manager's `timeout`.
    int32_t timeoutTicks = -1;
    // A request that ended in an error is handed back at once instead of waiting for its
    // time-out, and a timed-out request is handed back instead of re-issued.
    bool handBackAtOnce = false;
  };

  static inline Engine::Ref<AssetsManager> instance;

  // Where the store lives, set at start-up. `baseUrl`, when set, gives the edition
  // controller's address + "/" + the store identifier (the integrator wires it); otherwise
  // `url` is `storeUrl` as given (the --store option). `timeServiceUrl` empty: `url`.
  static inline std::function<std::string()> baseUrl;
  static inline std::string storeUrl;
  static inline std::string timeServiceUrl;

  std::shared_ptr<Structure::Book> downloadingBook;
  std::string url;
  std::string streamingPath;
  std::string cachePath;
  std::string dataPath;
  std::shared_ptr<Prefs::Data> prefs;
  int32_t timeout = 60;
  int32_t repeatesOnFailed = 3;
  int32_t activeLoadingCount = 0;
  std::optional<std::map<std::string, float>> unzipProgressMap;

  // Ticks the catalogue's stamp and file requests may take each before the saved or packaged
  // catalogue is used: a dead or stalled server must not hold up the start for minutes.
  int32_t catalogueTimeoutTicks = 3;
  // Seconds before the time service counts as failed.
  float timeServiceTimeout = 10.0f;

  void Initialize();

  void LoadData(OnData onUpdate);
  void LoadLocalData(OnData onUpdate);
  void LoadRemote(const std::string& path, OnRequest onComplete);
  void LoadRemote(const std::string& path, OnRequest onComplete, Policy policy);
  void LoadWWW(const std::string& file, int32_t version, OnRequest onComplete, bool forceReload = false);
  void Load(const std::string& path, int32_t version,
            std::function<void(std::shared_ptr<Engine::Texture2D>)> action, bool forceReload = false);
  void GetCurrentTimestamp(std::function<void(double)> onTimestamp, std::function<void()> onFail);

  static std::string EscapeURL(const std::string& text);
  // 100-nanosecond units since 0001-01-01 UTC, the cache-busting stamp of addresses.
  static int64_t UtcTicks();

  // Empty when the book's key would leave the books' folder.
  std::string GetBookPath(const Structure::Book* book) const;
  std::string GetBookStreamingAssetsPath(const Structure::Book* book) const;
  bool IsBookDownloaded(const Structure::Book* book) const;
  bool IsBookNeedToUpdate(const Structure::Book* book) const;
  bool HasDownloadedContent(const Structure::Book* book) const;
  bool HasBookStreamingAssetsData(const Structure::Book* book) const;
  bool IsPartiallyDownloaded(const Structure::Book* book) const;
  float PartiallyDownloadedProgress(const Structure::Book* book) const;
  bool IsDownloadingBook() const { return _downloadsInProgress > 0; }
  void DeleteBook(const Structure::Book* book);

  int32_t DownloadsInProgress() const { return _downloadsInProgress; }
  void SetDownloadsInProgress(int32_t value);

  void UnzipProgressCallback(const std::optional<std::string>& message);

  // The cache file of a resource name; nothing when the name would leave the cache folder.
  std::optional<std::string> CacheFile(const std::string& file) const;

  void Awake() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;

 private:
  Engine::Routine LoadRemoteCoroutine(std::string path, OnRequest onComplete, Policy policy);
  void LoadStored(const std::string& address, const std::string& file, int32_t version, OnRequest onComplete);
  void StoreInCache(const Request& request, const std::string& file, int32_t version);
  void SavePrefs();
  void FetchCatalogue(std::string stamp, std::string stampText, OnData onUpdate);
  Policy CataloguePolicy() const { return Policy{catalogueTimeoutTicks, true}; }

  int32_t _downloadsInProgress = 0;
  bool initialized_ = false;
};

}  // namespace VodoZadud
