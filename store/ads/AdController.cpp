/*
 * Takes each configured key from document to announced list. A document comes from the cache, the
 * network or a packaged test file, and InitDownloadTextures picks its apps and pictures and starts
 * one download pack per app. Each finished pack adds its app to the key's list, and the key is
 * announced when the list reaches the target count. The lists, target counts and pass numbers are
 * kept per key and change together, without locks, on the main thread. A view's request and a
 * finished pack end in the same readiness check.
 */
#include "store/ads/AdController.h"

#include <cctype>
#include <set>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "services/connectivity/InternetChecker.h"
#include "services/media/InstalledAppChecker.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"
#include "store/ads/AdFileNames.h"
#include "store/ads/LanguageCodeValue.h"

namespace NuvoraCore::Advertising {
namespace {

using Utils::AppChecker::InstalledAppChecker;
using Utils::Downloading::GetJsonData;
using Utils::Downloading::TextureDownloader;
using Utils::InternetConnection::InternetChecker;

// Pictures come from web servers only: a document must not make us read local files.
bool IsWebAddress(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace

bool AdController::UsesAndroidSources() { return VodoZadud::AppSettings::platform == "android"; }

std::string AdController::TestDocumentFolder() {
    return Engine::Folders::resourcesPath() + "/advertising";
}

// The listener is added here, ahead of the fetching in Start. A view that asks before its key is
// ready gets no answer at once; it hears the announcement made when the last pack completes.
void AdController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    _tryGetHandle = Engine::SignalHub::Get<TryGetAdContainers>().AddListener(
        this, [this](const std::string& key) { ReceiveContainersToAdComponents(key); });
}

void AdController::Start() { StartInitJsonProperty(); }

void AdController::OnDestroy() {
    Engine::SignalHub::Get<TryGetAdContainers>().RemoveListener(_tryGetHandle);
    _tryGetHandle = 0;
}

// Adds only the helpers that are still unset, so repeated calls are harmless and ones assigned
// beforehand are kept. Init does not call it and gives up without a JSON downloader, so it must
// have run by the time the connection callback fires.
void AdController::EnsureHelpers() {
    if (!_getJsonData)
        _getJsonData = gameObject()->AddComponent<GetJsonData>();
    if (!_textureDownloader)
        _textureDownloader = gameObject()->AddComponent<TextureDownloader>();
    if (!adCacheJsonLoader)
        adCacheJsonLoader = gameObject()->AddComponent<AdCacheJsonLoader>();
}

void AdController::StartInitJsonProperty() {
    EnsureHelpers();
    for (const AdJsonProperty& property : adJsonProperties) {
        const std::string key = property.jsonPropertyKey.keyName;
        if (!AdFileNames::IsSafeName(key)) {
            Engine::Log::Error("advertising: refused key \"" + key.substr(0, 64) +
                               "\"; its source is skipped");
            continue;
        }
        // Registers the key even when nothing is fetched for it below. The new list also separates
        // this start from an earlier one, whose list views may still hold.
        _targetDownloadCount[key] = 0;
        _downloadedContainers[key] = std::make_shared<AdContainerList>();
        if (_testLocalJson) {
            InitLocal(key, property.localPathName);
        } else if (_initOnStart) {
            const std::string url =
                UsesAndroidSources() ? property.urlJsonAndroid : property.urlJsonIos;
            // Offline, the cached document is used at once, and Init still runs afterwards: its
            // download waits for a connection and then replaces what the cache gave.
            if (!InternetChecker::IsInternetAvailable()) {
                adCacheJsonLoader->LoadLocalAdvertisingData(
                    key, [this, &key](const std::optional<AdvertisingProperty>& document) {
                        if (!document)
                            return;
                        Engine::Log::Info(key + " Offline");
                        _downloadedContainers[key]->clear();
                        ReceiveData(key, *document, true);
                    });
            }
            Init(key, url);
        }
    }
}

void AdController::Init(const std::string& key, const std::string& url) {
    if (url.empty()) {
        // No address is built in; without one the key keeps what the cache gave it.
        Engine::Log::Warning("advertising: no document address for " + key);
        return;
    }
    InternetChecker* checker = InternetChecker::Instance();
    if (!checker)
        return;
    // The connection and the download may come long after this call, so the callbacks hold a Ref
    // and test it each time instead of keeping a bare pointer. Key and address are captured by
    // value for the same reason.
    Engine::Ref<AdController> self(this);
    checker->InvokeOnConnection([self, key, url] {
        AdController* controller = self.Get();
        if (!controller || !controller->_getJsonData)
            return;
        controller->_getJsonData->DownloadJson(url, [self, key](const GetJsonData::Record& record) {
            AdController* owner = self.Get();
            if (!owner)
                return;
            std::optional<AdvertisingProperty> document = AdvertisingProperty::FromValue(record);
            if (!document)
                return;
            Engine::Log::Info(key + " Online");
            // Reached only with a valid document, so a bad download leaves the cached apps in
            // place. The list is emptied in place, not replaced: views that already hold it see it
            // empty and fill again.
            owner->_downloadedContainers[key]->clear();
            owner->ReceiveData(key, *document, false);
        });
    });
}

void AdController::InitLocal(const std::string& key, const std::string& localPathName) {
    std::optional<std::string> text;
    if (AdFileNames::IsSafeName(localPathName)) {
        // With the default name this reads "appsjson_android.json" for the Android sources and
        // "appsjson.json" otherwise.
        const std::string name = localPathName + (UsesAndroidSources() ? "_android" : "");
        text = Engine::Files::ReadAllText(TestDocumentFolder() + "/" + name + ".json");
    } else {
        Engine::Log::Error("advertising: refused test document name \"" +
                           localPathName.substr(0, 64) + "\"");
    }
    if (!text) {
        Engine::Log::Warning("test json is null");
        return;
    }
    std::optional<GetJsonData::Record> record = GetJsonData::DeserializeJson(*text);
    std::optional<AdvertisingProperty> document =
        record ? AdvertisingProperty::FromValue(*record) : std::nullopt;
    if (!document) {
        Engine::Log::Warning("advertising: the test document of " + key + " is not a document");
        return;
    }
    // Goes straight to the pictures and not through ReceiveData, so a test document never
    // overwrites the key's cache file.
    InitDownloadTextures(key, *document);
}

void AdController::ReceiveData(const std::string& key, const AdvertisingProperty& data,
                               bool isLoadFromCache) {
    EnsureHelpers();
    // A document that came from the cache is not written back. The result of saving is ignored,
    // because the pictures can be fetched without a cached copy.
    if (!isLoadFromCache)
        adCacheJsonLoader->SaveDataInCacheFile(key, data);
    InitDownloadTextures(key, data);
}

void AdController::InitDownloadTextures(const std::string& key, const AdvertisingProperty& data) {
    EnsureHelpers();
    if (!_downloadedContainers.count(key))
        _downloadedContainers[key] = std::make_shared<AdContainerList>();
    // Taking a new number makes every pack of an earlier document stale. If a cached document
    // started 3 packs as pass 1 and the online one starts 2 as pass 2, a late pack of pass 1 is
    // dropped and cannot fill one of the 2 places.
    const std::uint64_t pass = ++_pass[key];
    const bool withInstalled = GetCanDownloadInstalledAppsByKey(key);
    const std::string code =
        LanguageCodeValue::GetCurrentLanguageCode(VodoZadud::UserPreferences::Instance()->Language());

    // Every awaited app and its pack are decided before the first pack starts: packs whose
    // files are on disk already complete at once, and each completion must see the final count.
    struct Awaited {
        std::shared_ptr<AdContainer> container;
        std::map<std::string, std::string> pack; // picture address -> local file
    };
    std::vector<Awaited> awaited;
    std::set<std::string> appNames;
    for (const std::shared_ptr<AdContainer>& container : data.adContainers) {
        if (!container)
            continue;
        // Local files are ours to name: whatever the document says is dropped.
        for (const auto& image : container->images)
            if (image)
                image->localPathImage.clear();
        // Unless the key's settings allow it, an app already on the device is left out before
        // counting, so the key does not wait for it.
        if (!withInstalled && InstalledAppChecker::CheckInstallApp(container->urlscheme))
            continue;
        if (!AdFileNames::IsSafeName(container->appName)) {
            Engine::Log::Error("advertising: " + key + ": an app with a refused name is skipped");
            continue;
        }
        if (!appNames.insert(container->appName).second) {
            // Its pictures would share the first app's file names.
            Engine::Log::Error("advertising: " + key + ": a second app named \"" +
                               container->appName + "\" is skipped");
            continue;
        }
        Awaited item{container, {}};
        for (const auto& image : container->images) {
            // English pictures are fetched beside those of the current language: with code "fr",
            // "fr" and "en" records are taken and "de" ones keep an empty local path.
            if (!image || (image->locale != code && image->locale != "en"))
                continue;
            std::optional<std::string> path =
                AdFileNames::LocalImagePath(key, *image, container->appName);
            if (!path)
                continue;
            if (!IsWebAddress(image->imagePath)) {
                Engine::Log::Error("advertising: " + key + ": " + container->appName +
                                   ": a picture without a web address is skipped");
                continue;
            }
            // A picture address listed twice is fetched once; both records name its file.
            auto [it, added] = item.pack.emplace(image->imagePath, *path);
            image->localPathImage = it->second;
        }
        if (item.pack.empty()) {
            // An empty pack never completes, which would hold the whole key back.
            Engine::Log::Warning("advertising: " + key + ": " + container->appName +
                                 " has no picture to fetch and is not awaited");
            continue;
        }
        awaited.push_back(std::move(item));
    }

    // Must be set before the loop. Counting up inside it would let the first of two packs already
    // on disk see 1 of 1 and announce the key with one app missing. With no awaited app the target
    // is 0 and the key is not announced.
    _targetDownloadCount[key] = static_cast<int>(awaited.size());
    Engine::Ref<AdController> self(this);
    for (Awaited& item : awaited) {
        std::shared_ptr<AdContainer> container = item.container;
        _textureDownloader->StartLoadPack(item.pack, [self, key, pass, container] {
            AdController* controller = self.Get();
            if (!controller || controller->_pass[key] != pass)
                return;
            controller->OnDownloadComplete(key, container);
        });
    }
}

void AdController::OnDownloadComplete(const std::string& key,
                                      const std::shared_ptr<AdContainer>& adContainer) {
    auto it = _downloadedContainers.find(key);
    if (it == _downloadedContainers.end())
        return;
    // Apps are listed in the order their packs finish, not in document order.
    it->second->push_back(adContainer);
    Engine::Log::Info(key + " OnDownloadComplete");
    ReceiveContainersToAdComponents(key);
}

bool AdController::GetCanDownloadInstalledAppsByKey(const std::string& key) const {
    // If a key is configured twice, the first entry decides; an unknown key counts as not allowed.
    for (const AdJsonProperty& property : adJsonProperties)
        if (property.jsonPropertyKey.keyName == key)
            return property.canDownloadInstalledApps;
    return false;
}

void AdController::ReceiveContainersToAdComponents(const std::string& key) {
    auto it = _downloadedContainers.find(key);
    if (it == _downloadedContainers.end())
        return;
    // With a target of 2, the first finished pack stops here (1 of 2) and the second goes on to
    // the announcement. Later requests for the key pass too and announce it again for views
    // created since.
    if (!IsAllAdsDownloaded(key) || targetDownloadCount(key) < 1)
        return;
    Engine::Log::Info("Controller dispatched " + key);
    // The list itself goes out: views keep and read the controller's list.
    AdContainerListPtr list = it->second;
    Engine::SignalHub::Get<WaitAdContainers>().Dispatch(key, list);
}

bool AdController::IsAllAdsDownloaded(const std::string& key) const {
    auto it = _downloadedContainers.find(key);
    // An empty list is never complete, even against a target of 0, where the comparison below
    // would hold.
    if (it == _downloadedContainers.end() || !it->second || it->second->empty())
        return false;
    return static_cast<int>(it->second->size()) >= targetDownloadCount(key);
}

AdContainerListPtr AdController::downloadedContainers(const std::string& key) const {
    auto it = _downloadedContainers.find(key);
    return it != _downloadedContainers.end() ? it->second : nullptr;
}

int AdController::targetDownloadCount(const std::string& key) const {
    auto it = _targetDownloadCount.find(key);
    return it != _targetDownloadCount.end() ? it->second : 0;
}

} // namespace NuvoraCore::Advertising
