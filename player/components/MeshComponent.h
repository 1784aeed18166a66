#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/EventTrigger.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/physics/TriggerHandler.h"
#include "foundation/formats/Value.h"
#include "player/tree/INodeMesh.h"
#include "player/IPhysicsRaycastable.h"
#include "player/IRenderOrder.h"
#include "player/components/BaseComponent.h"

namespace Engine {
class Collider;
class Material;
class Mesh;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
}  // namespace Engine

namespace ZozuVeradi {
class Scene;
}

namespace ZozuVeradi::Components {

// One look of a mesh as its data describes it: geometry, the pool keys of its materials and
// its shader. Read once from the data; copies of the component share it.
struct MeshShape {
    struct MaterialKey {
        std::string key;
        std::optional<std::string> key2;
        bool operator==(const MaterialKey&) const = default;
    };

    // A plain quad of the data's "width" and "height" (one material of its own, not pooled).
    bool quad = false;
    // The table's "shader", and whether it has "augmented_paint".
    std::string shader = "Default";
    bool augmentedPaint = false;
    std::vector<Engine::Vector3> positions;
    std::vector<Engine::Vector2> uv0;
    std::vector<Engine::Vector2> uv1;
    std::vector<std::vector<int>> triangles;
    // One per material slot; empty where the entry is not a table.
    std::vector<std::optional<MaterialKey>> materials;

    bool operator==(const MeshShape&) const = default;

    // From `data`, or from its table for `locale` (else "default") when it has no "materials".
    // When `paintCanvas` is given and the table has "augmented_paint", uv1 is mapped onto that
    // canvas ("augmented_paint_size" of the scene's data). Null for a missing or empty table.
    static std::shared_ptr<const MeshShape> Read(const MapPtr& data, const std::string& locale,
                                                 const MapPtr* paintCanvas);
    // The same without the quad form, for a table that is there (never null then).
    static std::shared_ptr<const MeshShape> ReadGeometry(const MapPtr& data, const std::string& locale,
                                                         const MapPtr* paintCanvas);
    // Two shapes that are both null or hold the same look.
    static bool Same(const std::shared_ptr<const MeshShape>& a, const std::shared_ptr<const MeshShape>& b);
};

// What a mesh component reads from its table.
struct MeshSettings {
    // "opacity", within 0..1 so that the alpha byte never wraps.
    float initialOpacity = 1.0f;
    // "color", its alpha replaced by the opacity's.
    Engine::Color32 tint{255, 255, 255, 255};
    // The node's "render_order".
    int32_t renderOrder = 0;
    bool clipping = false;
    // "autofill" of "augmented_paint".
    bool autoFill = false;
    std::shared_ptr<const MeshShape> shape;

    static MeshSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const MeshSettings& o) const;
};

// The drawable mesh of a node and the base of most visual components: geometry from book
// data (per locale, or a plain quad), shared textured materials from the material pool with
// per-instance copies on demand, a renderer ordered by the render-order manager, opacity and
// visibility combined with the node hierarchy, mask clipping, a lazily made double-sided
// collider, and the pointer and trigger events that a page's actions subscribe to.
class MeshComponent : public ComponentOf<MeshComponent, MeshSettings>,
                      public IPhysicsRaycastable,
                      public IRenderOrder,
                      public INodeMesh,
                      public Engine::ITriggerHandler {
public:
    using Listener = Engine::TriggerEvent::Listener;
    using ListenerKey = Engine::TriggerEvent::Key;
    using MaterialPtr = std::shared_ptr<Engine::Material>;

    MeshComponent();
    ~MeshComponent() override;

    void Reset() override;

    // ---- IPhysicsRaycastable ----
    Scene* GetScene() const override;
    int32_t GetSortingOrder() const override;

    // ---- IRenderOrder ----
    int32_t VirtualRenderOrder() const override;
    int32_t SortingOrder() const override { return sortingOrder; }
    void SetSortingOrder(int32_t value) override { sortingOrder = value; }
    int32_t RendererSortingOrder() const override;
    void SetRendererSortingOrder(int32_t value) override;

    // ---- visibility and opacity ----
    // Combined visibility and opacity of the node and its ancestors (INodeMesh).
    void UpdateVisibility(bool visible, float opacity) override;
    bool Visible() const { return internalVisible; }
    virtual void SetVisible(bool value);
    // The node is visible and the renderer exists and is enabled.
    bool VisibleInHierarchy() const;
    virtual bool IsEmpty() const;
    float DefaultOpacity() const { return defaultOpacity; }
    // Clamped to 0..1.
    void SetDefaultOpacity(float value) override;
    float GetDefaultOpacity() const override { return defaultOpacity; }
    void SetHierarchyIndices(int32_t index, int32_t parentIndex) override;

    // ---- collider ----
    int32_t ColliderReferenceCount() const { return colliderReferenceCount; }
    void SetColliderReferenceCount(int32_t value);
    Engine::MeshCollider* GetCollider() const;
    const std::shared_ptr<Engine::Mesh>& GetMesh() const { return mesh; }

    // ---- materials and masks ----
    // Per-instance copies of `materials`, made (and shown by the renderer) on first use.
    const std::vector<MaterialPtr>& MaterialsClone();
    bool HasMaterialsClone() const { return materialsClone.has_value(); }
    // maskRect: min x, min y, max x, max y in world units; only with "clipping".
    virtual void SetMask(const Engine::Vector4& maskRect);
    void RemoveMask();

    // One frame of a vector-animation character.
    void SetSWFProperties(float pivotX, float pivotY, float rotate0, float rotate1, float scaleX, float scaleY,
                          Engine::Color32 frameColor);

    // ---- pointer and trigger events ----
    // Subscribes a listener (identified by key, whose owner must be set) to one kind of
    // pointer event on this object; each call also needs the collider once more.
    void AddEvent(Engine::EventTriggerType triggerType, ListenerKey key, Listener action);
    void RemoveEvent(Engine::EventTriggerType triggerType, ListenerKey key);
    Engine::Event<Engine::Collider*> onTriggerEnter;
    Engine::Event<Engine::Collider*> onTriggerExit;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    // ---- the App's scratch arrays (valid until the next request of the same length) ----
    static void ClearCache();
    static const std::vector<Engine::Color32>& GetColorsArray(int count, Engine::Color32 color);
    static std::vector<Engine::Vector3>& GetVerticesArray(int count);
    // Alpha byte of an opacity: opacity x 255 cut toward zero (0 for NaN, at most 255).
    static uint8_t OpacityAlpha(float opacity);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- fields ----
    float defaultOpacity = 1.0f;
    Engine::Ref<Engine::MeshRenderer> meshRenderer;
    Engine::Ref<Engine::MeshCollider> meshCollider;
    Engine::Ref<Engine::MeshFilter> meshFilter;
    std::shared_ptr<Engine::Mesh> mesh;
    std::shared_ptr<Engine::Mesh> colliderMesh;
    Engine::Color32 color{255, 255, 255, 255};
    std::vector<MaterialPtr> materials;
    std::optional<std::vector<MaterialPtr>> materialsClone;
    bool internalVisible = true;
    bool rendererEnabled = true;
    int32_t sortingOrder = 0;
    int32_t rendererSortingOrder = 0;
    int32_t shiftSortingOrder = 0;
    int32_t hierarchyIndex = 0;
    int32_t hieraryIndexParent = 0;
    int32_t hierarchyIndexOverride = -1;
    struct ScratchArrays {
        std::unordered_map<int, std::vector<Engine::Color32>> colorsCache;
        std::unordered_map<int, std::vector<Engine::Vector3>> verticesCache;
    };
    bool visible = true;
    int32_t colliderReferenceCount = 0;
    std::optional<std::vector<Engine::Vector3>> swfOriginalVertices;

protected:
    // Opacity, colour and sorting order from the settings, then the mesh, the renderer and the
    // layer.
    void Prepare() override;
    // A copy keeps the source's place in the hierarchy order and the mask it is clipped by.
    void CarryOver(const BaseComponent& source) override;
    virtual void CreateRenderer();
    virtual void CreateCollider();
    virtual void CreateColliderMesh();
    // The shader of a look, by the scene's type and the painting mode.
    virtual std::string GetShaderName(const MeshShape& shape) const;
    virtual void CreateMesh();
    virtual void TextureLoaded(const MaterialPtr& material, int index);
    // A mesh of the shape's geometry in the current colour.
    std::shared_ptr<Engine::Mesh> BuildMesh(const MeshShape& shape, const std::string& name) const;

    // Called by the material pool whenever a texture of material slot `index` changes.
    void OnTextureChanged(const MaterialPtr& material, int index);
    // Shows the copies when they exist, else the materials.
    void ShowMaterials();
    // Creates and enables the collider when wanted, else disables it.
    void ApplyColliderState(bool wanted);
    // The layer of the component's object for the type of its node's scene.
    void ApplySceneLayer();
    Scene* NodeScene() const;

private:
    bool NodeShown() const;
    // Slot `index` of `materials` from the book's material pool; null without a pool or shader.
    MaterialPtr RegisterMaterial(const std::string& shaderName, const std::string& key,
                                 const std::optional<std::string>& key2, int index);
};

}  // namespace ZozuVeradi::Components
