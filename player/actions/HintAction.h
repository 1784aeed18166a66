#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "player/actions/BaseAction.h"
#include "player/hud/Hint.h"

namespace ZozuVeradi::Actions {

// What a tooltip reads from its table.
struct HintSettings {
    // In the book's language when "locales" has a text for it.
    std::string text;
    Hint::Position position = Hint::Position::Top;
    // Box size options of the tooltip (see Hint::SetOptions) and the font size.
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 20;
    Engine::Color32 color{255, 255, 255, 255};
    bool hasBorder = false;
    std::string font;

    static HintSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const HintSettings&) const = default;
};

// Shows a text in the HUD's tooltip box for `time` seconds, then completes. The HUD has one
// box for every tooltip: a tooltip shown meanwhile by another action takes it over, and this
// one then never completes. A time of 0 completes at once and leaves the box up until it is
// replaced or this action is stopped.
class HintAction : public ActionOf<HintAction, HintSettings> {
public:
    // The tag of the timer that completes the action.
    static constexpr const char* kWaitCloseTag = "wait-close";

    void StopPlaying() override;
    void Start() override;
    void Stop() override;

    // This action's text is in the box.
    bool visible = false;
    // The popup HUD's box for popup scenes, the main HUD's otherwise; null without a HUD.
    Engine::Ref<Hint> hint;

protected:
    void Subscribe() override;

private:
    void OnHidden();
};

}  // namespace ZozuVeradi::Actions
