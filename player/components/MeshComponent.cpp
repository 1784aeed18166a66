/*
 * Turns a node's data table into drawable geometry and keeps it in step with the node's
 * visibility, opacity, clipping and input listeners. MeshSettings::Read produces a shape and plain
 * values; Prepare makes materials and a mesh from them and then a renderer, in that order.
 * Materials from the pool are shared, so anything that changes them for one mesh goes through
 * MaterialsClone, which swaps in private copies. The collider is made on first need and follows a
 * count of listeners together with visibility. Opacity and tint live in the vertex colours, which
 * are rewritten through scratch arrays held by the app.
 */
#include "player/components/MeshComponent.h"

#include <algorithm>
#include <bit>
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
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

// Takes a Vector3 as well and drops its z; a missing key or a value of another kind gives the
// default.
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

// What a quad shape is made from, with the shape made from it.
struct QuadLook {
    float w = 0, h = 0, pivotX = 0, pivotY = 0;
    bool augmentedPaint = false;
    std::string shader;
    std::shared_ptr<const MeshShape> shape;

    bool SameAs(float ow, float oh, float opivotX, float opivotY, bool oaugmentedPaint, std::string_view oshader) const {
        // Bit patterns are compared instead of values, so a NaN matches the same NaN and the
        // cached quad is still found, while 0.0 and -0.0 count as different looks.
        auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
        return bits(w) == bits(ow) && bits(h) == bits(oh) && bits(pivotX) == bits(opivotX) &&
               bits(pivotY) == bits(opivotY) && augmentedPaint == oaugmentedPaint && shader == oshader;
    }
};

float Clamp01(float v) {
    // Written as a negated test because each comparison with NaN is false; a plain v <= 0 would
    // let NaN through.
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}


}  // namespace

MeshComponent::MeshComponent() = default;
MeshComponent::~MeshComponent() = default;

// ---------------------------------------------------------------------------
// Settings

std::shared_ptr<const MeshShape> MeshShape::Read(const MapPtr& data, const std::string& locale,
                                                 const MapPtr* paintCanvas) {
    // A null shape is a valid result: CreateMesh then leaves the component without mesh and
    // materials, and CreateRenderer adds nothing.
    if (!data || data->empty()) return nullptr;
    const Value* width = BookData::Find(data, "width");
    // A width without vertices marks a plain quad; once vertices are present the width is ignored
    // and the full geometry is read.
    if (width && !BookData::Find(data, "vertices")) {
        // The shader's name is read as BookData::String reads it, but as a view: a string is
        // made of it only for a shape that is not the last one again.
        std::string_view shader = "Default";
        if (const Value* s = BookData::Find(data, "shader")) {
            if (s->IsString()) {
                shader = s->AsString();
                if (BookData::Audit* a = BookData::Audit::Active()) [[unlikely]]
                    a->ReadText(*data, "shader", std::string(shader));
            } else {
                BookData::NoteWrongKind(data, "shader", "text", *s);
            }
        }
        // The key's presence alone counts here, whatever its value.
        const bool augmentedPaint = BookData::Find(data, "augmented_paint") != nullptr;
        const Engine::Vector2 pivot = ReadVector2(data, "pivot", {0.0f, 0.0f});
        // The width found above is read as BookData::Float would read it.
        float w = 0.0f;
        if (width->IsNumber()) w = static_cast<float>(width->ToDouble());
        else BookData::NoteWrongKind(data, "width", "a number", *width);
        const float h = BookData::Float(data, "height", 0.0f);
        // Shapes never change once made and a page's quads mostly share one look, so the
        // last quad is handed out again when the next one matches it bit for bit.
        thread_local QuadLook last;
        if (last.shape && last.SameAs(w, h, pivot.x, pivot.y, augmentedPaint, shader)) return last.shape;
        auto shape = std::make_shared<MeshShape>();
        shape->quad = true;
        shape->shader = shader;
        shape->augmentedPaint = augmentedPaint;
        // The pivot is where the quad's centre lies in local space: width 2, height 4 and pivot
        // (1, 0) give x from 0 to 2 and y from -2 to 2. The corners run from the lower left
        // through lower right and upper right to upper left, and uv0 below follows the same order.
        shape->positions = {{pivot.x - w / 2, pivot.y - h / 2, 0.0f},
                            {pivot.x + w / 2, pivot.y - h / 2, 0.0f},
                            {pivot.x + w / 2, pivot.y + h / 2, 0.0f},
                            {pivot.x - w / 2, pivot.y + h / 2, 0.0f}};
        shape->uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // One index list, so one submesh, with two triangles that share the diagonal from corner 0
        // to corner 2.
        shape->triangles = {{0, 1, 2, 0, 2, 3}};
        // The name is taken from the shape's own string, since the view may point into the table's
        // text, which this cache can outlive.
        last = QuadLook{w, h, pivot.x, pivot.y, augmentedPaint, shape->shader, shape};
        return shape;
    }
    return ReadGeometry(data, locale, paintCanvas);
}

std::shared_ptr<const MeshShape> MeshShape::ReadGeometry(const MapPtr& data, const std::string& locale,
                                                         const MapPtr* paintCanvas) {
    if (!data) return nullptr;
    auto shape = std::make_shared<MeshShape>();
    MapPtr table = data;
    // A table without "materials" at its top is taken to be split by locale: the locale's entry is
    // used if there is one, else "default". When neither yields a map, the outer table itself is
    // read.
    if (!BookData::Find(table, "materials")) {
        MapPtr chosen = BookData::Find(table, locale) ? BookData::Map(table, locale) : BookData::Map(table, "default");
        if (chosen) table = chosen;
    }
    shape->shader = BookData::String(table, "shader", "Default");
    shape->augmentedPaint = BookData::Find(table, "augmented_paint") != nullptr;
    if (ListPtr list = BookData::List(table, "materials")) {
        // One slot per entry, empty to begin with. An entry that is not a map leaves its slot
        // empty instead of being skipped, so the materials after it keep their index.
        shape->materials.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Value& entry = (*list)[i];
            if (!entry.IsMap()) continue;
            const MapPtr& e = entry.AsMap();
            MaterialKey key{BookData::String(e, "key"), std::nullopt};
            // Left unset unless the table holds a string, so that a missing second key stays
            // distinct from an empty one.
            if (BookData::IsString(e, "key2")) key.key2 = BookData::String(e, "key2");
            shape->materials[i] = std::move(key);
        }
    }
    shape->positions = BookData::Vector3s(table, "vertices");
    shape->triangles = BookData::IndexLists(table);
    shape->uv0 = BookData::Vector2s(table, "uv0");
    shape->uv1 = BookData::Vector2s(table, "uv1");

    MapPtr paint = BookData::Map(table, "augmented_paint");
    // Rewrites uv1 from the mesh's own paint area to the scene's shared canvas. This needs the
    // canvas table, a uv1 set and a paint table; without one of them uv1 stays as read.
    if (paintCanvas && !shape->uv1.empty() && paint) {
        const Engine::Vector2 scale = ReadVector2(paint, "scale", {0, 0});
        const Engine::Vector2 position = ReadVector2(paint, "position", {0, 0});
        const Engine::Vector2 size = ReadVector2(paint, "size", {0, 0});
        // Degrees to radians: 90 becomes about 1.5708.
        const float theta = BookData::Float(paint, "angle", 0.0f) * 0.017453292f;
        const Engine::Vector2 canvas = ReadVector2(*paintCanvas, "augmented_paint_size", {0, 0});
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        for (Engine::Vector2& uv : shape->uv1) {
            const float bx = (size.x - 1) * uv.x;
            // The vertical axis is flipped on the way in and back again on the way out, as the
            // sizes count from the top. With size (101, 51), scale (1, 1), no angle, position (10,
            // 20) and canvas (200, 100), the uv (0.5, 1) gives bx 50 and cy 0, and so u = 60 / 200
            // = 0.3 and v = 1 - 20 / 100 = 0.8.
            const float cy = (size.y - 1) * (1 - uv.y);
            const float u = (position.x + scale.x * (c * bx - s * cy)) / canvas.x;
            const float v = 1 - (position.y + scale.y * (s * bx + c * cy)) / canvas.y;
            uv = {u, v};
        }
    }
    return shape;
}

bool MeshShape::Same(const std::shared_ptr<const MeshShape>& a, const std::shared_ptr<const MeshShape>& b) {
    // Quads handed out from the cache are settled by the pointer test; contents are compared just
    // for two distinct shapes. Two null shapes are equal, a null and a real one are not.
    return a == b || (a && b && *a == *b);
}

MeshSettings MeshSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    MeshSettings out;
    out.initialOpacity = Clamp01(BookData::Float(data, "opacity", 1.0f));
    out.tint = BookData::Color32(data, "color", Engine::Color32(255, 255, 255, 255));
    // The alpha of "color" is discarded: the starting alpha comes from "opacity" alone.
    out.tint.a = MeshComponent::OpacityAlpha(out.initialOpacity);
    Node* n = owner.node.Get();
    // Read from the node's table, not from this component's; without a node it is 0.
    out.renderOrder = n ? BookData::Int(n->data, "render_order", 0) : 0;
    out.clipping = BookData::Bool(data, "clipping", false);
    if (MapPtr paint = BookData::Map(data, "augmented_paint")) out.autoFill = BookData::Bool(paint, "autofill", false);
    Scene* scene = n ? n->scene.Get() : nullptr;
    // Referred to, not copied: a count taken and dropped per component otherwise.
    static const MapPtr kNoSceneData;
    const MapPtr& sceneData = scene ? scene->data : kNoSceneData;
    out.shape = MeshShape::Read(data, owner.context->locale, &sceneData);
    // The mesh holds the geometry from here on.
    if (data) {
        // Has to follow MeshShape::Read, which takes the geometry from these very keys. The table
        // is changed in place, so whoever else holds it no longer finds them either.
        data->Remove("vertices");
        data->Remove("uv0");
        data->Remove("uv1");
        data->Remove("indices");
    }
    return out;
}

bool MeshSettings::operator==(const MeshSettings& o) const {
    // The shape comes last, so that a difference in a small field settles the matter before whole
    // vertex lists are compared.
    return initialOpacity == o.initialOpacity && tint == o.tint && renderOrder == o.renderOrder &&
           clipping == o.clipping && autoFill == o.autoFill && MeshShape::Same(shape, o.shape);
}

// ---------------------------------------------------------------------------
// Preparation

void MeshComponent::Prepare() {
    // These copies are the values that change at run time; the settings they come from stay as
    // read, and Reset goes back to them for the opacity and the sorting order.
    defaultOpacity = initialOpacity;
    color = tint;
    sortingOrder = renderOrder;
    // Needs color, which goes into the vertices, and fills the mesh and materials without which
    // CreateRenderer returns at once.
    CreateMesh();
    CreateRenderer();
    SetRendererSortingOrder(sortingOrder);
    ApplySceneLayer();
}

void MeshComponent::CarryOver(const BaseComponent& source) {
    const auto* m = dynamic_cast<const MeshComponent*>(&source);
    if (!m) return;
    hierarchyIndexOverride = m->hierarchyIndexOverride;
    hierarchyIndex = m->hierarchyIndex;
    // Checked before MaterialsClone is called, since that call makes copies. A differing material
    // count means the slots no longer correspond, so no mask is taken over.
    if (!clipping || !m->materialsClone || m->materialsClone->size() != materials.size()) return;
    // The rectangle goes into private copies; set on the pool's materials it would clip other
    // meshes that use them too.
    const std::vector<MaterialPtr>& own = MaterialsClone();
    for (std::size_t i = 0; i < own.size() && i < m->materialsClone->size(); ++i) {
        const MaterialPtr& theirs = (*m->materialsClone)[i];
        if (!own[i] || !theirs || !theirs->IsKeywordEnabled("MASK")) continue;
        own[i]->EnableKeyword("MASK");
        own[i]->SetVector("_MaskRect", theirs->GetVector("_MaskRect"));
    }
}

void MeshComponent::Reset() {
    BaseComponent::Reset();
    colliderReferenceCount = 0;
    hierarchyIndexOverride = -1;
    defaultOpacity = initialOpacity;
    // With the count back at 0 the collider has no listener to serve; it is switched off but kept
    // for reuse.
    if (Engine::MeshCollider* c = meshCollider.Get()) c->SetEnabled(false);
    SetRendererSortingOrder(renderOrder);
    if (materialsClone) {
        // Dropping the copies also drops the mask set on them; the renderer has to be pointed back
        // at the shared materials straight away.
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

std::string MeshComponent::GetShaderName(const MeshShape& shape) const {
    // A popup scene decides first, then painting. Shader "Default" becomes "DefaultPopup" in a
    // popup even if painted; elsewhere a painted shape gives "DefaultARPaint", with "Default"
    // appended for default painting or else "AutoFill" for autofill.
    std::string name = shape.shader;
    Scene* scene = NodeScene();
    if (scene && scene->type == Scene::Type::Popup) return name + "Popup";
    if (!shape.augmentedPaint) return name;
    name += "ARPaint";
    if (context->arDefaultPainting) return name + "Default";
    if (autoFill) return name + "AutoFill";
    return name;
}

std::shared_ptr<Engine::Mesh> MeshComponent::BuildMesh(const MeshShape& shape, const std::string& name) const {
    auto m = Engine::Mesh::Create(name);
    // The tint is built into the mesh here, which is why later changes of opacity or frame colour
    // have to rewrite the vertex colours.
    m->SetGeometry(shape.positions, shape.uv0, shape.uv1, color, shape.triangles);
    return m;
}

void MeshComponent::CreateMesh() {
    if (!shape) return;
    const std::string shaderName = GetShaderName(*shape);
    if (shape->quad) {
        // A page's quads mostly share one shader: the last one found is used again for the
        // same name. Registered shaders stay for the life of the process (a new source
        // replaces the program in place), so a found pointer stays valid; misses are not kept.
        thread_local std::string lastName;
        thread_local Engine::Shader* lastShader = nullptr;
        Engine::Shader* shader = lastShader && lastName == shaderName ? lastShader : nullptr;
        if (!shader) {
            shader = Engine::Shader::Find("ZozuVeradi/" + shaderName);
            if (shader) {
                lastName = shaderName;
                lastShader = shader;
            }
        }
        // Moved in rather than assigned from a copy: no count taken and dropped again.
        materials.clear();
        // A quad has no pool key, so it gets a material of its own, made even when the shader
        // lookup found nothing.
        materials.push_back(Engine::Material::Create(shader));
    } else if (!shape->materials.empty()) {
        // By index: the pool calls back into the component while it registers.
        materials.assign(shape->materials.size(), nullptr);
        for (std::size_t i = 0; i < shape->materials.size(); ++i) {
            const std::optional<MeshShape::MaterialKey>& key = shape->materials[i];
            // A slot without a key keeps its null, so that index i means the same slot in the
            // shape, in materials and in the pool's callback.
            if (key) materials[i] = RegisterMaterial(shaderName, key->key, key->key2, static_cast<int>(i));
        }
    }

    Scene* scene = NodeScene();
    // Records under the node's id which materials show the default painting. MaterialsClone
    // replaces this entry when the mesh moves to private copies.
    if (!shape->quad && shape->augmentedPaint && context->arDefaultPainting && scene && node) {
        if (!scene->defaultArTextureMaterials) scene->defaultArTextureMaterials.emplace();
        (*scene->defaultArTextureMaterials)[node->id] = materials;
    }
    // Both branches lvalues, so the name is not copied before the mesh takes its own copy.
    static const std::string kNoName;
    mesh = BuildMesh(*shape, node ? node->gameObject()->name() : kNoName);
}

MeshComponent::MaterialPtr MeshComponent::RegisterMaterial(const std::string& shaderName, const std::string& key,
                                                          const std::optional<std::string>& key2, int index) {
    Node* n = node.Get();
    auto* pool = dynamic_cast<MaterialPool*>(context->materials.Get());
    if (!pool) {
        // Without a pool no page mesh gets a material and nothing is drawn: say so once (for
        // a book that has its other services).
        static bool told = false;
        if ((context->assets || context->audio) && !told) {
            told = true;
            Engine::Log::Warning("MeshComponent: the book has no material pool; meshes get no materials");
        }
        return nullptr;
    }
    // The callback holds a Ref instead of a raw pointer and asks it each time, so a call that
    // comes when the component is gone does nothing. The index passed along tells OnTextureChanged
    // which slot the material belongs to.
    Engine::Ref<MeshComponent> self(this);
    return pool->Register<int>(n, shaderName, key, key2,
                               std::function<void(MaterialPtr, int)>([self](MaterialPtr material, int i) {
                                   if (MeshComponent* c = self.Get()) c->OnTextureChanged(material, i);
                               }),
                               index);
}

void MeshComponent::OnTextureChanged(const MaterialPtr& material, int index) {
    if (material && material->mainTexture()) TextureLoaded(material, index);
    // Private copies do not follow the shared material by themselves, so the new properties are
    // copied over. Without copies the renderer already shows the shared one, and nothing is left
    // to do.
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

void MeshComponent::CreateRenderer() {
    // Both parts are required: a shape whose material list is empty gets no renderer, even if it
    // has vertices.
    if (materials.empty() || !mesh || !gameObject()) return;
    Engine::MeshRenderer* r = meshRenderer.Get();
    if (!r) r = gameObject()->AddComponent<Engine::MeshRenderer>();
    meshRenderer = r;
    // Applies an order that may have been set while there was no renderer yet;
    // SetRendererSortingOrder stores it either way.
    r->SetSortingOrder(rendererSortingOrder);
    r->SetSharedMaterials(materials);
    Engine::MeshFilter* f = meshFilter.Get();
    if (!f) f = gameObject()->AddComponent<Engine::MeshFilter>();
    meshFilter = f;
    f->SetSharedMesh(mesh);
}

void MeshComponent::ShowMaterials() {
    // Private copies win whenever they exist, so each change to either list must end here to reach
    // the screen.
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSharedMaterials(materialsClone ? *materialsClone : materials);
}

void MeshComponent::CreateCollider() {
    // Called on demand by ApplyColliderState, so a mesh nobody listens to never pays for a
    // collider mesh. It starts disabled, and the caller switches it on.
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
    // The vertices are taken over one for one and just the indices are doubled, which lets
    // SetSWFProperties put its moved vertices into this mesh as well.
    colliderMesh->SetVertices(mesh->vertices());
    colliderMesh->SetSubMeshCount(mesh->subMeshCount());
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const std::vector<std::uint32_t>& list = mesh->GetIndices(s);
        const std::size_t n = list.size();
        std::vector<std::uint32_t> both(list);
        // The first half holds the list as it is, the second half the turned copy: 0, 1, 2 becomes
        // 0, 1, 2, 1, 0, 2.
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
    // A mesh without a node counts as shown, as nothing above it could hide it.
    return !n || (n->Visible() && n->Opacity() != 0.0f);
}

void MeshComponent::ApplyColliderState(bool wanted) {
    if (wanted) {
        // The collider is made only when first wanted; switching off one that was never made does
        // nothing.
        if (!meshCollider) CreateCollider();
        if (Engine::MeshCollider* c = meshCollider.Get()) c->SetEnabled(true);
    } else if (Engine::MeshCollider* c = meshCollider.Get()) {
        c->SetEnabled(false);
    }
}

void MeshComponent::SetColliderReferenceCount(int32_t value) {
    if (value == colliderReferenceCount) return;
    // Floored at 0, so one release too many cannot make a later listener's increment fall short.
    colliderReferenceCount = std::max(value, 0);
    Engine::MeshRenderer* r = meshRenderer.Get();
    // Listeners alone are not enough: a hidden mesh must not catch input. A missing renderer does
    // not count as hidden.
    ApplyColliderState(colliderReferenceCount > 0 && (!r || r->enabled()) && NodeShown() && visible);
}

// ---------------------------------------------------------------------------
// Visibility, opacity, render order

void MeshComponent::UpdateVisibility(bool visibleInTree, float opacity) {
    const bool v = visibleInTree && opacity != 0.0f;
    visible = v;
    if (Engine::MeshRenderer* r = meshRenderer.Get()) {
        // Two switches act together: the tree's answer is kept in rendererEnabled and SetVisible's
        // in internalVisible. Each is stored separately, so turning one back on cannot override
        // the other.
        rendererEnabled = v;
        r->SetEnabled(v && internalVisible);
    }
    ApplyColliderState(colliderReferenceCount > 0 && v);
    if (mesh) {
        // The mesh's own opacity and the node's multiply: 0.5 and 0.5 give 0.25, which is alpha
        // 63. Colours are rewritten only if this byte changes, so tiny steps of a fade cost
        // nothing.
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
    // Uses the remembered answer of the tree, so making the mesh visible inside a hidden node does
    // not show it.
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(rendererEnabled && internalVisible);
    ApplyColliderState(colliderReferenceCount > 0 && rendererEnabled && internalVisible);
}

bool MeshComponent::VisibleInHierarchy() const {
    Engine::MeshRenderer* r = meshRenderer.Get();
    return visible && r && r->enabled();
}

bool MeshComponent::IsEmpty() const { return !mesh || mesh->vertexCount() == 0; }

uint8_t MeshComponent::OpacityAlpha(float opacity) {
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127. The range tests come
    // before the cast because converting an out-of-range float to an integer is undefined.
    float a = opacity * 255.0f;
    if (!(a > 0.0f)) return 0;  // also NaN
    if (a >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(a) & 0xFF);
}

// Only stores the value; the vertex colours take it up at the next UpdateVisibility.
void MeshComponent::SetDefaultOpacity(float value) { defaultOpacity = Clamp01(value); }

void MeshComponent::SetHierarchyIndices(int32_t index, int32_t parentIndex) {
    hierarchyIndex = index;
    hieraryIndexParent = parentIndex;
}

Scene* MeshComponent::GetScene() const { return NodeScene(); }

int32_t MeshComponent::GetSortingOrder() const { return RendererSortingOrder(); }

int32_t MeshComponent::RendererSortingOrder() const { return rendererSortingOrder; }

void MeshComponent::SetRendererSortingOrder(int32_t value) {
    // Without a renderer the value is merely remembered, and CreateRenderer applies it later.
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSortingOrder(value);
    rendererSortingOrder = value;
}

int32_t MeshComponent::VirtualRenderOrder() const {
    // An override of -1 means none is set, and the index given by SetHierarchyIndices is used.
    const int64_t index = hierarchyIndexOverride != -1 ? hierarchyIndexOverride : hierarchyIndex;
    const Engine::Transform* t = transform();
    const float z = t ? t->position().z : 0.0f;
    // A z from -50 to 50 maps to 0 to 1, and beyond that it is held at the ends; a larger z gives
    // a smaller key.
    const float depth = std::clamp(z / 100.0f + 0.5f, 0.0f, 1.0f);
    // Added in 64 bits, since two large 32-bit orders could overflow.
    const int64_t sum = int64_t{shiftSortingOrder} + int64_t{renderOrder} + 1;
    // One render order step is worth a million, and depth moves the key within that step. With no
    // shift, order 2, z 0 and index 7, the sum is 3, the product 2.5 million and the key 2500007.
    // The index thus separates meshes of equal order and depth.
    const float product = (static_cast<float>(sum) - depth) * 1000000.0f;
    // Large render orders saturate at the ends of the key range instead of wrapping.
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // Bounded well inside 64 bits, so that adding the index cannot overflow either.
    constexpr float kBound = 4.0e18f;
    int64_t scaled = 0;
    // The float is bounded before the cast, which would be undefined beyond 64 bits. A NaN
    // position fails each test and leaves 0, so the key is the index alone.
    if (product >= kBound) scaled = static_cast<int64_t>(kBound);
    else if (product <= -kBound) scaled = -static_cast<int64_t>(kBound);
    else if (!std::isnan(product)) scaled = static_cast<int64_t>(product);
    return static_cast<int32_t>(std::clamp(index + scaled, kMin, kMax));
}

// ---------------------------------------------------------------------------
// Materials and masks

const std::vector<MeshComponent::MaterialPtr>& MeshComponent::MaterialsClone() {
    static const std::vector<MaterialPtr> kEmpty;
    // Copies are made once and then reused. With no materials an empty list is returned and
    // nothing is stored, so a later call can still make them.
    if (materialsClone) return *materialsClone;
    if (materials.empty()) return kEmpty;
    std::vector<MaterialPtr> copies;
    copies.reserve(materials.size());
    // Null slots stay null so that the indices keep matching; callers have to test each entry.
    for (const MaterialPtr& m : materials) copies.push_back(m ? std::make_shared<Engine::Material>(*m) : nullptr);
    materialsClone = std::move(copies);
    ShowMaterials();
    Node* n = node.Get();
    Scene* scene = NodeScene();
    if (n && context->arDefaultPainting && scene && scene->defaultArTextureMaterials) {
        auto it = scene->defaultArTextureMaterials->find(n->id);
        // The scene's record must name the materials now on screen, otherwise it would still lead
        // to the shared ones.
        if (it != scene->defaultArTextureMaterials->end()) it->second = *materialsClone;
    }
    return *materialsClone;
}

void MeshComponent::SetMask(const Engine::Vector4& maskRect) {
    // Tested before MaterialsClone, so a mesh that does not clip keeps using the shared materials
    // when a mask above hands it a rectangle.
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
    // The untouched vertices are kept from the first call, and every frame starts from them;
    // working on the mesh's current ones would pile one frame's transform on the last. OnDisable
    // puts them back.
    if (!swfOriginalVertices) swfOriginalVertices = mesh->vertices();
    const std::vector<Engine::Vector3>& original = *swfOriginalVertices;
    // A scratch array that may still hold another mesh's vertices; the loop below overwrites every
    // element.
    std::vector<Engine::Vector3>& out = GetVerticesArray(static_cast<int>(original.size()));
    for (std::size_t i = 0; i < original.size(); ++i) {
        const Engine::Vector3& p = original[i];
        // Twice the pivot is added to x before scaling and skewing. For p (1, 2), pivotX 0.5,
        // scales 1, rotate0 0.25 and rotate1 0.5, x is 2 and the result is (1, 1.5, 0). The depth
        // is flattened to 0.
        const float x = p.x + 2.0f * pivotX;
        out[i] = {x * scaleX - p.y * rotate1, p.y * scaleY - x * rotate0, 0.0f};
    }
    mesh->SetVertices(out);
    // Channels multiply as fractions of 255, rounded down: 200 with 100 gives 78. The product goes
    // to the vertices only; color itself stays, so frame tints do not accumulate.
    const Engine::Color32 tint(static_cast<uint8_t>(frameColor.r * color.r / 255),
                               static_cast<uint8_t>(frameColor.g * color.g / 255),
                               static_cast<uint8_t>(frameColor.b * color.b / 255),
                               static_cast<uint8_t>(frameColor.a * color.a / 255));
    mesh->SetColors(GetColorsArray(mesh->vertexCount(), tint));
    mesh->RecalculateBounds();
    Engine::MeshCollider* c = meshCollider.Get();
    // The collider follows the frame only while it is enabled, and it is given the mesh again
    // after the vertices moved.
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
        // Removed first, so one key holds one listener per trigger type; the result tells whether
        // the count already includes it.
        replaced = entry->callback.RemoveListener(key) > 0;
        entry->callback.AddListener(std::move(action), key);
    } else {
        trigger->GetOrAdd(triggerType).callback.AddListener(std::move(action), key);
    }
    if (!replaced) SetColliderReferenceCount(colliderReferenceCount + 1);
}

void MeshComponent::RemoveEvent(Engine::EventTriggerType triggerType, ListenerKey key) {
    if (!gameObject()) return;
    // Looked up but not added: removing from an object that never had a trigger changes nothing.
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
    // Replaces the whole cache, so references returned earlier by GetColorsArray or
    // GetVerticesArray must not be used after this.
    if (ScratchArrays* s = app ? app->Find<ScratchArrays>() : nullptr) *s = ScratchArrays{};
}

const std::vector<Engine::Color32>& MeshComponent::GetColorsArray(int count, Engine::Color32 c) {
    count = std::max(count, 0);
    // One array per vertex count, shared by all callers: the next call with the same count
    // overwrites it, so use the result at once and do not keep the reference.
    std::vector<Engine::Color32>& a = Engine::App::RequireCurrent().Get<ScratchArrays>().colorsCache[count];
    a.resize(static_cast<std::size_t>(count));
    std::fill(a.begin(), a.end(), c);
    return a;
}

std::vector<Engine::Vector3>& MeshComponent::GetVerticesArray(int count) {
    count = std::max(count, 0);
    std::vector<Engine::Vector3>& a = Engine::App::RequireCurrent().Get<ScratchArrays>().verticesCache[count];
    // Sized but not cleared, unlike the colour array; the caller has to fill every element.
    a.resize(static_cast<std::size_t>(count));
    return a;
}

// ---------------------------------------------------------------------------
// Life cycle

void MeshComponent::OnEnable() {
    // Only a mesh with a node takes part in render ordering, and OnDisable applies the same test
    // when it signs off.
    if (!node) return;
    if (auto* m = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get())) m->Register(this);
}

void MeshComponent::OnDisable() {
    if (node) {
        if (auto* m = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get())) m->UnRegister(this);
    }
    if (mesh && swfOriginalVertices) {
        // Undoes the last frame's movement. Clearing the saved copy makes the next
        // SetSWFProperties take a new one from the mesh as it is then.
        mesh->SetVertices(*swfOriginalVertices);
        mesh->RecalculateBounds();
        swfOriginalVertices.reset();
    }
}

void MeshComponent::OnDestroy() {
    materialsClone.reset();
    // Filter and collider let go of their meshes before this component drops its own references,
    // so neither is left showing geometry that its owner has given up.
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
