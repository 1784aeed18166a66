// picturebook: the single-book edition of the picture-book player.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"
#include "app/WindowTitle.h"
#include "engine/core/Core.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Folders.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/render/Display.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "flipbook/BookTemplate.h"
#include "foundation/prefs/Prefs.h"
#include "minigames/MiniGameTypes.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/PlayerStoreBinding.h"
#include "player/check/BookCheck.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/analytics/NuvoraAnalytics.h"
#include "services/connectivity/InternetChecker.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/SyncQueue.h"
#include "services/prefs/UserPreferences.h"
#include "shell/dev/DeveloperScene.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/PlayerPreferences.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/StartUpChain.h"
#include "store/StoreStartUp.h"
#include "store/assets/AssetsManager.h"

namespace {
constexpr int kHeadlessFrames = 300;
// Frames the start-up chain may take to open the packaged book: the catalogue requests of the
// store give up well before this, so only a broken book runs into it.
constexpr int kStartFrames = 3600;

// The packaged book's reading state is kept between runs in the user's book store.
constexpr const char* kBookStore = "user-book-prefs";
constexpr const char* kBookStateKey = "book-state-single";

MapPtr LoadReadingState(Prefs::Data& store) {
    Value saved = store[kBookStateKey];
    return saved.IsMap() ? saved.AsMap() : nullptr;
}

void SaveReadingState(Prefs::Data& store, const ZozuVeradi::Player& player) {
    if (!player.state()) return;
    try {
        store.Set(kBookStateKey, Value(player.state()));
        store.Save();
    } catch (...) {
        Engine::Log::Exception(std::current_exception(), "saving the reading state");
    }
}

// The player reports every scene change to the store side, which is us.
ZozuVeradi::PlayerStoreBinding& StoreBinding(ZozuVeradi::Player& player) {
    ZozuVeradi::PlayerStoreBinding* binding = player.setup.playerStoreBinding.Get();
    if (!binding) {
        binding = player.gameObject()->AddComponent<ZozuVeradi::PlayerStoreBinding>();
        player.setup.playerStoreBinding = binding;
    }
    return *binding;
}

// Keeps the packaged book's place for the next run, whatever way this one ends: saved after
// every page change (a killed run loses at most the page it was on), when the display
// connection breaks and at exit.
class KeepState {
public:
    KeepState(Engine::App& app, Prefs::Data& store, ZozuVeradi::Player& player, bool enabled)
        : app_(app), store_(store), player_(player), enabled_(enabled) {
        ZozuVeradi::PlayerStoreBinding& binding = StoreBinding(player);
        if (!enabled_) return;
        // A page is reported before the player records it in its state: save at the end of
        // that frame. The flag is shared, as the binding may outlive this keeper.
        binding.onOpenScene += [pending = pending_](const std::string&, int32_t page, int32_t) {
            if (page >= 0) *pending = true;
        };
        hook_ = app_.AddFrameHook(Engine::FramePhase::PostFrame, [this] {
            if (!*pending_) return;
            *pending_ = false;
            SaveReadingState(store_, player_);
        });
        Engine::Display::SetConnectionLostHandler([this] { SaveReadingState(store_, player_); });
    }
    ~KeepState() {
        if (!enabled_) return;
        Engine::Display::SetConnectionLostHandler({});
        app_.RemoveFrameHook(hook_);
        SaveReadingState(store_, player_);
    }
    KeepState(const KeepState&) = delete;
    KeepState& operator=(const KeepState&) = delete;

private:
    Engine::App& app_;
    Prefs::Data& store_;
    const ZozuVeradi::Player& player_;
    const bool enabled_;
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
    Engine::FrameHookHandle hook_ = 0;
};

// The analytics client of the start-up scene; making it makes the user preferences, whose
// start-up counts the session and queues the first-run events.
void StartAnalytics(const std::string& url) {
    AnalyticsManager::Instance()->enableAnalytics = true;
    Engine::GameObject* go = Engine::GameObject::Create("analytics");
    Engine::Object::DontDestroyOnLoad(go);
    go->SetActive(false);
    auto* client = go->AddComponent<NuvoraAnalytics>();
    client->enableAnalytics = true;
    client->SetUrl(url);
    go->SetActive(true);
}

// Checks a book folder with the player itself, drawing nothing: the findings go to stdout.
int RunCheck(const std::string& folder) {
    Engine::App app;
    Engine::DisplaySettings settings;
    settings.backend = Engine::RenderBackend::Null;
    settings.headless = true;
    std::string error;
    auto renderer = Engine::RenderSystem::Create(settings, &error);
    if (!renderer) {
        std::fprintf(stderr, "picturebook: cannot start the renderer: %s\n", error.c_str());
        return 2;
    }
    ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
    ZozuVeradi::Player* player = ZozuVeradi::PlayerFactory::Create();
    player->setup.flipBookTemplate = FlipBook::BookTemplate::Create();
    // The findings are the output; the log of scenes built without their pictures and sounds
    // would only add noise.
    Engine::Log::SetStderrEnabled(false);
    const ZozuVeradi::BookCheck::Result result = ZozuVeradi::BookCheck::Run(app, *player, folder);
    std::fputs(result.Text().c_str(), stdout);
    std::fflush(stdout);
    return result.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    args = Engine::Folders::ApplyCommandLine(args);

    Options options;
    if (auto envError = Options::ApplyEnvironment(options)) {
        std::fprintf(stderr, "picturebook: %s\n", envError->c_str());
        return 2;
    }
    if (auto error = Options::Parse(args, options)) {
        if (error->empty()) {
            std::fputs(Options::Usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "picturebook: %s\n%s", error->c_str(), Options::Usage());
        return 2;
    }

    if (!options.check.empty()) return RunCheck(options.check);

    // The packaged book lives in the streaming-assets folder: without one there is nothing to
    // open, and the places looked in are what the user needs to know.
    if (options.book.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(Engine::Folders::streamingAssetsPath(), ec)) {
            std::string tried;
            for (const std::string& folder : Engine::Folders::streamingAssetsSearched())
                tried += (tried.empty() ? "" : ", ") + folder;
            std::fprintf(stderr, "picturebook: no streaming-assets folder with the packaged book (tried %s); give one with --assets DIR\n",
                         tried.c_str());
            return 1;
        }
    }

    std::vector<Script::Step> steps;
    if (!options.script.empty()) {
        if (auto scriptError = Script::Load(options.script, steps)) {
            std::fprintf(stderr, "picturebook: %s\n", scriptError->c_str());
            return 2;
        }
    }

    NuvoraCore::Utils::InternetConnection::InternetChecker::Google204 = options.probe;
    VodoZadud::AppSettings::platform = options.platform;
    VodoZadud::AppSettings::analyticsUrl = options.analytics;
    // The store's asset manager reads these when the store's start-up creates it.
    VodoZadud::AssetsManager::storeUrl = options.store;
    VodoZadud::AssetsManager::timeServiceUrl = options.timeService;

    Engine::App app;
    Engine::App::QuitOnTerminationSignals();
    Engine::DisplaySettings settings;
    settings.backend = options.nullRenderer ? Engine::RenderBackend::Null : Engine::RenderBackend::GL;
    settings.headless = options.headless;
    settings.width = options.width;
    settings.height = options.height;
    std::string error;
    auto renderer = Engine::RenderSystem::Create(settings, &error);
    if (!renderer) {
        std::fprintf(stderr, "picturebook: cannot start the renderer: %s\n", error.c_str());
        return 1;
    }
    // OpenGL ES 3.0 is the engine's shader level 35.
    Engine::DeviceInfo::SetGraphicsDevice(renderer->display().rendererName(),
                                          renderer->backend() == Engine::RenderBackend::GL ? 35 : 0);
    if (renderer->display().headless() && !options.headless)
        std::fprintf(stderr, "picturebook: no display available, running headless\n");
    // Headless with nothing to stop it: a few seconds of the book, then its last frame.
    if (renderer->display().headless() && options.frames < 0 && options.script.empty()) {
        options.frames = kHeadlessFrames;
        if (options.screenshot.empty())
            options.screenshot = Engine::Folders::temporaryCachePath() + "/picturebook.png";
    }

    ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
    auto makePlayer = [] {
        ZozuVeradi::Player* made = ZozuVeradi::PlayerFactory::Create();
        made->setup.flipBookTemplate = FlipBook::BookTemplate::Create();
        return made;
    };
    if (options.developer) {
        ZozuVeradi::Player* developerPlayer = makePlayer();
        return PlayerTest::DeveloperScene::Run(app, *developerPlayer, {Engine::Folders::streamingAssetsPath(),
                                                                       options.buildServer, options.frames,
                                                                       options.screenshot});
    }
    ZozuVeradi::Player* player = nullptr;
    const std::string book = options.book.empty() ? Engine::Folders::streamingAssetsPath() + "/out" : options.book;
    // The one object of this store in the process, shared with the user preferences.
    std::shared_ptr<Prefs::Data> bookStore = VodoZadud::SharedStores::Open(kBookStore, false);
    if (!options.analytics.empty()) StartAnalytics(options.analytics);
    if (!options.store.empty()) {
        const VodoZadud::StoreStartUp::Settings store{.url = options.store, .storeName = options.storeName,
                                                      .accessKey = options.accessKey, .timeService = options.timeService};
        VodoZadud::StoreStartUp::Start(app, store, [](const VodoZadud::StoreStartUp::Outcome& outcome) {
            std::printf("picturebook: %s\n", VodoZadud::StoreStartUp::Describe(outcome).c_str());
            std::fflush(stdout);
        });
    }
    const bool packagedBook = options.book.empty();
    ZozuVeradi::BookReport::Result result;
    if (packagedBook) {
        if (options.acceptPrivacy) {
            VodoZadud::UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
            VodoZadud::UserPreferences::Instance()->Save();
        }
        // The player belongs to the main scene, the last of the chain.
        StartUpChain::Config chain;
        chain.makePlayer = makePlayer;
        chain.adsUrl = options.ads;
        // The player reads a relative path as an address, not a file.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(book, ec);
        chain.bookPath = ec ? book : absolute.lexically_normal().string();
        chain.savedState = LoadReadingState(*bookStore);
        // The splash plays in a window only: a headless run has nobody to show it to.
        if (!renderer->display().headless()) chain.splashClip = Engine::Folders::streamingAssetsPath() + "/splash.mp4";
        // The store side (client, catalogue, covers) is StoreStartUp's, started above.
        chain.store = false;
        Engine::Display* display = &renderer->display();
        chain.onController = [display](VodoZadud::Single::SingleStore& controller) {
            Engine::Ref<ZozuVeradi::Player> made = controller.player;
            controller.onBookOpened = [display, made](bool loaded) {
                if (loaded && made) NameWindowAfterBook(*display, *made);
            };
        };
        StartUpChain::Register(std::move(chain));
        Engine::SceneManager::LoadScene(StartUpChain::kHandOffScene);
        // Until the book is in, its load failed, or the first start's prompt waits for an answer.
        auto settled = [] {
            auto* c = VodoZadud::Single::SingleStore::instance.Get();
            return c && (c->isReady || c->loadFailed || c->waitingForConsent());
        };
        for (int i = 0; i < kStartFrames && !settled() && !app.quitRequested(); ++i) app.Step(1.0f / 60.0f);
        auto* controller = VodoZadud::Single::SingleStore::instance.Get();
        if (!controller || !controller->player) {
            std::fprintf(stderr, "picturebook: the start-up did not reach the main scene\n");
            return 1;
        }
        player = controller->player.Get();
        result.loaded = controller->isReady;
        result.error = controller->loadError;
        if (controller->waitingForConsent()) {
            std::printf("picturebook: waiting for the consent to the privacy policy\n");
            std::fflush(stdout);
        }
    } else {
        player = makePlayer();
        // A book opened on its own still talks to the app.
        PlayerPreferences::Attach();
        player->gameObject()->AddComponent<BookEditorAPIHandler>();
        result = ZozuVeradi::BookReport::Load(app, *player, book, "single", 600, nullptr);
        if (result.loaded) NameWindowAfterBook(renderer->display(), *player);
    }
    auto* startController = VodoZadud::Single::SingleStore::instance.Get();
    const bool consentPending = startController && startController->waitingForConsent();
    KeepState keepState(app, *bookStore, *player, packagedBook && (result.loaded || consentPending));
    // The summary is for book makers; a failed load is always told.
    if (!consentPending && (options.report || !result.loaded)) {
        std::fputs(ZozuVeradi::BookReport::Describe(*player, result).c_str(), options.report ? stdout : stderr);
        std::fflush(options.report ? stdout : stderr);
    }
    if (!result.loaded && !consentPending && (options.frames > 0 || !options.script.empty())) return 1;

    if (!options.script.empty()) {
        bool ok = Script::Run(app, *player, steps, options.frames, renderer->display().height());
        if (!options.screenshot.empty()) {
            if (Engine::ScreenCapture::CaptureScreenshot(options.screenshot))
                std::printf("picturebook: wrote %s\n", options.screenshot.c_str());
            else
                ok = false;
        }
        return ok ? app.exitCode() : 1;
    }

    if (options.frames > 0) {
        if (!options.screenshot.empty()) {
            if (!Engine::ScreenCapture::RenderFramesToFile(app, options.frames, options.screenshot)) return 1;
            std::printf("picturebook: wrote %s\n", options.screenshot.c_str());
            return 0;
        }
        for (int i = 0; i < options.frames && !app.quitRequested(); ++i) app.Step(1.0f / 60.0f);
        return app.exitCode();
    }
    app.SetTargetFrameRate(60);
    return app.Run();
}
