#pragma once
// Fetches, for every configured advertising key, the key's document (the cached copy first
// when the device is offline), keeps a copy in the cache, downloads the pictures the current
// interface language needs, and announces a key through WaitAdContainers once the pictures of
// all its awaited apps are on disk. Main thread only: downloads run as routines of the
// downloaders and complete on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/platform/SignalHub.h"
#include "services/connectivity/GetJsonData.h"
#include "services/media/TextureDownloader.h"
#include "store/ads/AdCacheJsonLoader.h"
#include "store/ads/AdJsonProperty.h"
#include "store/ads/AdSignals.h"
#include "store/ads/AdvertisingProperty.h"

namespace NuvoraCore::Advertising {

class AdController : public Engine::Behaviour {
public:
    // Set before the controller's first frame.
    std::vector<AdJsonProperty> adJsonProperties;
    bool _initOnStart = false;
    bool _testLocalJson = false;
    // Made on the controller's own object when not set.
    Engine::Ref<Utils::Downloading::GetJsonData> _getJsonData;
    Engine::Ref<Utils::Downloading::TextureDownloader> _textureDownloader;
    Engine::Ref<AdCacheJsonLoader> adCacheJsonLoader;

    // Whether the Android document addresses and test documents are used: the platform word
    // the services send (VodoZadud::AppSettings::platform) is "android".
    static bool UsesAndroidSources();
    // Folder of the packaged test documents: resources + "/advertising".
    static std::string TestDocumentFolder();

    void StartInitJsonProperty();
    void Init(const std::string& key, const std::string& url);
    void InitLocal(const std::string& key, const std::string& localPathName);
    void ReceiveData(const std::string& key, const AdvertisingProperty& data,
                     bool isLoadFromCache);
    void InitDownloadTextures(const std::string& key, const AdvertisingProperty& data);
    void OnDownloadComplete(const std::string& key, const std::shared_ptr<AdContainer>& adContainer);

    bool GetCanDownloadInstalledAppsByKey(const std::string& key) const;
    void ReceiveContainersToAdComponents(const std::string& key);
    bool IsAllAdsDownloaded(const std::string& key) const;

    // The ready list of a key (null for a key the controller does not know) and how many apps
    // it awaits (tests and views that want to know).
    AdContainerListPtr downloadedContainers(const std::string& key) const;
    int targetDownloadCount(const std::string& key) const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void EnsureHelpers();

    std::map<std::string, AdContainerListPtr> _downloadedContainers;
    std::map<std::string, int> _targetDownloadCount;
    // Per key, the number of the latest document pass: picture packs of an earlier document
    // that finish late must not count towards the current one.
    std::map<std::string, std::uint64_t> _pass;
    Engine::SignalHandle _tryGetHandle = 0;
};

} // namespace NuvoraCore::Advertising
