/*
 * Exercises the scroll component from its settings table to real drags: role and shader, drawn
 * mesh and touch area, shader offset, and the motion after a release. Progress is the central
 * state: 0 and 1 are the ends of the content, and SetProgress turns it into an offset between
 * minValue and maxValue on the component's own material copies. A drag changes progress while the
 * frame step measures speed; once released, the frame step spends that speed and pulls progress
 * back into 0..1. Most cases set this state by hand and run one frame, while the drag tests go
 * through the event system.
 */
#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "player/tree/BookData.h"
#include "tests/player/components/ScrollComponentFixture.h"

using namespace scrolltest;
namespace BookData = ZozuVeradi::BookData;

namespace {

// A square look of side 2 with one pool material, as explicit geometry.
Value Geometry(std::initializer_list<Value> extra = {}) {
    // Four corners and two triangles, 0-1-2 and 0-2-3, which share the diagonal from the lower
    // left to the upper right corner.
    Value t = Table({"vertices", Value::TypedArray(std::vector<Vector3>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}),
                     "uv0", Value::TypedArray(std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "indices",
                     Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2, 0, 2, 3})}), "materials",
                     Value::List({Table({"key", "page-a"})})});
    const ValueList items(extra);
    // Extra settings come as key and value in turn; a last key without a value is ignored.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) t.AsMap()->Set(items[i], items[i + 1]);
    return t;
}

float ScrollOffset(ScrollComponent* s) {
    const auto& copies = s->MaterialsClone();
    // NaN stands for a missing copy: it fails any comparison that follows, where reading an empty
    // list would crash.
    return copies.empty() || !copies[0] ? std::numeric_limits<float>::quiet_NaN() : copies[0]->GetFloat("_Scroll");
}

// Looks at the shared materials, not at the copies that carry the offset. A missing material or
// shader gives a text that matches no expected name, so the test fails readably.
std::string ShaderOf(const ScrollComponent* s) {
    if (s->materials.empty() || !s->materials[0] || !s->materials[0]->shader()) return "(none)";
    return s->materials[0]->shader()->name();
}

// ---------------------------------------------------------------------------
// Settings, look and collider

TEST_F(ScrollTest, RoleAndShaderComeFromTheTable) {
    // A missing or unknown type falls back to Scroll. The shader follows from role and scene:
    // windows get ScrollText, panels and buttons Default, and a popup scene picks the popup
    // variant; a shader named in the table replaces ScrollText. In the row with a nested "default"
    // table the shader is read from inside it, but the width there does not count, so Width() is
    // 0.
    struct Case {
        Value table;
        const char* sceneType;
        ScrollType role;
        const char* shader;
    } cases[] = {
        {Table({"width", 4.0f, "height", 2.0f}), "scene2d", ScrollType::Scroll, "ZozuVeradi/ScrollText"},
        {Scroll("UIScroll", 4, 2), "popup", ScrollType::Scroll, "ZozuVeradi/ScrollTextPopup"},
        {Scroll("UIScroll", 4, 2, {"shader", "Default"}), "scene2d", ScrollType::Scroll, "ZozuVeradi/Default"},
        {Scroll("Scrollish", 4, 2), "scene2d", ScrollType::Scroll, "ZozuVeradi/ScrollText"},
        {Scroll("UIScrollPanel", 4, 2), "scene2d", ScrollType::ScrollPanel, "ZozuVeradi/Default"},
        {Scroll("UIScrollButton", 4, 2), "popup", ScrollType::ScrollButton, "ZozuVeradi/DefaultPopup"},
        // Explicit geometry from the pool, with the shader of the table it is read from.
        {Geometry({"width", 4.0f, "height", 2.0f}), "scene2d", ScrollType::Scroll, "ZozuVeradi/ScrollText"},
        {Table({"height", 2.0f, "default", Geometry({"shader", "Default", "width", 4.0f})}), "scene2d",
         ScrollType::Scroll, "ZozuVeradi/Default"},
        {Geometry({"type", "UIScrollPanel", "width", 4.0f, "height", 2.0f}), "popup", ScrollType::ScrollPanel,
         "ZozuVeradi/DefaultPopup"},
    };
    for (const Case& c : cases) {
        Page({NodeTable(20, Table({"scroll", c.table}))}, true, c.sceneType);
        ScrollComponent* s = ScrollOf(20);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type, c.role) << c.shader;
        EXPECT_EQ(ShaderOf(s), c.shader);
        // The window's size is read from the component's own table.
        EXPECT_FLOAT_EQ(s->Width(), BookData::Find(c.table.AsMap(), "width") ? 4.0f : 0.0f);
        EXPECT_FLOAT_EQ(s->Height(), 2.0f);
        // No row sets height_scale, so this is the default, under which the content is as tall as
        // the window.
        EXPECT_FLOAT_EQ(s->heightScale, 1.0f);
        // The next row uses node id 20 again, so the old project goes first.
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

TEST_F(ScrollTest, AWindowIsDrawnAsTallAsItsContentButTouchedOnlyInTheWindow) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 4, 2, {"height_scale", 3.0f})})),
          NodeTable(21, Table({"scroll", Scroll("UIScrollPanel", 4, 2, {"height_scale", 3.0f})}))});
    ScrollComponent* window = ScrollOf(20);
    ScrollComponent* panel = ScrollOf(21);
    ASSERT_TRUE(window && panel && window->mesh && panel->mesh);
    // The window's mesh covers the whole content, 2 x 3 = 6. The panel has the same height_scale
    // but ignores it and stays 2 high.
    EXPECT_NEAR(window->mesh->bounds().size().y, 6.0f, 1e-5f);
    EXPECT_NEAR(window->mesh->bounds().size().x, 4.0f, 1e-5f);
    EXPECT_NEAR(panel->mesh->bounds().size().y, 2.0f, 1e-5f);

    Engine::BoxCollider* box = window->boxCollider.Get();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->enabled());
    // The box has the window's height of 2, not the mesh's 6; a collider made from the mesh would
    // catch touches on content that is cut away.
    EXPECT_EQ(box->size(), Vector3(4.0f, 2.0f, 0.01f));
    EXPECT_EQ(window->ColliderReferenceCount(), 1);
    // The mesh collider is not used here: the window is touched through its box, so this getter
    // returns null.
    EXPECT_EQ(window->GetCollider(), nullptr);
    // Listeners coming and going keep the box in step.
    window->SetColliderReferenceCount(0);
    // A changed count is given a frame to reach the box, whereas SetVisible further down must
    // switch it off at once.
    Frame();
    EXPECT_FALSE(box->enabled());
    window->SetColliderReferenceCount(2);
    Frame();
    EXPECT_TRUE(box->enabled());
    window->SetVisible(false);
    EXPECT_FALSE(box->enabled());

    // A panel that somebody listens to gets the ordinary mesh collider.
    EXPECT_EQ(panel->boxCollider.Get(), nullptr);
    // Nothing listens to a panel by itself, so the count is raised by hand to get its collider.
    panel->SetColliderReferenceCount(1);
    ASSERT_NE(panel->GetCollider(), nullptr);
    EXPECT_NEAR(panel->GetCollider()->sharedMesh()->bounds().size().y, 2.0f, 1e-5f);
}

TEST_F(ScrollTest, ACollidersMeshMadeBeforeTheResetFollowsTheDrawnMesh) {
    // Build alone, unlike Page, does not show the scene, so the reset has not run and the window
    // can still get a mesh collider.
    Build({SceneTable(1, "scene2d", {NodeTable(20, Table({"scroll", Scroll("UIScroll", 4, 2, {"height_scale", 3.0f})}))})});
    ScrollComponent* window = ScrollOf(20);
    ASSERT_TRUE(window && window->mesh);
    window->SetColliderReferenceCount(1);
    ASSERT_NE(window->GetCollider(), nullptr);
    // Both are 6 high here: before the reset the collider copies the full content, not just the
    // window.
    EXPECT_NEAR(window->colliderMesh->bounds().size().y, window->mesh->bounds().size().y, 1e-5f);
    // The reset swaps it for the window's box.
    Show(project->scenes[0].Get());
    EXPECT_EQ(window->GetCollider(), nullptr);
    EXPECT_TRUE(window->boxCollider);
}

// ---------------------------------------------------------------------------
// Offsets

TEST_F(ScrollTest, ProgressMovesTheContentWithAHalvedRubberBand) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 3, 2, {"height_scale", 3.0f})}))});
    ScrollComponent* s = ScrollOf(20);
    ASSERT_NE(s, nullptr);
    // The content is 6 high and the window 2, which leaves 4 units to scroll, split evenly around
    // 0.
    EXPECT_FLOAT_EQ(s->minValue, -2.0f);
    EXPECT_FLOAT_EQ(s->maxValue, 2.0f);
    const auto& copies = s->MaterialsClone();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FLOAT_EQ(copies[0]->GetFloat("_Scroll"), -2.0f);
    // Left, bottom, right and top of the window around its centre: half of 3 and half of 2.
    EXPECT_EQ(copies[0]->GetVector("_ScrollTextClipRect"), Vector4(-1.5f, -1.0f, 1.5f, 1.0f));
    EXPECT_FLOAT_EQ(s->Progress(), 0.0f);

    struct Case {
        // The offset is -2 + 4 x v, where v is the progress with anything outside 0..1 halved:
        // -0.2 becomes -0.1 and gives -2.4, and 1.2 becomes 1.1 and gives 2.4.
        float progress, offset;
    } cases[] = {{0.0f, -2.0f}, {1.0f, 2.0f}, {0.5f, 0.0f}, {0.25f, -1.0f}, {-0.2f, -2.4f}, {1.2f, 2.4f}, {-1.0f, -4.0f}};
    for (const Case& c : cases) {
        s->SetProgress(c.progress);
        // The halving touches the offset only; the progress itself is kept as it was set.
        EXPECT_FLOAT_EQ(s->Progress(), c.progress);
        EXPECT_NEAR(ScrollOffset(s), c.offset, 1e-5f) << c.progress;
    }
}

TEST_F(ScrollTest, ContentThatFitsCannotBeScrolled) {
    // The spare height is 2 x (scale - 1): 0 for 1, but -1 for 0.5 and -6 for -2. A negative or
    // NaN range would turn scrolling round or break the offset, so all four have to end as 0.
    for (float scale : {1.0f, 0.5f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Page({Tree(20, Table({"scroll", Scroll("UIScroll", 4, 2, {"height_scale", scale})}),
                   {Tree(30, Table({"scroll", Scroll("UIScrollPanel", 0.2f, 2)}), {Tree(31, ThumbComponents())})})});
        ScrollComponent* s = ScrollOf(20);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->minValue, 0.0f) << scale;
        EXPECT_EQ(s->maxValue, 0.0f) << scale;
        EXPECT_EQ(ScrollOffset(s), 0.0f);
        // The thumb's track is hidden.
        EXPECT_FALSE(project->GetNode(30)->gameObject()->activeSelf());
        Engine::PointerEventData e;
        e.position = Screen({0, 0, 0});
        s->OnBeginDrag(e);
        // Called directly on a window with no range, the handler must refuse to start.
        EXPECT_FALSE(s->scrolling);
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

TEST_F(ScrollTest, PanelsAndButtonsNeverMoveTheirContentNorCoast) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScrollPanel", 4, 2, {"height_scale", 3.0f})})),
          NodeTable(21, Table({"scroll", Scroll("UIScrollButton", 4, 2, {"height_scale", 3.0f})}))});
    for (int id : {20, 21}) {
        ScrollComponent* s = ScrollOf(id);
        ASSERT_NE(s, nullptr);
        // No copy of the materials means that no offset was written, so the mesh keeps drawing
        // with the shared ones.
        EXPECT_FALSE(s->HasMaterialsClone()) << id;
        EXPECT_EQ(s->minValue, s->maxValue);
        s->SetProgress(0.5f);
        EXPECT_FLOAT_EQ(s->Progress(), 0.5f);
        EXPECT_FALSE(s->HasMaterialsClone()) << "a plain mesh got a scroll offset";
        // For a window this speed and a progress of 1.5 would make it coast and be pulled back to
        // 1; here five frames must leave the value alone.
        s->speed = 0.1f;
        s->SetProgressValue(1.5f);
        Frames(5);
        EXPECT_FLOAT_EQ(s->Progress(), 1.5f);
        Engine::PointerEventData e;
        e.position = Screen({0, 0, 0});
        s->OnBeginDrag(e);
        EXPECT_FALSE(s->scrolling);
    }
}

// ---------------------------------------------------------------------------
// The frame step

TEST_F(ScrollTest, ReleasedContentCoastsAndIsPulledBackIntoRange) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 4, 2, {"height_scale", 3.0f})}))});
    ScrollComponent* s = ScrollOf(20);
    ASSERT_NE(s, nullptr);
    struct Case {
        // The order within a frame shows in the third case: the speed is damped first, 0.1 to
        // 0.095, then added, -0.3 to -0.205, then half the way back to 0 is taken, giving -0.1025.
        // In the crawl case the last 0.00095 is still added before the speed becomes 0.
        float progress, speed, dt;
        float wantProgress, wantSpeed;
    } cases[] = {
        // Coasting inside the range: speed x 0.95.
        {0.5f, 0.1f, 0.05f, 0.595f, 0.095f},
        // Below 0: back by t = dt x 10, speed further x 0.9.
        {-0.3f, 0.0f, 0.05f, -0.15f, 0.0f},
        {-0.3f, 0.1f, 0.05f, (-0.3f + 0.095f) * 0.5f, 0.0855f},
        // Above 1, with t clamped to 1: straight back to the end.
        {1.4f, 0.0f, 0.2f, 1.0f, 0.0f},
        {1.2f, 0.0f, 0.01f, 1.18f, 0.0f},
        // A crawl below 0.001 stops.
        {0.5f, 0.001f, 0.05f, 0.50095f, 0.0f},
        // At rest in range nothing changes.
        {0.25f, 0.0f, 0.05f, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        // Each case sets its full starting state, since the one before leaves its own speed and
        // progress behind.
        s->scrolling = false;
        s->SetProgress(c.progress);
        s->speed = c.speed;
        Frame(c.dt);
        EXPECT_NEAR(s->Progress(), c.wantProgress, 1e-5f) << c.progress << " " << c.speed;
        EXPECT_NEAR(s->speed, c.wantSpeed, 1e-5f) << c.progress << " " << c.speed;
        // The offset follows the progress with its rubber band.
        float v = s->Progress();
        // Works the offset out again on its own: after the second case the progress of -0.15
        // counts as -0.075, which gives -2 - 0.3 = -2.3.
        if (v < 0) v *= 0.5f;
        if (v > 1) v = (v - 1) * 0.5f + 1;
        EXPECT_NEAR(ScrollOffset(s), -2.0f + v * 4.0f, 1e-5f);
    }
    // While held, the speed follows the change of progress per frame.
    s->scrolling = true;
    s->speed = 0.0f;
    s->prevProgress = 0.2f;
    s->SetProgress(0.3f);
    Frame();
    // The progress changed by 0.1 since prevProgress, and the speed goes half of the way there
    // from 0. This smoothing keeps one uneven pointer step from deciding the flick.
    EXPECT_NEAR(s->speed, 0.05f, 1e-6f);
    // The previous value catches up each frame, so holding still measures a change of 0 and the
    // speed fades.
    EXPECT_FLOAT_EQ(s->prevProgress, 0.3f);
    EXPECT_FLOAT_EQ(s->Progress(), 0.3f);
}

// ---------------------------------------------------------------------------
// Real drags

TEST_F(ScrollTest, DraggingTheWindowUpScrollsTheContentUpOneToOne) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 8, 8, {"height_scale", 2.0f})}))});
    MakeEventSystem();
    ScrollComponent* s = ScrollOf(20);
    ASSERT_NE(s, nullptr);
    // The content moves one unit per unit dragged, so each world unit is 1/8 of the progress.
    ASSERT_FLOAT_EQ(s->maxValue - s->minValue, 8.0f);
    const Vector2 up(0, 1);

    // Two world units up from where the drag began: a quarter of the range.
    const Vector2 begun = Grab(Screen({0, -2, 0}), up);
    EXPECT_TRUE(s->scrolling);
    // The 12 pixels that got past the drag threshold do not count; the content starts to move from
    // here.
    EXPECT_EQ(s->Progress(), 0.0f);
    const Vector2 held = begun + up * (2 * kPixelsPerUnit);
    MoveAlong(begun, held, 4);
    EXPECT_NEAR(s->Progress(), 0.25f, 1e-3f);
    EXPECT_NEAR(ScrollOffset(s), -4.0f + 2.0f, 1e-2f);
    // Held still, the speed dies down; released, the content stays.
    Frames(15);
    // Without this pause the last step's speed would carry the content on after the release, and
    // the 0.25 below would not hold.
    EXPECT_LT(std::abs(s->speed), 1e-3f);
    Release(held);
    EXPECT_FALSE(s->scrolling);
    Frames(30);
    EXPECT_NEAR(s->Progress(), 0.25f, 1e-3f);
    EXPECT_EQ(s->speed, 0.0f);

    // Pulled down past the top: the content follows at half the pull, then springs back.
    const Vector2 begunAgain = Grab(Screen({0, 2, 0}), up * -1.0f);
    const Vector2 pulled = begunAgain - up * (4 * kPixelsPerUnit);
    // Four units down are half the range: 0.25 - 0.5 = -0.25. Halved to -0.125 of 8 units, that
    // puts the offset 1 unit beyond its start at -4.
    MoveAlong(begunAgain, pulled, 4);
    EXPECT_NEAR(s->Progress(), -0.25f, 2e-3f);
    EXPECT_NEAR(ScrollOffset(s), -4.0f - 1.0f, 2e-2f);
    Frames(15);
    Release(pulled);
    float last = s->Progress();
    // Release has already run a frame, in which the pull back may have begun, so the limit is -0.2
    // and not -0.25.
    ASSERT_LT(last, -0.2f);
    for (int i = 0; i < 90; ++i) {
        Frame();
        // The way back has to be steady: it may not reverse, and the check below it keeps it from
        // shooting past 0.
        EXPECT_GE(s->Progress(), last - 1e-6f) << "frame " << i;
        EXPECT_LE(s->Progress(), 1e-6f);
        last = s->Progress();
    }
    // Each frame takes a share of the remaining distance, so the end is approached and not hit
    // exactly.
    EXPECT_NEAR(s->Progress(), 0.0f, 1e-3f);
    EXPECT_EQ(s->speed, 0.0f);
}

TEST_F(ScrollTest, AFlickCoastsOnAfterTheRelease) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 8, 8, {"height_scale", 4.0f})}))});
    MakeEventSystem();
    ScrollComponent* s = ScrollOf(20);
    ASSERT_NE(s, nullptr);
    const Vector2 up(0, 1);
    const Vector2 begun = Grab(Screen({0, -3, 0}), up);
    const Vector2 end = begun + up * (3 * kPixelsPerUnit);
    MoveAlong(begun, end, 3);
    // Released straight after the last move, with no pause, so that the speed of the drag is still
    // there.
    Release(end);
    const float released = s->Progress();
    EXPECT_GT(s->speed, 0.0f);
    // The range is 24 units, so a step of one unit is a speed of at most about 0.042. Losing 5% a
    // frame, that falls below 0.001 in about 73 frames, well within 120.
    Frames(120);
    EXPECT_GT(s->Progress(), released + 0.05f);
    // Coasting adds at most 0.95 / 0.05 = 19 times the speed at release, which leaves room before
    // the end of this tall content.
    EXPECT_LE(s->Progress(), 1.0f);
    EXPECT_EQ(s->speed, 0.0f);
}

TEST_F(ScrollTest, ADragWithoutACameraIsIgnored) {
    Page({NodeTable(20, Table({"scroll", Scroll("UIScroll", 8, 8, {"height_scale", 2.0f})}))}, false);
    ScrollComponent* s = ScrollOf(20);
    ASSERT_NE(s, nullptr);
    // There must be something to scroll, or the drag would be refused for that reason and not for
    // the missing camera.
    ASSERT_NE(s->minValue, s->maxValue);
    Engine::PointerEventData e;
    e.position = {512, 300};
    s->OnBeginDrag(e);
    EXPECT_FALSE(s->scrolling);
    e.position = {512, 500};
    // 200 pixels are about 7.5 of the 8 units, so a drag that was acted on could not be missed.
    s->OnDrag(e);
    EXPECT_EQ(s->Progress(), 0.0f);
    EXPECT_EQ(ScrollOffset(s), -4.0f);
    // Ending a drag that never began must leave no speed behind; the frame after it would show it.
    s->OnEndDrag(e);
    Frame();
    EXPECT_EQ(s->Progress(), 0.0f);

    // A drag that had begun goes on doing nothing once the camera is gone.
    s->scrolling = true;
    s->OnDrag(e);
    EXPECT_EQ(s->Progress(), 0.0f);
}

}  // namespace
