/*
 * Takes one screenshot through a temporary component and hands the file's path to the store
 * binding's handler. Start attaches the component, whose routine captures at the end of the frame
 * and then raises isDone. Update polls that flag, removes the component, reports the file and
 * completes. The makeScreenshot reference joins the two halves and doubles as the busy flag.
 */
#include "player/actions/ScreenshotAction.h"

#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/render/Camera.h"
#include "engine/render/ScreenCapture.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void ScreenshotAction::MakeScreenshot::OnEnable() {
    // However often the component is enabled, a single capture is started.
    if (started_) return;
    started_ = true;
    StartRoutine(Capture());
}

Engine::Routine ScreenshotAction::MakeScreenshot::Capture() {
    co_await Engine::EndOfFrame{};
    const std::string folder = Engine::Folders::temporaryCachePath();
    Engine::Files::CreateDirectories(folder);
    // The result is stored before isDone is raised, because Update trusts saved once it sees
    // isDone.
    saved = Engine::ScreenCapture::CaptureScreenshot(path, kJpegQuality);
    isDone = true;
}

std::string ScreenshotAction::Path() { return Engine::Folders::temporaryCachePath() + "/" + kFileName; }

PlayerStoreBinding* ScreenshotAction::Binding() const {
    Player* p = player.Get();
    return p ? p->setup.playerStoreBinding.Get() : nullptr;
}

void ScreenshotAction::Start() {
    InvokeRelations("Start");
    // A start during a pending shot still fires "Start" but adds no second component, which would
    // write to the same file.
    if (makeScreenshot) return;
    PlayerStoreBinding* binding = Binding();
    Scene* s = scene.Get();
    if (!binding || !binding->onScreenshot || !s) return;
    // A scene drawn by the 3D book's camera has no render camera of its own; the whole screen
    // is read either way.
    Components::CameraComponent* sceneCamera = s->sceneCamera.Get();
    Engine::Camera* camera = sceneCamera ? sceneCamera->renderCamera.Get() : nullptr;
    Engine::GameObject* holder = camera ? camera->gameObject() : s->gameObject();
    auto* shot = holder->AddComponent<MakeScreenshot>();
    // Setting the path after AddComponent is in time, since Capture reads it after its
    // end-of-frame wait.
    shot->path = Path();
    makeScreenshot = shot;
}

void ScreenshotAction::Update() {
    MakeScreenshot* shot = makeScreenshot.Get();
    if (!shot || !shot->isDone) return;
    const std::string path = shot->path;
    const bool saved = shot->saved;
    Engine::Object::Destroy(shot);
    // Cleared before the handler and Complete run, so a new Start from either can take another
    // shot.
    makeScreenshot = nullptr;
    PlayerStoreBinding* binding = Binding();
    // The binding is looked up afresh because it may have gone since Start. A failed capture skips
    // the handler, yet the action completes.
    if (saved && binding && Engine::Files::FileExists(path)) binding->onScreenshot(path);
    Complete();
}

}  // namespace ZozuVeradi::Actions
