/*
 * Resolves group settings by walking from an object's transform up to the root and reading the
 * groups afresh on each call, so nothing is cached; a null component gives full opacity and allows
 * interaction.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

void CanvasGroup::SetAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

bool CanvasGroup::IsRaycastLocationValid(const Vector2&, Camera*) const { return blocksRaycasts_; }

float CanvasGroup::EffectiveAlpha(const Component* c) {
    float a = 1.0f;
    for (Transform* t = c ? c->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            a *= g->alpha();
            if (g->ignoreParentGroups()) stop = true;
        }
        // Tested after the inner loop so the other enabled groups on this object still count.
        // Alphas of 0.5 here and 0.5 on the parent give 0.25, or 0.5 if the nearer group ignores
        // its parents.
        if (stop) break;
    }
    return a;
}

bool CanvasGroup::AllowsInteraction(const Component* c) {
    for (Transform* t = c ? c->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace Engine
