#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct TransformSettings {
    // In engine units (degrees for a rotation).
    Engine::Vector3 targetVector;
    bool loop = false;
    bool pingPong = false;
    bool isLocal = true;
    bool isOffset = false;
    bool resetOnStop = false;
    // "position", "rotation" or "scale"; empty when the data has none.
    std::optional<std::string> transformType;
    Tween::EaseType easeType = Tween::EaseType::linear;

    static TransformSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const TransformSettings&) const = default;
};

// Moves, turns or scales its target nodes to a target vector, one tween per node,
// optionally looping, going back and forth, offset from where the nodes stand, and putting
// them back when stopped.
class TransformAction : public ActionOf<TransformAction, TransformSettings> {
public:
    using TweenList = std::vector<std::shared_ptr<Tween::Base>>;

    void StopPlaying() override;
    void Start() override;
    void Stop() override;
    void ResetAction() override;

    // The tweens of a run, built (not started) when there are none yet. Null when a target
    // is gone; entries stay null for an unknown transform type.
    TweenList* SetupTweens();
    // Puts every target back to the value recorded when the tweens were built.
    void ResetState();

    // Per target, in targetNodes order.
    std::optional<std::vector<Engine::Vector3>> initialVector;
    bool playing = false;
    std::optional<TweenList> tweens;

private:
    enum class Kind { None, Position, Rotation, Scale };
    Kind TypeKind() const;
    void StopTweens();

    // Counts runs, so that the end of an old run does not mark a newer one as stopped.
    uint64_t run_ = 0;
};

}  // namespace ZozuVeradi::Actions
