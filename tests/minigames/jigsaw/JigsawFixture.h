#pragma once
// A player made with the mini-games registered, so that its popup canvas carries the jigsaw
// board; small template tables; the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/widgets/CustomScrollRect.h"
#include "foundation/formats/Value.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "minigames/jigsaw/Piece.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Scene.h"

namespace jigsawtest {

using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Popups::Jigsaw::Jigsaw;
using ZozuVeradi::Popups::Jigsaw::Piece;

// The four corners of a w x h piece (board units / 100), centred.
inline Value Corners(float w, float h) {
    const float x = w / 200.0f, y = h / 200.0f;
    return Value::TypedArray(std::vector<Vector3>{{-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}});
}
inline Value Uvs(float u0, float v0, float u1, float v1) {
    return Value::TypedArray(std::vector<Vector2>{{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}});
}

// A piece with its own shape.
inline Value PieceTable(int x, int y, int w = 200, int h = 150, int atlas = 0) {
    return Value::Map({"x", x, "y", y, "atlas", atlas, "duplicate_index", -1, "w", w, "h", h, "vertices",
                       Corners(float(w), float(h)), "uv0", Uvs(0, 0, 1, 1), "uv1", Uvs(0, 0, 0.5f, 0.5f)});
}

inline MapPtr Template(std::vector<Value> pieces, int atlasCount = 1) {
    Value list = Value::NewList();
    for (Value& p : pieces) list.AsList()->push_back(p);
    return Value::Map({"atlas_count", atlasCount, "pieces", list}).AsMap();
}

class JigsawBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
        player = ZozuVeradi::PlayerFactory::Create();
        ASSERT_TRUE(player);
        ZozuVeradi::PopupCanvas* holder = player->setup.popupCanvas.Get();
        ASSERT_TRUE(holder);
        holder->gameObject()->SetActive(true);
        board = dynamic_cast<Jigsaw*>(holder->jigsaw.Get());
        ASSERT_TRUE(board);
        scene = Engine::GameObject::Create("scene")->AddComponent<ZozuVeradi::Scene>();
        Jigsaw::SetRandomSeed(7);
    }

    // Builds a game from the template with the given scene data and switches the board on.
    void Open(const MapPtr& data, Value sceneData = Value::NewMap()) {
        scene->data = sceneData.AsMap();
        board->Create(scene, nullptr, data, {}, [this] { ++wins; });
        board->gameObject()->SetActive(true);
        Step(0.02f);
    }
    void Step(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds; t += dt) app.Step(dt);
    }
    Piece* PieceAt(std::size_t i) const { return i < board->pieces.size() ? board->pieces[i].Get() : nullptr; }

    // Lets a piece go at p (board space), as the end of a drag off the panel would.
    void DropAt(Piece* piece, Vector2 p) {
        Engine::RectTransform* rt = piece->rectTransform();
        if (piece->OnPanel()) {
            rt->SetParent(board->board.Get(), true);
            piece->SetOnPanel(false);
        }
        rt->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
        rt->SetLocalPosition(Vector3(p.x, p.y, 0.0f));
        piece->dragging = true;
        Engine::PointerEventData e;
        piece->OnEndDrag(e);
    }
    static Vector2 Anchored(Piece* p) { return p->rectTransform()->anchoredPosition(); }

    Engine::App app;
    Engine::LogCapture log;
    ZozuVeradi::Player* player = nullptr;
    Jigsaw* board = nullptr;
    ZozuVeradi::Scene* scene = nullptr;
    int wins = 0;
};

}  // namespace jigsawtest
