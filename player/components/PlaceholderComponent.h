#pragma once

#include <string>

#include "player/components/BaseComponent.h"

namespace ZozuVeradi::Components {

// Stands in for a component class that is not built yet: it logs "Not Implemented: " +
// the class name when it is initialised and otherwise does nothing. It sets none of the
// node's link fields.
class PlaceholderComponent : public BaseComponent {
public:
    // className: the full name of the class it stands in for.
    explicit PlaceholderComponent(std::string className);
    PlaceholderComponent(const PlaceholderComponent& other);
    ENGINE_CLONEABLE(PlaceholderComponent)

    const std::string& className() const { return className_; }

protected:
    void ReadSettings(const MapPtr& data) override;
    bool SettingsEqual(const BaseComponent& other) const override;
    void Prepare() override;

private:
    std::string className_;
};

}  // namespace ZozuVeradi::Components
