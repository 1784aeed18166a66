/*
 * Runs the ad controller against a loopback web server and checks which apps it announces, which
 * pictures it fetches and where files land. A test describes apps as structs, SetDocument() turns
 * them into the JSON served under /doc/, and MakeController() starts a controller on that address;
 * Until() then steps the app until an announcement, a log line or an idle downloader is seen. A
 * listener added in SetUp() collects the announcements. The server's handlers run on other threads
 * than the test, so handlers and helpers share the documents and hit counts under mutex_.
 */
#include "store/ads/AdComponentBase.h"
#include "store/ads/AdController.h"
#include "store/ads/AdvertisingPersistentContainer.h"

#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/net/WebRequest.h"
#include "services/media/InstalledAppChecker.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/services/connectivity/NetTestSupport.h"
#include "tests/store/ads/AdTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace NuvoraCore::Advertising;
using NuvoraCore::Utils::AppChecker::InstalledAppChecker;
using NuvoraCore::Utils::InternetConnection::InternetChecker;
using ServiceTests::StepUntil;
using TestSupport::LoopbackServer;

namespace {

// One picture entry of a test document. SetDocument() writes the strings into the JSON without
// escaping them, so quotes and backslashes must stay out.
struct Picture {
    std::string type;
    std::string locale;
    std::string path; // on the test server, or a whole address when it has "://"
    // Becomes part of the local file name, as in adapps_Version_True_en_Sea_banner.png.
    bool version = false;
};

struct App {
    std::string name;
    // Goes into the document as urlscheme. An app counts as installed when Install() has listed
    // this same string.
    std::string scheme;
    std::vector<Picture> pictures;
    // The tests leave this false and still expect their apps to be announced, so isActive does not
    // decide that.
    bool active = false;
};

std::vector<std::string> Names(const AdContainerList& list) {
    std::vector<std::string> out;
    for (const auto& c : list)
        out.push_back(c->appName);
    return out;
}

// A view that records what reaches it.
class RecordingView : public AdComponentBase {
public:
    int inits = 0;
    int awakened = 0;
    // Optional and not owned. MakeView() points it at the fixture's events_, so that view calls
    // and dispatches are recorded in one sequence.
    std::vector<std::string>* events = nullptr;

protected:
    void OnAwakened() override { ++awakened; }
    void OnInit() override {
        ++inits;
        if (events)
            events->push_back("view " + jsonPropertyKey.keyName);
    }
};

class AdControllerTest : public AdTests::AdFixture {
protected:
    void SetUp() override {
        AdFixture::SetUp();
        png_ = [] {
            auto bytes = ServiceTests::SmallPng();
            return std::string(bytes.begin(), bytes.end());
        }();
        auto& s = server_.server();
        // An empty 204 reply is what tells the connectivity check that the network is there.
        s.Get("/generate_204", [](const httplib::Request&, httplib::Response& res) {
            res.status = 204;
        });
        // The name in the address picks the document, so /doc/apps.json serves documents_["apps"].
        // The lookup is made for each request, which lets a test set its documents after the
        // server has started.
        s.Get(R"(/doc/(\w+)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = documents_.find(req.matches[1]);
            if (it == documents_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/json");
        });
        // The hit is counted before the answer goes out, so seeing a hit does not yet mean that
        // the picture has arrived or is on disk.
        s.Get(R"(/img/([\w-]+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.set_content(png_, "image/png");
        });
        // A web page with a success status in place of a picture, as a sign-in portal would send:
        // the download works and only the content is wrong.
        s.Get("/portal.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.set_content("<html>sign in first</html>", "text/html");
        });
        s.Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            res.status = 404;
        });
        // Answers after five seconds, far beyond the 0.3 seconds that the time-out test allows.
        // The sleep gives way when the server is stopping, so that stopping need not wait it out.
        s.Get(R"(/stall\.(json|png))", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            server_.SleepUnlessStopping(5.0);
            res.set_content("{}", "application/json");
        });
        s.Get("/gate.png", [this](const httplib::Request& req, httplib::Response& res) {
            Hit(req.path);
            // Waits for gate_ in steps of 5 ms, at most 1000 of them, so about five seconds. A
            // test that fails before it opens the gate therefore cannot hold this handler for
            // ever.
            for (int i = 0; i < 1000 && !gate_ && !server_.stopping(); ++i)
                server_.SleepUnlessStopping(0.005);
            res.set_content(png_, "image/png");
        });
        server_.Start();
        InternetChecker::Google204 = server_.url("/generate_204");
        hub_ = Engine::SignalHub::Get<WaitAdContainers>().AddListener(
            [this](const std::string& key, const AdContainerListPtr& list) {
                // The names are copied during the dispatch, because the list is the controller's
                // own and may hold something else by the time a test looks.
                dispatched_.push_back({key, Names(*list)});
                events_.push_back("dispatch " + key);
            });
    }

    void TearDown() override {
        // The gate has to open before the server stops, or a handler waiting in /gate.png would be
        // released only by the stop itself.
        gate_ = true;
        server_.Stop();
        AdFixture::TearDown();
    }

    void Hit(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }
    int Hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A path that was never requested is entered here with 0. This lookup can change the map,
        // so it needs the lock as much as Hit() does.
        return hits_[path];
    }

    void SetDocument(const std::string& name, const std::vector<App>& apps) {
        std::string json = R"({"adContainers":[)";
        for (std::size_t i = 0; i < apps.size(); ++i) {
            const App& a = apps[i];
            // The comma goes in front of each element but the first, so an empty list still comes
            // out as valid JSON.
            json += std::string(i ? "," : "") + R"({"isActive":)" + (a.active ? "true" : "false") +
                    R"(,"appName":")" + a.name + R"(","urlscheme":")" + a.scheme +
                    R"(","images":[)";
            for (std::size_t j = 0; j < a.pictures.size(); ++j) {
                const Picture& p = a.pictures[j];
                // A plain path gets the server's address with its current port in front. A path
                // with "://", such as the file address in the hostile test, goes into the document
                // unchanged.
                const std::string url =
                    p.path.find("://") != std::string::npos ? p.path : server_.url(p.path);
                // Each picture also brings a localPathImage of its own. A controller that kept it
                // would show that path where the tests expect an empty one or one in the data
                // folder.
                json += std::string(j ? "," : "") + R"({"imageType":")" + p.type +
                        R"(","imagePath":")" + url + R"(","version":)" +
                        (p.version ? "true" : "false") + R"(,"locale":")" + p.locale +
                        R"(","localPathImage":"/etc/passwd"})";
            }
            json += "]}";
        }
        json += "]}";
        std::lock_guard<std::mutex> lock(mutex_);
        documents_[name] = json;
    }

    // Both platforms get the same address, so the result does not depend on which of them the
    // settings name.
    static AdJsonProperty Source(const std::string& key, const std::string& url,
                                 bool withInstalled = false) {
        AdJsonProperty p;
        p.jsonPropertyKey = AdvertisingInternalID(key);
        p.urlJsonIos = url;
        p.urlJsonAndroid = url;
        p.canDownloadInstalledApps = withInstalled;
        return p;
    }

    AdController* MakeController(std::vector<AdJsonProperty> sources, bool initOnStart = true,
                                 double timeOut = 0.0) {
        auto* go = Engine::GameObject::Create("ads");
        // The object stays inactive while its fields are filled, so that the controller does not
        // begin with half of its settings.
        go->SetActive(false);
        auto* controller = go->AddComponent<AdController>();
        controller->adJsonProperties = std::move(sources);
        controller->_initOnStart = initOnStart;
        // With 0 the controller is left to provide its own downloaders. Otherwise both are handed
        // to it with the short time-out, one for the document and one for the pictures.
        if (timeOut > 0) {
            auto* getter = go->AddComponent<NuvoraCore::Utils::Downloading::GetJsonData>();
            auto* pictures = go->AddComponent<NuvoraCore::Utils::Downloading::TextureDownloader>();
            getter->timeOut = timeOut;
            pictures->timeOut = timeOut;
            controller->_getJsonData = getter;
            controller->_textureDownloader = pictures;
        }
        go->SetActive(true);
        // Idle() looks at this pointer, so it follows the controller made last.
        controller_ = controller;
        return controller;
    }

    RecordingView* MakeView(const std::string& key) {
        auto* go = Engine::GameObject::Create("view");
        go->SetActive(false);
        auto* view = go->AddComponent<RecordingView>();
        // The key has to be in place before SetActive(true), because activation is when the view
        // asks for its containers.
        view->jsonPropertyKey = AdvertisingInternalID(key);
        view->events = &events_;
        go->SetActive(true);
        return view;
    }

    // The limit is wall-clock time, not app time, since the answers come over real sockets from
    // other threads.
    bool Until(const std::function<bool()>& done, double wallSeconds = 10.0) {
        return StepUntil(*app_, done, wallSeconds);
    }

    // Every queued download of the controller has finished and nothing is in flight.
    bool Idle() {
        // Without a manager nothing can be in flight, but a missing controller or downloader
        // counts as not idle. Idle() may also hold before the document has been asked for, so
        // tests wait for a later sign, such as a hit or a log line, before or together with it.
        auto* m = app_->Find<Engine::WebRequestManager>();
        return controller_ && controller_->_textureDownloader &&
               controller_->_textureDownloader->pendingCount() == 0 && (!m || m->activeCount() == 0);
    }

    // Writes one id per line and replaces the whole list. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void Install(const std::vector<std::string>& ids) {
        std::string text;
        for (const auto& id : ids)
            text += id + "\n";
        ASSERT_TRUE(Engine::Files::WriteAtomic(InstalledAppChecker::InstalledAppsFile(), text));
    }

    LoopbackServer server_;
    std::string png_;
    std::mutex mutex_;
    std::map<std::string, std::string> documents_;
    std::map<std::string, int> hits_;
    std::atomic<bool> gate_{false};
    // The listener does not survive Restart(), so a test that restarts the app has to add it
    // again.
    Engine::SignalHandle hub_ = 0;
    // One entry per announcement: the key and the app names the list held at that moment, in list
    // order.
    std::vector<std::pair<std::string, std::vector<std::string>>> dispatched_;
    std::vector<std::string> events_;
    AdController* controller_ = nullptr;
};

// Three apps, the second installed: the key is announced after the second awaited pack, with
// the two others in completion order; German pictures and English ones are fetched, Russian
// ones are not; the document is cached.
TEST_F(AdControllerTest, OnlineDocumentFiltersInstalledAppsAndPicksLocales) {
    SetLanguage("German");
    Install({"com.example.zoo"});
    SetDocument("apps", {
        {"Farm", "com.example.farm", {{"icon", "de", "/img/farm-de.png"},
                                      {"icon", "en", "/img/farm-en.png"},
                                      {"icon", "ru", "/img/farm-ru.png"}}},
        {"Zoo", "com.example.zoo", {{"icon", "en", "/img/zoo-en.png"}}},
        {"Sea", "com.example.sea", {{"banner", "en", "/img/sea-en.png", true}}},
    });
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    // Waiting for idle after the announcement gives a stray request time to show up in the hit
    // counts.
    ASSERT_TRUE(Until([&] { return Idle(); }));

    ASSERT_EQ(dispatched_.size(), 1u);
    EXPECT_EQ(dispatched_[0].first, "apps");
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm", "Sea"}));
    // Zoo is installed and leaves before the packs are counted, so 3 - 1 = 2 apps are awaited.
    EXPECT_EQ(controller->targetDownloadCount("apps"), 2);
    EXPECT_EQ(Hits("/img/farm-de.png"), 1);
    EXPECT_EQ(Hits("/img/farm-en.png"), 1);
    EXPECT_EQ(Hits("/img/farm-ru.png"), 0);
    EXPECT_EQ(Hits("/img/zoo-en.png"), 0);
    EXPECT_EQ(Hits("/img/sea-en.png"), 1);

    const AdContainerList& ready = *controller->downloadedContainers("apps");
    const ImagesProperty& de = *ready[0]->images[0];
    // The file name joins "ad" and the key with the version flag, locale, app name and image type;
    // here these are apps, False, de, Farm and icon.
    EXPECT_EQ(de.localPathImage, data() + "/adapps_Version_False_de_Farm_icon.png");
    EXPECT_TRUE(Engine::Files::FileExists(de.localPathImage));
    EXPECT_EQ(ready[0]->images[2]->localPathImage, ""); // Russian: not ours to fetch
    EXPECT_EQ(ready[1]->images[0]->localPathImage,
              data() + "/adapps_Version_True_en_Sea_banner.png");
    EXPECT_TRUE(Engine::Files::FileExists(data() + "/files/Advertising/apps_advertisingData.bor"));

    // The log tells the steps in order: the document, each pack, then the announcement.
    std::vector<std::string> steps;
    // Whole lines are compared, so unrelated output adds no step. OnDownloadComplete comes once
    // for each pack and not for each picture: Farm has two pictures to fetch and Sea one, yet the
    // line appears twice.
    for (const auto& line : log.lines())
        for (const char* part : {"apps Online", "apps OnDownloadComplete", "Controller dispatched apps"})
            if (line.text == part)
                steps.push_back(part);
    EXPECT_EQ(steps, (std::vector<std::string>{"apps Online", "apps OnDownloadComplete",
                                               "apps OnDownloadComplete",
                                               "Controller dispatched apps"}));
}

TEST_F(AdControllerTest, InstalledAppsAreFetchedWhenTheKeyAllowsIt) {
    SetLanguage("English");
    Install({"com.example.zoo"});
    SetDocument("apps", {
        {"Farm", "com.example.farm", {{"icon", "en", "/img/farm-en.png"}}},
        {"Zoo", "com.example.zoo", {{"icon", "en", "/img/zoo-en.png"}}},
    });
    // With the last argument true the installed Zoo is awaited like any other app, so the list has
    // two names.
    MakeController({Source("apps", server_.url("/doc/apps.json"), true)});
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm", "Zoo"}));
    EXPECT_EQ(Hits("/img/zoo-en.png"), 1);
}

TEST_F(AdControllerTest, EveryAppInstalledIsNeverAnnounced) {
    SetLanguage("English");
    Install({"com.example.farm"});
    SetDocument("apps", {{"Farm", "com.example.farm", {{"icon", "en", "/img/farm-en.png"}}}});
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    // No announcement will come, so the log line for the arrived document is the sign to wait for.
    ASSERT_TRUE(Until([&] { return log.Contains("apps Online"); }));
    ASSERT_TRUE(Until([&] { return Idle(); }));
    // An explicit request must not bring out an empty list either.
    Engine::SignalHub::Get<TryGetAdContainers>().Dispatch("apps");
    EXPECT_TRUE(dispatched_.empty());
    // One app less one installed leaves a target of 0. Zero packs out of zero must not pass for a
    // complete key.
    EXPECT_EQ(controller->targetDownloadCount("apps"), 0);
    EXPECT_EQ(Hits("/img/farm-en.png"), 0);
}

// Names from the document are checked before they name files: refused apps and pictures are
// skipped with a logged error, nothing is written outside the data folder, and a path the
// document itself gives is never kept.
TEST_F(AdControllerTest, HostileNamesAreSkipped) {
    SetLanguage("English");
    // The first three names climb out of the folder, hold a separator or are 60 characters long;
    // they account for the three errors counted below. The first Farm mixes two refused pictures
    // with a good one, and the last app repeats its name.
    SetDocument("apps", {
        {"../../escape", "a", {{"icon", "en", "/img/escape.png"}}},
        {"sub/dir", "b", {{"icon", "en", "/img/subdir.png"}}},
        {std::string(60, 'n'), "c", {{"icon", "en", "/img/long.png"}}},
        {"Farm", "d", {{"../../../evil", "en", "/img/evil.png"},
                       {"icon", "en", "file:///etc/hostname"},
                       {"icon", "en", "/img/farm-en.png"}}},
        {"Farm", "e", {{"icon", "en", "/img/twin.png"}}},
    });
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    ASSERT_TRUE(Until([&] { return Idle(); }));

    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm"}));
    // Of the five apps three have refused names and one is a twin, which leaves one to wait for.
    EXPECT_EQ(controller->targetDownloadCount("apps"), 1);
    EXPECT_EQ(log.Count("an app with a refused name is skipped", Engine::LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains("refused image type", Engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("without a web address", Engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("a second app named \"Farm\"", Engine::LogLevel::Error));
    for (const char* path : {"/img/escape.png", "/img/subdir.png", "/img/long.png",
                             "/img/evil.png", "/img/twin.png"})
        EXPECT_EQ(Hits(path), 0) << path;

    const AdContainer& farm = *controller->downloadedContainers("apps")->at(0);
    // Refused pictures stay in the list with an empty path, so the indexes still match the
    // document. Farm becomes ready through its third picture alone.
    EXPECT_EQ(farm.images[0]->localPathImage, "");
    EXPECT_EQ(farm.images[1]->localPathImage, "");
    EXPECT_EQ(farm.images[2]->localPathImage, data() + "/adapps_Version_False_en_Farm_icon.png");
    // rfind with start position 0 matches only at the beginning, so this is a prefix test: each
    // file found must lie in the data folder.
    for (const std::string& file : FilesBelowRoot())
        EXPECT_EQ(file.rfind("data/", 0), 0u) << file;
    EXPECT_FALSE(std::filesystem::exists(root_ + "/escape"));
}

TEST_F(AdControllerTest, RefusedKeyIsSkipped) {
    SetDocument("apps", {{"Farm", "d", {{"icon", "en", "/img/farm-en.png"}}}});
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("../apps", server_.url("/doc/apps.json"))});
    // One step is enough, because a refused key starts nothing that would have to be waited for.
    app_->Step(0.0f);
    EXPECT_TRUE(log.Contains("refused key", Engine::LogLevel::Error));
    // A refused key has no list at all. A known key whose download fails has an empty list
    // instead, as the time-out test shows.
    EXPECT_EQ(controller->downloadedContainers("../apps"), nullptr);
    EXPECT_FALSE(InternetChecker::Instance()->waiting());
}

// A picture that fails or is not a picture keeps its app from being ready, and writes no file.
TEST_F(AdControllerTest, FailedPicturesAreNeverReady) {
    SetLanguage("English");
    SetDocument("apps", {
        {"Portal", "a", {{"icon", "en", "/portal.png"}}},
        {"Gone", "b", {{"icon", "en", "/missing.png"}}},
        {"Farm", "c", {{"icon", "en", "/img/farm-en.png"}}},
    });
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    // Two of the three apps never complete, so there is no announcement to wait for. Farm's hit
    // shows that the downloads have begun, and idle that they have ended.
    ASSERT_TRUE(Until([&] { return Hits("/img/farm-en.png") == 1 && Idle(); }));
    app_->Step(0.0f);

    EXPECT_EQ(Hits("/portal.png"), 1);
    EXPECT_EQ(Hits("/missing.png"), 1);
    EXPECT_EQ(Names(*controller->downloadedContainers("apps")), (std::vector<std::string>{"Farm"}));
    // One app of three is ready, so the key is not complete, and the request that follows gets no
    // answer.
    EXPECT_FALSE(controller->IsAllAdsDownloaded("apps"));
    Engine::SignalHub::Get<TryGetAdContainers>().Dispatch("apps");
    EXPECT_TRUE(dispatched_.empty());
    // The portal page came with a success status, so the status alone cannot decide whether a file
    // is written.
    EXPECT_FALSE(Engine::Files::Exists(data() + "/adapps_Version_False_en_Portal_icon.png"));
    EXPECT_FALSE(Engine::Files::Exists(data() + "/adapps_Version_False_en_Gone_icon.png"));
}

// One address listed twice is fetched once and both pictures name its file; an app with
// nothing to fetch for the language is not awaited.
TEST_F(AdControllerTest, RepeatedAddressAndAppWithoutPictures) {
    SetLanguage("English");
    SetDocument("apps", {
        {"Farm", "a", {{"icon", "en", "/img/farm.png"}, {"iconbutton", "en", "/img/farm.png"}}},
        {"Russian", "b", {{"icon", "ru", "/img/ru.png"}}},
    });
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm"}));
    EXPECT_EQ(Hits("/img/farm.png"), 1);
    EXPECT_EQ(Hits("/img/ru.png"), 0);
    const AdContainer& farm = *controller->downloadedContainers("apps")->at(0);
    EXPECT_EQ(farm.images[0]->localPathImage, farm.images[1]->localPathImage);
    EXPECT_TRUE(Engine::Files::FileExists(farm.images[1]->localPathImage));
    EXPECT_TRUE(log.Contains("Russian has no picture to fetch", Engine::LogLevel::Warning));
}

// A second run without the server: the cached document and the pictures on disk announce the
// key before any network answer. An app installed since the last run is not awaited, even
// though the others' packs complete at once.
TEST_F(AdControllerTest, CacheServesTheNextStartWithoutTheServer) {
    SetLanguage("English");
    SetDocument("apps", {
        {"Farm", "a", {{"icon", "en", "/img/farm.png"}}},
        {"Sea", "b", {{"banner", "en", "/img/sea.png"}}},
        {"Zoo", "c", {{"banner", "en", "/img/zoo.png"}}},
    });
    MakeController({Source("apps", server_.url("/doc/apps.json"))});
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm", "Sea", "Zoo"}));
    const std::string url = server_.url("/doc/apps.json");
    // From here on no request can be answered, so whatever is announced has to come from the disk.
    server_.Stop();

    Restart();
    // Zoo's scheme is "c". The cached document still lists three apps, but only Farm and Sea are
    // now awaited.
    Install({"c"});
    dispatched_.clear();
    hub_ = Engine::SignalHub::Get<WaitAdContainers>().AddListener(
        [this](const std::string& key, const AdContainerListPtr& list) {
            dispatched_.push_back({key, Names(*list)});
        });
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    SetLanguage("English");
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", url)});
    app_->Step(0.0f);
    // Both packs complete within this one step, yet there is one announcement with both names. The
    // target of 2 must therefore be known before the first pack is counted, or Farm would be
    // announced alone.
    ASSERT_EQ(dispatched_.size(), 1u);
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Farm", "Sea"}));
    EXPECT_TRUE(log.Contains("apps Offline"));
    EXPECT_FALSE(log.Contains("apps Online"));
    EXPECT_EQ(controller->downloadedContainers("apps")->at(0)->images[0]->localPathImage,
              data() + "/adapps_Version_False_en_Farm_icon.png");
    // The online document is still awaited.
    EXPECT_TRUE(InternetChecker::Instance()->waiting());
}

// Offline at start with a cache: the cached list is announced first; the online document then
// replaces it and is announced again. Pictures of the replaced document that finish late do
// not count for the new one.
TEST_F(AdControllerTest, OnlineDocumentReplacesTheCachedOne) {
    SetLanguage("English");
    {
        // The loader writes the cache file itself, under the key "apps", so the controller finds
        // it as if an earlier run had saved it.
        auto* loader = Engine::GameObject::Create("cache")->AddComponent<AdCacheJsonLoader>();
        SetDocument("old", {{"Old", "a", {{"icon", "en", "/gate.png"}}}});
        std::optional<AdvertisingProperty> old = AdvertisingProperty::FromJson(documents_["old"]);
        ASSERT_TRUE(old);
        ASSERT_TRUE(loader->SaveDataInCacheFile("apps", *old));
    }
    SetDocument("apps", {{"New", "b", {{"icon", "en", "/img/new.png"}}}});
    // Makes the controller begin with its cache. The connectivity check still gets its 204 from
    // the test server, so the online document follows.
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    Engine::LogCapture log;
    AdController* controller = MakeController({Source("apps", server_.url("/doc/apps.json"))});
    app_->Step(0.0f);
    EXPECT_TRUE(log.Contains("apps Offline"));
    // The cached app's picture is held back by the server until the new document is in.
    ASSERT_TRUE(Until([&] { return log.Contains("apps Online"); }));
    // The cached app is stuck at the gate, so nothing has been announced yet and the first
    // announcement has to be that of the new document.
    EXPECT_TRUE(dispatched_.empty());
    gate_ = true;
    // Waiting for idle as well lets the old picture finish late, so that the checks below would
    // see it if it were counted for the new document.
    ASSERT_TRUE(Until([&] { return !dispatched_.empty() && Idle(); }));
    ASSERT_EQ(dispatched_.size(), 1u);
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"New"}));
    EXPECT_EQ(Names(*controller->downloadedContainers("apps")), (std::vector<std::string>{"New"}));
    EXPECT_EQ(Hits("/gate.png"), 1);
}

// The steps of a start offline with a cache, in order: the cached document, its announcement,
// then the online document and the announcement of its apps.
TEST_F(AdControllerTest, CachedThenOnlineAnnouncementsInOrder) {
    SetLanguage("English");
    {
        auto* loader = Engine::GameObject::Create("cache")->AddComponent<AdCacheJsonLoader>();
        SetDocument("old", {{"Old", "a", {{"icon", "en", "/img/old.png"}}}});
        std::optional<AdvertisingProperty> old = AdvertisingProperty::FromJson(documents_["old"]);
        ASSERT_TRUE(old);
        ASSERT_TRUE(loader->SaveDataInCacheFile("apps", *old));
        // With its picture on disk the cached app is complete without a request, which is what
        // lets it be announced before the network answers.
        ASSERT_TRUE(Engine::Files::WriteAtomic(data() + "/adapps_Version_False_en_Old_icon.png", png_));
    }
    SetDocument("apps", {{"New", "b", {{"icon", "en", "/img/new.png"}}}});
    Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    std::mutex linesMutex;
    // The sink writes to the same events_ as the dispatch listener, so log lines and announcements
    // can be compared as one sequence.
    Engine::Log::SinkHandle sink = Engine::Log::AddSink([&](Engine::LogLevel, std::string_view text) {
        std::lock_guard<std::mutex> lock(linesMutex);
        for (const char* part : {"apps Offline", "apps Online", "apps OnDownloadComplete",
                                 "Controller dispatched apps"})
            if (text == part)
                events_.push_back(part);
    });
    MakeController({Source("apps", server_.url("/doc/apps.json"))});
    ASSERT_TRUE(Until([&] { return dispatched_.size() == 2; }));
    Engine::Log::RemoveSink(sink);
    // The controller logs an announcement before it dispatches it, so the log line stands ahead of
    // the listener's entry in both rounds.
    EXPECT_EQ(events_, (std::vector<std::string>{
                           "apps Offline", "apps OnDownloadComplete", "Controller dispatched apps",
                           "dispatch apps", "apps Online", "apps OnDownloadComplete",
                           "Controller dispatched apps", "dispatch apps"}));
    EXPECT_EQ(dispatched_[0].second, (std::vector<std::string>{"Old"}));
    EXPECT_EQ(dispatched_[1].second, (std::vector<std::string>{"New"}));
    EXPECT_EQ(Hits("/img/old.png"), 0);
}

TEST_F(AdControllerTest, ViewsReceiveTheirKeyOnceInEitherOrder) {
    SetLanguage("English");
    SetDocument("apps", {{"Farm", "a", {{"icon", "en", "/img/farm.png"}}}});
    SetDocument("more", {{"Sea", "b", {{"icon", "en", "/img/sea.png"}}}});
    int asked = 0;
    // Counts how often views ask for their key, next to the controller that answers the same
    // signal.
    Engine::SignalHub::Get<TryGetAdContainers>().AddListener([&](const std::string&) { ++asked; });

    Engine::LogCapture log;
    RecordingView* none = MakeView("None");
    EXPECT_TRUE(log.Contains("jsonPropertyKey is None key", Engine::LogLevel::Warning));
    // A view with the key "None" does not ask, so it is never given a list, but it is awakened
    // like any other.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(none->awakened, 1);

    RecordingView* early = MakeView("apps");
    // This request comes before there is a controller and stays unanswered. The view is served
    // later, by the announcement that follows the download.
    EXPECT_EQ(asked, 1);
    AdController* controller = MakeController(
        {Source("apps", server_.url("/doc/apps.json")), Source("more", server_.url("/doc/more.json"))});
    ASSERT_TRUE(Until([&] { return dispatched_.size() == 2; }));
    EXPECT_EQ(early->inits, 1);
    ASSERT_TRUE(early->AdContainers);
    // The view holds the controller's own list, not a copy, so a change to that list would show in
    // both.
    EXPECT_EQ(early->AdContainers.get(), controller->downloadedContainers("apps").get());
    EXPECT_EQ(Names(*early->AdContainers), (std::vector<std::string>{"Farm"}));

    // A view made after its key is ready is served at once; other keys' dispatches pass it by.
    events_.clear();
    RecordingView* late = MakeView("more");
    EXPECT_EQ(late->inits, 1);
    // The view's request is answered inside MakeView(), without a step of the app. The fixture's
    // listener was there before the view's and so records the dispatch first.
    EXPECT_EQ(events_, (std::vector<std::string>{"dispatch more", "view more"}));
    EXPECT_EQ(Names(*late->AdContainers), (std::vector<std::string>{"Sea"}));
    // The list for "apps" goes out a second time, but a view that has its containers does not
    // start over, so both counts stay at 1.
    Engine::SignalHub::Get<TryGetAdContainers>().Dispatch("apps");
    EXPECT_EQ(late->inits, 1);
    EXPECT_EQ(early->inits, 1);
    EXPECT_EQ(none->inits, 0);
    EXPECT_EQ(none->AdContainers, nullptr);
    // A key the controller does not know is ignored.
    const std::size_t before = dispatched_.size();
    Engine::SignalHub::Get<TryGetAdContainers>().Dispatch("unknown");
    EXPECT_EQ(dispatched_.size(), before);
}

// A server that never answers: the document fetch and the picture download both give up after
// their time-out, the key keeps what it had, and no file is written.
TEST_F(AdControllerTest, StalledServerTimesOut) {
    SetLanguage("English");
    Engine::LogCapture log;
    AdController* controller =
        MakeController({Source("apps", server_.url("/stall.json"))}, true, 0.3);
    ASSERT_TRUE(Until([&] { return Hits("/stall.json") == 1; }));
    // The wait of 4 seconds is shorter than the server's sleep of 5, so a late answer cannot be
    // taken for the time-out of 0.3 seconds.
    ASSERT_TRUE(Until([&] { return log.Contains("timeout", Engine::LogLevel::Warning); }, 4.0));
    EXPECT_FALSE(log.Contains("apps Online"));
    EXPECT_TRUE(controller->downloadedContainers("apps")->empty());

    SetDocument("pics", {{"Farm", "a", {{"icon", "en", "/stall.png"}}}});
    std::optional<AdvertisingProperty> doc = AdvertisingProperty::FromJson(documents_["pics"]);
    ASSERT_TRUE(doc);
    // Without this, the warning left by the document's time-out would satisfy the check for the
    // picture's.
    log.Clear();
    // The server never delivered a document, so one is handed over directly; this puts the picture
    // download's own time-out to the test.
    controller->InitDownloadTextures("apps", *doc);
    ASSERT_TRUE(Until([&] { return Idle(); }, 4.0));
    EXPECT_EQ(Hits("/stall.png"), 1);
    EXPECT_TRUE(log.Contains("timeout", Engine::LogLevel::Warning));
    EXPECT_TRUE(controller->downloadedContainers("apps")->empty());
    EXPECT_TRUE(dispatched_.empty());
    EXPECT_FALSE(Engine::Files::Exists(data() + "/adapps_Version_False_en_Farm_icon.png"));
}

TEST_F(AdControllerTest, TestDocumentsAreNotCached) {
    SetLanguage("English");
    // The platform is part of the resource's file name, which is why the document is written as
    // appsjson_android.json.
    VodoZadud::AppSettings::platform = "android";
    SetDocument("local", {{"Farm", "a", {{"icon", "en", "/img/farm.png"}}}});
    ASSERT_TRUE(Engine::Files::WriteAtomic(root_ + "/resources/advertising/appsjson_android.json",
                                           documents_["local"]));
    Engine::LogCapture log;
    // MakeController() activates the object before it returns, too late to set _testLocalJson, so
    // its steps are repeated here.
    auto* go = Engine::GameObject::Create("ads");
    go->SetActive(false);
    auto* controller = go->AddComponent<AdController>();
    controller->adJsonProperties = {Source("apps", ""), Source("more", "")};
    // No file has this name, so this source accounts for the single "test json is null" warning.
    // It does not hold up the announcement of "apps".
    controller->adJsonProperties[1].localPathName = "absent";
    controller->_testLocalJson = true;
    go->SetActive(true);
    controller_ = controller;
    ASSERT_TRUE(Until([&] { return !dispatched_.empty(); }));
    EXPECT_EQ(dispatched_[0].first, "apps");
    EXPECT_EQ(log.Count("test json is null", Engine::LogLevel::Warning), 1u);
    // A test document kept as the cache would be announced by a later normal start.
    EXPECT_FALSE(Engine::Files::Exists(data() + "/files/Advertising/apps_advertisingData.bor"));
}

TEST_F(AdControllerTest, PersistentContainerKeepsOneObject) {
    auto* first = Engine::GameObject::Create("first");
    first->AddComponent<AdvertisingPersistentContainer>();
    auto* second = Engine::GameObject::Create("second");
    second->AddComponent<AdvertisingPersistentContainer>();
    // The references are taken before the step, since the second object may be gone afterwards and
    // its raw pointer must not be used then. A reference turns false once its object has been
    // destroyed.
    Engine::Ref<Engine::GameObject> a(first), b(second);
    app_->Step(0.0f);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    // The container that came first keeps the static instance, and the later one gives way
    // together with its whole object.
    EXPECT_EQ(AdvertisingPersistentContainer::_instance.Get(),
              first->GetComponent<AdvertisingPersistentContainer>());
}

} // namespace
