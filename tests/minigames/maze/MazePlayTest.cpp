// The maze played in the whole player: a page whose popup action opens a maze popup, the hero
// led to the goal by a finger drag, the popup closing as completed; and a picture of the board.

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
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/maze/Maze.h"
#include "minigames/maze/MazeComponent.h"
#include "minigames/maze/MazePopup.h"
#include "player/Player.h"
#include "player/actions/PopupAction.h"
#include "player/assets/AssetsManager.h"
#include "player/components/CameraComponent.h"
#include "player/hud/HUD.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/minigames/maze/MazeFixture.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector2;
using Engine::Vector3;
using mazetest::Cells;
using mazetest::Grid;
using mazetest::Parse;
using Board = Popups::Maze::Maze;

// Writes a small book whose page opens a maze popup by itself, then steps the whole player frame
// by frame and steers the hero with scripted finger input. Start has to run first, then OpenMaze,
// which writes and loads the book, goes to the page and waits until the popup stands still. After
// that the tests read the live board and hero from the player, and turn maze positions into screen
// points through the popup's own camera. The ids below tie the written book to these later
// lookups.
constexpr int kPage = 3;
constexpr int kMazeScene = 7;
constexpr int kOpener = 3001;
constexpr int kHero = 710;
constexpr int kStone = 711;

// An L-shaped way from the lower left to the upper right, and side ways with dead ends.
const Grid& Way() {
    // The strings run from the top row down, so the last one is row 0 and the first is row 4. Cell
    // (3, 4) is therefore the wall in the first string. The drag test uses row 0 from column 0 to
    // 6 and then column 6 up to row 4, so these cells have to stay open.
    static const Grid g = Parse({
        "...#...",
        ".#.#.#.",
        ".#...#.",
        ".#####.",
        ".......",
    });
    return g;
}

Value Node(int id, Value components, Vector3 position = Vector3::zero) {
    return Value::Map({"id", id, "name", "Node " + std::to_string(id), "components", components, "position", position});
}

// The camera stands 20 units off the z = 0 plane on which ScreenOfMaze places its points.
Value Camera(int id) { return Node(id, Value::Map({"camera", Value::Map({})}), Vector3(0, 0, -20)); }

Value Square(float size, Engine::Color32 color) {
    return Value::Map({"width", size, "height", size, "color", Value(color)});
}

class MazePlay : public booktest::PackagedBookTest {
protected:
    void Start(Engine::RenderBackend backend, int width, int height) {
        MiniGames::MiniGameTypes::RegisterAll();
        // A fatal assertion leaves only the function it stands in; the wrapper carries a failed
        // start out of this helper too, before anything uses a missing player.
        ASSERT_NO_FATAL_FAILURE(StartPlayer(backend, width, height));
        MiniGames::MiniGameTypes::RegisterAll();
        // The seed is set anew for each test and before a book is loaded, so the random draws do
        // not depend on which tests ran earlier.
        Components::MazeComponent::SetRandomSeed(3);
    }

    // A book of a page that opens the maze after a moment (once the page has come in), the maze's picture drawn from its grid.
    std::string WriteMazeBook() {
        const Grid& g = Way();
        // The stone is keyed by its node id and has two cells, which gives one entity and one
        // copy. Its first cell, (3, 0), lies on the row the hero must cross, and the way stays
        // passable because the stone's component below is a trigger.
        Value map = Value::Map({"way", Cells(g.open), "in", Cells({g.Index(0, 0)}), "out", Cells({g.Index(6, 4)}),
                                kStone, Cells({g.Index(3, 0), g.Index(0, 4)})});
        Value popup = Value::Map({"id", kMazeScene, "type", "popup", "name", "Maze", "popup", "maze", "popup-button",
                                  "maze-button", "image", "maze-picture", "columns", g.columns, "rows", g.rows, "map", map,
                                  "nodes",
                                  Value::List({Camera(700),
                                               Node(kHero, Value::Map({"mesh", Square(3.0f, {230, 90, 40, 255}),
                                                                       "maze_component", Value::Map({"type", "hero"})})),
                                               Node(kStone, Value::Map({"mesh", Square(2.0f, {60, 160, 220, 255}),
                                                                        "maze_component",
                                                                        Value::Map({"type", "collision", "is_trigger", true})}))}),
                                  "actions", Value::List({})});
        // The timer starts by itself and its Complete is wired to the opener's Start, so the popup
        // comes after 1.5 s without a tap.
        Value page = Value::Map({"id", kPage, "type", "scene2d", "name", "Page", "nodes", Value::List({Camera(300)}),
                                 "actions",
                                 Value::List({Value::Map({"id", 3000, "type", "Timer", "time", 1.5f, "autostart", true, "relations",
                                                          Value::List({Value::Map({"action", kOpener, "in", "Start", "out", "Complete"})})}),
                                              Value::Map({"id", kOpener, "type", "Popup", "scene", kMazeScene})})});
        Value root = Value::Map({"converter_version", 2, "uuid", "maze-book", "type", "2d", "files",
                                 Value::List({"maze-picture.png"}), "groups", Value::NewMap(), "scenes",
                                 Value::List({Value::Map({"id", 2, "type", "hud", "name", "HUD", "nodes", Value::NewList()}),
                                              page, popup})});
        const std::string dir = WriteBook("maze", root);
        // The file name has to match the entry in the book's "files", and without its extension
        // the popup's "image".
        Engine::Files::WriteAtomic(dir + "/maze-picture.png", Engine::ImageCodec::EncodePng(Picture(g, 8)));
        return dir;
    }

    // Corridors light, walls dark, `px` pixels a cell; file order (top row first).
    static Engine::Image Picture(const Grid& g, int px) {
        Engine::Image img;
        img.width = g.columns * px;
        img.height = g.rows * px;
        img.channels = 4;
        img.pixels.resize(static_cast<size_t>(img.width * img.height * 4));
        const std::vector<bool> walk = g.Walk();
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                // Pixel rows run down while maze rows run up, hence the flip. With 8 pixels a cell
                // and 5 rows, y = 0 gives row 4 and y = 39 gives 4 - 39 / 8 = 0.
                const int c = x / px, r = g.rows - 1 - y / px;
                const bool open = walk[static_cast<size_t>(g.Index(c, r))];
                uint8_t* p = &img.pixels[static_cast<size_t>((y * img.width + x) * 4)];
                p[0] = open ? 240 : 40;
                p[1] = open ? 225 : 70;
                p[2] = open ? 180 : 50;
                p[3] = 255;
            }
        return img;
    }

    // All three conditions must hold in the same frame. The wait is bounded and its result
    // returned, so a load that never ends fails the caller's assertion instead of hanging the
    // test.
    bool Settled() {
        return StepUntilWall(
            [&] { return !player_->loading && !player_->busy && !player_->assetsManager()->Loading(); }, 20.0, 1.0f / 60.0f);
    }

    // Loads the book, opens its page and waits for the maze popup to come in.
    void OpenMaze() {
        bool done = false, failed = false;
        player_->Load("book", WriteMazeBook(), [&] { done = true; }, [&](Player::Error) { failed = true; });
        // Waiting for either callback ends the wait at once on a failed load; the next assertion
        // then tells success from failure.
        ASSERT_TRUE(StepUntil([&] { return done || failed; }, 600));
        ASSERT_TRUE(done);
        ASSERT_TRUE(Settled());
        // The argument is the position among the pages, not a scene id: page 0 is the scene with
        // id 3, as checked below.
        player_->SwitchToPage(0);
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(player_->GetCurrentScene());
        ASSERT_EQ(player_->GetCurrentScene()->id, kPage);
        ASSERT_TRUE(MazeScene());
        ASSERT_TRUE(MazeScene()->popup) << "the maze scene has no popup";
        // The popup being current is not enough, since it may still be coming in; the player must
        // also be neither loading nor busy.
        ASSERT_TRUE(StepUntilWall(
            [&] {
                Scene* p = player_->GetCurrentPopup();
                return p && p->id == kMazeScene && !player_->loading && !player_->busy;
            },
            20.0, 1.0f / 60.0f))
            << "the page's popup action does not open the maze";
        // The popup camera's slide in.
        Step(45);
    }

    // Null when there is no canvas or its maze is of another type, so callers assert the result
    // before using it.
    Board* TheBoard() const {
        PopupCanvas* canvas = player_->setup.popupCanvas.Get();
        return canvas ? dynamic_cast<Board*>(canvas->maze.Get()) : nullptr;
    }
    Scene* MazeScene() const { return player_->project()->GetScene(kMazeScene); }
    Components::MazeComponent* Hero() const {
        // The class is spelled in full because the helper function Node above has the same short
        // name.
        ZozuVeradi::Node* n = player_->project()->GetNode(kHero);
        return n ? n->Get<Components::MazeComponent>() : nullptr;
    }
    // The screen point (pixels from the lower left) of a cell centre.
    Vector2 ScreenOfCell(float c, float r) const { return ScreenOfMaze(c + 0.5f, r + 0.5f); }
    // ... and of a point in maze units (cell c spans c to c + 1).
    Vector2 ScreenOfMaze(float a, float b) const {
        Scene* s = MazeScene();
        Board* board = TheBoard();
        Engine::Camera* camera = s->sceneCamera->renderCamera.Get();
        // Maze units are scaled to the board's size and shifted so that its middle is the origin.
        // With 7 columns the centre of column 3 is a = 3.5, which gives kWidth / 2 - kWidth / 2 =
        // 0, and a = 0 gives the left edge, -kWidth / 2.
        const Vector3 world(a * Board::kWidth / float(board->columns) - Board::kWidth / 2.0f,
                            b * Board::kHeight / float(board->rows) - Board::kHeight / 2.0f, 0.0f);
        // The point so far is local to the scene; the scene's transform has to be applied before
        // the camera can project it.
        const Vector3 p = camera->WorldToScreenPoint(s->transform()->TransformPoint(world));
        return {p.x, p.y};
    }
};

class MazePlayTest : public MazePlay {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(Engine::RenderBackend::Null, 1280, 720)); }
};

TEST_F(MazePlayTest, TheHeroLedToTheGoalByAFingerWinsAndThePopupClosesAsCompleted) {
    ASSERT_NO_FATAL_FAILURE(OpenMaze());
    Board* board = TheBoard();
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->gameObject()->activeInHierarchy());
    auto* popup = dynamic_cast<Popups::MazePopup*>(MazeScene()->popup.Get());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->image) << "the maze picture was not delivered";
    EXPECT_TRUE(board->image->gameObject()->activeSelf());
    // The opener and the HUD button are fetched while the popup is open and read again after it
    // has closed; their state before and after is what shows that the close counted as a
    // completion.
    auto* opener = dynamic_cast<Actions::PopupAction*>(player_->project()->GetAction(kOpener).get());
    ASSERT_TRUE(opener);
    EXPECT_TRUE(opener->isActive);
    HUD* hud = dynamic_cast<HUD*>(player_->setup.hud.Get());
    ASSERT_TRUE(hud);
    UI::PopupButton* button = hud->popupButtons ? hud->popupButtons->Get(kMazeScene) : nullptr;
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->Passed());

    Components::MazeComponent* hero = Hero();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->column, 0.0f);
    EXPECT_EQ(hero->row, 0.0f);
    // The stone stands on its first cell, a copy on the second.
    EXPECT_EQ(board->entities.size(), 3u);

    // Pick the hero up and drag along the way to the right end of the bottom row, then up to the
    // goal; the finger is let go there and the hero walks on.
    std::vector<Vector2> path{ScreenOfCell(0, 0)};
    // Forty moves of 0.15 cells: i = 20 is at column 3 and i = 40 at column 6.
    for (int i = 1; i <= 40; ++i) path.push_back(ScreenOfCell(6.0f * float(i) / 40.0f, 0));
    // The finger rests at the corner for 200 frames, so that the slower hero can catch up before
    // the finger turns upwards.
    for (int i = 0; i < 200; ++i) path.push_back(path.back());
    for (int i = 1; i <= 40; ++i) path.push_back(ScreenOfCell(6, 4.0f * float(i) / 40.0f));
    Engine::ScriptedInput input;
    input.Press(0, path.front());
    // The index in the path is also the frame of the event: the press is at 0, the moves at 1 to
    // 280 and the release at 281, the size of the path.
    for (size_t i = 1; i < path.size(); ++i) input.Move(int(i), path[i]);
    input.Release(int(path.size()), path.back());
    input.Start();
    bool pickedUp = false;
    float furthest = 0.0f;
    // The bound is inclusive because the release has a frame of its own after the last point; with
    // < it would not be played.
    for (size_t i = 0; i <= path.size(); ++i) {
        Step();
        if (hero->fingerDown && hero->defaultScale != Vector3::zero) pickedUp = true;
        // The largest column is kept, so the check does not depend on where the hero stands when
        // the drag ends.
        furthest = std::max(furthest, hero->column);
    }
    EXPECT_TRUE(input.finished());
    EXPECT_TRUE(pickedUp) << "the press on the hero does not pick it up";
    EXPECT_GE(furthest, 5.0f) << "the hero does not follow the finger";

    // The finger is already up here, so the hero has to finish the walk on the target it was last
    // given.
    ASSERT_TRUE(StepUntil([&] { return board->won; }, 900)) << "the hero never reaches the goal, at " << hero->column
                                                            << ", " << hero->row;
    ASSERT_TRUE(StepUntil([&] { return !player_->GetCurrentPopup(); }, 300)) << "the won maze does not close";
    ASSERT_TRUE(Settled());
    // Closed as completed: the opening action completed, the HUD button shows the maze passed.
    EXPECT_FALSE(opener->isActive);
    EXPECT_TRUE(button->Passed());
    // The board is off: the finger no longer reaches the hero.
    EXPECT_FALSE(board->gameObject()->activeSelf());
    // The count covers everything since the start, including the load and the close.
    EXPECT_EQ(log_->Count(Engine::LogLevel::Error), 0u);

}

TEST_F(MazePlayTest, AFingerOnADuneLeadsToTheWayBesideIt) {
    ASSERT_NO_FATAL_FAILURE(OpenMaze());
    struct Case {
        const char* name;
        float a, b;
        int column, row;
    };
    // The points are in maze units, where the whole part is the cell. Point (5.7, 3.5) lies in the
    // wall cell (5, 3), and half a cell to the right is 6.2, the open column 6. From 5.3 the same
    // reach ends at 5.8, still in the wall, while to the left 4.8 is the open column 4. For 1.7
    // and 1.3 in row 1, half a cell leads to 2.2 above and 0.8 below, rows 2 and 0.
    const Case cases[] = {
        {"on the way itself", 0.5f, 2.5f, 0, 2},
        {"within half a cell to the right", 5.7f, 3.5f, 6, 3},
        {"to the left when the right is a dune", 5.3f, 3.5f, 4, 3},
        {"above when both sides are dunes", 2.5f, 1.7f, 2, 2},
        {"below, last", 2.5f, 1.3f, 2, 0},
        {"just above the picture: the top row", 0.5f, 5.3f, 0, 4},
        {"left of the picture: column 0", -0.7f, 0.5f, 0, 0},
    };
    Components::MazeComponent* hero = Hero();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::ScriptedInput input;
        input.Press(0, ScreenOfMaze(c.a, c.b));
        // Released at frame 2, so the single step below sees the finger down, and the three steps
        // after it take in the release.
        input.Release(2, ScreenOfMaze(c.a, c.b));
        input.Start();
        Step();
        EXPECT_TRUE(hero->fingerDown);
        // Only the target is compared, not where the hero stands, so the cases can follow each
        // other without putting the hero back.
        EXPECT_EQ(hero->targetHeroColumn, float(c.column));
        EXPECT_EQ(hero->targetHeroRow, float(c.row));
        Step(3);
        EXPECT_FALSE(hero->fingerDown);
    }
}

class MazeGoldenTest : public MazePlay {
protected:
    // This fixture needs a backend that really draws, at a small fixed size, as the golden is
    // compared with the whole screen.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(Engine::RenderBackend::GL, 320, 180)); }
};

TEST_F(MazeGoldenTest, TheBoardShowsThePictureUnderItsEntities) {
    ASSERT_NO_FATAL_FAILURE(OpenMaze());
    Step(2);
    // Built from the source directory, so the golden is found whatever the working directory is.
    const std::string goldens = (std::filesystem::path(PB_SOURCE_DIR) / "tests/minigames/golden").string();
    EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "maze-board.png", 3, goldens));
}

}  // namespace
