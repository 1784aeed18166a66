/*
 * Builds a strip of page thumbnails under a child object called "scroller" and scrolls it by
 * moving that child alone, while the panel and its collider stay put. Prepare works out the axis,
 * the first slot and the spacing, then creates one item per listed scene and asks the assets
 * manager for the images, which may arrive later through callbacks. Update lays the items out
 * again when the current scene has changed or a layout was requested, then lets Scroll move the
 * strip. The drag handlers never move the strip themselves: they set a target position that Scroll
 * follows. A drag takes its range from the number of items the last layout showed, so Layout has
 * to run before dragging makes sense.
 */
#include "player/components/PagesPanelComponent.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "player/PagesPanelItem.h"
#include "player/Player.h"
#include "player/actions/BaseAction.h"
#include "player/actions/ISwipeAction.h"
#include "player/assets/AssetsManager.h"
#include "player/components/CameraComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

using TexturePtr = std::shared_ptr<Engine::Texture2D>;

// A missing key or a value of another kind gives (0, 0); the z of a three-part vector is dropped.
Engine::Vector2 ReadPair(const MapPtr& map, std::string_view key) {
    const Value* v = BookData::Find(map, key);
    if (!v) return {0.0f, 0.0f};
    if (v->kind() == ValueKind::Vector2) return v->AsVector2();
    if (v->kind() == ValueKind::Vector3) return {v->AsVector3().x, v->AsVector3().y};
    return {0.0f, 0.0f};
}

// Scene types that are never shown as a page thumbnail.
bool WithoutThumbnail(const std::string& type) {
    return type == "mainmenu" || type == "popup" || type == "contents" || type == "hud";
}

// A thin box as a solid hull, centred on the object.
std::shared_ptr<Engine::Mesh> BoxMesh(const std::string& name, const Engine::Vector3& size) {
    const float x = size.x / 2.0f;
    const float y = size.y / 2.0f;
    // The box is flat; the hull keeps a hair of depth so that it stays a solid.
    const float z = std::max(size.z, 0.001f) / 2.0f;
    // Corners 0 to 3 are the face at -z and 4 to 7 the same four at +z. The triangles below index
    // into this order, so the two lists must change together.
    const std::vector<Engine::Vector3> corners = {
        {-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z},
    };
    const std::vector<int> triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    auto mesh = Engine::Mesh::Create(name);
    mesh->SetVertices(corners);
    mesh->SetTriangles(std::span<const int>(triangles), 0, false);
    mesh->RecalculateBounds();
    return mesh;
}

void StopSwipes(Scene* scene) {
    if (!scene) return;
    // The loop runs over a copy, so it stays valid even if stopping a swipe changes the scene's
    // own list.
    const std::vector<Scene::ActionPtr> list = scene->allSceneActions;
    for (const Scene::ActionPtr& action : list)
        if (Actions::ISwipeAction* swipe = action ? action->AsSwipeAction() : nullptr) swipe->StopSwipe();
}

}  // namespace

PagesPanelSettings PagesPanelSettings::Read(const MapPtr& data, const BaseComponent&) {
    PagesPanelSettings out;
    // A value that is missing or not a string leaves the image unset, and Prepare then requests no
    // button texture.
    if (BookData::IsString(data, "image")) out.image = BookData::String(data, "image");
    out.anchored = BookData::Bool(data, "anchored", false);
    out.size = ReadPair(data, "size");
    out.gap = ReadPair(data, "step");
    return out;
}

PagesPanelComponent::PagesPanelComponent() = default;
PagesPanelComponent::~PagesPanelComponent() = default;

// The mesh component's own Prepare is not called, so the sorting order and the layer, which it
// would have set, are set here. The axis, start and step have to be known and the scroller has to
// exist before the first CreateThumbnail call, which uses them all.
void PagesPanelComponent::Prepare() {
    Node* n = node.Get();
    Project* project = n ? n->project.Get() : nullptr;
    AssetsManager* assets = context->assets.Get();
    const AssetsManager::Subscriber subscriber{this, this, project ? project->id : -1};

    if (assets && image) {
        // The callback holds a Ref instead of a bare pointer, so a texture delivered after the
        // panel is gone is ignored. It is kept in buttonTexture_ as well as handed to the present
        // items, because items created later take it from there.
        Engine::Ref<PagesPanelComponent> self(this);
        assets->Register<TexturePtr>(subscriber, *image, std::function<void(TexturePtr)>([self](TexturePtr texture) {
            PagesPanelComponent* panel = self.Get();
            if (!panel) return;
            if (texture) texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
            panel->buttonTexture_ = texture;
            for (const Engine::Ref<PagesPanelItem>& item : panel->items)
                if (PagesPanelItem* i = item.Get()) i->SetButtonTexture(texture);
        }));
    }

    // Signs do not matter here, and equal gaps, two zeros included, give a column.
    horizontal = std::fabs(gap.x) > std::fabs(gap.y);
    const float a = horizontal ? gap.x : 0.0f;
    const float b = horizontal ? 0.0f : gap.y;
    step = {a, b};
    // The first slot lies half a thumbnail plus one gap from the origin, and each further slot
    // adds a thumbnail plus a gap. With size 10 x 6 and gap (2, 0) this gives start (7, 0) and
    // step (12, 0), so the centres sit at 7, 19, 31 and so on. The cross coordinate of start is
    // set to zero just below. If both gaps are zero, step stays zero and every slot coincides.
    start = {size.x * 0.5f + a, size.y * 0.5f + b};
    if (a != 0.0f) {
        step.x = a + size.x;
        start.y = 0.0f;
    }
    if (b != 0.0f) {
        step.y = b + size.y;
        start.x = 0.0f;
    }

    sortingOrder = renderOrder;
    SetRendererSortingOrder(sortingOrder);

    Engine::GameObject* scrollerObject = Engine::GameObject::Create("scroller");
    Engine::Transform* s = scrollerObject->transform();
    s->SetParent(transform(), false);
    s->SetLocalPosition(Engine::Vector3(0, 0, 0));
    s->SetLocalScale(Engine::Vector3(1, 1, 1));
    scroller = s;

    if (ListPtr scenes = project ? BookData::List(project->data, "scenes") : nullptr) {
        for (const Value& entry : *scenes) {
            if (!entry.IsMap()) continue;
            const MapPtr& table = entry.AsMap();
            if (!BookData::Bool(table, "has_thumbnail", false)) continue;
            if (WithoutThumbnail(BookData::String(table, "type"))) continue;
            // The index is the number of items made so far, not the position in the scene list, so
            // skipped scenes leave no hole in the strip.
            CreateThumbnail(static_cast<int>(items.size()), BookData::Int(table, "id", 0));
        }
    }

    ApplySceneLayer();

    // The length counts at least 20 thumbnails, so that a short strip can still be grabbed beyond
    // its last item, and the added length is cut off at 100. A step of 12 gives 12 x 2 x 20 = 480,
    // cut to 100; a step of 2 gives 80.
    const float count = static_cast<float>(std::max<std::size_t>(20, items.size()));
    const float ex = horizontal ? std::min(100.0f, step.x * 2.0f * count) : 0.0f;
    const float ey = horizontal ? 0.0f : std::min(100.0f, step.y * 2.0f * count);
    // CreateCollider reads this size, so it has to be set before that call.
    colliderSize_ = Engine::Vector3(size.x + 2.0f + ex, size.y + 2.0f + ey, 0.0f);
    CreateCollider();
}

void PagesPanelComponent::CreateCollider() {
    // A second call keeps the collider that is there, so a later change of colliderSize_ has no
    // effect on it.
    if (meshCollider || !gameObject()) return;
    colliderMesh = BoxMesh(gameObject()->name() + " (pages panel)", colliderSize_);
    auto* collider = gameObject()->AddComponent<Engine::MeshCollider>();
    collider->SetConvex(true);
    collider->SetSharedMesh(colliderMesh);
    // It starts switched off; the reference count that Reset sets is what asks for it.
    collider->SetEnabled(false);
    meshCollider = collider;
}

void PagesPanelComponent::CreateThumbnail(int index, int32_t sceneId) {
    Engine::GameObject* go = Engine::GameObject::Create("Scene-" + std::to_string(sceneId));
    Engine::Transform* t = go->transform();
    t->SetParent(scroller.Get(), false);
    t->SetLocalScale(Engine::Vector3(1, 1, 1));
    t->SetLocalPosition(Engine::Vector3(start.x + step.x * static_cast<float>(index),
                                        start.y + step.y * static_cast<float>(index), 0.0f));
    auto* item = go->AddComponent<PagesPanelItem>();
    item->node = node;
    item->panelComponent = this;
    item->sceneId = sceneId;
    item->Initialize(size.x, size.y);
    // A frame delivered before this thumbnail existed still reaches it.
    if (buttonTexture_) item->SetButtonTexture(buttonTexture_);
    // The item joins the list before its screen image is requested, and the image callback holds
    // the item itself, not its index.
    items.emplace_back(item);

    AssetsManager* assets = context->assets.Get();
    Node* n = node.Get();
    Project* project = n ? n->project.Get() : nullptr;
    if (!assets) return;
    Engine::Ref<PagesPanelItem> target(item);
    assets->Register<TexturePtr>(AssetsManager::Subscriber{this, this, project ? project->id : -1},
                                 "screen-" + std::to_string(sceneId),
                                 std::function<void(TexturePtr)>([target](TexturePtr texture) {
                                     if (PagesPanelItem* i = target.Get()) i->SetImageTexture(texture);
                                 }));
}

void PagesPanelComponent::Reset() {
    MeshComponent::Reset();
    if (anchored) {
        const float aspect = static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height());
        // Shifts the panel by how far the screen's shape departs from the reference. At 4:3 the
        // ratio is 0.75, so v = 0.25 x 26 = 6.5 and a panel on either side moves inward by 6.5. At
        // 2:1 the ratio is 1.125, so v = -3.25 and the panel moves outward.
        const float v = (aspect / -kReferenceAspect + 1.0f) * 26.0f;
        Engine::Transform* t = transform();
        Engine::Vector3 p = t->position();
        p.x += p.x < 0.0f ? v : -v;
        t->SetPosition(p);
    }
    SetColliderReferenceCount(1);
}

int32_t PagesPanelComponent::RendererSortingOrder() const {
    // CreateRenderer is empty here, so there is normally no renderer to ask and the panel answers
    // with its own sorting order.
    return meshRenderer ? MeshComponent::RendererSortingOrder() : sortingOrder;
}

void PagesPanelComponent::SetRendererSortingOrder(int32_t value) {
    MeshComponent::SetRendererSortingOrder(value);
    // The thumbnails do the drawing, so a new order has to be handed on to them.
    if (!gameObject()) return;
    for (PagesPanelItem* item : gameObject()->GetComponentsInChildren<PagesPanelItem>(false))
        item->SetRenderSortingOrder(value);
}

void PagesPanelComponent::OnEnable() {
    MeshComponent::OnEnable();
    // The set of visible pages may have changed while the panel was off, so the next Update lays
    // it out again.
    updateRequired = true;
}

void PagesPanelComponent::OnDestroy() {
    // The button image and the screen images were all requested with this panel as the subscriber,
    // so its address is what ends those requests.
    if (AssetsManager* assets = context->assets.Get()) assets->UnRegister(static_cast<const void*>(this));
    MeshComponent::OnDestroy();
}

// ---------------------------------------------------------------------------
// Layout

void PagesPanelComponent::Layout() {
    // Slots are numbered by k, which counts the shown items alone. If the second of four items is
    // hidden, the third moves to slot 1 and the fourth to slot 2.
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    Project* project = n ? n->project.Get() : nullptr;
    Scene* current = player ? player->GetCurrentScene() : nullptr;
    currentScene = current;
    int k = 0;
    for (const Engine::Ref<PagesPanelItem>& ref : items) {
        PagesPanelItem* item = ref.Get();
        if (!item) continue;
        Scene* scene = project ? project->GetScene(item->sceneId) : nullptr;
        // The page test covers the reading mode (and the language) as well as isEnabled.
        const bool shown = scene && project->IsPage(*scene);
        // Two different switches: the first shows or hides the whole object, the second lights the
        // item of the current scene.
        item->gameObject()->SetActive(shown);
        item->SetActive(current && current->id == item->sceneId);
        if (!shown) continue;
        item->transform()->SetLocalPosition(Engine::Vector3(start.x + step.x * static_cast<float>(k),
                                                            start.y + step.y * static_cast<float>(k), 0.0f));
        ++k;
    }
    // OnBeginDrag takes the length of the strip from this count.
    shownCount_ = k;
    updateRequired = false;
}

void PagesPanelComponent::Update() {
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    // Without a node or a player no layout is done and updateRequired stays set, so the request is
    // met once both exist.
    if (n && player && (updateRequired || player->GetCurrentScene() != currentScene.Get())) Layout();
    Scroll();
}

// ---------------------------------------------------------------------------
// Dragging and coasting

Engine::Camera* PagesPanelComponent::SceneCamera() const {
    Scene* scene = NodeScene();
    CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    return camera ? camera->RenderCamera() : nullptr;
}

Engine::Vector3 PagesPanelComponent::ToLocal(Engine::Camera* camera, const Engine::Vector3& point, bool viewport) const {
    const Engine::Transform* t = transform();
    const Engine::Transform* c = camera->transform();
    // The depth of the panel's plane in front of the camera.
    const float depth = Engine::Vector3::Dot(t->position() - c->position(), c->forward());
    // The camera's conversions take the distance in front of the camera as z, so the resulting
    // point falls on the panel's plane as long as that plane faces the camera. The caller has to
    // pass a camera that is not null.
    const Engine::Vector3 at(point.x, point.y, depth);
    const Engine::Vector3 world = viewport ? camera->ViewportToWorldPoint(at) : camera->ScreenToWorldPoint(at);
    return t->InverseTransformPoint(world);
}

// Zero is the strip's resting place, and scrolling toward later pages makes the position negative.
// The extent must not be negative, or the bounds would be reversed; OnBeginDrag ensures that with
// its max.
float PagesPanelComponent::Clamp(float v, float extent) const { return std::clamp(v, -extent, 0.0f); }

void PagesPanelComponent::OnBeginDrag(Engine::PointerEventData& eventData) {
    Engine::Transform* s = scroller.Get();
    Engine::Camera* camera = SceneCamera();
    // Without a camera no screen point can be placed on the strip.
    if (!s || !camera) return;
    // Makes the present place the target, so a strip still coasting from the last drag stops where
    // it is caught.
    scrollTargetPosition = s->localPosition();
    // Measured in the panel's space, not the scroller's, so the reference point does not shift as
    // the strip moves.
    pressPosition = ToLocal(camera, Engine::Vector3(eventData.position.x, eventData.position.y, 0.0f), false);
    scrolling = true;

    // The two opposite viewport corners, placed on the panel's plane, give the visible width and
    // height in the panel's own units.
    const Engine::Vector3 high = ToLocal(camera, Engine::Vector3(1, 1, 0), true);
    const Engine::Vector3 low = ToLocal(camera, Engine::Vector3(0, 0, 0), true);
    const float viewW = std::fabs(high.x - low.x);
    const float viewH = std::fabs(high.y - low.y);
    // Only the thumbnails the reading mode shows take room on the strip.
    const float count = static_cast<float>(shownCount_);
    // The range is one gap plus the length of all shown slots, less the visible length. With size
    // 10, step 12, 20 shown and a view 100 wide it is 2 + 240 - 100 = 142. A strip shorter than
    // the view gives 0 and cannot be scrolled away.
    if (horizontal)
        scrollArea = Engine::Rect(0, 0, std::max(0.0f, (step.x - size.x) + (step.x * count - viewW)), 0);
    else
        scrollArea = Engine::Rect(0, 0, 0, std::max(0.0f, (step.y - size.y) + (step.y * count - viewH)));

    // A strip shown past an end by half the drag's excess starts from the full excess again.
    startPosition = s->localPosition();
    // This undoes the halving in OnDrag, so that grabbing an overshot strip causes no jump. At +3
    // the start becomes 6, which OnDrag halves to 3 again. With an extent of 142, a strip at -145
    // starts from -148 and is shown at -145.
    float& along = horizontal ? startPosition.x : startPosition.y;
    const float extent = horizontal ? scrollArea.width : scrollArea.height;
    if (along > 0.0f) along *= 2.0f;
    else if (along < -extent) along = -extent + (along + extent) * 2.0f;

    // Swipes of the panel's scene and of the current page, if that is another scene, are stopped
    // so that they do not act on the same drag.
    StopSwipes(NodeScene());
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    if (Scene* current = player ? player->GetCurrentScene() : nullptr; current && current != NodeScene())
        StopSwipes(current);
}

void PagesPanelComponent::OnDrag(Engine::PointerEventData& eventData) {
    Engine::Camera* camera = SceneCamera();
    if (!scrolling || !camera) return;
    const Engine::Vector3 p = ToLocal(camera, Engine::Vector3(eventData.position.x, eventData.position.y, 0.0f), false);
    const Engine::Vector3 raw = startPosition + (p - pressPosition);
    const float along = horizontal ? raw.x : raw.y;
    const float extent = horizontal ? scrollArea.width : scrollArea.height;
    float target = along;
    if (along > 0.0f) target = along / 2.0f;
    else if (along < -extent) target = -extent + (along + extent) / 2.0f;
    // The cross axis is held at zero, so a slanted drag moves the strip along its own axis only.
    scrollTargetPosition = horizontal ? Engine::Vector3(target, 0.0f, raw.z) : Engine::Vector3(0.0f, target, raw.z);
}

void PagesPanelComponent::OnEndDrag(Engine::PointerEventData&) {
    // Puts an overshot target back in range; Scroll then eases the strip to the end. The speed is
    // left as the last dragged frame set it, and that drives the coasting.
    scrollTargetPosition.x = Clamp(scrollTargetPosition.x, scrollArea.width);
    scrollTargetPosition.y = Clamp(scrollTargetPosition.y, scrollArea.height);
    scrolling = false;
}

void PagesPanelComponent::OnPointerClick(Engine::PointerEventData&) {}

void PagesPanelComponent::Scroll() {
    Engine::Transform* s = scroller.Get();
    if (!s) return;
    const Engine::Vector3 c = s->localPosition();
    const Engine::Vector3 d = scrollTargetPosition - c;
    const bool atTarget = std::fabs(d.x) <= 0.00001f && std::fabs(d.y) <= 0.00001f && std::fabs(d.z) <= 0.00001f;
    // Being at the target is not enough to stop while speed is left, since coasting would still
    // move the target.
    if (atTarget && speed.x == 0.0f && speed.y == 0.0f && speed.z == 0.0f) return;
    if (scrolling) {
        // The speed is the distance moved in this frame. If the pointer rests before release, the
        // distance is zero, so the speed drops to zero and no coasting follows.
        speed = d;
        s->SetLocalPosition(scrollTargetPosition);
        return;
    }
    // The decay is per call, not per second. A release speed of 10 adds 8, then 6.4, then 5.12 to
    // the target, about 40 in total unless an end is reached first.
    speed = speed * kSpeedDecay;
    scrollTargetPosition.x = Clamp(scrollTargetPosition.x + speed.x, scrollArea.width);
    scrollTargetPosition.y = Clamp(scrollTargetPosition.y + speed.y, scrollArea.height);
    // Capped, so that a long frame lands on the target instead of overshooting it.
    const float k = std::min(1.0f, Engine::Time::deltaTime() * kEasing);
    // Covers a share of the remaining distance: about 0.13 at 60 frames a second, and all of it
    // once a frame lasts 0.125 s or more.
    s->SetLocalPosition(c + (scrollTargetPosition - c) * k);
}

}  // namespace ZozuVeradi::Components
