#pragma once

#include <optional>
#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct ChangeLocaleSettings {
    std::string locale;

    static ChangeLocaleSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const ChangeLocaleSettings&) const = default;
};

// Asks for the book in another language: the player adopts the pending language on its next
// move to a page and reloads the book in it. Fires "Start" and "Complete".
class ChangeLocaleAction : public ActionOf<ChangeLocaleAction, ChangeLocaleSettings> {
public:
    // The pending language, shared by every change-locale action of the App; none when no
    // change waits.
    static std::optional<std::string> Locale();
    static void SetLocale(std::optional<std::string> value);

    void Start() override;
    void ResetAction() override;

protected:
    // An action read from data clears a pending change.
    void ReadSettings(const MapPtr& data) override;
};

}  // namespace ZozuVeradi::Actions
