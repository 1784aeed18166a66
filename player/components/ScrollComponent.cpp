/*
 * Scrolls content taller than its window by sending an offset to the window's material copies, so
 * no node moves. Reset turns the window height and `heightScale` into an offset range and puts a
 * thin touch box where the mesh collider was. A drag stores its start point and progress, and
 * SetProgress converts each new progress into an offset and passes it on to the linked thumb.
 * Update measures speed while the drag lasts and spends it afterwards as a glide, pulling progress
 * back when it lies outside 0..1. `progress` holds the raw value even past the ends; only what is
 * shown there is damped.
 */
#include "player/components/ScrollComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "player/components/CameraComponent.h"
#include "player/components/ScrollButtonComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

constexpr const char* kScrollProperty = "_Scroll";
constexpr const char* kClipProperty = "_ScrollTextClipRect";

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}

// Any other text, a misspelt role included, makes a scroll window.
ScrollType ParseType(const std::string& text) {
    if (text == "UIScrollPanel") return ScrollType::ScrollPanel;
    if (text == "UIScrollButton") return ScrollType::ScrollButton;
    return ScrollType::Scroll;
}

}  // namespace

ScrollSettings ScrollSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    ScrollSettings out;
    out.type = ParseType(BookData::String(data, "type", "UIScroll"));
    out.width = BookData::Float(data, "width", 0.0f);
    out.height = BookData::Float(data, "height", 0.0f);
    out.heightScale = BookData::Float(data, "height_scale", 1.0f);
    // The shader is named by the table the look was read from: the data itself for a quad or
    // a table with its own "materials", else its table for the locale (or "default").
    MapPtr table = data;
    const auto* mesh = dynamic_cast<const MeshComponent*>(&owner);
    const bool quad = mesh && mesh->shape && mesh->shape->quad;
    if (!quad && !BookData::Find(table, "materials")) {
        // The locale's table wins when its key exists, otherwise "default" is tried; if neither
        // yields a table, the shader name is read from `data` itself.
        MapPtr chosen = BookData::Find(table, owner.context->locale) ? BookData::Map(table, owner.context->locale)
                                                                    : BookData::Map(table, "default");
        if (chosen) table = chosen;
    }
    out.scrollShader = BookData::String(table, "shader", "ScrollText");
    return out;
}

ScrollComponent::ScrollComponent() = default;
ScrollComponent::~ScrollComponent() = default;

// ---------------------------------------------------------------------------
// Mesh and collider

std::string ScrollComponent::GetShaderName(const MeshShape& shape) const {
    // Only a window uses the table's shader. In a popup scene the suffix is appended, so
    // "ScrollText" becomes "ScrollTextPopup", and a shader of that name has to exist.
    if (type != Type::Scroll) return MeshComponent::GetShaderName(shape);
    Scene* scene = NodeScene();
    if (scene && scene->type == Scene::Type::Popup) return scrollShader + "Popup";
    return scrollShader;
}

void ScrollComponent::CreateMesh() {
    MeshComponent::CreateMesh();
    if (type != Type::Scroll || !mesh) return;
    // The window's look is drawn as tall as the content.
    std::vector<Engine::Vector3> positions = mesh->vertices();
    // Scaling about y = 0 keeps the content centred on the node, which is why the offset range in
    // Reset is symmetric around 0.
    for (Engine::Vector3& p : positions) p.y *= heightScale;
    mesh->SetVertices(positions);
    mesh->RecalculateBounds();
}

void ScrollComponent::CreateCollider() {
    if (boxCollider) return;
    MeshComponent::CreateCollider();
}

// The box follows the same conditions wherever they change, so the methods that alter visibility
// or the count end by calling this. The comparison avoids switching the collider when nothing
// changed.
void ScrollComponent::ApplyBoxColliderState() {
    Engine::BoxCollider* box = boxCollider.Get();
    if (!box) return;
    const bool wanted = colliderReferenceCount > 0 && visible && internalVisible;
    if (box->enabled() != wanted) box->SetEnabled(wanted);
}

// ---------------------------------------------------------------------------
// Life cycle

void ScrollComponent::Reset() {
    MeshComponent::Reset();
    if (type == Type::Scroll) {
        // Half of the content's excess height, in window heights. With height 2 and heightScale 3,
        // m is 1 and the range is -2..2: a travel of 4, which is the content's 6 minus the
        // window's 2. Content no taller than the window gives 0..0, and CanScroll is then false.
        float m = (heightScale - 1.0f) * 0.5f;
        if (!(m > 0.0f)) m = 0.0f;  // also NaN
        minValue = -height * m;
        maxValue = height * m;
        for (const MaterialPtr& copy : MaterialsClone()) {
            if (!copy) continue;
            copy->SetFloat(kScrollProperty, minValue);
            copy->SetVector(kClipProperty, {-width / 2, -height / 2, width / 2, height / 2});
        }
        // The window, not the tall content, takes the touches.
        // Destroyed at the end of the frame: off from now on.
        if (Engine::MeshCollider* old = meshCollider.Get()) {
            old->SetEnabled(false);
            Engine::Destroy(old);
        }
        meshCollider = nullptr;
        if (Engine::BoxCollider* old = boxCollider.Get()) {
            old->SetEnabled(false);
            Engine::Destroy(old);
        }
        boxCollider = nullptr;
        if (gameObject()) {
            auto* box = gameObject()->AddComponent<Engine::BoxCollider>();
            box->SetCenter({0.0f, 0.0f, 0.0f});
            box->SetSize({width, height, 0.01f});
            box->SetEnabled(false);
            boxCollider = box;
        }
        // One reference is held from the start, so the window takes drags even when no listener
        // has raised the count.
        SetColliderReferenceCount(1);
        ApplyBoxColliderState();
        UpdateScrollVisibility();
    }
    // Set directly, not through SetProgress: the materials were already given `minValue`, the
    // offset for progress 0, above.
    progress = 0.0f;
    speed = 0.0f;
}

void ScrollComponent::UpdateVisibility(bool visibleInTree, float opacity) {
    MeshComponent::UpdateVisibility(visibleInTree, opacity);
    ApplyBoxColliderState();
}

void ScrollComponent::SetVisible(bool value) {
    MeshComponent::SetVisible(value);
    ApplyBoxColliderState();
}

void ScrollComponent::Update() {
    // Listeners raise and lower the count without telling the box.
    ApplyBoxColliderState();
    if (type != Type::Scroll) return;
    if (scrolling) {
        // Moves halfway towards the last frame's change, which smooths a jerky pointer. With
        // steady steps of 0.04 the speed goes 0.02, 0.03, 0.035.
        speed = speed + (progress - prevProgress - speed) * 0.5f;
        prevProgress = progress;
        return;
    }
    speed *= 0.95f;
    float p = progress + speed;
    if (p < 0.0f) {
        // Closes a share of the overshoot each frame: at 0.02 s, t is 0.2 and p = -0.1 becomes
        // -0.08. The clamp makes a frame of 0.1 s or longer land exactly on the end instead of
        // swinging past it.
        const float t = Clamp01(Engine::Time::deltaTime() * 10.0f);
        speed *= 0.9f;
        p = p - p * t;
    } else if (p > 1.0f) {
        const float t = Clamp01(Engine::Time::deltaTime() * 10.0f);
        speed *= 0.9f;
        p = p - (p - 1.0f) * t;
    }
    if (p != progress) SetProgress(p);
    // Ends the glide only. A progress still outside 0..1 keeps being pulled back, since p is
    // rebuilt from `progress` on the next call.
    if (std::abs(speed) < 0.001f) speed = 0.0f;
}

// ---------------------------------------------------------------------------
// Scrolling

void ScrollComponent::SetProgress(float value) {
    progress = value;
    if (type != Type::Scroll) return;
    // Overshoot is shown at half size: progress 1.2 is drawn as 1.1, and -0.2 as -0.1. `progress`
    // keeps the full value, so a drag continues from where the pointer really is.
    float v = value;
    if (value < 0.0f) v = value * 0.5f;
    else if (value > 1.0f) v = (value - 1.0f) * 0.5f + 1.0f;
    const float offset = minValue + v * (maxValue - minValue);
    for (const MaterialPtr& copy : MaterialsClone())
        if (copy) copy->SetFloat(kScrollProperty, offset);
    if (ScrollButtonComponent* thumb = scrollButton.Get()) thumb->SetProgress(v);
}

void ScrollComponent::UpdateScrollVisibility() {
    ScrollButtonComponent* thumb = scrollButton.Get();
    if (!thumb) return;
    // The thumb's parent object is the one switched, which takes the thumb along with it.
    if (Engine::GameObject* object = thumb->gameObject()) {
        if (Engine::Transform* parent = object->transform()->parent()) parent->gameObject()->SetActive(CanScroll());
    }
    if (thumb->parentScroll) {
        if (Node* n = node.Get()) {
            n->SetVisible(true);
            n->SetOpacity(1.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Drags

bool ScrollComponent::PointerToParentSpace(const Node* owner, const Engine::Transform* t, const Engine::Vector2& screen,
                                           Engine::Vector3& out) {
    Scene* scene = owner ? owner->scene.Get() : nullptr;
    CameraComponent* sceneCamera = scene ? scene->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = sceneCamera ? sceneCamera->RenderCamera() : nullptr;
    if (!camera) return false;
    const Engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
    const Engine::Transform* parent = t ? t->parent() : nullptr;
    out = parent ? parent->InverseTransformPoint(world) : world;
    return true;
}

void ScrollComponent::OnBeginDrag(Engine::PointerEventData& eventData) {
    if (!CanScroll()) return;
    Engine::Vector3 q;
    // Without a camera there is no point to start from: the drag is not taken up.
    if (!PointerToParentSpace(node.Get(), transform(), eventData.position, q)) return;
    // Both start values are kept so that OnDrag works from the total movement, and small errors do
    // not add up from event to event. `prevProgress` starts level with `progress`, or the first
    // Update would read a false jump as speed.
    pressPosition = q;
    pressProgress = prevProgress = progress;
    scrolling = true;
}

void ScrollComponent::OnDrag(Engine::PointerEventData& eventData) {
    if (!scrolling) return;
    Engine::Vector3 q;
    if (!PointerToParentSpace(node.Get(), transform(), eventData.position, q)) return;
    const float range = maxValue - minValue;
    if (range == 0.0f) return;
    // Moving the pointer by the whole range moves progress by 1, so the content keeps pace with
    // the pointer. With a range of 4, dragging up by 1 adds 0.25.
    SetProgress(pressProgress + (q.y - pressPosition.y) / range);
}

void ScrollComponent::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    scrolling = false;
}

}  // namespace ZozuVeradi::Components
