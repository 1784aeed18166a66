#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/CanvasRaycastFilter.h"

namespace Engine {

// Settings for a whole branch of UI: its opacity (multiplied down the hierarchy), whether its
// selectables can be used and whether it stops pointers. With ignoreParentGroups the groups
// above it do not count for its branch.
class CanvasGroup : public Behaviour, public ICanvasRaycastFilter {
public:
    CanvasGroup() = default;
    CanvasGroup(const CanvasGroup& other) = default;
    ENGINE_CLONEABLE(CanvasGroup)

    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

    bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) const override;

    // The opacity of an object: the product of the enabled groups on it and above it.
    static float EffectiveAlpha(const Component* c);
    // Whether the groups on an object and above it allow interaction.
    static bool AllowsInteraction(const Component* c);

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Engine
