#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"
#include "player/actions/TransformAction.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class BaseEventData;
}

namespace ZozuVeradi {
class InfluenceRotator;
}

namespace ZozuVeradi::Actions {

struct InfluenceSettings {
    enum class Type { Spin = 0, Move = 1 };

    Type type = Type::Spin;
    // Spin: the velocity (radians per frame) is multiplied by this every frame of a fling.
    float friction = 0.0f;
    // Spin: the idle velocity, which friction leaves alone.
    float sleepVelocity = 0.0f;
    // Spin: bound of the velocity's magnitude. Move: travel speed in world units per second.
    float maxVelocity = 0.0f;
    float minVelocity = 0.0f;
    // Spin: after a fling, a slower velocity ends the spin.
    float minForStop = 0.0f;
    bool banRotation = false;
    bool banX = false;
    bool banY = false;

    // A number that is not finite reads as 0; spin bounds out of order are logged.
    static InfluenceSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const InfluenceSettings&) const = default;

    // The bounds of the spin velocity's magnitude as the wheel uses them: the upper one is
    // never below 0 and the lower one lies between 0 and the upper one, so a wheel whose
    // data has them the wrong way round still never spins faster than its maximum.
    float SpinUpper() const;
    float SpinLower() const;
};

// Lets the finger act on the target node. Spin: the node turns like a wheel under the
// finger and can be flung; its angle scrubs the tweens of the transform actions linked by
// "Update" relations (half a turn is their end). Move: a click on the node sends the nodes
// of the linked transform actions to the clicked point, facing the way they go.
class InfluenceAction : public ActionOf<InfluenceAction, InfluenceSettings> {
public:
    using TweenList = TransformAction::TweenList;

    ~InfluenceAction() override;

    void StopPlaying() override;
    void Start() override;

    // Spin: scrubs every prepared tween of the linked transform actions to `progress`.
    void UpdateSpinProgress(float progress);
    // Move: sends the linked transform actions' first nodes to the world point `position`.
    void SetMovePosition(const Engine::Vector3& position);
    // Move: the click handler on the target's mesh.
    void ClickEvent(Engine::BaseEventData& eventData);

    // The transform actions that "Update" relations point at, looked up now.
    std::vector<std::shared_ptr<TransformAction>> LinkedTransforms() const;

    // The spin companion while the action runs in spin mode.
    Engine::Ref<InfluenceRotator> rotator;
    // The linked transform actions' tweens, prepared once at the first spin start.
    std::optional<std::vector<TweenList>> tweens;
    // The click handler of move mode, made once.
    std::optional<Components::MeshComponent::Listener> entry;

private:
    void StartSpin(Node& node, Components::MeshComponent& mesh);
    void StartMove(Components::MeshComponent& mesh);
    void PrepareTweens();

    // The mesh whose collider count the spin start raised, and the one the click handler
    // listens on: what StopPlaying gives back.
    Engine::Ref<Components::MeshComponent> spinCollider_;
    Engine::Ref<Components::MeshComponent> clickMesh_;
};

}  // namespace ZozuVeradi::Actions
