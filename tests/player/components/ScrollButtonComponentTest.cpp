/*
 * Exercises a scroll thumb on its track: which scroll or text above it gets linked, where progress
 * puts it, and how dragging it moves the content. Each test builds a page of nested nodes, looks
 * components up by node id, and then sets progress in code or sends pointer moves. Control runs
 * both ways: content hands its progress to the thumb, and a thumb drag changes the progress of the
 * content. Tests that use Grab need the page and the event system first; those without a camera
 * call the handlers directly.
 */
#include <cmath>
#include <limits>

#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "tests/player/components/ScrollComponentFixture.h"

using namespace scrolltest;

namespace {

// Serves both as a progress value and as a track height. It is unequal even to itself, so the
// tests look at its effects or use isfinite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A scroll window (node 20, 8 x 8 showing half of its content) with a track of height 6 to
// its right (node 30) and a thumb on it (node 31) that starts at the top.
Value ScrollWithThumb(float trackHeight = 6.0f) {
    // The track is centred on its node, so its top is at half its height: 6 gives 3. A NaN height
    // starts the thumb at 0, which keeps the thumb's own position finite and leaves only the track
    // broken.
    const float top = std::isfinite(trackHeight) ? trackHeight / 2 : 0.0f;
    // The content is 8 x 2 = 16 high behind a window of 8, so the scroll range is 8 units. The
    // nesting of window, track and thumb matters, because the links are found through the parents.
    return Tree(20, Table({"scroll", Scroll("UIScroll", 8, 8, {"height_scale", 2.0f})}),
                {Tree(30, Table({"scroll", Scroll("UIScrollPanel", 0.4f, trackHeight)}),
                      {Tree(31, ThumbComponents(), {}, {"position", Vector3(0, top, 0)})},
                      {"position", Vector3(4.5f, 0, 0)})});
}

// A long text (node 40) with a track of height 4 to its right (node 42) and its thumb (43).
Value TextWithThumb(const char* content = kLongText) {
    // The thumb starts at y 2, the top of a track 4 high. The content must be too long for its box
    // for the track to show; a short one hides it.
    return TextNode(40, {"content", content, "font_size", 30, "size", Vector2(400, 100)},
                    {"nodes", Value::List({Tree(42, Table({"scroll", Scroll("UIScrollPanel", 0.4f, 4)}),
                                                {Tree(43, ThumbComponents(), {}, {"position", Vector3(0, 2, 0)})},
                                                {"position", Vector3(9, 0, 0)})})});
}

// Relative to the track's centre: plus half the track's height is the top, minus half is the
// bottom.
float LocalY(ScrollButtonComponent* t) { return t->transform()->localPosition().y; }

// ---------------------------------------------------------------------------
// Linking

TEST_F(ScrollTest, AThumbDrivesTheScrollAboveItAlongThePanelBetween) {
    // A text above the scroll is not visited.
    Page({TextNode(19, {"content", kLongText, "font_size", 30, "size", Vector2(400, 100)},
                   {"nodes", Value::List({ScrollWithThumb()})})});
    ScrollButtonComponent* thumb = ThumbOf(31);
    ScrollComponent* window = ScrollOf(20);
    ScrollComponent* track = ScrollOf(30);
    ASSERT_TRUE(thumb && window && track);
    // The track is a scroll component as well, but as a panel it is neither driven by the thumb
    // nor linked back to it; the window above it is both.
    EXPECT_EQ(thumb->scrollPanel.Get(), track);
    EXPECT_EQ(thumb->parentScroll.Get(), window);
    EXPECT_EQ(thumb->textComponent.Get(), nullptr);
    EXPECT_EQ(window->scrollButton.Get(), thumb);
    EXPECT_EQ(track->scrollButton.Get(), nullptr);
    EXPECT_EQ(TextOf(19)->scrollButton.Get(), nullptr);
    EXPECT_EQ(thumb->TrackNode(), project->GetNode(30));
    EXPECT_EQ(thumb->ThumbObject(), project->GetNode(31)->gameObject());
    // Something to scroll: the track shows, and the thumb can be touched.
    EXPECT_TRUE(project->GetNode(30)->gameObject()->activeSelf());
    MeshComponent* look = MeshOf(31);
    ASSERT_NE(look, nullptr);
    // One reference means that a collider was asked for on the thumb's mesh; without it the
    // pointer could not hit the thumb.
    EXPECT_EQ(look->ColliderReferenceCount(), 1);
    ASSERT_NE(look->GetCollider(), nullptr);
    EXPECT_TRUE(look->GetCollider()->enabled());
}

TEST_F(ScrollTest, AThumbIsTheThumbOfTheTextsAboveItForTheLayoutItSitsIn) {
    // Uses three ids in a row: 50 makes holder 50, track 51 and thumb 52. The extra settings land
    // on the holder, between text and track, so a flag there marks the whole layout below it.
    auto thumbUnder = [](int holder, std::initializer_list<Value> holderExtra) {
        return Tree(holder, Value::NewMap(),
                    {Tree(holder + 1, Table({"scroll", Scroll("UIScrollPanel", 0.4f, 4)}),
                          {Tree(holder + 2, ThumbComponents())})},
                    holderExtra);
    };
    Page({// Collapsed and expanded layouts of one text.
          TextNode(40, {"content", kLongText, "font_size", 30, "size", Vector2(400, 100)},
                   {"nodes", Value::List({thumbUnder(50, {}), thumbUnder(60, {"ui_text_expanded", true})})}),
          // A text inside a text: both take the thumb, the higher one is driven.
          TextNode(70, {"content", kLongText, "font_size", 30, "size", Vector2(400, 100)},
                   {"nodes", Value::List({TextNode(71, {"content", kLongText, "font_size", 30, "size", Vector2(300, 80)},
                                                   {"nodes", Value::List({thumbUnder(80, {})})})})})});
    UITextComponent* text = TextOf(40);
    ASSERT_TRUE(text && ThumbOf(52) && ThumbOf(62));
    // The text keeps a separate thumb for each layout as an IScrollThumb, so the expected thumb is
    // cast to that base for the comparison.
    EXPECT_EQ(text->scrollButton.Get(), static_cast<IScrollThumb*>(ThumbOf(52)));
    EXPECT_EQ(text->expandedScrollButton.Get(), static_cast<IScrollThumb*>(ThumbOf(62)));
    EXPECT_EQ(ThumbOf(52)->textComponent.Get(), text);
    EXPECT_EQ(ThumbOf(62)->textComponent.Get(), text);
    EXPECT_EQ(ThumbOf(62)->scrollPanel.Get(), ScrollOf(61));
    EXPECT_EQ(ThumbOf(62)->parentScroll.Get(), nullptr);

    ScrollButtonComponent* inner = ThumbOf(82);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(TextOf(71)->scrollButton.Get(), static_cast<IScrollThumb*>(inner));
    EXPECT_EQ(TextOf(70)->scrollButton.Get(), static_cast<IScrollThumb*>(inner));
    // The link is not symmetric: both texts point to this thumb, but it keeps a single text, the
    // outermost, so 71 is not its target.
    EXPECT_EQ(inner->textComponent.Get(), TextOf(70));
}

TEST_F(ScrollTest, AThumbWithNothingAboveItDrivesNothingAndStaysPut) {
    Page({Tree(20, Value::NewMap(), {Tree(21, ThumbComponents(), {}, {"position", Vector3(1, 2, 0)})})});
    MakeEventSystem();
    ScrollButtonComponent* thumb = ThumbOf(21);
    ASSERT_NE(thumb, nullptr);
    // The parent is a plain node, so the calls below must cope with all three links being null.
    EXPECT_FALSE(thumb->scrollPanel || thumb->parentScroll || thumb->textComponent);
    thumb->SetProgress(0.5f);
    EXPECT_EQ(thumb->transform()->localPosition(), Vector3(1, 2, 0));
    const Vector2 at = Screen({1, 2, 0});
    const Vector2 begun = Grab(at, {0, -1});
    // Sixty pixels are about 2.3 world units, so a drag that was acted on would show clearly in
    // the position.
    MoveAlong(begun, begun - Vector2(0, 60), 3);
    Release(begun - Vector2(0, 60));
    EXPECT_EQ(thumb->transform()->localPosition(), Vector3(1, 2, 0));
}

// ---------------------------------------------------------------------------
// Placement

TEST_F(ScrollTest, TheThumbSitsOnItsTrackWhereTheProgressSays) {
    Page({ScrollWithThumb()});
    ScrollButtonComponent* thumb = ThumbOf(31);
    ScrollComponent* window = ScrollOf(20);
    ASSERT_TRUE(thumb && window);
    struct Case {
        // The expected y is 3 - 6 x progress, with progress held to 0..1: 0.25 gives 3 - 1.5 =
        // 1.5, while 1.5 counts as 1 and gives -3. NaN counts as 0.
        float value, y;
    } cases[] = {{0.0f, 3.0f}, {0.25f, 1.5f}, {0.5f, 0.0f}, {1.0f, -3.0f}, {-0.5f, 3.0f}, {1.5f, -3.0f}, {kNaN, 3.0f}};
    for (const Case& c : cases) {
        // Moved off the track on all three axes first, so the check shows that SetProgress puts x
        // and z back to 0 as well as setting y.
        thumb->transform()->SetLocalPosition({0.7f, 9.0f, 0.3f});
        thumb->SetProgress(c.value);
        EXPECT_EQ(thumb->transform()->localPosition(), Vector3(0, c.y, 0)) << c.value;
    }
    // The scroll hands on its progress with the rubber band: -0.4 reaches the thumb as -0.2.
    struct Driven {
        // Past either end the thumb stays at that end: 1.4 reaches it as 1.2 and still gives -3.
        // Inside the range the value passes unchanged, so 0.75 gives 3 - 4.5 = -1.5.
        float progress, y;
    } driven[] = {{0.5f, 0.0f}, {0.75f, -1.5f}, {-0.4f, 3.0f}, {1.4f, -3.0f}};
    for (const Driven& d : driven) {
        window->SetProgress(d.progress);
        EXPECT_NEAR(LocalY(thumb), d.y, 1e-5f) << d.progress;
    }
}

TEST_F(ScrollTest, AFlatOrBrokenTrackIsHarmless) {
    for (float height : {0.0f, kNaN}) {
        Page({ScrollWithThumb(height)});
        MakeEventSystem();
        ScrollButtonComponent* thumb = ThumbOf(31);
        ScrollComponent* window = ScrollOf(20);
        ASSERT_TRUE(thumb && window);
        const Vector3 before = thumb->transform()->localPosition();
        thumb->SetProgress(0.7f);
        window->SetProgress(0.3f);
        const Vector3 p = thumb->transform()->localPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << height;
        // A track of height 0 has a single place for any progress, its centre. With a NaN height
        // no place can be worked out, so the thumb keeps the one it had.
        if (height == 0.0f) EXPECT_EQ(p, Vector3(0, 0, 0));
        else EXPECT_EQ(p, before);
        // Back to the start, so that a drag which moved anything would show as a progress other
        // than 0.
        window->SetProgress(0.0f);

        // Dragging the thumb moves nothing.
        thumb->transform()->SetLocalPosition({0, 0, 0});
        const Vector2 begun = Grab(Screen({4.5f, 0, 0}), {0, -1});
        MoveAlong(begun, begun - Vector2(0, 80), 4);
        Release(begun - Vector2(0, 80));
        EXPECT_EQ(window->Progress(), 0.0f) << height;
        // Dividing a drag by a height of 0 or NaN could give a progress that is not finite, and
        // the shader offset would carry it into the drawing.
        EXPECT_TRUE(std::isfinite(window->MaterialsClone()[0]->GetFloat("_Scroll")));
        // And directly, past the event system.
        Engine::PointerEventData e;
        e.position = Screen({4.5f, 0, 0});
        thumb->OnBeginDrag(e);
        e.position = Screen({4.5f, -2, 0});
        thumb->OnDrag(e);
        thumb->OnEndDrag(e);
        EXPECT_EQ(window->Progress(), 0.0f) << height;
        // Both rounds use the same node ids, so this page goes before the next is built. The
        // events pointer is cleared because MakeEventSystem creates a system only when it is null.
        Engine::Destroy(project->gameObject());
        Engine::Destroy(events->gameObject());
        events = nullptr;
        Frame();
    }
}

// ---------------------------------------------------------------------------
// Dragging the thumb

TEST_F(ScrollTest, DraggingTheThumbDownScrollsTheWindowAndStopsAtTheEnd) {
    Page({ScrollWithThumb()});
    MakeEventSystem();
    ScrollButtonComponent* thumb = ThumbOf(31);
    ScrollComponent* window = ScrollOf(20);
    ASSERT_TRUE(thumb && window);
    const Vector2 down(0, -1);

    // Half the track down: half the content.
    const Vector2 begun = Grab(Screen({4.5f, 3, 0}), down);
    EXPECT_TRUE(thumb->scrolling);
    EXPECT_FALSE(window->scrolling);
    // Counted from where the drag began, not from the press 12 pixels earlier. 3 of the track's 6
    // units give progress 0.5, and as the offset runs from -4 to 4, its middle is 0.
    const Vector2 half = begun + down * (3 * kPixelsPerUnit);
    MoveAlong(begun, half, 3);
    EXPECT_NEAR(window->Progress(), 0.5f, 1e-3f);
    EXPECT_NEAR(window->MaterialsClone()[0]->GetFloat("_Scroll"), 0.0f, 1e-2f);
    EXPECT_NEAR(LocalY(thumb), 0.0f, 1e-2f);

    // Far past the end: no rubber band through the thumb.
    const Vector2 past = half + down * (8 * kPixelsPerUnit);
    // The pointer ends 11 units below the start on a track of 6, a raw progress of about 1.8,
    // which has to be cut to 1.
    MoveAlong(half, past, 3);
    EXPECT_FLOAT_EQ(window->Progress(), 1.0f);
    EXPECT_NEAR(LocalY(thumb), -3.0f, 1e-5f);
    Release(past);
    EXPECT_FALSE(thumb->scrolling);
    // These frames would reveal leftover speed or a pull back after the release.
    Frames(30);
    EXPECT_FLOAT_EQ(window->Progress(), 1.0f);

    // Back up a third of the track from where it is.
    const Vector2 again = Grab(Screen({4.5f, -3, 0}), {0, 1});
    // A drag adds to the progress it started from: 2 of 6 units up from 1 leaves 1 - 1/3. Without
    // that starting value the content would jump.
    MoveAlong(again, again + Vector2(0, 2 * kPixelsPerUnit), 2);
    EXPECT_NEAR(window->Progress(), 1.0f - 1.0f / 3.0f, 1e-3f);
    Release(again + Vector2(0, 2 * kPixelsPerUnit));
}

TEST_F(ScrollTest, AThumbDragWithoutACameraIsIgnored) {
    Page({ScrollWithThumb()}, false);
    ScrollButtonComponent* thumb = ThumbOf(31);
    ScrollComponent* window = ScrollOf(20);
    // The link has to exist, or the drag would be ignored for want of a target and not for want of
    // a camera.
    ASSERT_TRUE(thumb && window && thumb->parentScroll);
    Engine::PointerEventData e;
    e.position = {900, 500};
    thumb->OnBeginDrag(e);
    EXPECT_FALSE(thumb->scrolling);
    e.position = {900, 100};
    thumb->OnDrag(e);
    EXPECT_EQ(window->Progress(), 0.0f);
    // One that had begun does nothing either.
    thumb->scrolling = true;
    thumb->OnDrag(e);
    EXPECT_EQ(window->Progress(), 0.0f);
    EXPECT_EQ(LocalY(thumb), 3.0f);
}

// ---------------------------------------------------------------------------
// A text and its thumb

TEST_F(ScrollTest, ATextAndItsThumbMoveTogether) {
    Page({TextWithThumb()});
    MakeEventSystem();
    UITextComponent* text = TextOf(40);
    ScrollButtonComponent* thumb = ThumbOf(43);
    ASSERT_TRUE(text && thumb);
    // The range is in world units, and the drag of one unit below must end inside it, at a
    // progress of 1 / maxValue.
    ASSERT_GT(text->maxValue, 1.0f);
    EXPECT_EQ(text->scrollButton.Get(), static_cast<IScrollThumb*>(thumb));
    EXPECT_EQ(thumb->textComponent.Get(), text);
    // Something to scroll: the track shows at full opacity.
    EXPECT_TRUE(project->GetNode(42)->gameObject()->activeSelf());
    EXPECT_TRUE(project->GetNode(42)->Visible());
    EXPECT_EQ(project->GetNode(42)->Opacity(), 1.0f);
    EXPECT_NEAR(LocalY(thumb), 2.0f, 1e-5f);

    // The text scrolled in code: the thumb follows.
    text->SetProgress(0.5f, false);
    EXPECT_NEAR(LocalY(thumb), 0.0f, 1e-5f);
    text->SetProgress(0.0f, false);
    EXPECT_NEAR(LocalY(thumb), 2.0f, 1e-5f);

    // The text dragged up by hand: the thumb goes down as far as the text went.
    const Vector2 up(0, 1);
    const Vector2 begun = Grab(Screen({0, -1, 0}), up);
    const Vector2 end = begun + up * kPixelsPerUnit;
    MoveAlong(begun, end, 2);
    ASSERT_TRUE(text->scrolling);
    // Read back and not computed, so the thumb can be held to 1e-4 of the text's actual progress
    // while the drag itself is allowed 2e-3.
    const float p = text->Progress();
    EXPECT_NEAR(p, 1.0f / text->maxValue, 2e-3f);
    EXPECT_NEAR(LocalY(thumb), 2.0f - 4.0f * p, 1e-4f);
    // Holding still lets the speed fade before the release, and the frames after it let the text
    // settle. The progress is then read again, not assumed to equal p.
    Frames(15);
    Release(end);
    Frames(60);
    const float rest = text->Progress();
    EXPECT_NEAR(LocalY(thumb), 2.0f - 4.0f * rest, 1e-4f);

    // The thumb dragged down a quarter of its track: the text a quarter further on.
    const Vector2 down(0, -1);
    // The thumb has moved along with the text, so it is grabbed at its current world position; the
    // local one is relative to the track.
    const Vector2 grabbed = Grab(Screen(thumb->transform()->position()), down);
    EXPECT_TRUE(thumb->scrolling);
    EXPECT_FALSE(text->scrolling);
    const Vector2 moved = grabbed + down * kPixelsPerUnit;
    MoveAlong(grabbed, moved, 2);
    // One unit on a track of 4 adds 0.25, which needs rest to leave at least a quarter of the
    // range free.
    EXPECT_NEAR(text->Progress(), rest + 0.25f, 2e-3f);
    EXPECT_NEAR(LocalY(thumb), 2.0f - 4.0f * text->Progress(), 1e-4f);
    Release(moved);
}

TEST_F(ScrollTest, AFittingTextHidesTheTrackOfItsThumb) {
    Page({TextWithThumb("Short.")});
    UITextComponent* text = TextOf(40);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->maxValue, 0.0f);
    // The thumb is a child of the track's node, so switching that node off hides both.
    EXPECT_FALSE(project->GetNode(42)->gameObject()->activeSelf());
}

}  // namespace
