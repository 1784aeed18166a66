#pragma once

#include "player/tree/BaseBehaviour.h"

namespace ZozuVeradi {

// A visual node of a scene. What a node shows is its own visibility and opacity combined
// with those of its node ancestors.
class Node : public BaseBehaviour {
public:
    // Base reset, then visible = data "visible" (true when missing) and opacity 1 or 0.
    // Does not propagate: the scene pushes all values when it prepares to play.
    void Reset() override;

    float Opacity() const { return opacity; }
    // Clamped to 0..1; a different value is stored and pushed down.
    void SetOpacity(float value);
    bool Visible() const { return visible; }
    void SetVisible(bool value);

    // The opacity of the node's mesh component at rest (1 without one).
    float DefaultOpacity() const;
    void SetDefaultOpacity(float value);

    // Recomputes what this node and its subtree show from its node ancestors.
    void UpdateVisibility();

    // Pushes the combined values into `node` and everything below it.
    static void UpdateChildrenVisibility(Node* node, bool visibility, float opacity);
    // Pushes the values of every node of the scene, from its top-level nodes down.
    static void UpdateChildrenVisibility(Scene* scene);

    float opacity = 1.0f;
    bool visible = true;
};

}  // namespace ZozuVeradi
