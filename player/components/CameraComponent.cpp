/*
 * Builds and drives the camera that draws one scene. Prepare makes the camera, or leaves
 * renderCamera null when the 3D book or augmented reality takes its place, so the later steps test
 * for null first. Reset applies the starting zoom and orientation, and UpdateZoom turns zoom,
 * scene type and screen orientation into an orthographic size. OpenPopup and HidePopup record a
 * resting position, start tweens keyed by the camera and raise positionUpdateRequired as it moves.
 * LateUpdate consumes that flag to publish the clip rectangle and pull the HUD popup's camera
 * along.
 */
#include "player/components/CameraComponent.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/tween/Tween.h"
#include "player/tree/BookData.h"
#include "player/tree/Constants.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Node.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

// Marks the zoom tween apart from the slide and fade tweens, which share its key (the camera), so
// that a new zoom can stop the old one without cutting off a popup slide.
constexpr const char* kZoomTag = "zoom-animate";

// Long side over short side of the screen; 1 while the screen has no size yet, so that
// nothing divides by zero.
float ScreenRatio() {
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    const float longSide = std::max(w, h);
    const float shortSide = std::min(w, h);
    if (!(shortSide > 0.0f)) return 1.0f;
    return longSide / shortSide;
}

// The reference is typed as a plain component, so the cast picks out a canvas; an empty reference
// or another kind of component is passed over. A null camera detaches the canvas.
void SetCanvasCamera(const Engine::Ref<Engine::Component>& c, Engine::Camera* camera) {
    if (auto* canvas = dynamic_cast<Engine::Canvas*>(c.Get())) canvas->SetWorldCamera(camera);
}

void SetFadeAlpha(const Engine::Ref<Engine::Component>& c, float alpha) {
    if (auto* group = dynamic_cast<Engine::CanvasGroup*>(c.Get())) group->SetAlpha(alpha);
}

float FadeAlpha(const Engine::Ref<Engine::Component>& c) {
    auto* group = dynamic_cast<Engine::CanvasGroup*>(c.Get());
    return group ? group->alpha() : 0.0f;
}

}  // namespace

CameraComponent::CameraComponent() = default;
CameraComponent::~CameraComponent() = default;

// The node wins when there is one. Otherwise the component sits directly on a scene's object, and
// the behaviour found there is the owner. The result can be null, which the callers check.
BaseBehaviour* CameraComponent::Owner() const {
    if (Node* n = node.Get()) return n;
    return gameObject() ? gameObject()->GetComponent<BaseBehaviour>() : nullptr;
}

Scene* CameraComponent::OwnerScene() const {
    BaseBehaviour* owner = Owner();
    if (!owner) return nullptr;
    // A scene that owns the component directly is itself the answer; only other owners are asked
    // for the scene they belong to.
    if (auto* s = dynamic_cast<Scene*>(owner)) return s;
    return owner->scene.Get();
}

Player* CameraComponent::OwnerPlayer() const {
    BaseBehaviour* owner = Owner();
    return owner ? owner->player.Get() : nullptr;
}

// Null when there is no player or its manager is of another type; the zoom then uses the landscape
// factor of 1 and no orientation events arrive.
ScreenOrientationManager* CameraComponent::OrientationManager() const {
    Player* player = OwnerPlayer();
    return player ? dynamic_cast<ScreenOrientationManager*>(player->screenOrientationManager()) : nullptr;
}

bool CameraComponent::IsFullscreen() const {
    Scene* s = OwnerScene();
    return s && s->fullscreen;
}

// ---------------------------------------------------------------------------

CameraSettings CameraSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    (void)owner;
    CameraSettings out;
    // Only the exact text "orthographic" counts; any other value makes the camera perspective.
    out.orthographic = BookData::String(data, "projection", "orthographic") == "orthographic";
    out.initialZoom = BookData::Float(data, "zoom", 1.0f);
    out.backgroundColor = BookData::Color32(data, "background", Engine::Color32(0, 0, 0, 255));
    out.backgroundColor.a = 255;
    const std::string orientation = BookData::String(data, "orientation", "landscape");
    if (orientation == "landscape") out.orientation = ScreenOrientationManager::ScreenOrientation::Landscape;
    else if (orientation == "portrait") out.orientation = ScreenOrientationManager::ScreenOrientation::Portrait;
    return out;
}

void CameraComponent::Prepare() {
    // Copied before the early returns because Reset and UpdatePosition read it even when no camera
    // is made here.
    isOrthographic_ = orthographic;
    // A second call keeps the camera and raycaster already made instead of adding another
    // "_Camera" child.
    if (renderCamera) return;
    Player* player = OwnerPlayer();
    Scene* scene = OwnerScene();
    // A perspective scene in a 3D book gets no camera: UpdatePosition sends its placement to the
    // flip book, and Reset colours the book's ray camera.
    if (!isOrthographic_ && player && player->flipBook()) return;
    BaseBehaviour* owner = Owner();
    Project* project = owner ? owner->project.Get() : nullptr;
    // An augmented reality project makes no camera of its own, except for HUD scenes or when the
    // setup asks for default painting.
    if (project && project->IsAugmentedReality && !(player && player->setup.arDefaultPainting) &&
        !(scene && scene->type == Scene::Type::HUD))
        return;

    Engine::GameObject* go = Engine::GameObject::Create("_Camera", transform());
    Engine::Transform* t = go->transform();
    t->SetLocalPosition(Engine::Vector3::zero);
    t->SetLocalScale(Engine::Vector3::one);
    t->SetLocalEulerAngles(Engine::Vector3::zero);
    auto* camera = go->AddComponent<Engine::Camera>();
    camera->SetClearFlags(Engine::CameraClearFlags::SolidColor);
    camera->SetOrthographic(isOrthographic_);
    camera->SetFieldOfView(45.0f);
    camera->SetBackgroundColor(Engine::Color(backgroundColor));
    camera->SetDepth(1.0f);
    camera->SetCullingMask(Constants::LayerMask(Constants::Layer::Default));

    Constants::Layer layer = Constants::Layer::Default;
    float depth = 1.0f;
    bool clears = true;
    // Without a scene the main menu's values apply: default layer, depth 1 and a solid clear. The
    // depths set the drawing order: pages at 1, then HUD at 5, popup at 7 and HUD popup at 8. A
    // new overlay type needs its own layer and a depth that fits this order.
    switch (scene ? scene->type : Scene::Type::MainMenu) {
        case Scene::Type::HUD: layer = Constants::Layer::HUD; depth = 5.0f; clears = false; break;
        case Scene::Type::Popup: layer = Constants::Layer::Popup; depth = 7.0f; clears = false; break;
        case Scene::Type::HUDPopup: layer = Constants::Layer::HUDPopup; depth = 8.0f; clears = false; break;
        default: break;
    }
    go->SetLayer(static_cast<int>(layer));
    camera->SetDepth(depth);
    // The mask holds just this one layer, so objects of the scene must be on it to be drawn by
    // this camera.
    camera->SetCullingMask(Constants::LayerMask(layer));
    // Cameras above the pages draw over what is already there.
    if (!clears) camera->SetClearFlags(Engine::CameraClearFlags::Nothing);
    renderCamera = camera;

    auto* rc = go->AddComponent<Misc::PhysicsRaycaster2D>();
    rc->scene = scene;
    raycaster = rc;

    // Only a camera of its own takes the data's orientation.
    defaultScreenOrientation = orientation;
    screenOrientation = defaultScreenOrientation;
}

void CameraComponent::Reset() {
    BaseComponent::Reset();
    Player* player = OwnerPlayer();
    // With the book's camera standing in, the scene's background has to be set there, and on each
    // reset, because other scenes can share that camera.
    if (!renderCamera && player && player->flipBook() && !isOrthographic_) {
        if (Engine::Camera* ray = player->flipBook()->RayCamera()) {
            ray->SetClearFlags(Engine::CameraClearFlags::SolidColor);
            ray->SetBackgroundColor(Engine::Color(backgroundColor));
        }
    }
    zoom = initialZoom;
    screenOrientation = defaultScreenOrientation;
    Scene* scene = OwnerScene();
    const bool hudKind = scene && (scene->type == Scene::Type::HUD || scene->type == Scene::Type::HUDPopup);
    // HUD and HUD popup scenes lie over other scenes and so don't force their own orientation on
    // the screen.
    if (!hudKind) {
        if (ScreenOrientationManager* m = OrientationManager()) m->SetOrientation(screenOrientation);
    }
    // Comes after SetOrientation because the size depends on the manager's current orientation,
    // not on the screenOrientation field.
    UpdateZoom(false);
}

void CameraComponent::SetZoom(float value) {
    if (value == zoom) return;
    zoom = value;
    UpdateZoom(false);
}

// Works out the orthographic size as zoom * base * factor and sets it at once or over half a
// second. For a popup that isn't fullscreen, zoom 1 on a 1080 by 1920 portrait screen gives 1 *
// 17.5 * 1.778 = 31.1; in landscape it is 17.5.
void CameraComponent::UpdateZoom(bool animated) {
    Engine::Camera* camera = renderCamera.Get();
    if (!camera) return;
    Scene* scene = OwnerScene();
    float base = DEFAULT_ZOOM;
    if (scene && scene->type == Scene::Type::Popup) base = scene->fullscreen ? DEFAULT_ZOOM : POPUP_ZOOM;
    else if (scene && scene->type == Scene::Type::HUDPopup) base = HUD_POPUP_ZOOM;
    const float size = zoom * base;
    // A zoom of zero or below (also the unset -1) leaves the camera as it is.
    if (!(size > 0.0f)) return;

    ScreenOrientationManager* m = OrientationManager();
    // Orthographic size is half the visible height. Multiplying by long side over short side in
    // portrait makes the visible half width equal to the unscaled size, so the short side of the
    // screen shows the same extent in both orientations.
    const float factor = (m && m->Orientation() == ScreenOrientation::Portrait) ? ScreenRatio() : 1.0f;

    // A zoom still running would overwrite the size set below on its next step, so it is stopped
    // in the immediate case too.
    Tween::Stop(Tween::Key(camera), kZoomTag);
    const float target = size * factor;
    if (!animated) {
        camera->SetOrthographicSize(target);
        return;
    }
    // The tween can outlast the camera, so it holds a reference that is tested at every step, not
    // the raw pointer.
    Engine::Ref<Engine::Camera> cam(camera);
    Tween::Value(0.5f)
        ->From(camera->orthographicSize())
        .To(target)
        .Ease(Tween::EaseType::easeInOutQuad)
        .Target(Tween::Key(camera))
        .Tags({kZoomTag})
        .OnUpdate(std::function<void(float)>([cam](float v) {
            if (Engine::Camera* c = cam.Get()) c->SetOrthographicSize(v);
        }))
        .Start();
}

void CameraComponent::OnOrientationChange(ScreenOrientation orientation) {
    screenOrientation = orientation;
    // Animates only where the change can be seen; an inactive object takes the new size at once.
    UpdateZoom(gameObject() && gameObject()->activeInHierarchy());
}

void CameraComponent::OnEnable() {
    ScreenOrientationManager* m = OrientationManager();
    if (!m) return;
    // Guards against a second subscription, of which only the last handle would be kept for
    // removal.
    if (!subscribed_) {
        orientationHandle_ = m->onOrientationChange.Add(this, &CameraComponent::OnOrientationChange);
        subscribed_ = true;
    }
    // Catches up with a turn of the screen missed while the component was disabled, without
    // animation.
    if (screenOrientation != m->Orientation()) {
        screenOrientation = m->Orientation();
        UpdateZoom(false);
    }
}

void CameraComponent::OnDisable() {
    if (!subscribed_) return;
    if (ScreenOrientationManager* m = OrientationManager()) m->onOrientationChange.Remove(orientationHandle_);
    subscribed_ = false;
}

// Acts only when Prepare left the scene to the 3D book; a scene with a render camera moves with
// its own transform.
void CameraComponent::UpdatePosition() {
    if (isOrthographic_) return;
    Player* player = OwnerPlayer();
    if (!player || !player->flipBook() || renderCamera) return;
    Engine::Transform* t = transform();
    player->flipBook()->SetCameraTarget(t->position(), t->rotation());
}

// ---------------------------------------------------------------------------
// Popup slide

void CameraComponent::OpenPopup(std::function<void()> onComplete) {
    Engine::Camera* camera = renderCamera.Get();
    // With nothing to slide, the completion runs at once so that the caller isn't left waiting.
    if (!camera) {
        if (onComplete) onComplete();
        return;
    }
    Player* player = OwnerPlayer();
    PopupCanvas* holder = player ? player->setup.popupCanvas.Get() : nullptr;
    // The popup canvas belongs to the player's setup and is shared, so it is bound to this camera
    // for as long as the popup shows.
    if (holder) {
        SetCanvasCamera(holder->canvas, camera);
        holder->gameObject()->SetActive(true);
        SetCanvasCamera(holder->fadeCanvas, camera);
        if (Engine::Component* fc = holder->fadeCanvas.Get()) fc->gameObject()->SetActive(true);
    }

    Scene* scene = OwnerScene();
    const bool hudPopup = scene && scene->type == Scene::Type::HUDPopup;
    const float duration = IsFullscreen() ? 0.0f : kSlideTime;
    Engine::Transform* t = camera->transform();
    // Puts the camera at its resting place first, to record that world position for LateUpdate,
    // and only then moves it to the start of the slide. In the other order the clip rectangle
    // would be measured from the wrong point.
    t->SetLocalPosition(Engine::Vector3::zero);
    initialCameraPosition = t->position();
    t->SetLocalPosition({0.0f, hudPopup ? kHudPopupSlide : kPopupSlide, 0.0f});
    positionUpdateRequired = true;

    Engine::Ref<PopupCanvas> canvasRef(holder);
    // Set before the tween starts, so the fade left by an earlier popup can't show before the
    // first step.
    if (holder) SetFadeAlpha(holder->fade, 0.0f);
    Tween::Value(duration)
        ->From(0.0f)
        .To(1.0f)
        .Target(Tween::Key(camera))
        .OnUpdate(std::function<void(float)>([canvasRef](float v) {
            if (PopupCanvas* h = canvasRef.Get()) SetFadeAlpha(h->fade, v);
        }))
        .Start();

    // The HUD popup stays where it starts; its completion is never wanted.
    if (hudPopup) return;

    Engine::Ref<CameraComponent> self(this);
    Tween::Move(Tween::Key(camera), duration)
        ->ToY(0.0f)
        .Ease(Tween::EaseType::easeOutCirc)
        .OnUpdate([self] {
            if (CameraComponent* c = self.Get()) c->positionUpdateRequired = true;
        })
        .OnComplete([self, onComplete = std::move(onComplete)] {
            if (CameraComponent* c = self.Get()) c->positionUpdateRequired = true;
            if (onComplete) onComplete();
        })
        .Start();
}

void CameraComponent::HidePopup(std::function<void()> onComplete) {
    Engine::Camera* camera = renderCamera.Get();
    if (!camera) {
        if (onComplete) onComplete();
        return;
    }
    // Takes the camera's present place as the resting one, from which the clip rectangle is
    // measured during the slide out.
    initialCameraPosition = camera->transform()->position();
    positionUpdateRequired = true;

    Player* player = OwnerPlayer();
    Engine::Ref<PopupCanvas> canvasRef(player ? player->setup.popupCanvas.Get() : nullptr);
    const float duration = IsFullscreen() ? 0.0f : kSlideTime;
    // Starts at the alpha now shown, so closing a popup that is only partly faded in doesn't make
    // the fade jump.
    const float from = canvasRef ? FadeAlpha(canvasRef->fade) : 0.0f;
    Tween::Value(duration)
        ->From(from)
        .To(0.0f)
        .Target(Tween::Key(camera))
        .OnUpdate(std::function<void(float)>([canvasRef](float v) {
            if (PopupCanvas* h = canvasRef.Get()) SetFadeAlpha(h->fade, v);
        }))
        .Start();

    Scene* scene = OwnerScene();
    // Like opening, hiding a HUD popup only fades: onComplete isn't called and the canvases stay
    // as they are. The popup's LateUpdate moves this camera.
    if (scene && scene->type == Scene::Type::HUDPopup) return;

    Engine::Ref<CameraComponent> self(this);
    Tween::Move(Tween::Key(camera), duration)
        ->ToY(kPopupSlide)
        .Ease(Tween::EaseType::easeInCirc)
        .OnUpdate([self] {
            if (CameraComponent* c = self.Get()) c->positionUpdateRequired = true;
        })
        .OnComplete([self, canvasRef, onComplete = std::move(onComplete)] {
            if (CameraComponent* c = self.Get()) c->positionUpdateRequired = true;
            // The shared canvases are released before onComplete runs, so a popup opened from that
            // callback can bind them again without having them switched off afterwards.
            if (PopupCanvas* h = canvasRef.Get()) {
                SetCanvasCamera(h->canvas, nullptr);
                h->gameObject()->SetActive(false);
                SetCanvasCamera(h->fadeCanvas, nullptr);
                if (Engine::Component* fc = h->fadeCanvas.Get()) fc->gameObject()->SetActive(false);
            }
            if (onComplete) onComplete();
        })
        .Start();
}

Engine::Vector4 CameraComponent::PopupClipRect(const Engine::Vector3& vp, float ratio, bool fullscreen) {
    if (!(ratio > 0.0f)) ratio = 1.0f;
    // Viewport coordinates run from 0 to 1 with the centre at 0.5; this maps them to -1..1 with
    // the centre at 0.
    const float cx = (vp.x - 0.5f) * 2.0f;
    const float cy = (vp.y - 0.5f) * 2.0f;
    if (fullscreen) {
        // At 1920 by 1080 the ratio is 1.778 and g = 1 - 3 = -2, so at rest x runs from -3 to 3,
        // well past both screen edges.
        const float g = 1.0f - 5.3333335f / ratio;
        return {(cx - 1.0f) + g, cy - 1.0f, (cx + 1.0f) - g, cy + 1.0f};
    }
    const float k = 0.82857144f;
    // At ratio 1.778, g = 0.25 * 0.8286 = 0.207, so at rest x runs from -0.621 to 0.621 and y from
    // -0.829 to 0.829. At 4:3 g is 0; narrower ratios make it negative and widen the rectangle.
    const float g = (1.0f - 1.3333334f / ratio) * k;
    return {(cx - k) + g, cy - k, (cx + k) - g, cy + k};
}

void CameraComponent::LateUpdate() {
    if (!positionUpdateRequired) return;
    positionUpdateRequired = false;
    Scene* scene = OwnerScene();
    // The clip rectangle is one global shader value, so a HUD popup must not overwrite the one its
    // popup sets.
    if (scene && scene->type == Scene::Type::HUDPopup) return;
    Engine::Camera* camera = renderCamera.Get();
    if (!camera) return;

    // As the camera sits below its resting place, that point appears higher in its view. With size
    // 17.5 and the camera 40 units down, vp.y = 0.5 + 40 / 35 = 1.643, which puts the rectangle
    // wholly above the screen.
    const Engine::Vector3 vp = camera->WorldToViewportPoint(initialCameraPosition);
    const bool fullscreen = IsFullscreen();
    Engine::Shader::SetGlobalVector("_PopupClipRect", PopupClipRect(vp, ScreenRatio(), fullscreen));

    BaseBehaviour* owner = Owner();
    Project* project = owner ? owner->project.Get() : nullptr;
    Scene* hudPopup = project ? project->hudPopupScene.Get() : nullptr;
    if (!hudPopup || fullscreen || hudPopup == scene) return;
    CameraComponent* other = hudPopup->sceneCamera.Get();
    Engine::Camera* otherCamera = other ? other->renderCamera.Get() : nullptr;
    if (!otherCamera) return;
    // At the start of a slide, -40 / 1.107 gives about -36.1, and at rest both cameras are at 0.
    otherCamera->transform()->SetLocalPosition(camera->transform()->localPosition() / kHudPopupFollow);
}

void CameraComponent::OnDestroy() {
    // Without a tag this stops every tween keyed by the camera: zoom, slide and fade.
    if (Engine::Camera* camera = renderCamera.Get()) Tween::Stop(Tween::Key(camera));
}

}  // namespace ZozuVeradi::Components
