#pragma once

#include <cstdint>

namespace ZozuVeradi {

// What the book object tree asks of a node's drawable mesh component. The mesh
// component classes live in a library above the tree, so the tree reaches them only
// through this interface (MeshComponent and its subclasses implement it).
class INodeMesh {
public:
    virtual ~INodeMesh() = default;

    // Combined visibility of the node and its node ancestors, and the product of their
    // opacities, pushed down by the node.
    virtual void UpdateVisibility(bool visible, float opacity) = 0;
    // The mesh's own opacity factor at rest; setting clamps to 0..1.
    virtual float GetDefaultOpacity() const = 0;
    virtual void SetDefaultOpacity(float value) = 0;
    // Depth-first number of the node within its scene and that of its parent node.
    virtual void SetHierarchyIndices(int32_t hierarchyIndex, int32_t parentIndex) = 0;
};

}  // namespace ZozuVeradi
