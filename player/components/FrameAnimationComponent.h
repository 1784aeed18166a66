#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

// What a frame animation reads from its table beyond the mesh settings.
struct FrameAnimationSettings {
    // One complete look of the animation, as its data describes it. Triangle lists hold only
    // whole triangles whose corners are among the frame's vertices; texture coordinates are
    // either one per vertex or absent.
    struct Frame {
        std::vector<Engine::Vector3> vertices;
        std::vector<Engine::Vector2> uv;
        std::vector<Engine::Vector2> uv2;
        std::vector<std::vector<int>> indices;
        // The pool keys of the frame's materials, one per slot; empty where the entry is not
        // a table.
        std::vector<std::optional<MeshShape::MaterialKey>> materials;
        bool operator==(const Frame&) const = default;
    };

    // Null when the table has no "frames" list; copies share it (it never changes).
    std::shared_ptr<const std::vector<Frame>> frames;
    // "default_frame", within the frame range.
    int32_t defaultFrame = 0;
    // The table's "shader" and whether it has "augmented_paint": one shader for all frames.
    std::string shader = "Default";
    bool augmentedPaint = false;

    static FrameAnimationSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const FrameAnimationSettings& o) const;
};

// A flip-book animation: a mesh that shows one of a list of complete frames at a time, each
// with its own vertices, texture coordinates, triangles and materials. It does not advance by
// itself; the animate action steps it through CurrentFrame.
class FrameAnimationComponent
    : public ComponentOf<FrameAnimationComponent, FrameAnimationSettings, MeshComponent> {
public:
    using Frame = FrameAnimationSettings::Frame;

    FrameAnimationComponent();
    ~FrameAnimationComponent() override;

    int32_t TotalFrames() const;
    int32_t CurrentFrame() const { return currentFrame; }
    // Shows a frame, clamped into the frame range; nothing without frames or a mesh, or when
    // it is the frame shown already.
    void SetCurrentFrame(int32_t value);
    // The pool materials of frame `index` (empty outside the range).
    const std::vector<MaterialPtr>& FrameMaterials(int32_t index) const;

    // Back to the data's state, showing the default frame.
    void Reset() override;
    void OnDestroy() override;

    // The frame shown; -1 until one has been shown.
    int32_t currentFrame = -1;

protected:
    // Registers every frame's materials and fills the mesh from the default frame.
    void CreateMesh() override;
    // Both windings of the shown frame's triangles.
    void CreateColliderMesh() override;
    // A copy shows the frame its source shows.
    void CarryOver(const BaseComponent& source) override;

private:
    const Frame& FrameAt(int32_t index) const;
    void FillMesh(Engine::Mesh& target, const Frame& frame) const;
    void FillColliderMesh(Engine::Mesh& target, const Frame& frame) const;

    // Per frame, the materials the pool gave for its keys.
    std::vector<std::vector<MaterialPtr>> frameMaterials;
};

}  // namespace ZozuVeradi::Components
