/*
 * Drives a real engine by hand for tween tests: an App is built before each test, Step feeds it
 * fixed frame times, and recorder callbacks append to one vector. Events joins that vector with
 * spaces, so a whole callback order is compared as a single string.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Time.h"
#include "foundation/tween/Tween.h"

// A fresh engine per test, and with it an empty tween list. Callbacks record into
// `events`.
class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<Engine::App>(); }

    // Drops the engine while `events` still exists. Left to the destructor, `events`, declared
    // last, would go first, under recorders that hold `this`.
    void TearDown() override { app.reset(); }

    static int Listed() {
        int n = 0;
        Tween::GetTweens(n);
        return n;
    }

    void Step(float dt = 0.25f, int frames = 1) {
        for (int i = 0; i < frames; ++i) app->Step(dt);
    }

    Tween::Action Rec(std::string name) {
        return [this, name] { events.push_back(name); };
    }
    std::function<void(float)> RecValue(std::string prefix = "v") {
        return [this, prefix](float v) {
            std::ostringstream s;
            s << prefix << v;
            events.push_back(s.str());
        };
    }

    std::string Events() const {
        std::string out;
        for (const auto& e : events) {
            if (!out.empty()) out += ' ';
            out += e;
        }
        return out;
    }

    Engine::GameObject* Object(const std::string& name = "obj") { return Engine::GameObject::Create(name); }

    std::unique_ptr<Engine::App> app;
    std::vector<std::string> events;
};
