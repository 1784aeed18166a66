#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/PlayerServices.h"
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

// What every action reads from its table, once. A clone copies it whole, so the relations
// and target ids stay shared with the action they were read for.
struct ActionSettings {
    // Null when the data has no "relations".
    std::shared_ptr<const RelationList> relations;
    float time = 0.0f;
    int32_t targetObjectId = -1;
    std::shared_ptr<const std::vector<int32_t>> targetObjectIds;

    // "relations", "time", "objects" and "object"; a value of the wrong kind reads as the
    // default. A missing "time" is `defaultTime` (a class may start with a time of its own).
    static ActionSettings Read(const MapPtr& data, float defaultTime = 0.0f);
    bool operator==(const ActionSettings&) const = default;
};

// Base of every action: a plain object made from a scene's book data by type name,
// owned by its scene and wired to other actions by named relations. Reaching an exit
// point ("Start", "Complete" ...) runs, for every relation with that exit name, an entry
// point of the target action.
class BaseAction : public std::enable_shared_from_this<BaseAction>, public ActionSettings {
public:
    // Relation calls per rendered frame; the count is the App's ActionCycleGuard.
    static constexpr int32_t MAX_RECURSION_COUNT = ActionCycleGuard::MAX_RECURSION_COUNT;

    BaseAction();
    virtual ~BaseAction();
    BaseAction(const BaseAction&) = delete;
    BaseAction& operator=(const BaseAction&) = delete;

    // Takes the player's services into `context`, reads the settings from the action's
    // table, then subscribes (see Subscribe).
    void Initialize(const MapPtr& data);
    // A new action of the same class with a copy of the settings and of the links (player,
    // project, scene, parent, context, autoStart), subscribed like one made from data. The
    // id (0) and the sub-actions are left to whoever copies a graph. Null for a class made
    // without ActionOf.
    std::shared_ptr<BaseAction> Clone() const;
    // True when `other` is of the same class and its settings equal these.
    bool SameSettings(const BaseAction& other) const;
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

    // Lives as long as the action: event handlers added with it as their owner drop out
    // when the action goes, without a matching Remove.
    const Engine::Object* life() const { return &life_; }

    int32_t id = 0;
    // The player's services; the player itself is for what only it does (turning pages...).
    SharedBookContext context;
    Engine::Ref<Player> player;
    Engine::Ref<Project> project;
    Engine::Ref<Scene> scene;
    // The enclosing action, or null for a top-level action.
    BaseAction* parent = nullptr;
    std::vector<std::shared_ptr<BaseAction>> actions;
    Engine::Ref<Node> targetNode;
    std::vector<Engine::Ref<Node>> targetNodes;
    bool autoStart = false;
    // While an entry point runs through a relation: the action that fired it.
    BaseAction* callingAction = nullptr;

protected:
    // Fills the settings from the table; each class adds its own (ActionOf does).
    virtual void ReadSettings(const MapPtr& data);
    // Makes what the settings call for at run time: clip and tag subscriptions, looked-up
    // fonts. Runs once after the settings are in place, read from data or copied by Clone.
    virtual void Subscribe();
    // A new action of the same class holding a copy of the class's own settings; the base
    // part is copied by Clone. Null for the base.
    virtual std::shared_ptr<BaseAction> NewWithSettings() const;
    virtual bool SettingsEqual(const BaseAction& other) const;

    // Set by group actions: AutoStart is passed on to the sub-actions.
    bool passAutoStartToChildren = false;

private:
    class Life : public Engine::Object {};
    Life life_;
};

// A new action of class T. Books hold actions by the thousand: each one and its reference
// counts take one block of the engine's per-size pools instead of a trip through the heap.
template <class T, class... Args>
std::shared_ptr<T> NewAction(Args&&... args) {
    return Engine::detail::MakePooled<T>(std::forward<Args>(args)...);
}

// The settings part of an action class: Derived holds Settings as a base, so its fields read
// by name, and gets Clone and settings comparison without a hand-kept copy of each field.
// Settings is a plain struct with
//   static Settings Read(const MapPtr& data, const BaseAction& owner);
//   bool operator==(const Settings&) const = default;
struct NoSettings {
    static NoSettings Read(const MapPtr&, const BaseAction&) { return {}; }
    bool operator==(const NoSettings&) const = default;
};

template <class Derived, class Settings = NoSettings>
class ActionOf : public BaseAction, public Settings {
public:
    const Settings& settings() const { return *this; }

protected:
    void ReadSettings(const MapPtr& data) override {
        BaseAction::ReadSettings(data);
        static_cast<Settings&>(*this) = Settings::Read(data, *this);
    }
    std::shared_ptr<BaseAction> NewWithSettings() const override {
        auto copy = NewAction<Derived>();
        static_cast<Settings&>(*copy) = settings();
        return copy;
    }
    bool SettingsEqual(const BaseAction& other) const override {
        const auto* same = dynamic_cast<const Derived*>(&other);
        return same && BaseAction::SettingsEqual(other) && settings() == same->settings();
    }
};

}  // namespace ZozuVeradi::Actions
