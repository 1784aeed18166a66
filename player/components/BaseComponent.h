#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/PlayerServices.h"

namespace ZozuVeradi {
class Node;
}

namespace ZozuVeradi::Components {

// Base of every page component: a behaviour on a node's scene object, made by the
// component factory from one entry of the node's "components" table.
//
// A component's data is one plain settings struct per class (see ComponentOf), read once from
// its table. A copy of another component takes those settings whole. Either way Prepare then
// makes what the settings call for at run time (meshes, renderers, pool materials, sources and
// subscriptions), so a copy is built exactly like the component it copies.
class BaseComponent : public Engine::Behaviour {
public:
    BaseComponent();
    ~BaseComponent() override;

    // Called once by the factory after `node` and `context` are set; data is null when the
    // entry's value is not a table. A table whose only entry is "original" (see OriginalValue)
    // copies the settings of that component, which must be of the same class.
    void Initialize(const MapPtr& data);
    // Called when the node is reset, after its transform is restored from its data.
    virtual void Reset();

    // True when `other` is of the same class and holds the same settings.
    bool SameSettings(const BaseComponent& other) const;

    // The value to put under "original" so that a new component copies `c`; FromOriginal
    // finds the component again (null when it is gone or the value is something else).
    static Value OriginalValue(const BaseComponent* c);
    static BaseComponent* FromOriginal(const Value& value);
    static bool IsCopyTable(const MapPtr& data);

    // The node that owns the component; null for a scene's own components.
    Engine::Ref<Node> node;
    // The player's services, set by the factory before Initialize.
    SharedBookContext context;

protected:
    BaseComponent(const BaseComponent& other);

    // Fills the settings from the table; each class adds its own (ComponentOf does).
    virtual void ReadSettings(const MapPtr& data);
    // Takes the settings of `source`; false when it is of another class.
    virtual bool CopySettings(const BaseComponent& source);
    virtual bool SettingsEqual(const BaseComponent& other) const;
    // Makes the run-time part from the settings; runs once, on both paths.
    virtual void Prepare();
    // After Prepare on the copy path: run-time state of the source that a copy carries on
    // (a mask in place, say). Nothing by default.
    virtual void CarryOver(const BaseComponent& source);

private:
    // Listed where FromOriginal looks, since an OriginalValue named it.
    mutable bool listed_ = false;
};

// The settings part of a component class: Derived holds Settings as a base, so its fields
// read by name, and is copied and compared without a hand-kept list of fields. Base is the
// class it extends (a button is a mesh). Settings is a plain struct with
//   static Settings Read(const MapPtr& data, const BaseComponent& owner);
//   bool operator==(const Settings&) const = default;
// where Read is lenient: a value of the wrong kind reads as its default.
struct NoSettings {
    static NoSettings Read(const MapPtr&, const BaseComponent&) { return {}; }
    bool operator==(const NoSettings&) const = default;
};

template <class Derived, class Settings = NoSettings, class Base = BaseComponent>
class ComponentOf : public Base, public Settings {
public:
    const Settings& settings() const { return *this; }

protected:
    void ReadSettings(const MapPtr& data) override {
        Base::ReadSettings(data);
        static_cast<Settings&>(*this) = Settings::Read(data, *this);
    }
    bool CopySettings(const BaseComponent& source) override {
        const auto* same = dynamic_cast<const Derived*>(&source);
        if (!same || !Base::CopySettings(source)) return false;
        static_cast<Settings&>(*this) = static_cast<const Settings&>(*same);
        return true;
    }
    bool SettingsEqual(const BaseComponent& other) const override {
        const auto* same = dynamic_cast<const Derived*>(&other);
        return same && Base::SettingsEqual(other) &&
               static_cast<const Settings&>(*this) == static_cast<const Settings&>(*same);
    }
};

}  // namespace ZozuVeradi::Components
