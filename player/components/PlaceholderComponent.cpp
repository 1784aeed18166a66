/*
 * Carries a class name through the life of a component that has no behaviour of its own: the name
 * tells placeholders apart, labels the audit entry and ends up in the logged error.
 */
#include "player/components/PlaceholderComponent.h"

#include <utility>

#include "engine/core/Log.h"
#include "player/tree/BookAudit.h"

namespace ZozuVeradi::Components {

PlaceholderComponent::PlaceholderComponent(std::string className) : className_(std::move(className)) {}

PlaceholderComponent::PlaceholderComponent(const PlaceholderComponent& other)
    : BaseComponent(other), className_(other.className_) {}

void PlaceholderComponent::ReadSettings(const MapPtr& data) {
    BaseComponent::ReadSettings(data);
    // Reports only while an audit is active, and only when there is a table to report on.
    if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]]
        if (data) audit->NotBuilt(*data, className_);
}

bool PlaceholderComponent::SettingsEqual(const BaseComponent& other) const {
    const auto* same = dynamic_cast<const PlaceholderComponent*>(&other);
    // Equal base settings are not enough: placeholders for two different classes must not count as
    // equal.
    return same && BaseComponent::SettingsEqual(other) && same->className_ == className_;
}

void PlaceholderComponent::Prepare() { Engine::Log::Error("Not Implemented: " + className_); }

}  // namespace ZozuVeradi::Components
