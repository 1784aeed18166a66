// picturebook: the single-book edition of the picture-book player.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/core/Core.h"
#include "engine/io/Folders.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "player/BookReport.h"
#include "player/HUD.h"
#include "player/HUDFactory.h"
#include "player/Player.h"
#include "player/actions/ActionTypes.h"

namespace {

// The first engine scene: a camera that clears the screen until a book is shown, and the
// player with its two HUDs.
ZozuVeradi::Player* BuildStartScene() {
    auto* go = Engine::GameObject::Create("Main Camera");
    auto* camera = go->AddComponent<Engine::Camera>();
    camera->SetOrthographic(true);
    camera->SetDepth(-1.0f);
    camera->SetClearFlags(Engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Engine::Color(0.98f, 0.95f, 0.86f, 1.0f));

    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    auto* player = Engine::GameObject::Create("Player")->AddComponent<ZozuVeradi::Player>();
    ZozuVeradi::HUDFactory::Options hud;
    hud.player = player;
    hud.fonts = player->fonts;
    player->hud = ZozuVeradi::HUDFactory::Create(hud);
    hud.name = "PopupHUD";
    hud.cameraDepth = ZozuVeradi::HUDFactory::kPopupHudCameraDepth;
    player->popupHud = ZozuVeradi::HUDFactory::Create(hud);
    return player;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    args = Engine::Folders::ApplyCommandLine(args);

    Options options;
    if (auto error = Options::Parse(args, options)) {
        if (error->empty()) {
            std::fputs(Options::Usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "picturebook: %s\n%s", error->c_str(), Options::Usage());
        return 2;
    }

    Engine::App app;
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

    ZozuVeradi::Player* player = BuildStartScene();
    const std::string book = options.book.empty() ? Engine::Folders::streamingAssetsPath() + "/out" : options.book;
    const auto result = ZozuVeradi::BookReport::Load(app, *player, book);
    std::fputs(ZozuVeradi::BookReport::Describe(*player, result).c_str(), stdout);
    std::fflush(stdout);
    if (!result.loaded && options.frames > 0) return 1;

    if (options.frames > 0) {
        if (!options.screenshot.empty()) {
            if (!Engine::ScreenCapture::RenderFramesToFile(app, options.frames, options.screenshot)) return 1;
            std::printf("picturebook: wrote %s\n", options.screenshot.c_str());
            return 0;
        }
        for (int i = 0; i < options.frames && !app.quitRequested(); ++i) app.Step(1.0f / 60.0f);
        return 0;
    }
    if (renderer->display().headless()) {
        std::fprintf(stderr, "picturebook: headless without --frames; give --frames N (and --screenshot FILE)\n");
        return 2;
    }
    app.SetTargetFrameRate(60);
    return app.Run();
}
