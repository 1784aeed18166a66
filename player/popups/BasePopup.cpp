/*
 * Ends a won popup and picks localised sound keys, both through the scene handed to SetScene.
 */
#include "player/popups/BasePopup.h"

#include "player/Player.h"
#include "player/actions/CustomCompleteAction.h"
#include "player/tree/BookData.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups {

void BasePopup::SetScene(Scene* owner) { scene = owner; }

void BasePopup::PopupComplete() {
    Scene* s = scene.Get();
    if (Actions::CustomCompleteAction* hook = Actions::CustomCompleteAction::FirstActive(s)) {
        hook->Complete();
        return;
    }
    // Without a scene the shared player instance is asked to close the popup instead.
    Player* p = s ? s->player.Get() : Player::instance.Get();
    if (p) p->HidePopup([] {}, true);
}

std::string BasePopup::GetAudioKey(const Value& value) const {
    if (value.IsString()) return value.ToStdString();
    if (!value.IsMap()) return {};
    const MapPtr& byLocale = value.AsMap();
    Scene* s = scene.Get();
    // There is no fallback to the shared player here: without a scene the locale is "default", and
    // both lookups read the same entry.
    Player* p = s ? s->player.Get() : nullptr;
    const std::string locale = p ? p->locale() : std::string("default");
    // With locale "fr", the map {"fr": "", "default": "win"} gives "win": an empty or non-string
    // entry falls through.
    if (BookData::IsString(byLocale, locale)) {
        std::string key = BookData::String(byLocale, locale);
        if (!key.empty()) return key;
    }
    return BookData::IsString(byLocale, "default") ? BookData::String(byLocale, "default") : std::string();
}

}  // namespace ZozuVeradi::Popups
