/*
 * Keeps a list of event and handle pairs so that a view can drop its handlers per event or all at
 * once. The slide helper keeps one tween per caller-owned slot.
 */
#include "shell/ui/AdViewSupport.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tween/TweenMove.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace Scripts::Advertising {

void AdMoments::Add(Engine::Event<>& event, const Engine::Object* owner,
                    std::function<void()> handler) {
    // A handle that tests false is not recorded, so there is nothing to remove for it later.
    if (Engine::EventHandle handle = event.Add(owner, std::move(handler)))
        handles_.emplace_back(&event, handle);
}

void AdMoments::Remove(Engine::Event<>& event) {
    // The predicate does the unsubscribing as well as the matching; entries of other events stay.
    std::erase_if(handles_, [&event](const auto& entry) {
        if (entry.first != &event) return false;
        event.Remove(entry.second);
        return true;
    });
}

void AdMoments::RemoveAll() {
    // Events are held as raw pointers, so each one must still exist at this point.
    for (const auto& [event, handle] : handles_) event->Remove(handle);
    handles_.clear();
}

void SlideAnchored(Engine::RectTransform* rect, std::shared_ptr<Tween::Base>& running,
                   Engine::Vector2 position, float seconds, std::function<void()> onComplete) {
    // The old slide stops even when there is no rectangle, and before the new one starts, so two
    // slides never pull at the same target.
    if (running) running->Stop();
    running.reset();
    if (!rect) return;
    auto tween = Tween::Move(rect->gameObject(), seconds);
    tween->To(position.x, position.y).Anchored();
    if (onComplete) tween->OnComplete(std::move(onComplete));
    running = tween->Start();
}

std::string CurrentSceneName() {
    ZozuVeradi::Player* player = ZozuVeradi::Player::instance.Get();
    ZozuVeradi::Scene* scene = player ? player->GetCurrentScene() : nullptr;
    return scene ? scene->gameObject()->name() : std::string();
}

} // namespace Scripts::Advertising
