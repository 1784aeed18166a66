// The jigsaw board: the layout around the picture, the template checks, snapping, sliding back
// and the win.

#include <cmath>
#include <set>

#include "engine/input/PointerEventData.h"
#include "tests/minigames/jigsaw/JigsawFixture.h"

using namespace jigsawtest;

namespace {

// Tests the jigsaw from the inside out: LayOutAround and ReadPieces are called directly with plain
// values, then a live board is opened through the fixture. Board tests call Open, let a piece go
// with DropAt or hand-made drag events, and then Step the clock, because placed changes at the
// drop while the movement and the win come later. Tests that reopen the board switch it off first,
// which drops the old pieces. The fixture's wins counter is raised by the callback given to
// Create, so it shows how often the board reported a win.
constexpr float kEps = 0.01f;

// The picture spans 1024 x 768, so its outline is 3584 units long. Four pieces give a step of 3584
// / 4 = 896 and seven give 512, while three are expected at 1000 rather than 1194.67. Positions
// run bottom, right, top, left, with negative y at the bottom.
TEST(JigsawLayout, ThreeFourAndManyPiecesAroundThePicture) {
    struct Case {
        int count;
        float step;
        float size;
        std::vector<Vector2> positions;
    };
    // Half a piece. A centre lies this far beyond the picture's edge, as in 512 + 91.67 = 603.67,
    // so the piece touches the side without covering it.
    const float m3 = 183.33333f * 0.5f;
    const Case cases[] = {
        // One each on the bottom, right and top sides, each centred on its side.
        {3, 1000.0f, 183.33333f, {{0, -384 - m3}, {512 + m3, 0}, {0, 384 + m3}}},
        // One per side, each centred.
        {4, 896.0f, 183.33333f, {{0, -384 - m3}, {512 + m3, 0}, {0, 384 + m3}, {-512 - m3, 0}}},
        // Seven: the spacing 512 puts two on the bottom, one right, two top, two left.
        {7, 512.0f, 183.33333f,
         {{-256, -384 - m3}, {256, -384 - m3}, {512 + m3, 0}, {-256, 384 + m3}, {256, 384 + m3},
          {-512 - m3, -256}, {-512 - m3, 256}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Jigsaw::AroundLayout layout = Jigsaw::LayOutAround(c.count, 0.0f);
        EXPECT_NEAR(layout.step, c.step, kEps);
        EXPECT_NEAR(layout.size, c.size, kEps);
        // Must stop the test on a mismatch, since the loop below indexes the result by the
        // expected list.
        ASSERT_EQ(layout.positions.size(), c.positions.size());
        for (std::size_t k = 0; k < c.positions.size(); ++k) {
            EXPECT_NEAR(layout.positions[k].x, c.positions[k].x, kEps) << k;
            EXPECT_NEAR(layout.positions[k].y, c.positions[k].y, kEps) << k;
        }
    }
}

TEST(JigsawLayout, ManyPiecesShrinkTheStepButNotTheSize) {
    for (int count : {20, 40, 100}) {
        SCOPED_TRACE(count);
        const Jigsaw::AroundLayout layout = Jigsaw::LayOutAround(count, 0.0f);
        EXPECT_NEAR(layout.step, 3584.0f / float(count), kEps);
        // The size is capped at 183.33 and follows the step once that is smaller. Twenty pieces
        // already have a step of 179.2, so in all three cases here the size equals the step and
        // neighbours do not overlap.
        EXPECT_NEAR(layout.size, std::min(183.33333f, 3584.0f / float(count)), kEps);
        ASSERT_EQ(layout.positions.size(), std::size_t(count));
        // Every piece keeps its margin outside the picture.
        const float m = layout.size * 0.5f;
        // A centre passes if it lies half a piece beyond either a horizontal or a vertical edge;
        // its position along that edge is not checked here.
        for (const Vector2& p : layout.positions)
            EXPECT_TRUE(std::fabs(std::fabs(p.y) - (384 + m)) < kEps || std::fabs(std::fabs(p.x) - (512 + m)) < kEps)
                << p.x << "," << p.y;
    }
    // A count of zero must give an empty layout, although the step is derived by dividing by the
    // count.
    EXPECT_TRUE(Jigsaw::LayOutAround(0, 0.0f).positions.empty());
}

// With four pieces there is one on each side, so indices 0 to 3 check the directions down, right,
// up and left in turn. A padding of 3.05 is expected to move each of them 10 units outwards.
TEST(JigsawLayout, PaddingMovesThePiecesFurtherOut) {
    const Jigsaw::AroundLayout plain = Jigsaw::LayOutAround(4, 0.0f);
    const Jigsaw::AroundLayout padded = Jigsaw::LayOutAround(4, 3.05f);
    ASSERT_EQ(padded.positions.size(), 4u);
    EXPECT_NEAR(padded.positions[0].y, plain.positions[0].y - 10.0f, kEps);
    EXPECT_NEAR(padded.positions[1].x, plain.positions[1].x + 10.0f, kEps);
    EXPECT_NEAR(padded.positions[2].y, plain.positions[2].y + 10.0f, kEps);
    EXPECT_NEAR(padded.positions[3].x, plain.positions[3].x - 10.0f, kEps);
}

// ---- the template --------------------------------------------------------------------------

TEST_F(JigsawBoardTest, DuplicatesTakeTheShapeOfTheirPieceAndKeepTheirPlace) {
    // The piece that owns the shape: its duplicate_index is -1, and it sits on atlas 1 so that an
    // atlas wrongly copied from it would show up in the duplicates, which use atlas 0.
    Value own = PieceTable(-100, 40, 300, 200, 1);
    Value dup = Value::Map({"x", 250, "y", -60, "atlas", 0, "duplicate_index", 0, "uv0", Uvs(0.5f, 0.5f, 1, 1)});
    // Without "duplicate_index" the shape is the first piece's.
    Value noIndex = Value::Map({"x", 7, "y", 8, "atlas", 0, "uv0", Uvs(0, 0, 0.25f, 0.25f)});
    const auto outlines = Jigsaw::ReadPieces(Template({own, dup, noIndex}));
    ASSERT_EQ(outlines.size(), 3u);
    // Size, vertices and uv1 come from the piece referred to; neither duplicate table holds these
    // keys itself.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(outlines[i].width, 300);
        EXPECT_EQ(outlines[i].height, 200);
        EXPECT_EQ(outlines[i].vertices, outlines[0].vertices);
        EXPECT_EQ(outlines[i].uv1, outlines[0].uv1);
    }
    EXPECT_EQ(outlines[1].x, 250);
    EXPECT_EQ(outlines[1].y, -60);
    EXPECT_EQ(outlines[1].atlas, 0);
    EXPECT_EQ(outlines[0].atlas, 1);
    // Uvs lists the corners as (u0,v0), (u0,v1), (u1,v1), (u1,v0), so index 0 is the low corner
    // and index 2 the high one. Both values come from the duplicate's own table.
    EXPECT_EQ(outlines[1].uv0[0], Vector2(0.5f, 0.5f));
    EXPECT_EQ(outlines[2].uv0[2], Vector2(0.25f, 0.25f));
    // Leaving out duplicate_index is accepted input, not an error.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(JigsawBoardTest, PiecesThatCannotBeDrawnAreLeftOutWithAnError) {
    // Tables are shared by reference: each case gets a fresh one.
    auto with = [](const char* key, Value v) {
        Value piece = PieceTable(0, 0);
        piece.AsMap()->Set(Value(key), v);
        return piece;
    };
    // Sits at index 0 in front of the bad piece, so the message must name piece 1, and the one
    // remaining outline shows that a bad entry does not take its neighbours with it.
    const Value good = PieceTable(0, 0);
    // Three points against the four vertices PieceTable supplies. The uv lists have to match the
    // vertices in number, and the five-point case below checks the other direction.
    const Value three = Value::TypedArray(std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}});
    struct Case {
        const char* what;
        Value piece;
    };
    const Case cases[] = {
        {"duplicate past the list", with("duplicate_index", Value(5))},
        {"duplicate below -1", with("duplicate_index", Value(-2))},
        {"three vertices", with("vertices", Value::TypedArray(std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}))},
        {"three uv0", with("uv0", three)},
        {"three uv1", with("uv1", three)},
        {"uv0 longer than vertices",
         with("uv0", Value::TypedArray(std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}))},
        {"no vertices", with("vertices", Value())},
        {"zero width", with("w", Value(0))},
        {"zero height", with("h", Value(0))},
        {"negative width", with("w", Value(-20))},
        {"not a table", Value(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the count of one below belongs to this case alone.
        log.Clear();
        const auto outlines = Jigsaw::ReadPieces(Template({good, c.piece}));
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(log.Count("piece 1 left out", Engine::LogLevel::Error), 1u);
    }
}

TEST_F(JigsawBoardTest, NoPiecesMeansNoGameAndALoggedError) {
    // Three ways to have no pieces: an empty list, a null map, and a map without the "pieces" key.
    for (MapPtr data : {Template({}), MapPtr(), Value::Map({"atlas_count", 1}).AsMap()}) {
        log.Clear();
        Open(data);
        EXPECT_TRUE(board->pieces.empty());
        EXPECT_EQ(log.Count("no pieces", Engine::LogLevel::Error), 1u);
        // With no pieces there is none left unplaced, yet an empty board must not count as won.
        board->CheckCompletion();
        EXPECT_EQ(wins, 0);
        // Switched off so that the next Open turns the board on again.
        board->gameObject()->SetActive(false);
    }
}

// ---- dropping pieces -----------------------------------------------------------------------

TEST_F(JigsawBoardTest, ASnapNeedsADropCloserThan92UnitsOnBothAxes) {
    struct Case {
        Vector2 drop;
        bool snaps;
    };
    // The place is (100, 50). A drop at x = 191.9 is 91.9 away and snaps, while 192 is exactly 92
    // away and does not, so the limit itself is outside. The axes are compared separately: (191.9,
    // 141.9) snaps although it is about 130 units away in a straight line.
    const Case cases[] = {
        {{191.9f, 50}, true},  {{192, 50}, false},   {{8.1f, 50}, true},     {{8, 50}, false},
        {{100, 141.9f}, true}, {{100, 142}, false},  {{100, -41.9f}, true},  {{191.9f, 141.9f}, true},
        {{100, 50}, true},     {{192, 142}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drop.x) + "," + std::to_string(c.drop.y));
        // The second piece is never placed, so a snap of the first cannot finish the game; the
        // check on wins at the end relies on this.
        Open(Template({PieceTable(100, 50), PieceTable(-300, -100)}));
        Piece* piece = nullptr;
        // Looks the piece up by its place, so the test does not depend on the order of pieces
        // after opening.
        for (auto& p : board->pieces)
            if (p->x == 100) piece = p.Get();
        ASSERT_TRUE(piece);
        DropAt(piece, c.drop);
        // The flag is set at the drop itself, before the piece has moved; the step that follows
        // lets the movement end.
        EXPECT_EQ(piece->placed, c.snaps);
        Step(0.4f);
        // A snapped piece goes to its place; a miss inside the board's box stays where it fell.
        const Vector2 rest = c.snaps ? Vector2(100, 50) : c.drop;
        EXPECT_NEAR(Anchored(piece).x, rest.x, kEps);
        EXPECT_NEAR(Anchored(piece).y, rest.y, kEps);
        EXPECT_EQ(piece->rectTransform()->parent(), board->board.Get());
        board->gameObject()->SetActive(false);
    }
    EXPECT_EQ(wins, 0);
}

TEST_F(JigsawBoardTest, DropsOutsideTheBoardSlideBackInsideOrIntoThePanel) {
    struct Case {
        Vector2 drop;
        bool toPanel;
        Vector2 rest;
    };
    // The resting box is 630 units to either side and 380 up or down. A drop at y = -390 is still
    // pulled back to -380, but -390.5 sends the piece to the panel. The other three sides have no
    // such limit: (-700, 500) ends at (-630, 380).
    const Case cases[] = {
        {{900, 100}, false, {630, 100}},     {{-700, 500}, false, {-630, 380}},
        {{0, 381}, false, {0, 380}},         {{600, -390}, false, {600, -380}},
        {{-1000, -390}, false, {-630, -380}}, {{0, -390.5f}, true, {}},
        {{500, -700}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drop.x) + "," + std::to_string(c.drop.y));
        Open(Template({PieceTable(100, 50), PieceTable(-300, -100), PieceTable(300, 200)}));
        // It does not matter which piece comes first, because each drop is more than 92 units from
        // all three places on at least one axis and so cannot snap.
        Piece* piece = PieceAt(0);
        ASSERT_TRUE(piece);
        DropAt(piece, c.drop);
        EXPECT_FALSE(piece->placed);
        // While it slides back a new drag is refused.
        if (!c.toPanel) {
            // The event lives until the end of the statement, which covers the call.
            piece->OnBeginDrag(*std::make_unique<Engine::PointerEventData>());
            EXPECT_FALSE(piece->dragging);
        }
        Step(0.4f);
        EXPECT_EQ(piece->OnPanel(), c.toPanel);
        if (c.toPanel) {
            EXPECT_EQ(piece->rectTransform()->parent(), board->panelContent.Get());
            // The panel shows pieces at their plain scale, so a scale changed by the drag has to
            // be back at 1.
            EXPECT_NEAR(piece->rectTransform()->localScale().x, 1.0f, kEps);
        } else {
            EXPECT_EQ(piece->rectTransform()->parent(), board->board.Get());
            EXPECT_NEAR(Anchored(piece).x, c.rest.x, kEps);
            EXPECT_NEAR(Anchored(piece).y, c.rest.y, kEps);
            // Resting on the board, it can be picked up again.
            piece->OnBeginDrag(*std::make_unique<Engine::PointerEventData>());
            EXPECT_TRUE(piece->dragging);
        }
        board->gameObject()->SetActive(false);
    }
}

TEST_F(JigsawBoardTest, TheWinComesWhenTheLastSnapMovementEnds) {
    Open(Template({PieceTable(100, 50), PieceTable(-300, -100)}));
    Piece* a = PieceAt(0);
    Piece* b = PieceAt(1);
    ASSERT_TRUE(a && b);
    // Both drops are within 92 units of their places, by 30 on one axis here and by 60 on both
    // axes for the second piece, so both snap.
    DropAt(a, Vector2(float(a->x) + 30, float(a->y)));
    Step(0.4f);
    EXPECT_TRUE(a->placed);
    EXPECT_EQ(wins, 0);
    DropAt(b, Vector2(float(b->x) - 60, float(b->y) + 60));
    EXPECT_TRUE(b->placed);
    // The snap must still be moving after 0.15 s and be over after about 0.35 s. A change to its
    // duration has to stay between these two or the test must change with it.
    Step(0.15f);
    EXPECT_EQ(wins, 0);  // still moving into place
    Step(0.2f);
    EXPECT_EQ(wins, 1);
    // A placed piece ignores later drags, and the game is won once only.
    b->OnBeginDrag(*std::make_unique<Engine::PointerEventData>());
    EXPECT_FALSE(b->dragging);
    // Asking again directly must not call the win callback a second time.
    board->CheckCompletion();
    EXPECT_EQ(wins, 1);
}

TEST_F(JigsawBoardTest, OpeningAgainGivesFreshPiecesInANewOrder) {
    std::vector<Value> tables;
    // The x values 0, 10, ... 70 are all different and serve as the pieces' identities in the
    // lists below.
    for (int i = 0; i < 8; ++i) tables.push_back(PieceTable(i * 10, 0));
    // Reads the order from the panel's children, left to right in the hierarchy, and skips
    // children that carry no Piece.
    auto order = [&] {
        std::vector<int> xs;
        Engine::RectTransform* content = board->panelContent.Get();
        for (int i = 0; i < content->childCount(); ++i)
            if (auto* p = content->GetChild(i)->gameObject()->GetComponent<Piece>()) xs.push_back(p->x);
        return xs;
    };
    Open(Template(tables));
    const std::vector<int> first = order();
    // Kept for comparing addresses only; it must not be dereferenced once the board has been
    // switched off.
    Piece* old = PieceAt(0);
    ASSERT_EQ(first.size(), 8u);
    board->gameObject()->SetActive(false);
    EXPECT_TRUE(board->pieces.empty());
    EXPECT_EQ(board->panelContent->childCount(), 0);
    Open(Template(tables));
    const std::vector<int> second = order();
    ASSERT_EQ(second.size(), 8u);
    // The fixture seeds the shuffle once in SetUp and Open does not seed again, so the second game
    // continues the random sequence instead of repeating it.
    EXPECT_NE(first, second);
    EXPECT_NE(PieceAt(0), old);
    // Eight different values prove that the shuffle neither loses nor doubles a piece.
    EXPECT_EQ(std::set<int>(second.begin(), second.end()).size(), 8u);
}

TEST_F(JigsawBoardTest, PlaceAroundLaysThePiecesOutAtTheirSmallSize) {
    Open(Template({PieceTable(100, 50), PieceTable(-300, -100), PieceTable(300, 200)}),
         Value::Map({"place_around", true}));
    ASSERT_EQ(board->pieces.size(), 3u);
    // Without a panel the pieces are children of the board from the start, and the board sits at
    // height zero.
    EXPECT_FALSE(board->panelScrollRect->gameObject()->activeSelf());
    EXPECT_NEAR(board->board->localPosition().y, 0.0f, kEps);
    const Jigsaw::AroundLayout layout = Jigsaw::LayOutAround(3, 0.0f);
    for (std::size_t k = 0; k < 3; ++k) {
        Piece* p = PieceAt(k);
        EXPECT_FALSE(p->OnPanel());
        EXPECT_EQ(p->rectTransform()->parent(), board->board.Get());
        // Ties the name, the index in pieces and the layout slot together: piece k takes position
        // k.
        EXPECT_EQ(p->gameObject()->name(), std::to_string(k));
        EXPECT_NEAR(p->rectTransform()->localPosition().x, layout.positions[k].x, kEps);
        EXPECT_NEAR(p->rectTransform()->localPosition().y, layout.positions[k].y, kEps);
        EXPECT_NEAR(p->rectTransform()->rect().width, layout.size, kEps);
    }
    // A miss goes back to its place around the picture.
    Piece* p = PieceAt(0);
    p->initialPosition = layout.positions[0];
    p->sizeOnPanel = Vector3(layout.size, layout.size, 0);
    // This drop is inside the box where a piece from the panel would stay put, and far from all
    // three places. With place_around a miss returns to initialPosition instead.
    DropAt(p, Vector2(-400, 300));
    Step(0.4f);
    EXPECT_NEAR(Anchored(p).x, layout.positions[0].x, kEps);
    EXPECT_NEAR(Anchored(p).y, layout.positions[0].y, kEps);
    EXPECT_FALSE(p->OnPanel());
}

}  // namespace

namespace {

TEST_F(JigsawBoardTest, AroundThePictureTheFirstDragEventOnlyGrowsThePiece) {
    Open(Template({PieceTable(100, 50, 300, 240), PieceTable(-300, -100)}), Value::Map({"place_around", true}));
    Piece* piece = nullptr;
    for (auto& p : board->pieces)
        if (p->x == 100) piece = p.Get();
    ASSERT_TRUE(piece);
    // The size for two pieces, matching the two in the template; the piece must start at this and
    // come back to it.
    const float small = Jigsaw::LayOutAround(2, 0.0f).size;
    ASSERT_NEAR(piece->rectTransform()->rect().width, small, kEps);
    Engine::PointerEventData e;
    e.pressPosition = Vector2(400, 300);
    e.position = Vector2(400, 300);
    piece->OnBeginDrag(e);
    ASSERT_TRUE(piece->dragging);
    const Vector2 start = Anchored(piece);
    // The pointer moves by (40, 30), yet this event only marks the piece as picked and starts its
    // growth.
    e.position = Vector2(440, 330);
    piece->OnDrag(e);
    EXPECT_TRUE(piece->picked);
    EXPECT_EQ(Anchored(piece), start) << "the first drag event moved the piece";
    // Long enough for the piece to reach the 300 x 240 from its own table.
    Step(0.3f);
    EXPECT_NEAR(piece->rectTransform()->rect().width, 300.0f, kEps);
    EXPECT_NEAR(piece->rectTransform()->rect().height, 240.0f, kEps);
    e.position = Vector2(480, 360);
    piece->OnDrag(e);
    const Vector2 moved = Anchored(piece) - start;
    EXPECT_GT(moved.x, 0.0f);
    EXPECT_GT(moved.y, 0.0f);
    // Only the direction is compared, because pointer pixels and board units differ in scale. The
    // ratio is 4 : 3 whether the move is counted from the press (80, 60) or from the previous
    // event (40, 30).
    EXPECT_NEAR(moved.x / moved.y, 80.0f / 60.0f, 0.01f);
    // Let go far from its place: back to its spot around the picture, small again.
    piece->OnEndDrag(e);
    EXPECT_FALSE(piece->placed);
    EXPECT_FALSE(piece->picked);
    Step(0.4f);
    EXPECT_NEAR(Anchored(piece).x, start.x, kEps);
    EXPECT_NEAR(Anchored(piece).y, start.y, kEps);
    EXPECT_NEAR(piece->rectTransform()->rect().width, small, kEps);
}

}  // namespace
