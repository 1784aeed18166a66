#pragma once
// What the promotion's views share: their handlers on the book's and the scene manager's
// moments, the slide of a button between its corners, and the name of the book scene shown.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "foundation/tween/Tween.h"

namespace Engine {
class Object;
class RectTransform;
} // namespace Engine

namespace Scripts::Advertising {

// Handlers a view adds to the shell's static events. The scene manager and the bridge outlive
// every view, so whatever is still added goes when the holder does.
class AdMoments {
public:
    AdMoments() = default;
    AdMoments(const AdMoments&) = delete;
    AdMoments& operator=(const AdMoments&) = delete;
    ~AdMoments() { RemoveAll(); }

    void Add(Engine::Event<>& event, const Engine::Object* owner, std::function<void()> handler);
    // Removes this holder's handlers of one event.
    void Remove(Engine::Event<>& event);
    void RemoveAll();

private:
    std::vector<std::pair<Engine::Event<>*, Engine::EventHandle>> handles_;
};

// Stops the running slide and slides the rectangle's anchored position to `position` over
// `seconds` with the default easing; the new slide is kept in `running`. Nothing without a
// rectangle.
void SlideAnchored(Engine::RectTransform* rect, std::shared_ptr<Tween::Base>& running,
                   Engine::Vector2 position, float seconds, std::function<void()> onComplete);

// The name of the current book scene's object; empty without a player or a scene.
std::string CurrentSceneName();

} // namespace Scripts::Advertising
