#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class UITextComponent;
}

namespace ZozuVeradi::Actions {

// Follows the UI text of its target node while started: fires "Collapsed" and "Expanded" when
// the text collapses or expands, and "Complete" when such an animation ends.
class UITextStateAction : public ActionOf<UITextStateAction> {
public:
    // Fires "Start". A start while already following the text does not follow it twice.
    void Start() override;
    // Stops following the text.
    void StopPlaying() override;

    bool Subscribed() const { return static_cast<bool>(text_); }

private:
    Engine::Ref<Components::UITextComponent> text_;
    Engine::EventHandle collapse_ = 0;
    Engine::EventHandle expand_ = 0;
    Engine::EventHandle complete_ = 0;
};

}  // namespace ZozuVeradi::Actions
