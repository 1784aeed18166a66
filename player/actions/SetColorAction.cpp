/*
 * Stores the chosen painting colour in a slot shared across the App, and copies this action's own
 * colour into it on each start.
 */
#include "player/actions/SetColorAction.h"

#include "engine/core/App.h"
#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

namespace {

struct SelectedColour {
    Engine::Color32 color{255, 255, 255, 255};
};

}  // namespace

SetColorSettings SetColorSettings::Read(const MapPtr& data, const BaseAction&) {
    SetColorSettings s;
    // Only a colour value counts: a text or a number leaves white.
    if (const Value* v = BookData::Find(data, "color")) {
        if (v->kind() == ValueKind::Color32) s.color = v->AsColor32();
        else if (v->kind() == ValueKind::Color) s.color = Engine::Color32(v->AsColor());
    }
    return s;
}

// The reference is writable, so callers can change the shared choice as well as read it.
Engine::Color32& SetColorAction::selectedColor() { return Engine::App::RequireCurrent().Get<SelectedColour>().color; }

void SetColorAction::Start() {
    BaseAction::Start();
    selectedColor() = color;
    Complete();
}

}  // namespace ZozuVeradi::Actions
