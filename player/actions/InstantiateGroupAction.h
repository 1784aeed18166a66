#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

class ComponentAction;

struct InstantiateGroupSettings {
    // "action": the component action whose sub-graph is cloned.
    int32_t actionId = -1;
    // "spawn_at_scane": copies go directly under the scene, not under each source's parent.
    bool spawnAtScane = false;
    // "delay": above 0, each group destroys itself that many seconds after it was spawned.
    float delay = -1.0f;

    static InstantiateGroupSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const InstantiateGroupSettings&) const = default;
};

// Spawns working copies of a scripted object: each start clones a component action's
// sub-graph together with every node its actions act on, points the cloned actions at the
// copied nodes and at each other, and starts the clone. A group lives until its delay runs
// out, its own cloned root fires "Destroy" into this action, or the action stops. At most
// kMaxGroups live at once; the oldest goes first.
class InstantiateGroupAction : public ActionOf<InstantiateGroupAction, InstantiateGroupSettings> {
public:
    static constexpr std::size_t kMaxGroups = 32;

    // One spawned group: the copies of the top-level nodes (each owning its subtree) and the
    // cloned actions.
    class InstantiateGroup {
    public:
        // Stops the cloned actions (no exits fire) and destroys the copies. The clones go to
        // `retired` rather than being freed here, since one of them may be running the very
        // call that destroys the group.
        void Destroy(std::vector<std::shared_ptr<BaseAction>>& retired);

        std::shared_ptr<Tween::Base> destroyTimer;
        std::shared_ptr<BaseAction> baseAction;
        std::vector<Engine::Ref<Node>> nodes;
        // Every clone, in cloning order.
        std::vector<std::shared_ptr<BaseAction>> actions;
    };
    using GroupPtr = std::shared_ptr<InstantiateGroup>;

    // "Destroy" destroys the group whose cloned root fired it; other names go to the base.
    void InvokeMethod(const std::string& name) override;
    // Destroys every group.
    void StopPlaying() override;
    // Spawns one more group, then fires "Start" and "Complete" (without completing).
    void Start() override;
    // Frees the clones of groups destroyed since the last frame.
    void Update() override;

    // Works out, once, which nodes a group copies.
    void PrepareNodes();
    // Spawns one group.
    void Instantiate();
    // Destroys the group whose cloned root is the calling action.
    void Destroy();

    // The groups not destroyed yet.
    std::size_t LiveGroupCount() const { return groups ? groups->size() : 0; }

    std::weak_ptr<ComponentAction> action;
    // The top-level nodes to copy and every node copied with them; fixed by the first start.
    std::optional<std::vector<Engine::Ref<Node>>> nodesToClone;
    std::vector<Engine::Ref<Node>> subNodesToClone;
    // Absent until the first start; destroyed groups leave it.
    std::optional<std::vector<GroupPtr>> groups;

private:
    using NodeMap = std::unordered_map<const Node*, Node*>;
    // Node tables to the nodes built from them.
    using TableMap = std::unordered_map<const ValueMap*, Node*>;
    struct ActionMap {
        std::vector<std::pair<BaseAction*, std::shared_ptr<BaseAction>>> order;
        std::unordered_map<const BaseAction*, std::shared_ptr<BaseAction>> bySource;
    };

    std::shared_ptr<BaseAction> CloneAction(const NodeMap& nodes, ActionMap& actions, BaseAction* parentAction,
                                            BaseAction& source);
    // The table a copy of `source` is built from: the source's own, with each copied node's
    // components replaced by a copy of its mesh. `from` learns which source each table is for.
    MapPtr CopyTable(const MapPtr& source, const TableMap& copied, TableMap& from, int depth) const;
    // Makes the copy of a top-level node and maps every source of its subtree to its copy.
    Node* CopyNode(Node& source, const TableMap& copied, NodeMap& nodes);
    void RebindRelations(const ActionMap& actions) const;
    void StartDestroyTimer(const GroupPtr& group);
    // Takes the group out of the list and destroys it.
    void DestroyGroup(const GroupPtr& group);

    // Clones of destroyed groups, freed at the next Update (never inside the call that
    // destroyed them).
    std::vector<std::shared_ptr<BaseAction>> retired_;
};

}  // namespace ZozuVeradi::Actions
