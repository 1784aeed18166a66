// A small book whose page opens a jigsaw popup, played with pointer input to its end; and a
// picture of the board as it opens.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/formats/BOR.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "minigames/jigsaw/Piece.h"
#include "player/BookReport.h"
#include "player/assets/AssetsManager.h"
#include "player/actions/PopupAction.h"
#include "player/hud/HUD.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/minigames/jigsaw/JigsawFixture.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector2;
using Engine::Vector3;
using jigsawtest::PieceTable;
using jigsawtest::Template;
using Popups::Jigsaw::Jigsaw;
using Popups::Jigsaw::Piece;

// Writes a small book to disk, loads it into a real player and plays its jigsaw popup with
// scripted pointer input. OpenPuzzle builds on Start, and the tests then use the opener and board
// it stores. DragPiece turns board points into screen points and replays a drag frame by frame, so
// the event system, the panel and the pieces are exercised together. Two fixtures share this: one
// without drawing for the play tests, one with GL for the golden picture.
constexpr int kPage = 3;
constexpr int kPopup = 7;
constexpr int kOpener = 3001;

// A w x h picture in two colours split down the middle, or a white atlas whose edge rows are
// dark (the pieces' outline).
Engine::Image Picture(int w, int h, bool atlas) {
    Engine::Image img;
    img.width = w;
    img.height = h;
    img.channels = 4;
    // Four bytes per pixel, stored row by row; the pointer below relies on the same layout.
    img.pixels.resize(std::size_t(w) * std::size_t(h) * 4u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4u];
            if (atlas) {
                // A border two pixels wide on all four sides.
                const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                p[0] = p[1] = p[2] = edge ? 40 : 255;
            } else {
                p[0] = x < w / 2 ? 230 : 40;
                // Green rises with the row and stays within a byte: for 48 rows it runs from 60 to
                // 60 + 146 = 206. Together with the colour split at the middle, this makes all
                // four quarters look different.
                p[1] = std::uint8_t(60 + 150 * y / h);
                p[2] = x < w / 2 ? 50 : 200;
            }
            p[3] = 255;
        }
    return img;
}

// Base for both fixtures. A test must call OpenPuzzle before it uses opener or board.
class JigsawPlay : public booktest::PackagedBookTest {
protected:
    void Start(Engine::RenderBackend backend, int width, int height) {
        // Before the player is made: its popup canvas takes the boards registered by then.
        ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
        ASSERT_NO_FATAL_FAILURE(StartPlayer(backend, width, height));
        // A fixed seed makes the shuffled order repeatable, which the golden picture depends on.
        Jigsaw::SetRandomSeed(11);
    }

    // A HUD, a page that opens the popup at once, and the jigsaw popup of four pieces.
    std::string WriteJigsawBook() {
        auto camera = [](int id) {
            return Value::Map({"id", id, "name", "Camera", "position", Value(Vector3(0, 0, -10)), "components",
                               Value::Map({"camera", Value::Map({"projection", "orthographic", "zoom", 0.31})})});
        };
        Value hud = Value::Map({"id", 2, "type", "hud", "name", "HUD", "nodes", Value::NewList(), "actions", Value::NewList()});
        // The page carries the popup action: its "scene" is the popup's id, and OpenPuzzle finds
        // it again by kOpener.
        Value page = Value::Map({"id", kPage, "type", "scene2d", "name", "Page", "nodes", Value::List({camera(300)}),
                                 "actions", Value::List({Value::Map({"id", kOpener, "type", "Popup", "scene", kPopup})})});
        // "four" is also the folder under jigsaw/, the atlas count of 1 matches the single 0.png,
        // and "picture" is the name of picture.png without its ending. These have to change
        // together with the files written below.
        Value popup = Value::Map({"id", kPopup, "type", "popup", "name", "Puzzle", "popup", "jigsaw", "popup-button",
                                  "button-puzzle", "jigsaw_type", "four", "jigsaw_atlas_count", 1, "image", "picture",
                                  "nodes", Value::List({camera(700)}), "actions", Value::NewList()});
        Value files = Value::List({"jigsaw/four/data.bor", "jigsaw/four/0.png", "picture.png"});
        Value root = Value::Map({"converter_version", 2, "uuid", "jigsaw-book", "type", "2d", "files", files, "groups",
                                 Value::NewMap(), "scenes", Value::List({hud, page, popup})});
        // Comes before the other writes, as they put their files into the folder it returns.
        const std::string dir = WriteBook("jigsaw", root);
        // Four quarters of a 1024 x 768 picture.
        std::vector<Value> pieces;
        int i = 0;
        // The upper row comes first. Centres at 256 and 192 either way with pieces of 512 x 384
        // cover the picture exactly, without gaps.
        for (int y : {192, -192})
            for (int x : {-256, 256}) {
                Value p = PieceTable(x, y, 512, 384, 0);
                // Picks the piece's quarter of the picture, with v growing upwards. The piece at
                // (-256, 192) gets u = 0 and v = 0.5, so its uv1 runs from (0, 0.5) to (0.5, 1).
                const float u = x < 0 ? 0.0f : 0.5f, v = y < 0 ? 0.0f : 0.5f;
                p.AsMap()->Set(Value("uv1"), jigsawtest::Uvs(u, v, u + 0.5f, v + 0.5f));
                pieces.push_back(p);
                ++i;
            }
        Engine::Files::CreateDirectories(dir + "/jigsaw/four");
        Engine::Files::WriteAtomic(dir + "/jigsaw/four/data.bor", BOR::Encode(Value(Template(pieces))));
        Engine::Files::WriteAtomic(dir + "/jigsaw/four/0.png", Engine::ImageCodec::EncodePng(Picture(32, 32, true)));
        Engine::Files::WriteAtomic(dir + "/picture.png", Engine::ImageCodec::EncodePng(Picture(64, 48, false)));
        return dir;
    }

    // Steps until the player is neither loading nor busy and the assets manager has finished, and
    // returns false if that does not happen within the limit. Callers assert on it, so a stuck
    // load fails there rather than in a later check.
    bool Settled() {
        return StepUntilWall([&] { return !player_->loading && !player_->busy && !player_->assetsManager()->Loading(); },
                             20.0);
    }

    // Loads the book, shows the page and starts its popup action.
    void OpenPuzzle() {
        // The order matters: load, settle, show the page, settle again, and only then start the
        // action. The action belongs to the page, and the popup is looked for once nothing else is
        // in progress.
        const std::string dir = WriteJigsawBook();
        ASSERT_TRUE(BookReport::Load(*app_, *player_, dir).loaded);
        ASSERT_TRUE(Settled());
        // Index 0 is the page with id 3, although the HUD stands before it in the list of scenes.
        player_->SwitchToPage(0);
        ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() && player_->GetCurrentScene()->id == kPage; }, 900));
        ASSERT_TRUE(Settled());
        opener = std::dynamic_pointer_cast<Actions::PopupAction>(player_->project()->GetAction(kOpener));
        ASSERT_TRUE(opener);
        opener->Start();
        ASSERT_TRUE(StepUntilWall(
            [&] {
                // The popup has to be the current one and the player idle; the current popup may
                // still be null while it opens.
                Scene* s = player_->GetCurrentPopup();
                return s && s->id == kPopup && !player_->loading && !player_->busy;
            },
            20.0));
        // Gives the popup time to come to rest, because DragPiece reads positions once and would
        // otherwise aim at a moving piece.
        Step(60);
        board = dynamic_cast<Jigsaw*>(player_->setup.popupCanvas->jigsaw.Get());
        ASSERT_TRUE(board);
        ASSERT_TRUE(board->gameObject()->activeInHierarchy());
    }

    Engine::Camera* CanvasCamera() const {
        auto* canvas = dynamic_cast<Engine::Canvas*>(player_->setup.popupCanvas->canvas.Get());
        return canvas ? canvas->worldCamera() : nullptr;
    }
    // Scripted input works in screen points, so world positions go through the popup canvas's own
    // camera. This keeps the drags valid at both window sizes used here.
    Vector2 Screen(const Vector3& world) const {
        return Engine::RectTransformUtility::WorldToScreenPoint(CanvasCamera(), world);
    }

    // Presses on the piece, pulls it up out of the panel past the pick threshold, then carries
    // it over `frames` frames to the board point `to` and lets go.
    void DragPiece(Piece* piece, Vector2 to, int frames = 20) {
        // Both ends are taken before the press and not updated, so neither the piece nor the board
        // may be moving when this is called.
        const Vector2 from = Screen(piece->rectTransform()->position());
        const Vector2 target = Screen(board->board->TransformPoint(Vector3(to.x, to.y, 0)));
        Engine::ScriptedInput input;
        int f = 0;
        input.Press(f++, from);
        // Straight up: past the event system's drag threshold, then past the pick distance.
        for (float dy : {12.0f, 24.0f, 36.0f}) input.Move(f++, from + Vector2(0, dy));
        const Vector2 lifted = from + Vector2(0, 36.0f);
        // Starts from the lifted point so the pointer does not jump, and reaches the target
        // exactly at i = frames.
        for (int i = 1; i <= frames; ++i) input.Move(f++, lifted + (target - lifted) * (float(i) / float(frames)));
        // The press is frame 0, the lift takes frames 1 to 3 and the carry 4 to 23 by default, so
        // the release falls on frame 24.
        input.Release(f, target);
        input.Start();
        // Runs f + 2 steps, 26 by default, which is one more than the script needs, so the release
        // has been handled on return.
        for (int i = 0; i <= f + 1; ++i) Step();
        EXPECT_TRUE(input.finished());
    }

    std::shared_ptr<Actions::PopupAction> opener;
    Jigsaw* board = nullptr;
};

class JigsawPlayTest : public JigsawPlay {
protected:
    // No picture is needed here, so the Null backend is enough.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(Engine::RenderBackend::Null, 1280, 720)); }
};

TEST_F(JigsawPlayTest, EveryPieceDraggedToItsPlaceWinsAndClosesThePopupAsCompleted) {
    ASSERT_NO_FATAL_FAILURE(OpenPuzzle());
    auto* hud = dynamic_cast<HUD*>(player_->setup.hud.Get());
    ASSERT_TRUE(hud);
    // Taken before the play starts, so its state can be compared before and after the win.
    UI::PopupButton* button = hud->popupButtons ? hud->popupButtons->Get(kPopup) : nullptr;
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->Passed());
    EXPECT_TRUE(opener->isActive);
    ASSERT_EQ(board->pieces.size(), 4u);
    for (const auto& p : board->pieces) EXPECT_TRUE(p->OnPanel());

    // One miss first: let go high over the board, far from its place; it stays on the board.
    Piece* first = board->pieces[0].Get();
    // Aims at the other half of the board. A piece that belongs at x = 256 is dropped at -300, far
    // beyond the snap distance but still inside the box where a missed piece stays.
    const Vector2 miss(float(first->x) > 0 ? -300.0f : 300.0f, 300.0f);
    DragPiece(first, miss);
    Step(30);
    EXPECT_FALSE(first->placed);
    EXPECT_FALSE(first->OnPanel()) << "a pull upwards does not take the piece out of the panel";
    EXPECT_EQ(player_->GetCurrentPopup() ? player_->GetCurrentPopup()->id : -1, kPopup);

    // The first piece starts from the board this time, where the miss left it; the others come out
    // of the panel.
    for (std::size_t i = 0; i < board->pieces.size(); ++i) {
        Piece* piece = board->pieces[i].Get();
        SCOPED_TRACE(i);
        // A few units off its place, as a child would let go of it.
        DragPiece(piece, Vector2(float(piece->x) + 20.0f, float(piece->y) - 15.0f));
        // The last piece is not looked at after its drop: its win closes the popup, and switching
        // the board off empties pieces.
        if (i + 1 < board->pieces.size()) {
            Step(30);
            EXPECT_TRUE(piece->placed) << "a drop near its place does not snap";
            EXPECT_NEAR(piece->rectTransform()->anchoredPosition().x, float(piece->x), 0.5f);
            EXPECT_NEAR(piece->rectTransform()->anchoredPosition().y, float(piece->y), 0.5f);
            EXPECT_TRUE(player_->GetCurrentPopup()) << "the popup closed before the last piece";
        }
    }
    // The last snap wins; the popup closes as completed.
    ASSERT_TRUE(StepUntilWall([&] { return !player_->GetCurrentPopup(); }, 10.0)) << "the finished puzzle stays open";
    // The button and the action are read only after the player has come to rest.
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(button->Passed()) << "the HUD button is not marked passed";
    EXPECT_FALSE(opener->isActive) << "the popup action was not completed";
    EXPECT_FALSE(board->gameObject()->activeSelf());
}

TEST_F(JigsawPlayTest, ASidewaysDragScrollsThePanelAndCannotPickThePieceUp) {
    ASSERT_NO_FATAL_FAILURE(OpenPuzzle());
    ASSERT_EQ(board->pieces.size(), 4u);
    Piece* piece = board->pieces[0].Get();
    const Vector2 from = Screen(piece->rectTransform()->position());
    // About 60 pixels = 128 canvas units sideways, then up well past the pick distance.
    Engine::ScriptedInput input;
    int f = 0;
    input.Press(f++, from);
    // Ten pixels a frame over frames 1 to 6. The sideways move comes first because the start of
    // the drag decides whether it scrolls or picks up.
    for (int i = 1; i <= 6; ++i) input.Move(f++, from + Vector2(10.0f * float(i), 0));
    // Climbs 72 pixels, twice the 36 that lift a piece out in DragPiece, so only the sideways
    // start can keep this one in the panel.
    for (int i = 1; i <= 6; ++i) input.Move(f++, from + Vector2(60.0f, 12.0f * float(i)));
    input.Release(f, from + Vector2(60.0f, 72.0f));
    input.Start();
    for (int i = 0; i <= f + 1; ++i) {
        Step();
        // Step 7 plays the first upward move, so the decision against picking up must have been
        // made by then.
        if (i == 7) {
            EXPECT_FALSE(piece->dragPick) << "the sideways part still lets the drag pick the piece";
        }
    }
    EXPECT_TRUE(input.finished());
    Step(40);
    EXPECT_TRUE(piece->OnPanel()) << "the piece left the panel on a sideways drag";
    EXPECT_EQ(piece->rectTransform()->parent(), board->panelContent.Get());
    // The piece may have scrolled sideways with the panel, but its height in the row must not have
    // changed.
    EXPECT_NEAR(piece->rectTransform()->anchoredPosition().y, Piece::kPanelRowY, 0.5f);

    // The next drag may pick it up again.
    DragPiece(piece, Vector2(0, 0));
    Step(30);
    EXPECT_FALSE(piece->OnPanel());
}

class JigsawGoldenTest : public JigsawPlay {
protected:
    // Needs GL because the test compares pixels; the small window keeps the golden picture small,
    // and changing its size means making that picture anew.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(Engine::RenderBackend::GL, 320, 180)); }
};

TEST_F(JigsawGoldenTest, TheBoardWithItsPanelOfPieces) {
    ASSERT_NO_FATAL_FAILURE(OpenPuzzle());
    ASSERT_EQ(board->pieces.size(), 4u);
    // One piece already in its place over the faint picture.
    Piece* piece = board->pieces[0].Get();
    DragPiece(piece, Vector2(float(piece->x), float(piece->y)));
    // Lets the snap finish, so the picture shows a piece at rest and not one on its way.
    Step(60);
    ASSERT_TRUE(piece->placed);
    const Engine::Image shot = RenderTest::ScreenImage();
    // The folder is built from the source directory, so the test does not depend on where it is
    // run.
    EXPECT_TRUE(RenderTest::MatchesGolden(shot, "jigsaw_board.png", 3,
                                          (std::filesystem::path(PB_SOURCE_DIR) / "tests/minigames/golden").string()));
}

}  // namespace
