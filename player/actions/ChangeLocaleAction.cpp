/*
 * Publishes this action's language as the shared pending value when it starts, and withdraws the
 * pending value whenever an action is read from data or reset.
 */
#include "player/actions/ChangeLocaleAction.h"

#include <utility>

#include "player/switch/SceneSwitchServices.h"
#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

ChangeLocaleSettings ChangeLocaleSettings::Read(const MapPtr& data, const BaseAction&) {
    return {BookData::String(data, "locale")};
}

std::optional<std::string> ChangeLocaleAction::Locale() { return LocaleChange::Locale.value(); }

void ChangeLocaleAction::SetLocale(std::optional<std::string> value) {
    if (value) LocaleChange::Locale = std::move(value);
    else LocaleChange::Locale.reset();
}

void ChangeLocaleAction::ReadSettings(const MapPtr& data) {
    ActionOf::ReadSettings(data);
    SetLocale(std::nullopt);
}

void ChangeLocaleAction::Start() {
    InvokeRelations("Start");
    // Set before Complete, so the pending language is already in place when that exit fires.
    SetLocale(locale);
    Complete();
}

void ChangeLocaleAction::ResetAction() {
    BaseAction::ResetAction();
    SetLocale(std::nullopt);
}

}  // namespace ZozuVeradi::Actions
