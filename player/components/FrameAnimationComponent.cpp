/*
 * Plays a flip-book by refilling one mesh from a list of complete frames. Read comes first: it
 * checks the frames and moves their geometry out of the table, so that FillMesh can use them as
 * they are. CreateMesh then registers the materials of all frames and fills the mesh from the
 * default one; from there SetCurrentFrame swaps geometry, materials and collider shape together.
 * Until a frame has been shown that way currentFrame is -1, and several methods depend on this
 * mark.
 */
#include "player/components/FrameAnimationComponent.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "player/assets/MaterialPool.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Components {

namespace {

// "FrameAnimationComponent (node 12): " to begin log lines about the data.
std::string Where(const BaseComponent& owner) {
    const Node* n = owner.node.Get();
    return "FrameAnimationComponent" + (n ? " (node " + std::to_string(n->id) + ")" : std::string()) + ": ";
}

// Keeps the whole triangles of `list` whose corners are among `vertexCount` vertices. Says
// what it dropped, so that a broken frame is found from the log.
std::vector<int> WholeTriangles(const std::vector<int>& list, std::size_t vertexCount, const std::string& where) {
    std::vector<int> out;
    out.reserve(list.size() - list.size() % 3);
    std::size_t outside = 0;
    // Testing i + 2 keeps a short or uneven list in range: with 7 indices the loop runs at 0 and 3
    // and leaves the seventh.
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
        const int a = list[i], b = list[i + 1], c = list[i + 2];
        const auto in = [vertexCount](int k) { return k >= 0 && static_cast<std::size_t>(k) < vertexCount; };
        if (!in(a) || !in(b) || !in(c)) {
            // The triangle goes as a whole; leaving out just the bad corner would shift the later
            // indices into wrong triangles.
            ++outside;
            continue;
        }
        out.insert(out.end(), {a, b, c});
    }
    if (list.size() % 3 != 0)
        Engine::Log::Error(where + ": a triangle list ends in a partial triangle (" + std::to_string(list.size()) +
                           " indices); the partial triangle is left out");
    if (outside > 0)
        Engine::Log::Error(where + ": " + std::to_string(outside) + " triangle(s) name vertices outside the " +
                           std::to_string(vertexCount) + " of the frame; they are left out");
    return out;
}

// Takes the geometry out of the entry's table as it goes, so a table can be read this way once.
// The vertices come first because the checks on texture coordinates and triangles need their
// count.
FrameAnimationSettings::Frame ReadFrame(const Value& entry, const std::string& where) {
    FrameAnimationSettings::Frame frame;
    if (!entry.IsMap()) {
        Engine::Log::Error(where + " is not a table; it shows nothing");
        // The empty frame keeps its place in the list, so the numbers of later frames still match
        // the data.
        return frame;
    }
    const MapPtr& map = entry.AsMap();
    if (ListPtr list = BookData::List(map, "materials")) {
        // Sized up front, so an entry that is not a table leaves its slot empty and the later keys
        // keep their positions.
        frame.materials.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Value& m = (*list)[i];
            if (!m.IsMap()) continue;
            MeshShape::MaterialKey key{BookData::String(m.AsMap(), "key"), std::nullopt};
            if (BookData::IsString(m.AsMap(), "key2")) key.key2 = BookData::String(m.AsMap(), "key2");
            frame.materials[i] = std::move(key);
        }
    }
    frame.vertices = BookData::Vector3s(map, "vertices");
    frame.uv = BookData::Vector2s(map, "uv0");
    frame.uv2 = BookData::Vector2s(map, "uv1");
    // The mesh takes texture coordinates only as one per vertex.
    for (auto* uv : {&frame.uv, &frame.uv2}) {
        if (uv->empty() || uv->size() == frame.vertices.size()) continue;
        Engine::Log::Error(where + " has " + std::to_string(uv->size()) + " texture coordinates for " +
                           std::to_string(frame.vertices.size()) + " vertices; they are left out");
        uv->clear();
    }
    // A list that loses its triangles is still pushed, empty, so the sub-mesh numbers stay those
    // of the data.
    for (const std::vector<int>& list : BookData::IndexLists(map))
        frame.indices.push_back(WholeTriangles(list, frame.vertices.size(), where));
    // The frame holds the geometry from here on.
    map->Remove("vertices");
    map->Remove("uv0");
    map->Remove("uv1");
    map->Remove("indices");
    return frame;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

FrameAnimationSettings FrameAnimationSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    FrameAnimationSettings out;
    out.shader = BookData::String(data, "shader", "Default");
    out.augmentedPaint = BookData::Find(data, "augmented_paint") != nullptr;
    const std::string where = Where(owner);
    ListPtr list = BookData::List(data, "frames");
    if (!list) {
        Engine::Log::Error(where + "no \"frames\" list; nothing is shown");
        return out;
    }
    if (list->empty()) Engine::Log::Error(where + "the \"frames\" list is empty; nothing is shown");
    auto frames = std::make_shared<std::vector<Frame>>();
    frames->reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
        frames->push_back(ReadFrame((*list)[i], where + "frame " + std::to_string(i)));
    // An empty list would give -1, and std::clamp must not get an upper bound below the lower one,
    // hence the 0. With 4 frames last is 3: a default of 9 becomes 3 and -2 becomes 0.
    const int32_t last = std::max<int32_t>(static_cast<int32_t>(frames->size()) - 1, 0);
    out.defaultFrame = std::clamp(BookData::Int(data, "default_frame", 0), 0, last);
    out.frames = std::move(frames);
    return out;
}

bool FrameAnimationSettings::operator==(const FrameAnimationSettings& o) const {
    // Equal pointers settle it without comparing geometry; separate lists are compared by content,
    // and a missing list differs from an empty one.
    const bool sameFrames = frames == o.frames || (frames && o.frames && *frames == *o.frames);
    return sameFrames && defaultFrame == o.defaultFrame && shader == o.shader && augmentedPaint == o.augmentedPaint;
}

// ---------------------------------------------------------------------------
// Frames

FrameAnimationComponent::FrameAnimationComponent() = default;
FrameAnimationComponent::~FrameAnimationComponent() = default;

int32_t FrameAnimationComponent::TotalFrames() const { return frames ? static_cast<int32_t>(frames->size()) : 0; }

const FrameAnimationComponent::Frame& FrameAnimationComponent::FrameAt(int32_t index) const {
    // No range test: the caller makes sure that there are frames and that the index is within
    // them, as SetCurrentFrame does by clamping.
    return (*frames)[static_cast<std::size_t>(index)];
}

const std::vector<MeshComponent::MaterialPtr>& FrameAnimationComponent::FrameMaterials(int32_t index) const {
    static const std::vector<MaterialPtr> kNone;
    if (index < 0 || static_cast<std::size_t>(index) >= frameMaterials.size()) return kNone;
    return frameMaterials[static_cast<std::size_t>(index)];
}

void FrameAnimationComponent::FillMesh(Engine::Mesh& target, const Frame& frame) const {
    // A frame without texture coordinates sets none below, so without this the previous frame's
    // would remain.
    target.Clear();
    target.SetVertices(frame.vertices);
    if (!frame.uv.empty()) target.SetUVs(0, frame.uv);
    if (!frame.uv2.empty()) target.SetUVs(1, frame.uv2);
    target.SetSubMeshCount(std::max<int>(1, static_cast<int>(frame.indices.size())));
    for (std::size_t i = 0; i < frame.indices.size(); ++i)
        target.SetTriangles(std::span<const int>(frame.indices[i]), static_cast<int>(i), false);
    target.SetColors(GetColorsArray(static_cast<int>(frame.vertices.size()), color));
    target.RecalculateBounds();
}

void FrameAnimationComponent::FillColliderMesh(Engine::Mesh& target, const Frame& frame) const {
    target.Clear();
    target.SetVertices(frame.vertices);
    target.SetSubMeshCount(std::max<int>(1, static_cast<int>(frame.indices.size())));
    for (std::size_t s = 0; s < frame.indices.size(); ++s) {
        const std::vector<int>& list = frame.indices[s];
        // Whole triangles only, each again with its first two corners swapped, so that rays
        // hit the frame from both sides.
        const std::size_t n = list.size() - list.size() % 3;
        std::vector<int> both;
        // The second winding doubles the list: {0, 1, 2} becomes {0, 1, 2, 1, 0, 2}.
        both.reserve(2 * n);
        both.insert(both.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t i = 0; i < n; i += 3) both.insert(both.end(), {list[i + 1], list[i], list[i + 2]});
        target.SetTriangles(std::span<const int>(both), static_cast<int>(s), false);
    }
    target.RecalculateBounds();
}

void FrameAnimationComponent::CreateMesh() {
    frameMaterials.clear();
    if (!frames || frames->empty()) return;

    MeshShape look;
    look.shader = shader;
    look.augmentedPaint = augmentedPaint;
    const std::string shaderName = GetShaderName(look);
    auto* pool = dynamic_cast<MaterialPool*>(context->materials.Get());
    Node* n = node.Get();
    // Registering every frame's keys now leaves SetCurrentFrame a plain lookup. Without a
    // MaterialPool the slots stay null but keep their number.
    frameMaterials.resize(frames->size());
    for (std::size_t f = 0; f < frames->size(); ++f) {
        const Frame& frame = (*frames)[f];
        std::vector<MaterialPtr>& slots = frameMaterials[f];
        slots.assign(frame.materials.size(), nullptr);
        for (std::size_t i = 0; i < frame.materials.size() && pool; ++i)
            if (const auto& key = frame.materials[i]) slots[i] = pool->Register(n, shaderName, key->key, key->key2);
    }

    mesh = Engine::Mesh::Create(n ? n->gameObject()->name() : std::string());
    mesh->MarkDynamic();
    // currentFrame is left alone here: while it is -1, a later SetCurrentFrame(defaultFrame) still
    // goes through and hands the renderer its materials.
    FillMesh(*mesh, FrameAt(defaultFrame));
    materials = frameMaterials[static_cast<std::size_t>(defaultFrame)];
}

void FrameAnimationComponent::SetCurrentFrame(int32_t value) {
    const int32_t total = TotalFrames();
    if (total == 0) return;
    // Numbers out of range stop at the ends and do not wrap: with 4 frames, 7 shows 3 and -1 shows
    // 0. A caller that loops has to wrap the number itself.
    value = std::clamp(value, 0, total - 1);
    // Without a mesh currentFrame stays as it was, so the same number is not taken for shown once
    // the mesh exists.
    if (value == currentFrame || !mesh) return;
    currentFrame = value;
    const Frame& frame = FrameAt(value);
    FillMesh(*mesh, frame);
    // Copies of another frame's materials would show that frame's pictures: the renderer
    // takes the new frame's own, and copies are made afresh from them when next asked for.
    materials = FrameMaterials(value);
    materialsClone.reset();
    if (Engine::MeshRenderer* r = meshRenderer.Get()) r->SetSharedMaterials(materials);
    Engine::MeshCollider* c = meshCollider.Get();
    if (c && colliderMesh) {
        FillColliderMesh(*colliderMesh, frame);
        c->SetSharedMesh(colliderMesh);
    }
}

void FrameAnimationComponent::CreateColliderMesh() {
    if (colliderMesh || !frames || frames->empty()) return;
    colliderMesh = Engine::Mesh::Create((mesh ? mesh->name() : std::string()) + " (collider)");
    colliderMesh->MarkDynamic();
    // Before the first shown frame the mesh holds the default one, so the collider is made from
    // that.
    FillColliderMesh(*colliderMesh, FrameAt(currentFrame >= 0 ? currentFrame : defaultFrame));
}

void FrameAnimationComponent::CarryOver(const BaseComponent& source) {
    // A source that has shown nothing yet is at -1; passing that on would be clamped to frame 0
    // instead of leaving the default.
    if (const auto* same = dynamic_cast<const FrameAnimationComponent*>(&source); same && same->currentFrame >= 0)
        SetCurrentFrame(same->currentFrame);
    // After the frame: the mask copies are made of the materials shown.
    MeshComponent::CarryOver(source);
}

// ---------------------------------------------------------------------------
// Life cycle

void FrameAnimationComponent::Reset() {
    MeshComponent::Reset();
    SetCurrentFrame(defaultFrame);
}

void FrameAnimationComponent::OnDestroy() {
    MeshComponent::OnDestroy();
    frameMaterials.clear();
    // Lets go of this component's share; copies keep the list alive. TotalFrames is 0 from now on,
    // so SetCurrentFrame does nothing.
    frames.reset();
}

}  // namespace ZozuVeradi::Components
