#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi {
class BaseBehaviour;
}

namespace ZozuVeradi::Actions {

struct InstantiateSettings {
    // "parent": the book object the copies are made under; the scene when it names none.
    int32_t parentObjectId = -1;
    // "unique": the template is hidden from the start and nothing aimed at it auto-starts.
    bool isUnique = false;

    static InstantiateSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const InstantiateSettings&) const = default;
};

// Turns its target node into a template for copies spawned at screen touches (the screen
// tap action asks for them). A copy is a new node built from the template's data with the
// template's mesh, carrying its own copies of the transform and hide/show actions aimed at
// the template. At most kMaxCopies live at once; the oldest goes first.
class InstantiateAction : public ActionOf<InstantiateAction, InstantiateSettings> {
public:
    static constexpr std::size_t kMaxCopies = 10;

    // The companion on a copy's scene object: the copy, who spawned it and the actions made
    // for it. Destroying the copy's object takes the companion with it.
    class InstantiatedObject : public Engine::Behaviour {
    public:
        // Starts the copied actions before the copy's first frame.
        void Start() override;
        void OnDestroy() override;

        void SetPosition(const Engine::Vector3& position);
        // Takes the copy out of its action's list at once and destroys it on the next tween
        // step. A second call does nothing.
        void Remove();
        // Stops the copied actions and destroys the copy now (its object goes at the end of
        // the frame).
        void InstantRemove();
        // Remove or InstantRemove has run: the copy is on its way out.
        bool removed() const { return removed_; }

        Engine::Ref<Node> node;
        std::weak_ptr<InstantiateAction> action;
        std::vector<std::shared_ptr<BaseAction>> actions;

    private:
        void StopActions();
        bool removed_ = false;
    };

    void Prepare() override;
    void Awake() override;
    void StopPlaying() override;
    void Start() override;
    void ResetAction() override;

    // Spawns a copy of the template with its world position at `position`; null when the
    // action is not started or the template or the parent is missing.
    InstantiatedObject* Instantiate(const Engine::Vector3& position);
    // The copies still alive and not on their way out, oldest first.
    std::vector<InstantiatedObject*> LiveObjects() const;

    bool isActive = false;
    Engine::Ref<BaseBehaviour> parentObject;
    // The copies, oldest first; copies destroyed by anyone else read as null and are
    // dropped at the next spawn. Absent until the first reset or spawn.
    std::optional<std::vector<Engine::Ref<InstantiatedObject>>> objects;

private:
    // The copy's table: the template's, its components replaced by a copy of its mesh where
    // the mesh is copied whole.
    MapPtr CopyTable(Node& templateNode) const;
    void CopyActions(Node& copy, InstantiatedObject& companion);
    void Forget(const InstantiatedObject* companion);
};

}  // namespace ZozuVeradi::Actions
