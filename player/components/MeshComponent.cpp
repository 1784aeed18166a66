#include "player/components/MeshComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "player/tree/BookData.h"
#include "player/tree/Constants.h"
#include "player/assets/MaterialPool.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

constexpr const char* kOriginalModule = "ZozuVeradi.Components";
constexpr const char* kOriginalType = "MeshComponent";

// Live mesh components by instance id, so that an "original" entry can name one.
std::unordered_map<int, MeshComponent*>& LiveComponents() {
    static std::unordered_map<int, MeshComponent*> live;
    return live;
}

Engine::Vector2 ReadVector2(const MapPtr& map, std::string_view key, Engine::Vector2 def) {
    const Value* v = BookData::Find(map, key);
    if (!v) return def;
    if (v->kind() == ValueKind::Vector2) return v->AsVector2();
    if (v->kind() == ValueKind::Vector3) {
        Engine::Vector3 p = v->AsVector3();
        return {p.x, p.y};
    }
    return def;
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}


}  // namespace

MeshComponent::MeshComponent() { LiveComponents()[GetInstanceID()] = this; }

MeshComponent::~MeshComponent() { LiveComponents().erase(GetInstanceID()); }

Value MeshComponent::OriginalValue(const MeshComponent* m) {
    if (!m) return Value();
    auto record = std::make_shared<ValueRecord>();
    record->module = kOriginalModule;
    record->typeName = kOriginalType;
    record->fields.emplace_back("instance", Value(static_cast<int32_t>(m->GetInstanceID())));
    return Value(record);
}

MeshComponent* MeshComponent::FromOriginal(const Value& value) {
    if (value.kind() != ValueKind::Record) return nullptr;
    const RecordPtr& r = value.AsRecord();
    if (!r || r->module != kOriginalModule || r->typeName != kOriginalType) return nullptr;
    const Value* id = r->Field("instance");
    if (!id || id->kind() != ValueKind::Int) return nullptr;
    auto it = LiveComponents().find(id->AsInt());
    return it == LiveComponents().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Initialisation

void MeshComponent::Initialize(const MapPtr& data) {
    if (data && data->size() == 1 && data->EntryAt(0).first == std::string_view("original")) {
        if (MeshComponent* m = FromOriginal(data->EntryAt(0).second); m && m != this)
            Initialize(m);
        else
            Engine::Log::Error("MeshComponent: \"original\" does not name a mesh component");
        return;
    }

    BaseComponent::Initialize(data);
    // Stored opacities stay within 0..1 so that the alpha byte never wraps.
    initialOpacity = Clamp01(BookData::Float(data, "opacity", 1.0f));
    defaultOpacity = initialOpacity;
    color = BookData::Color32(data, "color", Engine::Color32(255, 255, 255, 255));
    color.a = OpacityAlpha(defaultOpacity);
    renderOrder = node ? BookData::Int(node->data, "render_order", 0) : 0;
    sortingOrder = renderOrder;
    clipping = BookData::Bool(data, "clipping", false);
    if (MapPtr paint = BookData::Map(data, "augmented_paint")) autoFill = BookData::Bool(paint, "autofill", false);

    CreateMesh(data);
    CreateRenderer(data);
    SetRendererSortingOrder(sortingOrder);
    ApplySceneLayer();

    if (data) {
        data->Remove("vertices");
        data->Remove("uv0");
        data->Remove("uv1");
        data->Remove("indices");
    }
}

void MeshComponent::Initialize(MeshComponent* m) {
    if (!m) return;
    initialOpacity = m->initialOpacity;
    defaultOpacity = m->initialOpacity;
    color = m->color;
    sortingOrder = m->sortingOrder;
    clipping = m->clipping;
    renderOrder = m->renderOrder;
    hierarchyIndexOverride = m->hierarchyIndexOverride;
    hierarchyIndex = m->hierarchyIndex;
    materials = m->materials;

    if (const std::shared_ptr<Engine::Mesh>& source = m->mesh) {
        mesh = Engine::Mesh::Create(source->name());
        mesh->SetVertices(source->vertices());
        mesh->SetUVs(0, source->uvData(0), source->uvDimension(0) == 4 ? 4 : 2);
        if (source->uvDimension(1) > 0) mesh->SetUVs(1, source->uvData(1), source->uvDimension(1) == 4 ? 4 : 2);
        mesh->SetColors(GetColorsArray(source->vertexCount(), color));
        mesh->SetSubMeshCount(source->subMeshCount());
        for (int i = 0; i < source->subMeshCount(); ++i) mesh->SetTriangles(source->GetIndices(i), i, false);
        mesh->RecalculateBounds();
    }

    CreateRenderer(nullptr);
    SetRendererSortingOrder(sortingOrder);
    if (gameObject() && m->gameObject()) gameObject()->SetLayer(m->gameObject()->layer());

    if (clipping && m->materialsClone && m->materialsClone->size() == materials.size()) {
        const std::vector<MaterialPtr>& own = MaterialsClone();
        for (std::size_t i = 0; i < own.size() && i < m->materialsClone->size(); ++i) {
            const MaterialPtr& theirs = (*m->materialsClone)[i];
            if (!own[i] || !theirs || !theirs->IsKeywordEnabled("MASK")) continue;
            own[i]->EnableKeyword("MASK");
            own[i]->SetVector("_MaskRect", theirs->GetVector("_MaskRect"));
        }
    }
}

void MeshComponent::Reset() {
    BaseComponent::Reset();
    colliderReferenceCount = 0;
    hierarchyIndexOverride = -1;
    defaultOpacity = initialOpacity;
    if (Engine::MeshCollider* c = meshCollider.Get()) c->SetEnabled(false);
    SetRendererSortingOrder(renderOrder);
    if (materialsClone) {
        materialsClone.reset();
        ShowMaterials();
    }
}

void MeshComponent::ApplySceneLayer() {
    Scene* scene = NodeScene();
    if (!scene || !gameObject()) return;
    switch (scene->type) {
        case Scene::Type::HUD: gameObject()->SetLayer(static_cast<int>(Constants::Layer::HUD)); break;
        case Scene::Type::HUDPopup: gameObject()->SetLayer(static_cast<int>(Constants::Layer::HUDPopup)); break;
        case Scene::Type::Popup: gameObject()->SetLayer(static_cast<int>(Constants::Layer::Popup)); break;
        default: break;
    }
}

Scene* MeshComponent::NodeScene() const {
    Node* n = node.Get();
    return n ? n->scene.Get() : nullptr;
}

// ---------------------------------------------------------------------------
// Mesh, renderer, collider

std::string MeshComponent::GetShaderName(const MapPtr& data) {
    std::string name = BookData::String(data, "shader", "Default");
    Scene* scene = NodeScene();
    if (scene && scene->type == Scene::Type::Popup) return name + "Popup";
    if (!BookData::Find(data, "augmented_paint")) return name;
    name += "ARPaint";
    Player* player = node ? node->player.Get() : nullptr;
    if (player && player->setup.arDefaultPainting) return name + "Default";
    if (autoFill) return name + "AutoFill";
    return name;
}

void MeshComponent::CreateMesh(const MapPtr& data) {
    if (!data || data->empty()) return;

    std::vector<Engine::Vector3> positions;
    std::vector<Engine::Vector2> uv0;
    std::vector<Engine::Vector2> uv1;
    std::vector<std::vector<int>> triangles;

    if (BookData::Find(data, "width") && !BookData::Find(data, "vertices")) {
        materials.assign(1, Engine::Material::Create(Engine::Shader::Find("ZozuVeradi/" + GetShaderName(data))));
        const Engine::Vector2 pivot = ReadVector2(data, "pivot", {0.0f, 0.0f});
        const float w = BookData::Float(data, "width", 0.0f);
        const float h = BookData::Float(data, "height", 0.0f);
        positions = {{pivot.x - w / 2, pivot.y - h / 2, 0.0f},
                     {pivot.x + w / 2, pivot.y - h / 2, 0.0f},
                     {pivot.x + w / 2, pivot.y + h / 2, 0.0f},
                     {pivot.x - w / 2, pivot.y + h / 2, 0.0f}};
        uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        triangles = {{0, 1, 2, 0, 2, 3}};
    } else {
        MapPtr table = data;
        Player* player = node ? node->player.Get() : nullptr;
        if (!BookData::Find(table, "materials")) {
            const std::string locale = player ? player->locale() : std::string("default");
            MapPtr chosen = BookData::Find(table, locale) ? BookData::Map(table, locale) : BookData::Map(table, "default");
            if (chosen) table = chosen;
        }

        if (ListPtr list = BookData::List(table, "materials")) {
            const std::string shaderName = GetShaderName(table);
            // By index: the pool calls back into the component while it registers.
            materials.assign(list->size(), nullptr);
            for (std::size_t i = 0; i < list->size(); ++i) {
                Value entry = (*list)[i];
                if (!entry.IsMap()) continue;
                const MapPtr& e = entry.AsMap();
                std::optional<std::string> key2;
                if (BookData::IsString(e, "key2")) key2 = BookData::String(e, "key2");
                materials[i] = RegisterMaterial(shaderName, BookData::String(e, "key"), key2, static_cast<int>(i));
            }
        }

        Scene* scene = NodeScene();
        if (BookData::Find(table, "augmented_paint") && player && player->setup.arDefaultPainting && scene && node) {
            if (!scene->defaultArTextureMaterials) scene->defaultArTextureMaterials.emplace();
            (*scene->defaultArTextureMaterials)[node->id] = materials;
        }

        positions = BookData::Vector3s(table, "vertices");
        triangles = BookData::IndexLists(table);
        uv0 = BookData::Vector2s(table, "uv0");
        uv1 = BookData::Vector2s(table, "uv1");

        MapPtr paint = BookData::Map(table, "augmented_paint");
        if (!uv1.empty() && paint) {
            const Engine::Vector2 scale = ReadVector2(paint, "scale", {0, 0});
            const Engine::Vector2 position = ReadVector2(paint, "position", {0, 0});
            const Engine::Vector2 size = ReadVector2(paint, "size", {0, 0});
            const float theta = BookData::Float(paint, "angle", 0.0f) * 0.017453292f;
            const Engine::Vector2 canvas = ReadVector2(scene ? scene->data : nullptr, "augmented_paint_size", {0, 0});
            const float c = std::cos(theta);
            const float s = std::sin(theta);
            for (Engine::Vector2& uv : uv1) {
                const float bx = (size.x - 1) * uv.x;
                const float cy = (size.y - 1) * (1 - uv.y);
                const float u = (position.x + scale.x * (c * bx - s * cy)) / canvas.x;
                const float v = 1 - (position.y + scale.y * (s * bx + c * cy)) / canvas.y;
                uv = {u, v};
            }
        }
    }

    mesh = Engine::Mesh::Create(node ? node->gameObject()->name() : std::string());
    mesh->SetVertices(positions);
    if (!uv0.empty()) mesh->SetUVs(0, uv0);
    if (!uv1.empty()) mesh->SetUVs(1, uv1);
    mesh->SetColors(GetColorsArray(static_cast<int>(positions.size()), color));
    mesh->SetSubMeshCount(std::max<int>(1, static_cast<int>(triangles.size())));
    for (std::size_t i = 0; i < triangles.size(); ++i)
        mesh->SetTriangles(std::span<const int>(triangles[i]), static_cast<int>(i), false);
    mesh->RecalculateBounds();
}

MeshComponent::MaterialPtr MeshComponent::RegisterMaterial(const std::string& shaderName, const std::string& key,
                                                          const std::optional<std::string>& key2, int index) {
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    MaterialPool* pool = player ? dynamic_cast<MaterialPool*>(player->setup.materialPool.Get()) : nullptr;
    if (!pool) {
        // Without a pool no page mesh gets a material and nothing is drawn: say so once.
        static bool told = false;
        if (player && !told) {
            told = true;
            Engine::Log::Warning("MeshComponent: the player has no material pool; meshes get no materials");
        }
        return nullptr;
    }
    Engine::Ref<MeshComponent> self(this);
    return pool->Register<int>(n, shaderName, key, key2,
                               std::function<void(MaterialPtr, int)>([self](MaterialPtr material, int i) {
                                   if (MeshComponent* c = self.Get()) c->OnTextureChanged(material, i);
                               }),
                               index);
}

void MeshComponent::OnTextureChanged(const MaterialPtr& material, int index) {
    if (material && material->mainTexture()) TextureLoaded(material, index);
    if (!materialsClone || !material || index < 0 || static_cast<std::size_t>(index) >= materialsClone->size()) return;
    if (const MaterialPtr& copy = (*materialsClone)[static_cast<std::size_t>(index)]) {
        copy->CopyPropertiesFromMaterial(*material);
        ShowMaterials();
    }
}

void MeshComponent::TextureLoaded(const MaterialPtr& material, int index) {
    (void)material;
    (void)index;
}

void MeshComponent::CreateRenderer(const MapPtr& data) {
    (void)data;
    if (materials.empty() || !mesh || !gameObject()) return;
    Engine::MeshRenderer* r = meshRenderer.Get();
    if (!r) r = gameObject()->AddComponent<Engine::MeshRenderer>();
    meshRenderer = r;
    r->SetSortingOrder(rendererSortingOrder);
    r->SetSharedMaterials(materials);
    Engine::MeshFilter* f = meshFilter.Get();
    if (!f) f = gameObject()->AddComponent<Engine::MeshFilter>();
    meshFilter = f;
    f->SetSharedMesh(mesh);
}

void MeshComponent::ShowMaterials() {
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSharedMaterials(materialsClone ? *materialsClone : materials);
}

void MeshComponent::CreateCollider() {
    if (meshCollider || !gameObject()) return;
    CreateColliderMesh();
    auto* c = gameObject()->AddComponent<Engine::MeshCollider>();
    c->SetSharedMesh(colliderMesh);
    c->SetEnabled(false);
    meshCollider = c;
}

void MeshComponent::CreateColliderMesh() {
    if (colliderMesh || !mesh) return;
    colliderMesh = Engine::Mesh::Create(mesh->name() + " (collider)");
    colliderMesh->SetVertices(mesh->vertices());
    colliderMesh->SetSubMeshCount(mesh->subMeshCount());
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const std::vector<std::uint32_t>& list = mesh->GetIndices(s);
        const std::size_t n = list.size();
        std::vector<std::uint32_t> both(list);
        both.resize(2 * n);
        // The same triangle again with its first two corners swapped: hit from either side.
        for (std::size_t i = 0; i + 2 < n; i += 3) {
            both[n + i] = list[i + 1];
            both[n + i + 1] = list[i];
            both[n + i + 2] = list[i + 2];
        }
        // A trailing partial triangle stays as it was in both halves.
        for (std::size_t i = n - n % 3; i < n; ++i) both[n + i] = list[i];
        colliderMesh->SetTriangles(std::span<const std::uint32_t>(both), s, false);
    }
    colliderMesh->RecalculateBounds();
}

Engine::MeshCollider* MeshComponent::GetCollider() const { return meshCollider.Get(); }

bool MeshComponent::NodeShown() const {
    Node* n = node.Get();
    return !n || (n->Visible() && n->Opacity() != 0.0f);
}

void MeshComponent::ApplyColliderState(bool wanted) {
    if (wanted) {
        if (!meshCollider) CreateCollider();
        if (Engine::MeshCollider* c = meshCollider.Get()) c->SetEnabled(true);
    } else if (Engine::MeshCollider* c = meshCollider.Get()) {
        c->SetEnabled(false);
    }
}

void MeshComponent::SetColliderReferenceCount(int32_t value) {
    if (value == colliderReferenceCount) return;
    colliderReferenceCount = std::max(value, 0);
    Engine::MeshRenderer* r = meshRenderer.Get();
    ApplyColliderState(colliderReferenceCount > 0 && (!r || r->enabled()) && NodeShown() && visible);
}

// ---------------------------------------------------------------------------
// Visibility, opacity, render order

void MeshComponent::UpdateVisibility(bool visibleInTree, float opacity) {
    const bool v = visibleInTree && opacity != 0.0f;
    visible = v;
    if (Engine::MeshRenderer* r = meshRenderer.Get()) {
        rendererEnabled = v;
        r->SetEnabled(v && internalVisible);
    }
    ApplyColliderState(colliderReferenceCount > 0 && v);
    if (mesh) {
        const uint8_t a = OpacityAlpha(Clamp01(defaultOpacity * opacity));
        if (a != color.a) {
            color.a = a;
            mesh->SetColors(GetColorsArray(mesh->vertexCount(), color));
        }
    }
}

void MeshComponent::SetVisible(bool value) {
    if (value == internalVisible) return;
    internalVisible = value;
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(rendererEnabled && internalVisible);
    ApplyColliderState(colliderReferenceCount > 0 && rendererEnabled && internalVisible);
}

bool MeshComponent::VisibleInHierarchy() const {
    Engine::MeshRenderer* r = meshRenderer.Get();
    return visible && r && r->enabled();
}

bool MeshComponent::IsEmpty() const { return !mesh || mesh->vertexCount() == 0; }

uint8_t MeshComponent::OpacityAlpha(float opacity) {
    float a = opacity * 255.0f;
    if (!(a > 0.0f)) return 0;  // also NaN
    if (a >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(a) & 0xFF);
}

void MeshComponent::SetDefaultOpacity(float value) { defaultOpacity = Clamp01(value); }

void MeshComponent::SetHierarchyIndices(int32_t index, int32_t parentIndex) {
    hierarchyIndex = index;
    hieraryIndexParent = parentIndex;
}

Scene* MeshComponent::GetScene() const { return NodeScene(); }

int32_t MeshComponent::GetSortingOrder() const { return RendererSortingOrder(); }

int32_t MeshComponent::RendererSortingOrder() const { return rendererSortingOrder; }

void MeshComponent::SetRendererSortingOrder(int32_t value) {
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSortingOrder(value);
    rendererSortingOrder = value;
}

int32_t MeshComponent::VirtualRenderOrder() const {
    const int64_t index = hierarchyIndexOverride != -1 ? hierarchyIndexOverride : hierarchyIndex;
    const Engine::Transform* t = transform();
    const float z = t ? t->position().z : 0.0f;
    const float depth = std::clamp(z / 100.0f + 0.5f, 0.0f, 1.0f);
    const int64_t sum = int64_t{shiftSortingOrder} + int64_t{renderOrder} + 1;
    const float product = (static_cast<float>(sum) - depth) * 1000000.0f;
    // Large render orders saturate at the ends of the key range instead of wrapping.
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // Bounded well inside 64 bits, so that adding the index cannot overflow either.
    constexpr float kBound = 4.0e18f;
    int64_t scaled = 0;
    if (product >= kBound) scaled = static_cast<int64_t>(kBound);
    else if (product <= -kBound) scaled = -static_cast<int64_t>(kBound);
    else if (!std::isnan(product)) scaled = static_cast<int64_t>(product);
    return static_cast<int32_t>(std::clamp(index + scaled, kMin, kMax));
}

// ---------------------------------------------------------------------------
// Materials and masks

const std::vector<MeshComponent::MaterialPtr>& MeshComponent::MaterialsClone() {
    static const std::vector<MaterialPtr> kEmpty;
    if (materialsClone) return *materialsClone;
    if (materials.empty()) return kEmpty;
    std::vector<MaterialPtr> copies;
    copies.reserve(materials.size());
    for (const MaterialPtr& m : materials) copies.push_back(m ? std::make_shared<Engine::Material>(*m) : nullptr);
    materialsClone = std::move(copies);
    ShowMaterials();
    Node* n = node.Get();
    Player* player = n ? n->player.Get() : nullptr;
    Scene* scene = NodeScene();
    if (player && player->setup.arDefaultPainting && scene && scene->defaultArTextureMaterials) {
        auto it = scene->defaultArTextureMaterials->find(n->id);
        if (it != scene->defaultArTextureMaterials->end()) it->second = *materialsClone;
    }
    return *materialsClone;
}

void MeshComponent::SetMask(const Engine::Vector4& maskRect) {
    if (!clipping) return;
    for (const MaterialPtr& m : MaterialsClone()) {
        if (!m) continue;
        m->EnableKeyword("MASK");
        m->SetVector("_MaskRect", maskRect);
    }
}

void MeshComponent::RemoveMask() {
    for (const MaterialPtr& m : MaterialsClone())
        if (m) m->DisableKeyword("MASK");
}

void MeshComponent::SetSWFProperties(float pivotX, float pivotY, float rotate0, float rotate1, float scaleX,
                                     float scaleY, Engine::Color32 frameColor) {
    (void)pivotY;
    if (!mesh) return;
    if (!swfOriginalVertices) swfOriginalVertices = mesh->vertices();
    const std::vector<Engine::Vector3>& original = *swfOriginalVertices;
    std::vector<Engine::Vector3>& out = GetVerticesArray(static_cast<int>(original.size()));
    for (std::size_t i = 0; i < original.size(); ++i) {
        const Engine::Vector3& p = original[i];
        const float x = p.x + 2.0f * pivotX;
        out[i] = {x * scaleX - p.y * rotate1, p.y * scaleY - x * rotate0, 0.0f};
    }
    mesh->SetVertices(out);
    const Engine::Color32 tint(static_cast<uint8_t>(frameColor.r * color.r / 255),
                               static_cast<uint8_t>(frameColor.g * color.g / 255),
                               static_cast<uint8_t>(frameColor.b * color.b / 255),
                               static_cast<uint8_t>(frameColor.a * color.a / 255));
    mesh->SetColors(GetColorsArray(mesh->vertexCount(), tint));
    mesh->RecalculateBounds();
    Engine::MeshCollider* c = meshCollider.Get();
    if (colliderMesh && c && c->enabled()) {
        colliderMesh->SetVertices(out);
        colliderMesh->RecalculateBounds();
        c->SetSharedMesh(colliderMesh);
    }
}

// ---------------------------------------------------------------------------
// Events

void MeshComponent::AddEvent(Engine::EventTriggerType triggerType, ListenerKey key, Listener action) {
    if (!gameObject()) return;
    auto* trigger = gameObject()->GetComponent<Engine::EventTrigger>();
    if (!trigger) trigger = gameObject()->AddComponent<Engine::EventTrigger>();
    // The count follows the listeners, not the calls: replacing a listener under the same
    // key needs the collider no more than before.
    bool replaced = false;
    if (Engine::EventTrigger::Entry* entry = trigger->Find(triggerType)) {
        replaced = entry->callback.RemoveListener(key) > 0;
        entry->callback.AddListener(std::move(action), key);
    } else {
        trigger->GetOrAdd(triggerType).callback.AddListener(std::move(action), key);
    }
    if (!replaced) SetColliderReferenceCount(colliderReferenceCount + 1);
}

void MeshComponent::RemoveEvent(Engine::EventTriggerType triggerType, ListenerKey key) {
    if (!gameObject()) return;
    auto* trigger = gameObject()->GetComponent<Engine::EventTrigger>();
    if (!trigger) return;
    Engine::EventTrigger::Entry* entry = trigger->Find(triggerType);
    if (!entry) return;
    // A key that was not listening releases nothing.
    if (entry->callback.RemoveListener(key) > 0) SetColliderReferenceCount(colliderReferenceCount - 1);
}

void MeshComponent::OnTriggerEnter(Engine::Collider* other) { onTriggerEnter.Raise(other); }

void MeshComponent::OnTriggerExit(Engine::Collider* other) { onTriggerExit.Raise(other); }

// ---------------------------------------------------------------------------
// Shared scratch arrays

void MeshComponent::ClearCache() {
    Engine::App* app = Engine::App::Current();
    if (ScratchArrays* s = app ? app->Find<ScratchArrays>() : nullptr) *s = ScratchArrays{};
}

const std::vector<Engine::Color32>& MeshComponent::GetColorsArray(int count, Engine::Color32 c) {
    count = std::max(count, 0);
    std::vector<Engine::Color32>& a = Engine::App::RequireCurrent().Get<ScratchArrays>().colorsCache[count];
    a.resize(static_cast<std::size_t>(count));
    std::fill(a.begin(), a.end(), c);
    return a;
}

std::vector<Engine::Vector3>& MeshComponent::GetVerticesArray(int count) {
    count = std::max(count, 0);
    std::vector<Engine::Vector3>& a = Engine::App::RequireCurrent().Get<ScratchArrays>().verticesCache[count];
    a.resize(static_cast<std::size_t>(count));
    return a;
}

// ---------------------------------------------------------------------------
// Life cycle

namespace {
RenderOrderManager* ManagerOf(Node* node) {
    Player* player = node ? node->player.Get() : nullptr;
    return player ? dynamic_cast<RenderOrderManager*>(player->renderOrderManager()) : nullptr;
}
}  // namespace

void MeshComponent::OnEnable() {
    if (!node) return;
    if (RenderOrderManager* m = ManagerOf(node.Get())) m->Register(this);
}

void MeshComponent::OnDisable() {
    if (node) {
        if (RenderOrderManager* m = ManagerOf(node.Get())) m->UnRegister(this);
    }
    if (mesh && swfOriginalVertices) {
        mesh->SetVertices(*swfOriginalVertices);
        mesh->RecalculateBounds();
        swfOriginalVertices.reset();
    }
}

void MeshComponent::OnDestroy() {
    materialsClone.reset();
    if (Engine::MeshFilter* f = meshFilter.Get()) f->SetSharedMesh(nullptr);
    mesh.reset();
    if (Engine::MeshCollider* c = meshCollider.Get()) {
        c->SetSharedMesh(nullptr);
        Engine::Destroy(c);
    }
    colliderMesh.reset();
    meshCollider = nullptr;
}

}  // namespace ZozuVeradi::Components
