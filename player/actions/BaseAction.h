#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/actions/ActionCycleGuard.h"
#include "player/actions/Relation.h"

namespace ZozuVeradi {
class IMessageReceiver;
class IPopupAction;
class ISceneChangeAction;
class Node;
class Player;
class Project;
class Scene;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Actions {

class ISwipeAction;

// Base of every action: a plain object made from a scene's book data by type name,
// owned by its scene and wired to other actions by named relations. Reaching an exit
// point ("Start", "Complete" ...) runs, for every relation with that exit name, an entry
// point of the target action.
class BaseAction : public std::enable_shared_from_this<BaseAction> {
public:
    // Relation calls per rendered frame; the count is the App's ActionCycleGuard.
    static constexpr int32_t MAX_RECURSION_COUNT = ActionCycleGuard::MAX_RECURSION_COUNT;

    BaseAction();
    virtual ~BaseAction();
    BaseAction(const BaseAction&) = delete;
    BaseAction& operator=(const BaseAction&) = delete;

    // Reads "relations", "time" (only when present), "objects" and "object".
    virtual void Initialize(const MapPtr& data);
    // Copy initialiser for cloned sub-graphs: shares the template's relations and target
    // ids and takes its time and single target id.
    virtual void Initialize(const BaseAction& source);
    // Resolves the target nodes through the project's id table, then prepares children.
    virtual void Prepare();
    virtual void Awake();
    virtual void AutoStart();
    // "Start"/"On" -> Start, "Stop"/"Off" -> Stop, "In" -> In; other names do nothing.
    virtual void InvokeMethod(const std::string& name);
    // Ends whatever the action runs, firing no exit.
    virtual void StopPlaying();
    virtual void In();
    virtual void Start();
    virtual void Stop();
    virtual void Complete();
    virtual void ResetAction();
    // Pause or resume every tween tagged with the scene's action tag.
    virtual void Pause();
    virtual void Unpause();
    virtual void Update();

    // The message-receiver side of the action, for the player's CallMethod (which cannot
    // test action classes by type); null for every other action.
    virtual IMessageReceiver* AsMessageReceiver() { return nullptr; }
    // Likewise for the scene switch: the scene-change and popup sides of an action.
    virtual ISceneChangeAction* AsSceneChangeAction() { return nullptr; }
    virtual IPopupAction* AsPopupAction() { return nullptr; }
    // And for the page-turn buttons: the swipe side of a swipe action.
    virtual ISwipeAction* AsSwipeAction() { return nullptr; }

    bool HasRelation(std::string_view exitPoint) const;
    // Runs the relations of `exitPoint` in array order, within the per-frame budget of
    // MAX_RECURSION_COUNT relation calls.
    void InvokeRelations(std::string_view exitPoint);

    int32_t id = 0;
    Engine::Ref<Player> player;
    Engine::Ref<Project> project;
    Engine::Ref<Scene> scene;
    // The enclosing action, or null for a top-level action.
    BaseAction* parent = nullptr;
    std::vector<std::shared_ptr<BaseAction>> actions;
    // Shared with copies made from this action; null when the data has no "relations".
    std::shared_ptr<const std::vector<Relation>> relations;
    float time = 0.0f;
    Engine::Ref<Node> targetNode;
    std::vector<Engine::Ref<Node>> targetNodes;
    bool autoStart = false;
    int32_t targetObjectId = -1;
    std::shared_ptr<const std::vector<int32_t>> targetObjectIds;
    // While an entry point runs through a relation: the action that fired it.
    BaseAction* callingAction = nullptr;

protected:
    // Set by group actions: AutoStart is passed on to the sub-actions.
    bool passAutoStartToChildren = false;
};

}  // namespace ZozuVeradi::Actions
