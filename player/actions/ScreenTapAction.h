#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"
#include "player/actions/InstantiateAction.h"

namespace ZozuVeradi::Actions {

// Reacts to touches anywhere on the screen while started: fires "MouseDown", "MouseMove"
// (while it holds a copy) and "MouseUp". Relations into instantiate actions with the entry
// points "Return", "Update" and "Destroy" make a press spawn a copy under the finger, the
// copy follow it, and the release remove it.
class ScreenTapAction : public ActionOf<ScreenTapAction> {
public:
    // Copies sit this far in front of the scene's camera.
    static constexpr float kCopyDepth = 20.0f;

    void StopPlaying() override;
    void Start() override;
    void Update() override;

    // The world point kCopyDepth in front of the scene's render camera under a screen point;
    // none without a render camera.
    std::optional<Engine::Vector3> WorldPoint(const Engine::Vector2& screen) const;
    // The copy of the current press, while it lives and is not on its way out.
    InstantiateAction::InstantiatedObject* Copy() const;

    bool isActive = false;
    bool followOnMove = false;
    // The finger followed when touches are reported one by one; -1 for none.
    int32_t fingerId = -1;
    Engine::Ref<InstantiateAction::InstantiatedObject> instantiatedObject;
    Engine::Vector2 mousePosition;

private:
    void UpdateTouches();
    void UpdatePointer();
    // A press that lands on the HUD is the HUD's.
    bool HudPressed() const;
    void Press();
    void MoveTo(const Engine::Vector2& screen);
    void Release();
    void RunInstantiate(std::string_view exitPoint);
    void DestroyInstantiate();
    std::shared_ptr<BaseAction> TargetOf(const Relation& relation) const;
};

}  // namespace ZozuVeradi::Actions
