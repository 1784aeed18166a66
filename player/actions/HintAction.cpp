/*
 * Shows a text in the hint box of a HUD and completes the action once the display time has run
 * out. Subscribe picks the box, Start opens it and starts a tagged delay that calls Complete, and
 * the box's hidden callback clears visible and cancels that delay. Completion hangs on the delay
 * and not on the box, so an action without a box still completes.
 */
#include "player/actions/HintAction.h"

#include <algorithm>
#include <memory>

#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenDelay.h"
#include "player/Player.h"
#include "player/hud/HUD.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

HintSettings HintSettings::Read(const MapPtr& data, const BaseAction& owner) {
    HintSettings s;
    s.text = BookData::String(data, "text");
    s.font = BookData::String(data, "font");
    s.size = BookData::Int(data, "size", 20);
    s.width = BookData::Int(data, "width", 0);
    s.height = BookData::Int(data, "height", 0);
    s.color = BookData::Color32(data, "color", Engine::Color32(255, 255, 255, 255));
    s.hasBorder = BookData::Bool(data, "has_border", false);
    if (MapPtr locales = BookData::Map(data, "locales")) {
        // A string "text" under the current locale replaces the general one; otherwise the general
        // text stays.
        if (MapPtr here = BookData::Map(locales, owner.context->locale); here && BookData::IsString(here, "text"))
            s.text = BookData::String(here, "text");
    }
    const std::string where = BookData::String(data, "position");
    if (where == "bottom") s.position = Hint::Position::Bottom;
    return s;
}

void HintAction::Subscribe() {
    BaseAction::Subscribe();
    hint = nullptr;
    Player* p = player.Get();
    if (!p) return;
    const Scene* s = scene.Get();
    const bool popup = s && (s->type == Scene::Type::HUDPopup || s->type == Scene::Type::Popup);
    if (auto* hud = dynamic_cast<HUD*>((popup ? p->setup.popupHud : p->setup.hud).Get())) hint = hud->hint;
}

void HintAction::StopPlaying() {
    BaseAction::StopPlaying();
    // Must use the same key and tag as Start, or the delay would not be found and could still
    // complete the action.
    Tween::Stop(Tween::Key(static_cast<BaseAction*>(this)), kWaitCloseTag);
}

void HintAction::OnHidden() {
    visible = false;
    Tween::Stop(Tween::Key(static_cast<BaseAction*>(this)), kWaitCloseTag);
}

void HintAction::Start() {
    // Starting again while the box is shown neither reopens it nor restarts the delay; just the
    // base start runs.
    if (!visible) {
        std::weak_ptr<BaseAction> weak = weak_from_this();
        if (Hint* box = hint.Get()) {
            box->SetOptions(width, height, color, font, size, hasBorder);
            box->Show(position, text, time, [weak] {
                if (auto me = std::static_pointer_cast<HintAction>(weak.lock())) me->OnHidden();
            });
            visible = true;
        }

        const Tween::Key self(static_cast<BaseAction*>(this));
        Tween::Stop(self, kWaitCloseTag);
        // A negative time counts as 0.
        auto wait = Tween::Delay(std::max(time, 0.0f), [weak] {
            if (auto me = weak.lock()) me->Complete();
        });
        Tween::TagList tags{kWaitCloseTag};
        Scene* s = scene.Get();
        if (s) tags.push_back(s->tweenSceneTag);
        wait->Target(self).Tags(tags);
        wait->Start();
        // Skipped when the delay has already stopped during its Start.
        if (!wait->stop && s && s->IsPaused()) wait->Pause();
    }
    BaseAction::Start();
}

void HintAction::Stop() {
    if (visible) {
        if (Hint* box = hint.Get()) box->Hide();
        // Hide runs our callback; without the box there is nothing to call it.
        visible = false;
    }
    BaseAction::Stop();
}

}  // namespace ZozuVeradi::Actions
