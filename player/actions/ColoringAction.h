#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class BaseEventData;
class Camera;
class Material;
class Mesh;
class Renderer;
class Texture;
class Texture2D;
}  // namespace Engine

namespace ZozuVeradi::Actions {

struct ColoringSettings {
    // Fill mode recolours only the tapped node.
    bool unique = false;
    // Finger painting instead of fill.
    bool brush = false;

    static ColoringSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const ColoringSettings&) const = default;
};

// Turns its target meshes into a colouring picture. Fill mode: a tap recolours the target (or
// all targets) with the selected colour through a short masked transition. Brush mode: every
// distinct main texture gets a paint layer of half its size, initially white, and presses and
// drags paint the selected colour into it with the shared brush.
//
// Paint layers belong to the scene of the action that made them: actions of one scene showing
// the same picture share a layer, while another scene (a popup over the page) gets its own,
// and an action's reset destroys only the layers it used.
class ColoringAction : public ActionOf<ColoringAction, ColoringSettings> {
public:
    static constexpr const char* kShader = "ZozuVeradi/Coloring";
    static constexpr const char* kAnimationTexture = "Textures/coloring_animation";
    static constexpr float kTransitionTime = 0.25f;
    // Rows of the scan-line buffers, so a paint layer is painted in rows 0 to 2047 at most.
    static constexpr int kScanRows = 2048;

    // One per texel row: the column and the screen position where a triangle edge crosses it.
    struct ScanLines {
        std::vector<int32_t> startU, endU;
        std::vector<Engine::Vector2> startXY, endXY;
    };

    ColoringAction();
    ~ColoringAction() override;

    void Awake() override;
    void StopPlaying() override;
    void Start() override;
    void ResetAction() override;

    // The fill transition mask, loaded once per App; null when it cannot be read.
    static std::shared_ptr<Engine::Texture2D> AnimationTexture();
    // The paint layer of `scene` over `main` and its pixel array (rows from the bottom); null
    // when there is none.
    static std::shared_ptr<Engine::Texture2D> BrushTexture(const Scene* scene, const Engine::Texture* main);
    static std::vector<Engine::Color32>* BrushColors(const Scene* scene, const Engine::Texture* main);
    // Paint layers alive in the App, of every scene.
    static std::size_t BrushLayerCount();

    // Pointer handlers on the targets' mesh components.
    void TapEvent(Engine::BaseEventData& eventData);
    void PointerDownEvent(Engine::BaseEventData& eventData);
    void DragEvent(Engine::BaseEventData& eventData);

    // Paints the segment from `fromPoint` to `toPoint` (screen pixels; a dot when equal) with the
    // selected colour and the shared brush into the layers of the renderer's materials, and
    // uploads the layers it changed. Returns the number of texels it blended.
    int DrawOnBrushTexture(Engine::Renderer* renderer, const Engine::Mesh& mesh, const Engine::Matrix4x4& localToWorld,
                           const Engine::Camera* cam, Engine::Vector2 fromPoint, Engine::Vector2 toPoint);
    // Distance from `point` to the segment, `direction` being its unit vector (zero for a dot).
    static float DistanceToLine(Engine::Vector2 start, Engine::Vector2 end, Engine::Vector2 direction, float sqrLength,
                                Engine::Vector2 point);
    // Walks one triangle edge through the texel rows, recording per row the column and screen
    // position where it crosses; widens [vMin, vMax] by the rows it recorded.
    static void RunTriangleEdge(ScanLines& lines, Engine::Vector2 startPos, Engine::Vector2 endPos,
                                Engine::Vector2 startUv, Engine::Vector2 endUv, int& vMin, int& vMax);

    bool eventAssigned = false;
    // The colouring materials of all targets, in target order then material order.
    std::vector<std::shared_ptr<Engine::Material>> materials;
    // Pressed last in brush mode; strokes continue on it.
    Engine::Ref<Node> brushingNode;
    // Where the last stroke ended, in screen pixels.
    Engine::Vector3 brushPoint;
    // Made at the first painting, dropped by the reset.
    std::unique_ptr<ScanLines> scanLines;

private:
    // The layer of this action's scene over `material`'s main texture, made white when missing;
    // null (with a logged error) when the material cannot carry one.
    std::shared_ptr<Engine::Texture2D> LayerFor(const Engine::Material& material);
    void WriteScreenPositions(Node& node);
    void RemoveListeners();
    void Fill(const std::vector<std::shared_ptr<Engine::Material>>& which);
    void Paint(Node& node, const Engine::Camera* cam, Engine::Vector2 from, Engine::Vector2 to);

    // The layers this action made or shares, destroyed by its reset.
    std::vector<std::weak_ptr<Engine::Texture2D>> ownLayers_;
};

}  // namespace ZozuVeradi::Actions
