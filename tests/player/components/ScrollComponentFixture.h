#pragma once
// A page with a camera, scroll windows, tracks, thumbs and texts, and a pointer driven through
// the engine's event system; shared by the scroll tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "player/components/ScrollButtonComponent.h"
#include "player/components/ScrollComponent.h"
#include "tests/player/components/UITextComponentFixture.h"

namespace scrolltest {

using namespace uitexttest;
using ZozuVeradi::Components::ScrollButtonComponent;
using ZozuVeradi::Components::ScrollComponent;
using ZozuVeradi::Components::ScrollType;

// The camera sits 20 units in front of the page; at zoom 1 the 768 pixels of the screen's
// height show 29 world units.
constexpr int kCameraNode = 10;
constexpr float kPixelsPerUnit = 768.0f / 29.0f;

// A node from a components table, with child nodes.
inline Value Tree(int id, const Value& components, std::initializer_list<Value> children = {},
                  std::initializer_list<Value> extra = {}) {
    Value n = NodeTable(id, components, extra);
    if (children.size() > 0) n.AsMap()->Set(Value("nodes"), Value::List(children));
    return n;
}

// A scroll of the given role as a plain quad of width x height.
inline Value Scroll(const char* type, float width, float height, std::initializer_list<Value> extra = {}) {
    Value t = Table({"type", type, "width", width, "height", height});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) t.AsMap()->Set(items[i], items[i + 1]);
    return t;
}

// The usual thumb: a plain scroll-button mesh with the thumb component.
inline Value ThumbComponents(float size = 0.5f) {
    Value c = Value::NewMap();
    c.AsMap()->Set(Value("scroll"), Scroll("UIScrollButton", size, size));
    c.AsMap()->Set(Value("scroll_button"), Table({}));
    return c;
}

class ScrollTest : public UITextComponentTest {
protected:
    void SetUp() override {
        UITextComponentTest::SetUp();
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        Engine::Screen::SetResolution(1024, 768);
    }

    // One page (scene 1) with a camera at z = -20 and the given nodes, shown. Without a
    // camera when `camera` is false.
    Scene* Page(std::initializer_list<Value> nodes, bool camera = true, const char* type = "scene2d") {
        Value list = Value::List({});
        if (camera)
            list.AsList()->push_back(NodeTable(kCameraNode, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}));
        for (const Value& v : nodes) list.AsList()->push_back(v);
        Build({Value::Map({"id", 1, "type", type, "nodes", list})});
        Scene* s = project->scenes.empty() ? nullptr : project->scenes[0].Get();
        if (s) Show(s);
        return s;
    }

    ScrollComponent* ScrollOf(int id) const {
        Node* n = project ? project->GetNode(id) : nullptr;
        return n ? n->Get<ScrollComponent>() : nullptr;
    }
    ScrollButtonComponent* ThumbOf(int id) const {
        Node* n = project ? project->GetNode(id) : nullptr;
        return n ? n->Get<ScrollButtonComponent>() : nullptr;
    }

    // Screen position of a world point through the page camera.
    Vector2 Screen(const Vector3& world) const {
        Engine::Camera* cam = CameraOf(kCameraNode)->RenderCamera();
        const Vector3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    // Real pointer input through an event system made here.
    void MakeEventSystem() {
        if (!events) events = Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
        Frame();
    }
    void Queue(Engine::InputEvent::Type type, const Vector2& at) {
        Engine::InputEvent e;
        e.type = type;
        e.position = at;
        Engine::Input::Queue(e);
    }
    // Each followed by one frame.
    void Press(const Vector2& at) {
        Queue(Engine::InputEvent::Type::MouseDown, at);
        Frame();
    }
    void MoveTo(const Vector2& at) {
        Queue(Engine::InputEvent::Type::MouseMove, at);
        Frame();
    }
    void Release(const Vector2& at) {
        Queue(Engine::InputEvent::Type::MouseUp, at);
        Frame();
    }
    // Pressed at `at` and moved past the drag threshold along `direction` (a unit vector):
    // the drag begins there. Returns where.
    Vector2 Grab(const Vector2& at, const Vector2& direction) {
        Press(at);
        const Vector2 begun = at + direction * kThreshold;
        MoveTo(begun);
        return begun;
    }
    // From the current point to `to` in `steps` equal moves, one a frame.
    void MoveAlong(const Vector2& from, const Vector2& to, int steps) {
        for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
    }

    // Just past the event system's 10 pixels.
    static constexpr float kThreshold = 12.0f;
    Engine::EventSystem* events = nullptr;
};

}  // namespace scrolltest
