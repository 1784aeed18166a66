#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi {
class BaseBehaviour;
}

namespace ZozuVeradi::Actions {

struct SetParentSettings {
    // The new parent; negative (or not a book object) means the scene.
    int32_t object2id = -1;

    static SetParentSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SetParentSettings&) const = default;
};

// Moves the target node under another book object (or under the scene), keeping its
// world placement; a reset of the action puts it back.
class SetParentAction : public ActionOf<SetParentAction, SetParentSettings> {
public:
    void Prepare() override;
    void Start() override;
    void ResetAction() override;

    // The target's parent when the action was prepared.
    Engine::Ref<BaseBehaviour> _initialParent;

private:
    void MoveNode(Node* node, BaseBehaviour* newParent);
};

}  // namespace ZozuVeradi::Actions
