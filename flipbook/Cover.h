#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace FlipBook {

// Procedural hardcover book lying open: two boards, a curved spine, two page blocks, the two
// open page surfaces, one curling page, two soft shadows and two page colliders. Passive: each
// frame it rebuilds its meshes from progress, bookProgress, pagesProgress, flipSide and
// flipAngle, and publishes a few derived points for the controller and the camera.
//
// Local frame: x across the open book (spine at 0, left page at negative x), y along the page
// height (-2.25..2.25), z the thickness axis; the inside of the open book faces -z.
//
// The holder objects, shadow transforms and template materials are wired before the object
// first becomes active (see CoverTemplate.h); Awake then makes the renderers, meshes and
// colliders (Setup). Copies made by Instantiate set themselves up the same way.
class Cover : public Engine::Behaviour {
public:
    static constexpr float PAGE_WIDTH = 3.0f;
    static constexpr float PAGE_HEIGHT = 4.5f;
    static constexpr float THICKNESS = 0.5f;
    static constexpr float COVER_THICKNESS = 0.03f;
    static constexpr float COVER_SCALE = 1.05f;
    static constexpr float COVER_ROUNDNESS = 0.01f;
    static constexpr float COVER_MIN_RAD = 0.3f;
    static constexpr float COVER_MAX_RAD = 5.0f;
    static constexpr int COLUMNS = 20;
    static constexpr int ROWS = 20;
    static constexpr int ALL_ROWS = 441;

    // Buffer sizes.
    static constexpr int kCoverVertices = 80;
    static constexpr int kPagesVertices = 1058;
    static constexpr int kFlippingVertices = 882;
    static constexpr int kColliderVertices = 42;
    static constexpr int kCurvePoints = 21;

    enum class FlipSide { left2right = 0, right2left = 1 };

    // Material slots.
    static constexpr int kCoverSlots = 5;     // outside left, outside right, inside left, inside right, spine
    static constexpr int kPagesSlots = 3;     // block sides, left page, right page
    static constexpr int kFlippingSlots = 2;  // face mapped like a left page, like a right page

    using MaterialPtr = std::shared_ptr<Engine::Material>;
    using Grid = std::array<std::array<Engine::Vector3, kCurvePoints>, kCurvePoints>;  // [w][h]

    Cover() = default;
    // A copy (Instantiate of the book template) takes the inputs, the templates and the parts,
    // and is set up afresh with its own instances, meshes and colliders.
    Cover(const Cover& other);
    ~Cover() override;
    ENGINE_CLONEABLE(Cover)
    void RemapReferences(const Engine::CloneMap& map) override;

    // -- inputs --
    float progress = 0.0f;        // cover opening, -1..1 (0 = open flat); clamped and written back
    float bookProgress = 0.0f;    // share of the book read, 0..1
    float pagesProgress = 0.0f;   // flip progress of the flipping page, 0..1
    FlipSide flipSide = FlipSide::left2right;
    float flipAngle = 210.0f;     // degrees

    // -- materials --
    std::array<MaterialPtr, kCoverSlots> coverMaterials{};
    std::array<MaterialPtr, kPagesSlots> pagesMaterials{};
    std::array<MaterialPtr, kFlippingSlots> flippingPageMaterials{};
    std::array<MaterialPtr, kCoverSlots> coverMaterialsInstance{};
    std::array<MaterialPtr, kPagesSlots> pagesMaterialsInstance{};
    std::array<MaterialPtr, kFlippingSlots> flippingPageMaterialsInstance{};

    // -- scene parts --
    Engine::Ref<Engine::Transform> coverShadow;
    Engine::Ref<Engine::Transform> shadow;
    Engine::Ref<Engine::GameObject> coverGo;  // holder of the cover mesh
    Engine::Ref<Engine::GameObject> leftPageGo;
    Engine::Ref<Engine::GameObject> rightPageGo;
    Engine::Ref<Engine::GameObject> pagesGo;
    Engine::Ref<Engine::GameObject> flippingPageGo;

    // -- flags --
    bool materialsChanged = false;
    bool changed = true;
    bool activateFlippingPages = false;

    // -- outputs --
    float flipPageAngle = 0.0f;
    Engine::Vector3 bookCenter;
    Engine::Vector3 flipPageCornerCenter;

    // Page anchors, recomputed every cover pass.
    Engine::Vector3 left0, left1, left2, right0, right1, right2;

    // Flipping-page buffers; fuvs is released after the first rebuild.
    std::vector<Engine::Vector3> verts = std::vector<Engine::Vector3>(kFlippingVertices);
    std::vector<Engine::Vector2> fuvs = std::vector<Engine::Vector2>(kFlippingVertices);

    bool firstTime = true;
    bool pagesFirstTime = true;
    float prevProgress = -999.0f;
    float prevBookProgress = -1.0f;
    float prevCoverProgress = -999.0f;
    float prevPagesProgress = -999.0f;

    Engine::Ref<Engine::MeshRenderer> coverRenderer;
    Engine::Ref<Engine::MeshRenderer> pagesRenderer;
    Engine::Ref<Engine::MeshRenderer> flippingPageRenderer;
    Engine::Ref<Engine::MeshRenderer> shadowRenderer;

    std::shared_ptr<Engine::Mesh> mesh;
    std::shared_ptr<Engine::Mesh> pagesMesh;
    std::shared_ptr<Engine::Mesh> flippingPageMesh;
    std::shared_ptr<Engine::Mesh> leftPageMesh;
    std::shared_ptr<Engine::Mesh> rightPageMesh;

    Engine::Ref<Engine::MeshCollider> leftPageCollider;
    Engine::Ref<Engine::MeshCollider> rightPageCollider;
    // What each collider hit-tests: a copy of its collision mesh taken when the collider is
    // given the mesh (the colliders would otherwise follow every change of the mesh).
    std::shared_ptr<Engine::Mesh> leftColliderMesh;
    std::shared_ptr<Engine::Mesh> rightColliderMesh;

    // Triangle lists collected during a first-time build; released after it.
    std::vector<std::vector<int>> submeshes;

    std::array<Engine::Vector3, kCoverVertices> verticesCover{};
    std::array<Engine::Vector2, kCoverVertices> uvsCover{};
    std::array<Engine::Vector3, kColliderVertices> verticesPagesProgress{};
    std::vector<Engine::Vector3> vertices = std::vector<Engine::Vector3>(kPagesVertices);
    std::vector<Engine::Vector2> uvs = std::vector<Engine::Vector2>(kPagesVertices);

    // Page curves from the spine (0) to the outer edge (20).
    std::array<Engine::Vector3, kCurvePoints> leftPagePoints{};
    std::array<Engine::Vector3, kCurvePoints> rightPagePoints{};
    // Page surface grids [w][h]: w along the curve from the spine, h the row from the bottom.
    Grid leftXY{};
    Grid rightXY{};

    // Takes the current leftPageMesh (respectively rightPageMesh) into its collider.
    void UpdateLeftPageCollider();
    void UpdateRightPageCollider();

    // One frame's rebuild (Update calls it).
    void Rebuild();

    // Makes the instance materials, renderers, meshes and colliders from the wired parts.
    // Awake calls it; calling it again does nothing.
    void Setup();
    bool isSetUp() const { return setUp_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CoverPass();
    void PagesPass();
    void FlippingPagePass();
    void ColliderPass();
    void ApplyMaterials();

    bool setUp_ = false;
};

}  // namespace FlipBook
