#pragma once
// Maze tests: grids drawn as text, maze nodes and actions in a popup scene built from tables, and
// a board of our own that the tests set up directly (its finger handling off unless a test
// switches it on).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/maze/Maze.h"
#include "minigames/maze/MazeActions.h"
#include "minigames/maze/MazeComponent.h"
#include "tests/player/actions/ActionPageFixture.h"

namespace mazetest {

using namespace actionpage;
using Board = ZozuVeradi::Popups::Maze::Maze;
using ZozuVeradi::Components::MazeComponent;
using Dir = MazeComponent::Direction;
using Kind = MazeComponent::Type;

// A grid drawn top row first: '#' is a wall, every other character an open cell; letters also
// mark cells by name (lists in `marks`, bottom row first, left to right).
struct Grid {
    int columns = 0;
    int rows = 0;
    std::vector<int> open;
    std::map<char, std::vector<int>> marks;

    std::vector<bool> Walk() const {
        std::vector<bool> w(static_cast<size_t>(columns * rows), false);
        for (int i : open) w[static_cast<size_t>(i)] = true;
        return w;
    }
    int Index(int c, int r) const { return r * columns + c; }
};

inline Grid Parse(const std::vector<std::string>& lines) {
    Grid g;
    g.rows = static_cast<int>(lines.size());
    g.columns = lines.empty() ? 0 : static_cast<int>(lines[0].size());
    for (int r = 0; r < g.rows; ++r) {
        const std::string& line = lines[static_cast<size_t>(g.rows - 1 - r)];
        for (int c = 0; c < g.columns; ++c) {
            const char ch = line[static_cast<size_t>(c)];
            if (ch == '#') continue;
            g.open.push_back(g.Index(c, r));
            if (ch != '.') g.marks[ch].push_back(g.Index(c, r));
        }
    }
    return g;
}

inline Value Cells(const std::vector<int>& cells) {
    Value list = Value::List({});
    for (int i : cells) list.AsList()->push_back(Value(i));
    return list;
}

inline Value MazeNode(int id, const char* type, std::initializer_list<Value> extra = {}) {
    Value entry = With(Table({"type", type}), extra);
    return NodeTable(id, Table({"maze_component", entry}));
}

// One frame of `dt` seconds as the movement reads it, without running the frame.
inline void FrameTime(float dt) {
    Engine::Time::BeginFrame(dt, Engine::Time::realtimeSinceStartupAsDouble() + dt);
}

class MazeTest : public ActionPageTest {
protected:
    void SetUp() override {
        ActionPageTest::SetUp();
        ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
        MazeComponent::SetRandomSeed(7);
        board = Engine::GameObject::Create("board")->AddComponent<Board>();
        board->SetEnabled(false);
    }

    // An entity of `kind` linked to the board (set up for the grid, without a scene), with the
    // grid as its walk map, at a cell centre.
    MazeComponent* Lone(const Grid& g, Kind kind = Kind::None, float c = 0, float r = 0) {
        if (board->columns != g.columns || board->rows != g.rows)
            board->Create(nullptr, nullptr, g.columns, g.rows, nullptr, false, {});
        auto* go = Engine::GameObject::Create("entity");
        auto* e = go->AddComponent<MazeComponent>();
        e->type = kind;
        e->maze = board;
        e->map = g.Walk();
        e->speed = MazeComponent::kHeroSpeed;
        e->SetPosition(c, r);
        board->entities.emplace_back(e);
        return e;
    }

    // A popup scene of maze nodes and actions, set up on the board and shown.
    Scene* Play(int columns, int rows, Value map, std::initializer_list<Value> nodes, std::vector<Value> actions = {},
                bool joystick = false) {
        Build({SceneTable(1, "popup", nodes, {"actions", ListOf(actions)})});
        Scene* s = project->scenes.at(0).Get();
        s->gameObject()->SetActive(false);
        created = board->Create(s, nullptr, columns, rows, map.AsMap(), joystick, [this] { ++completions; });
        Show(s);
        s->AwakeActions();
        s->StartPlaying();
        return s;
    }

    MazeComponent* Entity(int id) const {
        Node* n = project ? project->GetNode(id) : nullptr;
        return n ? n->Get<MazeComponent>() : nullptr;
    }

    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Steps until the condition holds; false after `max` frames.
    bool FramesUntil(const std::function<bool()>& done, int max = 600) {
        for (int i = 0; i < max && !done(); ++i) Frame();
        return done();
    }

    Board* board = nullptr;
    bool created = false;
    int completions = 0;
};

}  // namespace mazetest
