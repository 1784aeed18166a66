/*
 * Passes three events of a text component on to this action's relations. text_ remembers which
 * component the handles belong to, so Start can tell a new text from one already followed and
 * StopPlaying can unsubscribe from the right one.
 */
#include "player/actions/UITextStateAction.h"

#include <memory>

#include "player/components/UITextComponent.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

void UITextStateAction::Start() {
    Node* node = targetNode.Get();
    auto* text = node ? node->Get<Components::UITextComponent>() : nullptr;
    // With no text, or the same one, existing subscriptions stay as they are; "Start" fires either
    // way.
    if (text && text != text_.Get()) {
        StopPlaying();
        std::weak_ptr<BaseAction> weak = weak_from_this();
        auto fire = [weak](const char* exit) {
            // The handler keeps only the pointer, which stays valid because each name is a string
            // literal.
            return [weak, exit] {
                if (auto me = weak.lock()) me->InvokeRelations(exit);
            };
        };
        // Owned by the action too: its handlers drop when it goes.
        collapse_ = text->onCollapse.Add(life(), fire("Collapsed"));
        expand_ = text->onExpand.Add(life(), fire("Expanded"));
        complete_ = text->onCompleteAnimation.Add(life(), fire("Complete"));
        text_ = text;
    }
    InvokeRelations("Start");
}

void UITextStateAction::StopPlaying() {
    if (Components::UITextComponent* text = text_.Get()) {
        text->onCollapse.Remove(collapse_);
        text->onExpand.Remove(expand_);
        text->onCompleteAnimation.Remove(complete_);
    }
    text_ = nullptr;
    collapse_ = expand_ = complete_ = 0;
    BaseAction::StopPlaying();
}

}  // namespace ZozuVeradi::Actions
