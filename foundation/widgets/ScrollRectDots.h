#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace Engine {
class GameObject;
}
namespace Widgets {
class CustomScrollRect;
}

// One dot per child of a scroll view's content, the dot of the child the view centres on
// highlighted. The dot template is the first child of this object; the dots follow it.
class ScrollRectDots : public Engine::Behaviour {
public:
    ScrollRectDots() = default;
    ScrollRectDots(const ScrollRectDots& other);
    ENGINE_CLONEABLE(ScrollRectDots)
    void RemapReferences(const Engine::CloneMap& map) override;

    Engine::Ref<Widgets::CustomScrollRect> scrollRect;
    Engine::Ref<Engine::GameObject> dotTemplate;
    Engine::Color colorActive{1, 1, 1, 1};
    Engine::Color color{0.7f, 0.7f, 0.7f, 0.7f};
    int activeIndex = -1;

    void OnCenterOnChild(int index);
    // Gives dot `t` the active or the plain colour (a dot without a graphic is left).
    void Highlight(Engine::GameObject* dot, bool active) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::EventHandle subscription_ = 0;
    Engine::Ref<Widgets::CustomScrollRect> subscribedTo_;
};
