#pragma once
// Pages for action tests: the page-component set-up with the action library registered and
// recording probe actions (type "Counter", noting "start <id>" and the like into `journal`);
// `EnablePointer` adds scripted pointer input through an event system on a 1024 x 768 screen.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Screen.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/actions/ActionTypes.h"
#include "player/tree/ActionFactory.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/components/PageComponentFixture.h"

namespace actionpage {

using namespace pagetest;
using booktree::ProbeAction;
using Journal = std::vector<std::string>;

// Recording actions stand in under this type name.
constexpr const char* kProbeType = "Counter";

inline Value Rel(int target, const char* in, const char* out) {
    return Value::Map({"action", target, "in", in, "out", out});
}

inline Value Probe(int id) { return Value::Map({"type", kProbeType, "id", id}); }

// A list value holding `items`.
inline Value ListOf(const std::vector<Value>& items) {
    Value list = Value::List({});
    for (const Value& v : items) list.AsList()->push_back(v);
    return list;
}

// `table` with the key/value pairs of `extra` set on it.
inline Value With(Value table, std::initializer_list<Value> extra) {
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) table.AsMap()->Set(items[i], items[i + 1]);
    return table;
}

// An action table of `type` with relations and extra key/value pairs.
inline Value ActionTable(const char* type, int id, std::initializer_list<Value> relations,
                         std::initializer_list<Value> extra = {}) {
    return With(Value::Map({"type", type, "id", id, "relations", Value::List(relations)}), extra);
}

class ActionPageTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
        ASSERT_TRUE(ZozuVeradi::ActionFactory::RegisterClass<ProbeAction>(kProbeType));
        ProbeAction::journal = &journal;
    }

    void TearDown() override {
        ProbeAction::journal = nullptr;
        PageComponentTest::TearDown();
        ZozuVeradi::ActionFactory::Unregister(kProbeType);
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
    }

    // Touches reach page meshes through an event system, on a 1024 x 768 screen.
    Engine::EventSystem* EnablePointer() {
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        Engine::Screen::SetResolution(1024, 768);
        return Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
    }

    // The probes' journal since the last call, then cleared.
    Journal Take() {
        Journal out = std::move(journal);
        journal.clear();
        return out;
    }

    Journal journal;
};

}  // namespace actionpage
