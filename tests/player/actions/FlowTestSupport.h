#pragma once
// Small action graphs for the flow, condition and hide/show tests: one scene (id 900) built
// from tables, with probe actions (type "Transform") that record their entry points.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "foundation/tween/Tween.h"
#include "tests/player/BookTreeFixture.h"

namespace flowtest {

using namespace booktree;

class FlowTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        ProbeActions("Transform");
    }

    static Value Rel(int target, const char* in, const char* out) {
        return Value::Map({"action", target, "in", in, "out", out});
    }

    // An action table of `type` with the given relations and extra key/value pairs.
    static Value Table(const char* type, int id, std::initializer_list<Value> relations = {},
                       std::initializer_list<Value> extra = {}) {
        Value a = Value::Map({"type", type, "id", id, "relations", Value::List(relations)});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }

    static Value ProbeTable(int id, std::initializer_list<Value> relations = {}) {
        return Table("Transform", id, relations);
    }

    Scene* Build1(std::initializer_list<Value> actions, std::initializer_list<Value> nodes = {}) {
        Value scene = Value::Map({"id", 900, "type", "scene2d", "actions", Value::List(actions), "nodes",
                                  Value::List(nodes)});
        project = Build(Book({scene}));
        if (!project || project->scenes.empty()) {
            for (const auto& line : log.lines()) ADD_FAILURE() << line.text;
            return nullptr;
        }
        return project->scenes.at(0).Get();
    }

    ProbeAction* P(int id) { return Probe(project->GetAction(id)); }

    template <class T>
    T* Get(int id) {
        return dynamic_cast<T*>(project->GetAction(id).get());
    }

    // The probes' journal since the last call, then cleared.
    std::vector<std::string> Take() {
        std::vector<std::string> out = std::move(journal);
        journal.clear();
        return out;
    }

    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) app.Step(dt);
    }

    Project* project = nullptr;
};

}  // namespace flowtest
