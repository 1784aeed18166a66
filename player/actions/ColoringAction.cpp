/*
 * Prepares the targets' materials in Awake, hooks pointer events to their meshes in Start, and
 * turns taps into colour fades or strokes into blended texels. Awake has to run before painting,
 * since it creates the layers that strokes look up by scene and main texture. A press or drag goes
 * through Paint to DrawOnBrushTexture, which projects the mesh to the screen, walks its triangles
 * through the layer's texel rows and uploads the pixels it changed. The layers and the fade mask
 * sit in one store per App. StopPlaying unhooks the events and stops the fade; ResetAction
 * destroys the layers this action used.
 */
#include "player/actions/ColoringAction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "foundation/tween/Tween.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/actions/SetBrushAction.h"
#include "player/actions/SetColorAction.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// Listener identities on the targets' event triggers.
constexpr int kTapHandler = 1;
constexpr int kDownHandler = 2;
constexpr int kDragHandler = 3;

// Texel positions beyond this are clamped before they become whole numbers, so a wild
// coordinate cannot overflow a column or row index.
constexpr float kTexelLimit = 1.0e7f;

const Engine::Color32 kWhite32(255, 255, 255, 255);

// The addresses serve as identity only and are not dereferenced through the key. A new object can
// get the address of a gone one, which is why FindLayer checks the entry's own references as well.
struct LayerKey {
    const void* scene = nullptr;
    const void* main = nullptr;
    auto operator<=>(const LayerKey&) const = default;
};

struct PaintLayer {
    // Both checked on lookup: an entry left over from a gone scene or texture is stale.
    Engine::Ref<Scene> scene;
    // Weak, so that a layer does not keep its picture's texture alive.
    std::weak_ptr<Engine::Texture> main;
    std::shared_ptr<Engine::Texture2D> texture;
    // The working copy that strokes blend into, row after row, width times height entries; the
    // texture receives it through SetPixels32.
    std::vector<Engine::Color32> pixels;
};

struct ColouringStore {
    // Set before the first load attempt, so a failed load is neither repeated nor logged again.
    bool animationTried = false;
    std::shared_ptr<Engine::Texture2D> animationTexture;
    std::map<LayerKey, PaintLayer> layers;
};

ColouringStore& Store() { return Engine::App::RequireCurrent().Get<ColouringStore>(); }

// Looks a layer up and discards it on the spot when it is stale, destroying its texture. A null
// scene is a valid key and skips the scene check. The returned pointer holds until that entry is
// erased; adding other layers does not move it, because map nodes stay in place.
PaintLayer* FindLayer(const Scene* scene, const Engine::Texture* main) {
    if (!main) return nullptr;
    auto& layers = Store().layers;
    auto it = layers.find(LayerKey{scene, main});
    if (it == layers.end()) return nullptr;
    PaintLayer& layer = it->second;
    const bool sceneGone = scene && layer.scene.Get() != scene;
    if (sceneGone || layer.main.lock().get() != main || !layer.texture || layer.texture->destroyed()) {
        if (layer.texture) layer.texture->Destroy();
        layers.erase(it);
        return nullptr;
    }
    return &layer;
}

bool Finite(Engine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4. The value must not be NaN, which clamp would let through to the integer conversion; painting
// filters such coordinates out first.
int RoundTexel(float v) { return static_cast<int>(std::nearbyint(std::clamp(v, -kTexelLimit, kTexelLimit))); }

// The span of t in [t0, t1] where p + d * t lies within [lo, hi] on one axis.
bool ClipAxis(float p, float d, float lo, float hi, float& t0, float& t1) {
    // No movement on this axis: the whole span passes or none of it does, and the division below
    // is avoided.
    if (d == 0.0f) return p >= lo && p <= hi;
    float a = (lo - p) / d;
    float b = (hi - p) / d;
    // A negative d meets hi before lo. With p = 10, d = 2, lo = 14 and hi = 20 the span is 2 to 5;
    // with p = 24 and d = -2 the quotients come as 5 and 2 and are swapped.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

}  // namespace

ColoringSettings ColoringSettings::Read(const MapPtr& data, const BaseAction&) {
    ColoringSettings s;
    s.unique = BookData::Bool(data, "unique", false);
    s.brush = BookData::Bool(data, "brush", false);
    return s;
}

ColoringAction::ColoringAction() = default;
ColoringAction::~ColoringAction() = default;

std::shared_ptr<Engine::Texture2D> ColoringAction::AnimationTexture() {
    ColouringStore& store = Store();
    if (store.animationTried) return store.animationTexture;
    store.animationTried = true;
    const std::string path = Engine::Folders::resourcesPath() + "/textures/coloring_animation.png";
    std::string error;
    auto bytes = Engine::Files::ReadAll(path, &error);
    auto texture = Engine::Texture2D::Create(2, 2, Engine::TextureFormat::RGBA32);
    // On failure the store keeps its null texture, so later calls return null and Awake falls back
    // to the white texture.
    if (!bytes || !texture->LoadImage(*bytes)) {
        Engine::Log::Error(std::string("ColoringAction: cannot load ") + kAnimationTexture + " from " + path +
                           (error.empty() ? std::string() : ": " + error));
        return nullptr;
    }
    texture->SetName(kAnimationTexture);
    store.animationTexture = texture;
    return texture;
}

std::shared_ptr<Engine::Texture2D> ColoringAction::BrushTexture(const Scene* s, const Engine::Texture* main) {
    PaintLayer* layer = FindLayer(s, main);
    return layer ? layer->texture : nullptr;
}

std::vector<Engine::Color32>* ColoringAction::BrushColors(const Scene* s, const Engine::Texture* main) {
    PaintLayer* layer = FindLayer(s, main);
    return layer ? &layer->pixels : nullptr;
}

std::size_t ColoringAction::BrushLayerCount() {
    std::size_t n = 0;
    for (const auto& [key, layer] : Store().layers)
        if (layer.texture && !layer.texture->destroyed()) ++n;
    return n;
}

std::shared_ptr<Engine::Texture2D> ColoringAction::LayerFor(const Engine::Material& material) {
    std::shared_ptr<Engine::Texture> main = material.mainTexture();
    if (!main) {
        Engine::Log::Error("ColoringAction " + std::to_string(id) + ": a brush picture has no main texture");
        return nullptr;
    }
    // Whole-number halving: a 1025 x 3 picture gets a 512 x 1 layer, and a side of 1 gives 0 and
    // is refused below.
    const int w = main->width() / 2;
    const int h = main->height() / 2;
    if (w < 1 || h < 1) {
        Engine::Log::Error("ColoringAction " + std::to_string(id) + ": the main texture (" +
                           std::to_string(main->width()) + " x " + std::to_string(main->height()) +
                           ") is too small for a paint layer");
        return nullptr;
    }
    Scene* s = scene.Get();
    if (PaintLayer* found = FindLayer(s, main.get())) {
        // A shared layer is recorded as well, so this action's reset destroys it even if another
        // action made it.
        ownLayers_.push_back(found->texture);
        return found->texture;
    }
    PaintLayer layer;
    layer.scene = s;
    layer.main = main;
    layer.texture = Engine::Texture2D::Create(w, h, Engine::TextureFormat::RGBA32, false);
    layer.texture->SetFilterMode(Engine::FilterMode::Point);
    layer.texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    layer.texture->SetName("paint layer");
    // The pixel array and the texture start with the same white content; later strokes change the
    // array first and then upload it whole.
    layer.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kWhite32);
    layer.texture->SetPixels32(layer.pixels);
    layer.texture->Apply(false);
    // Copied out before the move below empties the local layer.
    std::shared_ptr<Engine::Texture2D> texture = layer.texture;
    Store().layers[LayerKey{s, main.get()}] = std::move(layer);
    ownLayers_.push_back(texture);
    return texture;
}

void ColoringAction::Awake() {
    BaseAction::Awake();
    std::shared_ptr<Engine::Texture2D> mask = brush ? nullptr : AnimationTexture();
    Engine::Shader* shader = Engine::Shader::Find(kShader);
    if (!shader) Engine::Log::Error(std::string("ColoringAction: no shader ") + kShader);

    // A repeated Awake rebuilds the list instead of appending to it.
    materials.clear();
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        for (const std::shared_ptr<Engine::Material>& m : mesh->MaterialsClone()) {
            if (!m) continue;
            if (shader) m->SetShader(shader);
            m->SetColor("_Color", Engine::Color::white);
            m->SetColor("_OldColor", Engine::Color::white);
            // The resting state of a finished fade: Fill sets this to 0 and its tween brings it
            // back to 1.
            m->SetFloat("_Transition", 1.0f);
            if (brush) {
                if (std::shared_ptr<Engine::Texture2D> layer = LayerFor(*m)) {
                    m->EnableKeyword("BRUSH");
                    m->SetTexture("_AnimationTex", layer);
                } else {
                    // Refused: the picture shows plain, and painting finds no layer for it.
                    m->DisableKeyword("BRUSH");
                    m->SetTexture("_AnimationTex", Engine::Texture2D::whiteTexture());
                }
            } else {
                m->DisableKeyword("BRUSH");
                // Without a mask the white texture stands in, so the fill still works when the
                // mask file cannot be loaded.
                m->SetTexture("_AnimationTex", mask ? std::shared_ptr<Engine::Texture>(mask)
                                                    : std::shared_ptr<Engine::Texture>(Engine::Texture2D::whiteTexture()));
            }
            // The same material objects are kept here for Fill, which changes them in place when a
            // tap recolours all targets.
            materials.push_back(m);
        }
        // The node is not null here, since the mesh above was obtained from it.
        if (brush) WriteScreenPositions(*node);
    }
}

// Stores each vertex's screen position, as a fraction of the screen size, in UV channel 1. The
// values reflect the node and camera as they are at this call: a vertex at pixel 480 on a screen
// 1920 wide gets x = 0.25.
void ColoringAction::WriteScreenPositions(Node& node) {
    Components::MeshComponent* mesh = node.Get<Components::MeshComponent>();
    const std::shared_ptr<Engine::Mesh>& geometry = mesh ? mesh->GetMesh() : nullptr;
    // The node's own scene supplies the camera, and the action's scene is used only when the node
    // has none.
    Scene* s = node.scene.Get();
    if (!s) s = scene.Get();
    Components::CameraComponent* cameraComponent = s ? s->sceneCamera.Get() : nullptr;
    const Engine::Camera* camera = cameraComponent ? cameraComponent->renderCamera.Get() : nullptr;
    // A page drawn by the 3D book has no camera of its own to place it on the screen.
    if (!geometry || !camera) return;
    // At least 1, so a screen that reports no size cannot cause a division by zero.
    const float w = static_cast<float>(std::max(1, Engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, Engine::Screen::height()));
    const Engine::Matrix4x4& toWorld = node.transform()->localToWorldMatrix();
    std::vector<Engine::Vector2> screen;
    screen.reserve(geometry->vertices().size());
    for (const Engine::Vector3& v : geometry->vertices()) {
        const Engine::Vector3 p = camera->WorldToScreenPoint(toWorld.MultiplyPoint3x4(v));
        screen.emplace_back(p.x / w, p.y / h);
    }
    geometry->SetUVs(1, screen);
}

void ColoringAction::RemoveListeners() {
    if (!eventAssigned) return;
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        // The owner and handler number must match the pair given to AddEvent in Start.
        mesh->RemoveEvent(Engine::EventTriggerType::PointerClick, {this, kTapHandler});
        mesh->RemoveEvent(Engine::EventTriggerType::PointerDown, {this, kDownHandler});
        mesh->RemoveEvent(Engine::EventTriggerType::Drag, {this, kDragHandler});
    }
    // Cleared even when some targets have gone, as there is nothing left to unhook on those.
    eventAssigned = false;
}

void ColoringAction::StopPlaying() {
    BaseAction::StopPlaying();
    // The key is the one Fill gives its tween, so this reaches a running fade.
    Tween::Stop(Tween::Key(this));
    RemoveListeners();
}

void ColoringAction::Start() {
    // Unhooks the handlers of an earlier start, so that one tap is not handled twice.
    StopPlaying();
    if (eventAssigned) return;
    // The triggers hold only a weak reference, so a handler called after the action has gone does
    // nothing. Locking it also keeps the action alive while its handler runs. This needs the
    // action to be owned by a shared_ptr.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto bind = [weak](void (ColoringAction::*handler)(Engine::BaseEventData&)) {
        return [weak, handler](Engine::BaseEventData& e) {
            if (auto me = std::static_pointer_cast<ColoringAction>(weak.lock())) ((*me).*handler)(e);
        };
    };
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        mesh->AddEvent(Engine::EventTriggerType::PointerClick, {this, kTapHandler}, bind(&ColoringAction::TapEvent));
        mesh->AddEvent(Engine::EventTriggerType::PointerDown, {this, kDownHandler},
                       bind(&ColoringAction::PointerDownEvent));
        mesh->AddEvent(Engine::EventTriggerType::Drag, {this, kDragHandler}, bind(&ColoringAction::DragEvent));
    }
    // RemoveListeners does nothing without this flag, so it has to be set once the handlers are
    // attached.
    eventAssigned = true;
}

void ColoringAction::ResetAction() {
    // Only the layers this action used: another scene's (a page under a popup) keep theirs.
    auto& layers = Store().layers;
    // A texture that has already gone is skipped. For the others the store entry is removed before
    // the texture is destroyed, so a lookup does not meet it; another action that shared the layer
    // then finds none and paints nothing there.
    for (const std::weak_ptr<Engine::Texture2D>& weak : ownLayers_) {
        std::shared_ptr<Engine::Texture2D> texture = weak.lock();
        if (!texture) continue;
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            if (it->second.texture == texture) {
                layers.erase(it);
                break;
            }
        }
        texture->Destroy();
    }
    ownLayers_.clear();
    materials.clear();
    // Drags are ignored from here until a new press picks a node.
    brushingNode = nullptr;
    scanLines.reset();
    BaseAction::ResetAction();
}

void ColoringAction::Fill(const std::vector<std::shared_ptr<Engine::Material>>& which) {
    // Read once per fill, so choosing another colour during the fade does not affect it.
    const Engine::Color colour(SetColorAction::selectedColor());
    std::vector<std::weak_ptr<Engine::Material>> targets;
    for (const auto& m : which) {
        if (!m) continue;
        m->SetFloat("_Transition", 0.0f);
        // The current colour has to be saved before the next line overwrites it. A red picture
        // filled with blue gets _OldColor red and _Color blue, then fades as _Transition runs from
        // 0 to 1 in a quarter of a second.
        m->SetColor("_OldColor", m->GetColor("_Color"));
        m->SetColor("_Color", colour);
        // The tween may outlast the materials, so it holds them weakly and skips those that have
        // gone.
        targets.push_back(m);
    }
    auto tween = Tween::Value(kTransitionTime);
    tween->From(0.0f).To(1.0f).Ease(Tween::EaseType::linear).Target(Tween::Key(this));
    if (Scene* s = scene.Get()) tween->Tags({s->tweenSceneTag});
    tween->OnUpdate([targets](float f) {
        for (const auto& weak : targets)
            if (auto m = weak.lock()) m->SetFloat("_Transition", f);
    });
    tween->Start();
}

void ColoringAction::TapEvent(Engine::BaseEventData& eventData) {
    if (brush) return;
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer) return;
    // The exit belongs to the tap, not to the action's own Start, which merely hooks the events.
    InvokeRelations("Start");
    if (unique) {
        // The pressed object decides which node is recoloured, so the other targets keep their
        // colours.
        Engine::GameObject* pressed = pointer->pointerPress.Get();
        Node* node = pressed ? pressed->GetComponent<Node>() : nullptr;
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (mesh) Fill(mesh->MaterialsClone());
    } else {
        // All materials are filled together in this mode, so the first one speaks for the rest.
        // Fill writes _Color at once, so a second tap with the same colour during the fade also
        // ends here, with "Complete" but without "Changed".
        if (materials.empty() || !materials.front() ||
            materials.front()->GetColor("_Color") == Engine::Color(SetColorAction::selectedColor())) {
            InvokeRelations("Complete");
            return;
        }
        Fill(materials);
    }
    InvokeRelations("Changed");
    InvokeRelations("Complete");
}

void ColoringAction::PointerDownEvent(Engine::BaseEventData& eventData) {
    if (!brush) return;
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer) return;
    Engine::GameObject* hit = pointer->pointerCurrentRaycast.gameObject.Get();
    Node* node = hit ? hit->GetComponent<Node>() : nullptr;
    if (!node || !node->Get<Components::MeshComponent>()) return;
    // Remembered for the drags that follow, which do not look for a node of their own.
    brushingNode = node;
    // Equal end points paint a single dot, so a press without a drag already leaves a mark.
    Paint(*node, pointer->pressEventCamera(), pointer->position, pointer->position);
    brushPoint = Engine::Vector3(pointer->position.x, pointer->position.y, 0.0f);
}

void ColoringAction::DragEvent(Engine::BaseEventData& eventData) {
    if (!brush) return;
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    Node* node = brushingNode.Get();
    if (!pointer || !node || !node->Get<Components::MeshComponent>()) return;
    // Starts where the previous segment ended, so a fast drag that reports few positions still
    // gives a connected stroke. It stays on the pressed node even when the pointer is over another
    // one.
    Paint(*node, pointer->pressEventCamera(), Engine::Vector2(brushPoint.x, brushPoint.y), pointer->position);
    brushPoint = Engine::Vector3(pointer->position.x, pointer->position.y, 0.0f);
}

void ColoringAction::Paint(Node& node, const Engine::Camera* cam, Engine::Vector2 from, Engine::Vector2 to) {
    Components::MeshComponent* mesh = node.Get<Components::MeshComponent>();
    const std::shared_ptr<Engine::Mesh>& geometry = mesh ? mesh->GetMesh() : nullptr;
    Engine::Renderer* renderer = mesh ? static_cast<Engine::Renderer*>(mesh->meshRenderer.Get()) : nullptr;
    // The camera is needed to project the mesh to the screen, where the stroke is measured;
    // without one nothing is painted.
    if (!geometry || !renderer || !cam) return;
    DrawOnBrushTexture(renderer, *geometry, node.transform()->localToWorldMatrix(), cam, from, to);
}

float ColoringAction::DistanceToLine(Engine::Vector2 start, Engine::Vector2 end, Engine::Vector2 direction,
                                     float sqrLength, Engine::Vector2 point) {
    const Engine::Vector2 fromStart = point - start;
    const float s = fromStart.sqrMagnitude();
    const float e = (point - end).sqrMagnitude();
    // Squared lengths are compared, so a root is taken only for the result. For a segment from (0,
    // 0) to (10, 0), the point (13, 4) has s = 185 and e = 25, giving 5 from the end. A dot has
    // sqrLength 0 and s equal to e, so it also returns here and its zero direction is not used.
    if (s >= sqrLength && e <= s) return std::sqrt(e);
    if (e >= sqrLength && s <= e) return std::sqrt(s);
    // The cross product with a unit vector is the distance to the line: for the same segment, the
    // point (5, 3) gives 3.
    return std::fabs(direction.x * fromStart.y - direction.y * fromStart.x);
}

void ColoringAction::RunTriangleEdge(ScanLines& lines, Engine::Vector2 startPos, Engine::Vector2 endPos,
                                     Engine::Vector2 startUv, Engine::Vector2 endUv, int& vMin, int& vMax) {
    // Edges that rise in v fill the start arrays and falling ones the end arrays. Going round a
    // triangle, a row is crossed once upward and once downward, so it gets one entry in each.
    const bool upward = startUv.y <= endUv.y;
    const Engine::Vector2 lowPos = upward ? startPos : endPos;
    const Engine::Vector2 highPos = upward ? endPos : startPos;
    const Engine::Vector2 lowUv = upward ? startUv : endUv;
    const Engine::Vector2 highUv = upward ? endUv : startUv;
    std::vector<int32_t>& column = upward ? lines.startU : lines.endU;
    std::vector<Engine::Vector2>& position = upward ? lines.startXY : lines.endXY;

    const int vLow = RoundTexel(lowUv.y);
    const int vHigh = RoundTexel(highUv.y);
    // An edge within one row adds nothing, since the other two edges bound that row, and it would
    // divide by zero below.
    if (vLow == vHigh) return;
    const float rows = static_cast<float>(vHigh - vLow);
    // Position and column advance by a fixed step per row. An edge from texel (10, 2) to (18, 6)
    // spans 4 rows with uStep 2 and records columns 10, 12, 14, 16 and 18 in rows 2 to 6.
    const Engine::Vector2 posStep = (highPos - lowPos) / rows;
    const float uStep = (highUv.x - lowUv.x) / rows;

    Engine::Vector2 pos = lowPos;
    float u = lowUv.x;
    int first = vLow;
    // Rows below the layer are jumped over in one step: with vLow = -3 both values advance by
    // three steps and recording starts at row 0.
    if (vLow < 0) {
        const float skip = static_cast<float>(-vLow);
        pos = pos + posStep * skip;
        u += uStep * skip;
        first = 0;
    }
    const int last = std::min(vHigh, kScanRows - 1);
    // An edge wholly outside the rows records nothing, so no row is left with another
    // triangle's crossings.
    if (first > last) return;
    for (int i = first; i <= last; ++i) {
        column[static_cast<std::size_t>(i)] = RoundTexel(u);
        position[static_cast<std::size_t>(i)] = pos;
        pos = pos + posStep;
        u += uStep;
    }
    vMin = std::min(vMin, first);
    vMax = std::max(vMax, last);
}

int ColoringAction::DrawOnBrushTexture(Engine::Renderer* renderer, const Engine::Mesh& mesh,
                                       const Engine::Matrix4x4& localToWorld, const Engine::Camera* cam,
                                       Engine::Vector2 fromPoint, Engine::Vector2 toPoint) {
    const float r = SetBrushAction::Radius();
    // Written as a negated comparison so that a NaN radius is refused too.
    if (!(r >= 1.0f) || !renderer || !cam) return 0;
    const float h = Engine::Mathf::Clamp01(SetBrushAction::Hardness() / 10.0f);
    // Hardness 5 gives h = 0.5, strength 0.5 and softness 0.6; hardness 10 gives strength 1 and
    // softness 0.1. Softness stays between 0.1 and 1.1, so dividing by it further down cannot hit
    // zero.
    const float strength = std::max(h, 0.2f);
    const float softness = 1.1f - h;
    const Engine::Color32 colour = SetColorAction::selectedColor();

    // The buffers are reused between strokes without being cleared, because a triangle reads only
    // the rows its own edges recorded.
    if (!scanLines) {
        scanLines = std::make_unique<ScanLines>();
        scanLines->startU.assign(kScanRows, 0);
        scanLines->endU.assign(kScanRows, 0);
        scanLines->startXY.assign(kScanRows, Engine::Vector2());
        scanLines->endXY.assign(kScanRows, Engine::Vector2());
    }
    ScanLines& lines = *scanLines;

    const Engine::Vector2 stroke = toPoint - fromPoint;
    const float sqrLength = stroke.sqrMagnitude();
    const Engine::Vector2 direction = sqrLength > 0.0f ? stroke / std::sqrt(sqrLength) : Engine::Vector2();
    const float reach = 1.5f * r;
    // Texels that can be within r of the stroke lie in this box (one pixel to spare).
    const float boxMinX = std::min(fromPoint.x, toPoint.x) - r - 1.0f;
    const float boxMaxX = std::max(fromPoint.x, toPoint.x) + r + 1.0f;
    const float boxMinY = std::min(fromPoint.y, toPoint.y) - r - 1.0f;
    const float boxMaxY = std::max(fromPoint.y, toPoint.y) + r + 1.0f;

    const std::vector<Engine::Vector3>& vertices = mesh.vertices();
    // Each vertex is projected once here, although several triangles may use it.
    std::vector<Engine::Vector2> screen(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Engine::Vector3 p = cam->WorldToScreenPoint(localToWorld.MultiplyPoint3x4(vertices[i]));
        screen[i] = Engine::Vector2(p.x, p.y);
    }
    const std::vector<Engine::Vector4>& uv = mesh.uvData(0);
    // An index past either array is skipped below, so a mesh with fewer UVs than vertices is not
    // read out of bounds.
    const std::size_t usable = std::min(vertices.size(), uv.size());
    const auto& shared = renderer->sharedMaterials();
    Scene* s = scene.Get();

    int blended = 0;
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        if (static_cast<std::size_t>(sub) >= shared.size() || !shared[static_cast<std::size_t>(sub)]) continue;
        std::shared_ptr<Engine::Texture> main = shared[static_cast<std::size_t>(sub)]->mainTexture();
        PaintLayer* layer = FindLayer(s, main.get());
        // A material whose picture was refused a layer has nothing to paint into, and the other
        // submeshes still get their turn.
        if (!layer) continue;
        const int W = layer->texture->width();
        const int H = layer->texture->height();
        std::vector<Engine::Color32>& P = layer->pixels;
        // The row arithmetic below relies on this size, so a mismatched array is left alone.
        if (P.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H)) continue;
        const int blendedBefore = blended;

        const std::vector<std::uint32_t>& indices = mesh.GetIndices(sub);
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::size_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
            if (i0 >= usable || i1 >= usable || i2 >= usable) continue;
            const Engine::Vector2 s0 = screen[i0], s1 = screen[i1], s2 = screen[i2];
            if (DistanceToLine(fromPoint, toPoint, direction, sqrLength, s0) > reach &&
                DistanceToLine(fromPoint, toPoint, direction, sqrLength, s1) > reach &&
                DistanceToLine(fromPoint, toPoint, direction, sqrLength, s2) > reach)
                continue;
            // UVs become texel coordinates: u = 0.5 on a layer 512 wide is column 256.
            const Engine::Vector2 t0(uv[i0].x * W, uv[i0].y * H);
            const Engine::Vector2 t1(uv[i1].x * W, uv[i1].y * H);
            const Engine::Vector2 t2(uv[i2].x * W, uv[i2].y * H);
            // A coordinate that is not a number has no texel.
            if (!Finite(t0) || !Finite(t1) || !Finite(t2) || !Finite(s0) || !Finite(s1) || !Finite(s2)) continue;

            // Starts as an empty range, 2047 down to 0, so a triangle whose edges record no row
            // skips the loop below.
            int vMin = kScanRows - 1;
            int vMax = 0;
            RunTriangleEdge(lines, s0, s1, t0, t1, vMin, vMax);
            RunTriangleEdge(lines, s1, s2, t1, t2, vMin, vMax);
            RunTriangleEdge(lines, s2, s0, t2, t0, vMin, vMax);
            // Rows and columns are half open: a row or column on the edge two triangles share
            // belongs to one of them, so no texel is blended twice by one stroke.
            if (vMax > H) vMax = H;

            for (int j = vMin; j < vMax; ++j) {
                const std::size_t row = static_cast<std::size_t>(j);
                // Which side lies left depends on how the triangle is wound in UV space, so both
                // the columns and their screen positions are put in order here.
                const bool startIsLeft = lines.startU[row] < lines.endU[row];
                const int left = startIsLeft ? lines.startU[row] : lines.endU[row];
                const int right = startIsLeft ? lines.endU[row] : lines.startU[row];
                const Engine::Vector2 leftPos = startIsLeft ? lines.startXY[row] : lines.endXY[row];
                const Engine::Vector2 rightPos = startIsLeft ? lines.endXY[row] : lines.startXY[row];
                const int n = right - left;
                if (n <= 0) continue;
                // Screen distance per texel column: columns 100 to 104 spanning 10 pixels give a
                // step of 2.5.
                const Engine::Vector2 step = (rightPos - leftPos) / static_cast<float>(n);
                // The columns are cut to the layer, while left keeps its value because positions
                // are counted from it.
                const int first = std::max(left, 0);
                const int last = std::min(right, W);
                if (first >= last) continue;

                // Only the columns whose screen position falls in the stroke's box can be
                // painted; the rest of the row is not visited.
                float ta = static_cast<float>(first - left);
                float tb = static_cast<float>(last - 1 - left);
                if (!ClipAxis(leftPos.x, step.x, boxMinX, boxMaxX, ta, tb) ||
                    !ClipAxis(leftPos.y, step.y, boxMinY, boxMaxY, ta, tb))
                    continue;
                // One extra column on each side absorbs rounding, and the end is exclusive. With
                // left = 100, ta = 3.4 and tb = 7.2 the columns visited are 102 to 109, if the row
                // reaches that far.
                const int from = std::max(first, left + static_cast<int>(std::floor(ta)) - 1);
                const int to = std::min(last, left + static_cast<int>(std::ceil(tb)) + 2);

                Engine::Vector2 pos = leftPos + step * static_cast<float>(from - left);
                Engine::Color32* texels = P.data() + row * static_cast<std::size_t>(W);
                for (int c = from; c < to; ++c, pos = pos + step) {
                    const float d = DistanceToLine(fromPoint, toPoint, direction, sqrLength, pos);
                    // Also skips a distance that is NaN.
                    if (!(d < r)) continue;
                    // Full strength near the stroke, falling to zero at the radius. With r = 20, d
                    // = 10 and hardness 5 the falloff is 0.5 / 0.6 = 0.83, and times strength 0.5
                    // the amount is about 0.42.
                    const float amount = Engine::Mathf::Clamp01(strength * Engine::Mathf::Clamp01((1.0f - d / r) / softness));
                    Engine::Color32& x = texels[c];
                    for (int k = 0; k < 4; ++k) {
                        const float xv = static_cast<float>(x[k]);
                        const float yv = static_cast<float>(colour[k]);
                        // Moves the channel, alpha included, part of the way to the brush colour
                        // and drops the fraction: 255 towards 0 by 0.42 gives 147. The amount is
                        // within 0 to 1, so the result fits a byte.
                        x[k] = static_cast<std::uint8_t>(xv + (yv - xv) * amount);
                    }
                    ++blended;
                }
            }
        }
        // The upload covers the whole layer, so it is done once per submesh and only when a texel
        // was blended.
        if (blended != blendedBefore) {
            layer->texture->SetPixels32(P);
            layer->texture->Apply(false);
        }
    }
    return blended;
}

}  // namespace ZozuVeradi::Actions
