/*
 * Checks the timeline component in its two forms: keyframe tracks that change other nodes of the
 * page, and frame-by-frame animations that pose child nodes matched by name. SetTime writes the
 * pose for a moment directly, while Play and Resume move that time along with a tween as frames
 * pass. Page builds the scene for the tracks; SwfPage builds on it and hands over animation data
 * by calling OnSwfData. The last test gets the data through the book asset manager instead, from
 * files on disk up to the unload.
 */
#include "player/components/TimelineComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "foundation/tween/Tween.h"
#include "tests/player/components/NarrationFixture.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Color32;
using Engine::Vector3;
using ZozuVeradi::Components::BaseComponent;
using ZozuVeradi::Components::TimelineComponent;

namespace {

constexpr int kCamera = 100;
constexpr int kCrab = 10;
constexpr int kFish = 11;
constexpr int kTimeline = 30;

// A key is a list of ease, time in seconds and value. The ease shapes the segment that starts at
// this key, so on the last key it has no segment to shape.
Value Key(const char* ease, float time, float value) { return Value::List({ease, time, value}); }

// A track table: node id -> property -> keys.
Value Track(int node, const char* property, std::initializer_list<Value> keys) {
    return Value::Map({node, Value::Map({property, Value::List(keys)})});
}

// Several properties of several nodes in one table.
Value Tracks(std::initializer_list<std::pair<int, std::pair<const char*, Value>>> entries) {
    // Entries for one node are merged into a single property table. Setting the node again for its
    // second property would replace the first table and lose that track.
    Value out = Value::NewMap();
    for (const auto& [node, prop] : entries) {
        Value* existing = out.AsMap()->Find(Value(node));
        if (!existing) {
            out.AsMap()->Set(Value(node), Value::NewMap());
            existing = out.AsMap()->Find(Value(node));
        }
        existing->AsMap()->Set(Value(prop.first), prop.second);
    }
    return out;
}

Value Keys(std::initializer_list<Value> keys) { return Value::List(keys); }

// Brings an angle of -360 or more into the range from 0 up to 360, so that -180 and 180 compare as
// the same turn: (-180 + 360) mod 360 = 180.
float Degrees(float d) { return std::fmod(d + 360.0f, 360.0f); }

class TimelineComponentTest : public PageComponentTest {
protected:
    // A page with a camera, the crab (node 10) and the fish (node 11) as targets, and node 30
    // holding the timeline table given, with `children` under it.
    Scene* Page(const Value& timeline, std::initializer_list<Value> children = {}, const char* type = "scene2d") {
        Value camera = NodeTable(kCamera, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)});
        Value crab = NodeTable(kCrab, Table({"mesh", QuadMesh(2, 2)}), {"name", "crab", "position", Vector3(1, 2, 3)});
        Value fish = NodeTable(kFish, Table({"mesh", QuadMesh(2, 2)}), {"name", "fish"});
        // The children hang under the holder itself, because a frame-by-frame animation looks for
        // its pieces there.
        Value holder = NodeTable(kTimeline, Table({"timeline", timeline}), {"nodes", Value::List(children)});
        Build({SceneTable(1, type, {camera, crab, fish, holder})});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        Frame();
        return s;
    }

    TimelineComponent* Timeline(int id = kTimeline) {
        Node* n = project->GetNode(id);
        return n ? n->Get<TimelineComponent>() : nullptr;
    }
    // The id must belong to a node of the current page, as the node is used without a null check.
    Engine::Transform* T(int id) { return project->GetNode(id)->transform(); }
};

}  // namespace

// ---- keyframe tracks ------------------------------------------------------------------------

TEST_F(TimelineComponentTest, SeeksLinearKeysAndLeavesTheNodeBeforeTheFirstKey) {
    Page(Table({"timeline", Tracks({{kCrab, {"position.x", Keys({Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 2, 10)})}},
                                    {kFish, {"position.x", Keys({Key("Power0.easeNone", 0.5f, 4), Key("Power0.easeNone", 2, 10)})}}})}));
    TimelineComponent* t = Timeline();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->HasData());
    EXPECT_FALSE(t->IsSWF());
    EXPECT_FLOAT_EQ(t->TotalTime(), 2.0f);
    EXPECT_EQ(t->FramesCount(), 0);
    EXPECT_EQ(t->FrameRate(), 0.0f);

    // Set by hand, so that a write by the fish's track before its first key at 0.5 would be
    // noticed.
    T(kFish)->SetLocalPosition(Vector3(-7, 0, 0));
    // 0.2 of 2 seconds is a tenth of the crab's way from 0 to 10, so x is 1.
    t->SetTime(0.2f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 1.0f);
    // Before the fish's first key: left as it is.
    EXPECT_FLOAT_EQ(T(kFish)->localPosition().x, -7.0f);
    t->SetTime(1);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 5.0f);
    // The other axes keep the placement from the data.
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().z, 3.0f);
    // Past the last key the value stays at 10, but the time is not cut to the total: CurrentTime
    // gives 3.
    t->SetTime(3);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(t->CurrentTime(), 3.0f);
}

TEST_F(TimelineComponentTest, EachEaseNameShapesItsSegment) {
    struct Case {
        const char* ease;
        float at;  // progress through the segment
        float want;
    };
    // The value goes from 0 to 10 within one second, so want is 10 x the eased progress. Power1 to
    // Power4 easeIn raise the progress to the powers 2 to 5: Power2 at 0.5 gives 0.125 and so
    // 1.25. None holds the first value until the next key.
    const Case cases[] = {
        {"None", 0.99f, 0.0f},
        {"Power0.easeNone", 0.25f, 2.5f},
        {"Power1.easeIn", 0.5f, 2.5f},
        {"Power1.easeOut", 0.5f, 7.5f},
        {"Power2.easeIn", 0.5f, 1.25f},
        {"Power3.easeIn", 0.5f, 0.625f},
        {"Power4.easeIn", 0.5f, 0.3125f},
        {"Sine.easeInOut", 0.5f, 5.0f},
        {"Circ.easeIn", 1.0f, 10.0f},
        {"power1.easeIn", 0.25f, 2.5f},  // case matters: linear
        {"Bogus", 0.25f, 2.5f},
    };
    for (const Case& c : cases) {
        // A new page is built for each ease, so the timeline has to be fetched again as well.
        Page(Table({"timeline", Track(kCrab, "position.x", {Key(c.ease, 0, 0), Key("Power0.easeNone", 1, 10)})}));
        TimelineComponent* t = Timeline();
        ASSERT_NE(t, nullptr);
        t->SetTime(c.at);
        EXPECT_NEAR(T(kCrab)->localPosition().x, c.want, 1e-4f) << c.ease;
    }
    // Without a name the key plays linearly too.
    Page(Table({"timeline", Track(kCrab, "position.x", {Value::List({Value(), 0.0f, 0.0f}), Key("x", 1, 10)})}));
    Timeline()->SetTime(0.5f);
    EXPECT_NEAR(T(kCrab)->localPosition().x, 5.0f, 1e-4f);
}

TEST_F(TimelineComponentTest, HoldKeyJumpsAtTheNextKey) {
    Page(Table({"timeline", Track(kCrab, "position.y", {Key("None", 0, 1), Key("None", 1, 6), Key("Power0.easeNone", 2, 8)})}));
    TimelineComponent* t = Timeline();
    t->SetTime(0.999f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().y, 1.0f);
    // A time equal to a key's time belongs to the segment that starts there, so the jump to 6
    // comes at exactly 1.0 and not just after it.
    t->SetTime(1.0f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().y, 6.0f);
    t->SetTime(1.5f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().y, 6.0f);
}

TEST_F(TimelineComponentTest, RotationIsInRadiansAndScaleAndOpacityFollow) {
    Page(Table({"timeline", Tracks({{kCrab, {"rotation.z", Keys({Key("Power0.easeNone", 0, 3.1415927f)})}},
                                    {kCrab, {"scale.y", Keys({Key("Power0.easeNone", 0, 1), Key("Power0.easeNone", 1, 3)})}},
                                    {kFish, {"_opacity", Keys({Key("Power0.easeNone", 0, 1), Key("Power0.easeNone", 1, 0)})}}})}));
    TimelineComponent* t = Timeline();
    // The track sets the default opacity back to 1, so its own value of 0.5 is what shows. The
    // default is changed here first to make that visible.
    project->GetNode(kFish)->SetDefaultOpacity(0.5f);
    t->SetTime(0.5f);
    // A track with a single key holds its value from that key on; pi radians are 180 degrees.
    EXPECT_NEAR(Degrees(T(kCrab)->localEulerAngles().z), 180.0f, 1e-3f);
    EXPECT_FLOAT_EQ(T(kCrab)->localScale().y, 2.0f);
    EXPECT_FLOAT_EQ(T(kCrab)->localScale().x, 1.0f);
    Node* fish = project->GetNode(kFish);
    EXPECT_FLOAT_EQ(fish->Opacity(), 0.5f);
    EXPECT_FLOAT_EQ(fish->DefaultOpacity(), 1.0f);
    // 0.5 x 255 = 127.5, cut to 127.
    EXPECT_EQ(MeshOf(kFish)->color.a, 127);
}

TEST_F(TimelineComponentTest, SeekingBackwardsFindsTheRightSegment) {
    Page(Table({"timeline", Track(kCrab, "position.x",
                                  {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 2, 20), Key("Power0.easeNone", 4, 40),
                                   Key("Power0.easeNone", 6, 60)})}));
    TimelineComponent* t = Timeline();
    t->SetTime(5);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 50.0f);
    // currentIndex is the key where the segment in use begins. Time 5 lies between the keys at 4
    // and 6, so it is 2.
    EXPECT_EQ(t->timelines.at(0).currentIndex, 2);
    // The remembered index must not be a lower limit for the search: time 1 lies before the
    // segment that starts at key 2.
    t->SetTime(1);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 10.0f);
    EXPECT_EQ(t->timelines.at(0).currentIndex, 0);
    t->SetTime(6.5f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 60.0f);
}

TEST_F(TimelineComponentTest, KeysOutOfOrderAreSortedByTime) {
    // The later key comes first in the data. Once sorted, time 1 is halfway from 0 to 20; in data
    // order the segment would run backwards in time.
    Page(Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 2, 20), Key("Power0.easeNone", 0, 0)})}));
    TimelineComponent* t = Timeline();
    EXPECT_FLOAT_EQ(t->TotalTime(), 2.0f);
    t->SetTime(1);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 10.0f);
}

TEST_F(TimelineComponentTest, UnknownTargetsAndPropertiesAreSkipped) {
    // 999 names nothing, 1 is the scene, "7" is not an integer key, "wobble" is no property,
    // an empty key list gives no track; the crab's track still plays.
    Value table = Tracks({{999, {"position.x", Keys({Key("Power0.easeNone", 0, 5)})}},
                          {1, {"position.x", Keys({Key("Power0.easeNone", 0, 5)})}},
                          {kFish, {"wobble", Keys({Key("Power0.easeNone", 0, 5)})}},
                          {kFish, {"position.y", Keys({})}},
                          {kCrab, {"position.x", Keys({Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 4)})}}});
    table.AsMap()->Set(Value("7"), Value::Map({"position.x", Keys({Key("Power0.easeNone", 0, 9)})}));
    Page(Table({"timeline", table}));
    TimelineComponent* t = Timeline();
    ASSERT_NE(t, nullptr);
    // Six tracks go in. The text key and the empty key list give none, so four are left, of which
    // two have a target and two are kept without one.
    ASSERT_EQ(t->timelines.size(), 4u);
    int targets = 0;
    for (const auto& track : t->timelines) targets += track.target ? 1 : 0;
    EXPECT_EQ(targets, 2);
    const Vector3 fish = T(kFish)->localPosition();
    t->SetTime(0.5f);
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(T(kFish)->localPosition().x, fish.x);
    EXPECT_FLOAT_EQ(T(kFish)->localPosition().y, fish.y);
    EXPECT_FLOAT_EQ(project->scenes.at(0)->transform()->localPosition().x, 0.0f);
}

TEST_F(TimelineComponentTest, DepthTrackOfACameraOnlyPlaysOnA3DScene) {
    Value table = Table({"timeline", Track(kCamera, "position.z", {Key("Power0.easeNone", 0, -5)})});
    Page(table);
    // In the 2D scene the track gets no target, so the seek leaves the camera at the -20 from its
    // node table.
    Timeline()->SetTime(0);
    EXPECT_FLOAT_EQ(T(kCamera)->localPosition().z, -20.0f);
    EXPECT_FALSE(Timeline()->timelines.at(0).target);

    Page(Table({"timeline", Track(kCamera, "position.z", {Key("Power0.easeNone", 0, -5)})}), {}, "scene3d");
    Timeline()->SetTime(0);
    EXPECT_FLOAT_EQ(T(kCamera)->localPosition().z, -5.0f);
}

TEST_F(TimelineComponentTest, ADepthChangeReordersTheTargetOnly) {
    Page(Table({"timeline", Tracks({{kCrab, {"position.z", Keys({Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, -50)})}},
                                    {kFish, {"position.x", Keys({Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 1)})}}})}));
    MeshComponent* crab = MeshOf(kCrab);
    MeshComponent* fish = MeshOf(kFish);
    // Both orders are read before the seek because the check is about the change. The crab's depth
    // moves while the fish only moves in x, so the fish must keep its place.
    const int32_t crabBefore = crab->SortingOrder();
    const int32_t fishBefore = fish->SortingOrder();
    Timeline()->SetTime(1);
    // Nearer the camera: drawn later.
    EXPECT_GT(crab->SortingOrder(), crabBefore);
    EXPECT_EQ(crab->SortingOrder(), crab->VirtualRenderOrder());
    EXPECT_EQ(fish->SortingOrder(), fishBefore);
}

TEST_F(TimelineComponentTest, PlayRunsToTheEndThenRestoresThePoseAndCompletes) {
    Page(Table({"timeline", Tracks({{kCrab, {"position.x", Keys({Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 0.5f, 10)})}},
                                    {kFish, {"_opacity", Keys({Key("Power0.easeNone", 0, 1), Key("Power0.easeNone", 0.5f, 0.2f)})}}})}));
    TimelineComponent* t = Timeline();
    // Play remembers the pose it finds, so it is this -3 that has to come back, not the 0 of the
    // first key or the 1 from the node table.
    T(kCrab)->SetLocalPosition(Vector3(-3, 2, 3));
    int completions = 0;
    t->Play(0, [&] {
        ++completions;
        // The pose is back before the caller hears of the end.
        EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, -3.0f);
    });
    EXPECT_TRUE(t->IsPlaying());
    float maxX = -100;
    // 20 frames of 1/60 are a third of a second, which brings x to about 6.7 of 10. The 20 frames
    // after that run past the end at 0.5.
    for (int i = 0; i < 20; ++i) {
        Frame(1.0f / 60.0f);
        maxX = std::max(maxX, T(kCrab)->localPosition().x);
    }
    EXPECT_GT(maxX, 5.0f);
    for (int i = 0; i < 20; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, -3.0f);
    EXPECT_FLOAT_EQ(project->GetNode(kFish)->Opacity(), 1.0f);
    // The pose is put back, but the time stays at the end.
    EXPECT_FLOAT_EQ(t->CurrentTime(), 0.5f);
}

TEST_F(TimelineComponentTest, PlayFromOutsideTheRangeStartsAtZero) {
    Page(Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 5, 50)})}));
    TimelineComponent* t = Timeline();
    // 7 is past the end and -1 before the start, so both runs begin at 0 and need the full 5
    // seconds. From 2 there are 5 - 2 = 3 left.
    t->Play(7);
    EXPECT_FLOAT_EQ(t->CurrentTime(), 0.0f);
    ASSERT_TRUE(t->tween);
    EXPECT_FLOAT_EQ(t->tween->time, 5.0f);
    t->Play(-1);
    EXPECT_FLOAT_EQ(t->tween->time, 5.0f);
    t->Play(2);
    EXPECT_FLOAT_EQ(t->tween->time, 3.0f);
    // Play writes the pose of its start time at once, before a frame runs: at 2 seconds x is 20.
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 20.0f);
}

TEST_F(TimelineComponentTest, PlayAtTheEndCompletesAtOnceAndLetsGoOfItsTween) {
    Page(Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 10)})}));
    TimelineComponent* t = Timeline();
    int completions = 0;
    // A start equal to the total is still in range, but leaves nothing to play. The callback
    // therefore comes from within Play, and no finished tween may be left behind that keeps
    // IsPlaying true.
    t->Play(1, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsPlaying());
}

TEST_F(TimelineComponentTest, PauseKeepsTheTimeResumeGoesOnStopRewinds) {
    Page(Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 10)})}));
    TimelineComponent* t = Timeline();
    int completions = 0;
    t->Play(0, [&] { ++completions; });
    // 30 frames of 1/60 are about half a second, so the pause falls near the middle of the track.
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60.0f);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    const float paused = t->CurrentTime();
    EXPECT_GT(paused, 0.3f);
    EXPECT_LT(paused, 0.7f);
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(t->CurrentTime(), paused);
    EXPECT_EQ(completions, 0);

    // About 5 here, while the crab stood at 1 when Play began, so the check after the resumed run
    // can tell which pose was restored.
    const float pausedX = T(kCrab)->localPosition().x;
    // Both callbacks add to the same counter. A count of 1 at the end shows that the one given to
    // Play did not run as well.
    t->Resume([&] { ++completions; });
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    // The pose restored at the end is the one of the resume.
    EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, pausedX);

    // This run has no callback, so a count of 2 further down would mean that an old one was still
    // being held.
    t->Play(0);
    Frame();
    t->Stop();
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FLOAT_EQ(t->CurrentTime(), 0.0f);
    // A stopped run never completes.
    for (int i = 0; i < 90; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TimelineComponentTest, DisablingStopsPlayback) {
    Page(Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 10)})}));
    TimelineComponent* t = Timeline();
    bool completed = false;
    t->Play(0, [&] { completed = true; });
    Frame();
    // Disabling works like Stop: the time goes back to 0 and the callback is let go without being
    // called.
    t->SetEnabled(false);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FLOAT_EQ(t->CurrentTime(), 0.0f);
    for (int i = 0; i < 90; ++i) Frame(1.0f / 60.0f);
    EXPECT_FALSE(completed);
}

TEST_F(TimelineComponentTest, TheBookDataIsLeftAsItIsAndCopiesKeepTheirTracks) {
    Value table = Table({"timeline", Track(kCrab, "position.x", {Key("Power0.easeNone", 0, 0), Key("Power0.easeNone", 1, 8)})});
    Scene* s = Page(table);
    TimelineComponent* original = Timeline();
    ASSERT_NE(original, nullptr);
    // Reading the tracks must not take them out of the book data, since node 40 below is built
    // from this same table.
    EXPECT_TRUE(table.AsMap()->Contains("timeline"));

    // A node made later from the same table, and one made through the copy path.
    Node* again = s->CreateChild<Node>(NodeTable(40, Table({"timeline", table})).AsMap());
    Node* copy = s->CreateChild<Node>(
        NodeTable(41, Table({"timeline", Table({"original", BaseComponent::OriginalValue(original)})})).AsMap());
    for (Node* n : {again, copy}) {
        ASSERT_NE(n, nullptr);
        auto* c = n->Get<TimelineComponent>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->SameSettings(*original));
        ASSERT_EQ(c->timelines.size(), 1u);
        EXPECT_FLOAT_EQ(c->TotalTime(), 1.0f);
        c->Reset();
        c->SetTime(0.5f);
        EXPECT_FLOAT_EQ(T(kCrab)->localPosition().x, 4.0f);
        // Moves the crab away from 4, so that the second timeline has to bring it there itself and
        // cannot pass on the result of the first.
        T(kCrab)->SetLocalPosition(Vector3::zero);
    }
}

// ---- frame-by-frame animations ------------------------------------------------------------

namespace {

// keys is a flat list of key, value pairs. An empty list still makes a frame that shows its piece,
// whereas a null Value in a timeline hides it.
Value FrameAt(std::initializer_list<Value> keys) { return Value::Map(keys); }

// Each entry of timelines is the list of frames of one piece; extra adds pairs such as pivotX to
// the character itself.
Value Character(int id, std::initializer_list<Value> timelines, std::initializer_list<Value> extra = {}) {
    Value c = Value::Map({"id", id, "timelines", Value::List(timelines)});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) c.AsMap()->Set(items[i], items[i + 1]);
    return c;
}

// frames and rate are taken as Values so that a test can also pass null, text or numbers that make
// no sense.
Value Swf(Value frames, Value rate, std::initializer_list<Value> characters, int maxDepth = 0) {
    return Value::Map({"frames", frames, "frameRate", rate, "maxDepth", maxDepth, "characters", Value::List(characters)});
}

Value Piece(int id, const char* name) { return NodeTable(id, Table({"mesh", QuadMesh(2, 2)}), {"name", name}); }

class SwfTimelineTest : public TimelineComponentTest {
protected:
    // Node 30 plays "walk"; its children 31 ("7") and 32 ("7_1") are the pieces.
    TimelineComponent* SwfPage(const Value& swf) {
        // Pieces find their nodes by name: the character's id for its first timeline, the id with
        // _1 for its second.
        Page(Table({"swf", "walk"}), {Piece(31, "7"), Piece(32, "7_1")});
        TimelineComponent* t = Timeline();
        if (t) t->OnSwfData(swf.AsMap());
        return t;
    }
    bool Shown(int id) { return MeshOf(id)->Visible(); }
};

}  // namespace

TEST_F(SwfTimelineTest, TotalTimeAndFramesFollowTheFrameRate) {
    std::vector<Value> frames;
    // 50 pixels are one unit, so frame i puts the piece at x = i.
    for (int i = 0; i < 24; ++i) frames.push_back(FrameAt({"translateX", 50.0f * i}));
    Value list = Value::NewList();
    for (const Value& f : frames) list.AsList()->push_back(f);
    TimelineComponent* t = SwfPage(Swf(24, 12.0f, {Value::Map({"id", 7, "timelines", Value::List({list})})}));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->IsSWF());
    EXPECT_FLOAT_EQ(t->TotalTime(), 2.0f);
    EXPECT_EQ(t->FramesCount(), 24);
    EXPECT_FLOAT_EQ(t->FrameRate(), 12.0f);
    // 1.99 x 12 = 23.88, cut to frame 23. Times and frames outside the animation end up on the
    // nearest valid frame, 0 or 23.
    t->SetTime(1.99f);
    EXPECT_EQ(t->CurrentFrame(), 23);
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 23.0f);
    t->SetTime(5);
    EXPECT_EQ(t->CurrentFrame(), 23);
    t->SetTime(-1);
    EXPECT_EQ(t->CurrentFrame(), 0);
    t->SetFrame(1000);
    EXPECT_EQ(t->CurrentFrame(), 23);
    t->Stop();
    EXPECT_EQ(t->CurrentFrame(), 0);
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 0.0f);
}

TEST_F(SwfTimelineTest, MissingValuesComeFromThePreviousShownFrameAndEmptySlotsHide) {
    Value timeline = Value::List({FrameAt({"translateX", 100.0f, "translateY", 50.0f, "rotate0", 0.5f, "scaleX", 2.0f,
                                           "colorMulti", Color32(255, 128, 0, 255)}),
                                  FrameAt({"translateY", 25}), Value(), FrameAt({"clipDepth", 3, "translateX", 999.0f}),
                                  FrameAt({"scaleY", 3.0f})});
    TimelineComponent* t = SwfPage(Swf(5, 10.0f, {Character(7, {timeline})}));
    ASSERT_TRUE(t->IsSWF());
    // Frame 1 gives just translateY, so x comes from frame 0: 100 pixels are 2 units.
    t->SetFrame(1);
    EXPECT_TRUE(Shown(31));
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(T(31)->localPosition().y, 0.5f);
    t->SetFrame(2);
    EXPECT_FALSE(Shown(31));
    t->SetFrame(3);  // a mask layer counts as empty
    EXPECT_FALSE(Shown(31));
    t->SetFrame(4);
    EXPECT_TRUE(Shown(31));
    // Frame 4 takes what it lacks from frame 1, the last one shown, which has part of it from
    // frame 0. Frames 2 and 3 are passed over, so the 999 of the mask frame must not turn up here.
    const auto* f = t->swfData->timelines.at(0).GetFrame(4);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->translateX, 2.0f);
    EXPECT_FLOAT_EQ(f->translateY, 0.5f);
    EXPECT_FLOAT_EQ(f->rotate0, 0.5f);
    EXPECT_FLOAT_EQ(f->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(f->scaleY, 3.0f);
    EXPECT_EQ(f->color, Color32(255, 128, 0, 255));
    // Before any values: zeros, scale 1, opaque white.
    const Value fresh = Swf(1, 10.0f, {Character(7, {Value::List({FrameAt({})})})});
    t->OnSwfData(fresh.AsMap());
    // Fetched again, since the earlier pointer led into the data that the new animation has
    // replaced.
    f = t->swfData->timelines.at(0).GetFrame(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->translateX, 0.0f);
    EXPECT_EQ(f->scaleX, 1.0f);
    EXPECT_EQ(f->scaleY, 1.0f);
    EXPECT_EQ(f->color, Color32(255, 255, 255, 255));
}

TEST_F(SwfTimelineTest, FramesTransformTheVerticesAndTintTheColours) {
    Value timeline = Value::List({FrameAt({"scaleX", 2.0f, "rotate1", 0.5f, "colorMulti", Color32(255, 128, 0, 255)})});
    TimelineComponent* t = SwfPage(Swf(1, 10.0f, {Character(7, {timeline}, {"pivotX", 50.0f})}));
    MeshComponent* piece = MeshOf(31);
    const std::vector<Vector3> before = piece->GetMesh()->vertices();
    t->SetFrame(0);
    const std::vector<Vector3> after = piece->GetMesh()->vertices();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The pivot offset comes first, then scale and skew. A vertex at (1, 1) goes to x = (1 +
        // 2) x 2 - 1 x 0.5 = 5.5 and keeps y = 1, as rotate0 is 0 and scaleY is 1.
        const float x = before[i].x + 2.0f * 1.0f;  // pivotX: 50 px is one unit
        EXPECT_FLOAT_EQ(after[i].x, x * 2.0f - before[i].y * 0.5f);
        EXPECT_FLOAT_EQ(after[i].y, before[i].y);
    }
    EXPECT_EQ(piece->GetMesh()->colors32().at(0), Color32(255, 128, 0, 255));
}

TEST_F(SwfTimelineTest, TimelinesOfOneCharacterDriveNumberedNodes) {
    TimelineComponent* t = SwfPage(Swf(2, 10.0f, {Character(7, {Value::List({FrameAt({"translateX", 50.0f}), Value()}),
                                                             Value::List({Value(), FrameAt({"translateX", 100.0f})})}),
                                                 Character(8, {Value::List({FrameAt({})})})}));
    // One entry per timeline and not per character: two for character 7 and one for character 8,
    // in the order of the data.
    ASSERT_EQ(t->swfData->timelines.size(), 3u);
    EXPECT_EQ(t->swfData->timelines[0].name, "7");
    EXPECT_EQ(t->swfData->timelines[1].name, "7_1");
    EXPECT_EQ(t->swfData->timelines[2].name, "8");
    // No node is named "8": that piece is not shown, the others are.
    EXPECT_FALSE(t->swfData->timelines[2].meshComponent);
    // The two lists of character 7 take turns, with a null in one where the other has a frame, so
    // one of the two nodes shows at a time.
    t->SetFrame(0);
    EXPECT_TRUE(Shown(31));
    EXPECT_FALSE(Shown(32));
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 1.0f);
    t->SetFrame(1);
    EXPECT_FALSE(Shown(31));
    EXPECT_TRUE(Shown(32));
    EXPECT_FLOAT_EQ(T(32)->localPosition().x, 2.0f);
}

TEST_F(SwfTimelineTest, DepthsOrderThePiecesAboveTheirParent) {
    TimelineComponent* t = SwfPage(Swf(2, 10.0f,
                                       {Character(7, {Value::List({FrameAt({"depth", 4}), FrameAt({"depth", 2.9f})})}),
                                        Character(7, {Value::List({FrameAt({"depth", -1}), FrameAt({})})})},
                                       3));
    // The limits follow the depths found in the frames: the table states a maximum of 3, but a
    // frame at depth 4 raises it.
    EXPECT_EQ(t->swfData->minDepth, -1);
    EXPECT_EQ(t->swfData->maxDepth, 4);
    MeshComponent* a = MeshOf(31);
    MeshComponent* b = MeshOf(32);
    t->SetFrame(0);
    // The lowest depth has to land just above the parent: -1 + 2 puts it at parent + 1, and depth
    // 4 lands at parent + 6.
    EXPECT_EQ(a->hierarchyIndexOverride, 4 + a->hieraryIndexParent + 1 + 1);
    EXPECT_EQ(b->hierarchyIndexOverride, -1 + b->hieraryIndexParent + 1 + 1);
    EXPECT_EQ(a->SortingOrder(), a->VirtualRenderOrder());
    t->SetFrame(1);
    // A float depth is cut toward zero; a frame without one keeps the one before.
    EXPECT_EQ(a->hierarchyIndexOverride, 2 + a->hieraryIndexParent + 1 + 1);
    EXPECT_EQ(b->hierarchyIndexOverride, -1 + b->hieraryIndexParent + 1 + 1);
}

TEST_F(SwfTimelineTest, AnimationsWithoutFramesOrFrameRateAreRefused) {
    struct Case {
        Value frames;
        Value rate;
    };
    // The total time is frames divided by rate, so both must be positive and the result finite.
    // The smallest denormal is above 0, but 24 divided by it overflows a float to infinity. Null
    // and text are refused too.
    const Case cases[] = {{24, 0.0f}, {24, -12.0f}, {24, std::numeric_limits<float>::quiet_NaN()},
                          {24, std::numeric_limits<float>::infinity()},
                          {24, std::numeric_limits<float>::denorm_min()}, {0, 12.0f}, {-5, 12.0f}, {Value(), 12.0f},
                          {24, "fast"}};
    for (const Case& c : cases) {
        // A valid animation is loaded first in each round, so refused data has to clear it and may
        // not leave it in place.
        TimelineComponent* t = SwfPage(Swf(24, 12.0f, {Character(7, {Value::List({FrameAt({})})})}));
        ASSERT_TRUE(t->IsSWF());
        // Emptied here, so that the single error counted below comes from the refused data.
        log.Clear();
        t->OnSwfData(Swf(c.frames, c.rate, {Character(7, {Value::List({FrameAt({"translateX", 100.0f})})})}).AsMap());
        EXPECT_FALSE(t->IsSWF()) << c.frames.ToString() << " " << c.rate.ToString();
        EXPECT_FALSE(t->HasData());
        EXPECT_EQ(t->TotalTime(), 0.0f);
        EXPECT_EQ(t->FramesCount(), 0);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        // Without data these calls must change nothing, which the untouched position at the end
        // confirms.
        t->SetTime(1.0f);
        t->SetFrame(3);
        t->Play(0);
        EXPECT_FALSE(t->IsPlaying());
        EXPECT_FLOAT_EQ(T(31)->localPosition().x, 0.0f);
    }
    // A release of the asset clears it without complaint.
    TimelineComponent* t = SwfPage(Swf(24, 12.0f, {}));
    log.Clear();
    t->OnSwfData(nullptr);
    EXPECT_FALSE(t->IsSWF());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(SwfTimelineTest, AHugeFrameCountWithShortListsAllocatesOnlyTheListsRead) {
    // The stated frame count is the largest int32, while the list holds two entries. Storage has
    // to follow the list, as room for the count would mean over two billion entries.
    const int32_t huge = std::numeric_limits<int32_t>::max();
    TimelineComponent* t =
        SwfPage(Swf(huge, 24.0f, {Character(7, {Value::List({FrameAt({"translateX", 50.0f}), FrameAt({"translateX", 100.0f})})})}));
    ASSERT_TRUE(t->IsSWF());
    EXPECT_EQ(t->FramesCount(), huge);
    EXPECT_EQ(t->swfData->timelines.at(0).frames.size(), 2u);
    t->SetFrame(1);
    EXPECT_TRUE(Shown(31));
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 2.0f);
    // Past the end of its list a piece is simply not shown.
    t->SetTime(1e9f);
    // 1e9 x 24 is 2.4e10, more than an int32 holds. Converting such a float to an int is undefined
    // in C++, so the value has to be limited before the conversion.
    EXPECT_EQ(t->CurrentFrame(), huge - 1);
    EXPECT_FALSE(Shown(31));
}

TEST_F(SwfTimelineTest, ALongFrameChainResolvesWithoutRecursion) {
    // Later frames give just rotate0, so the last one gets translateX and scaleY from frame 0,
    // 99999 steps back. One nested call per step could run out of stack, so the chain has to be
    // walked in a loop.
    constexpr int kFrames = 100000;
    Value list = Value::NewList();
    list.AsList()->reserve(kFrames);
    list.AsList()->push_back(FrameAt({"translateX", 150.0f, "scaleY", 2.0f}));
    for (int i = 1; i < kFrames; ++i) list.AsList()->push_back(FrameAt({"rotate0", static_cast<float>(i)}));
    TimelineComponent* t = SwfPage(Swf(kFrames, 60.0f, {Character(7, {list})}));
    // Goes straight to the last frame, so a single call has to resolve the whole chain behind it.
    t->SetFrame(kFrames - 1);
    const auto* last = t->swfData->timelines.at(0).GetFrame(kFrames - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->translateX, 3.0f);
    EXPECT_FLOAT_EQ(last->scaleY, 2.0f);
    EXPECT_FLOAT_EQ(last->rotate0, static_cast<float>(kFrames - 1));
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 3.0f);
    // Everything on the way was resolved once.
    EXPECT_TRUE(t->swfData->timelines.at(0).frames.at(kFrames / 2)->ready);
}

TEST_F(SwfTimelineTest, EnablingShowsTheFirstFrame) {
    TimelineComponent* t = SwfPage(Swf(3, 10.0f, {Character(7, {Value::List({FrameAt({"translateX", 50.0f}),
                                                                             FrameAt({"translateX", 100.0f})})})}));
    t->SetFrame(1);
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 2.0f);
    t->SetEnabled(false);
    // Moved by hand while the timeline is off, so the x of 1 below has to come from enabling it.
    T(31)->SetLocalPosition(Vector3(9, 9, 0));
    t->SetEnabled(true);
    // The pose of the first frame is applied, yet the current frame reads -1 and not 0, so the two
    // must not be taken for the same thing here.
    EXPECT_EQ(t->CurrentFrame(), -1);
    EXPECT_FLOAT_EQ(T(31)->localPosition().x, 1.0f);
}

// ---- the asset, delivered by the book asset manager --------------------------------------

namespace {

class SwfAssetTest : public narration::NarrationTest {};

}  // namespace

TEST_F(SwfAssetTest, TheAnimationArrivesWithItsScenesAssets) {
    const std::string dir = root_ + "/book";
    Engine::Files::CreateDirectories(dir);
    const Value walk = Swf(4, 8.0f, {Character(7, {Value::List({FrameAt({"translateX", 50.0f}), FrameAt({"translateX", 150.0f})})})});
    // The table is encoded first and compressed second, so reading it means undoing these in
    // reverse. Both files have to be on disk before Initialize is called.
    Engine::Files::WriteAtomic(dir + "/walk.borlzf", Lzf::Compress(BOR::Encode(walk)));
    // out.data lists the files of the book; the timeline asks for this one as walk, without its
    // extension.
    Engine::Files::WriteAtomic(dir + "/out.data",
                               BOR::Encode(Value::Map({"converter_version", 2, "files", Value::List({"walk.borlzf"})})));
    bool done = false, failed = false;
    // Either callback ends the wait, so done is asserted afterwards to tell success from failure.
    assets->Initialize(dir, [&](const MapPtr&) { done = true; }, [&] { failed = true; });
    ASSERT_TRUE(StepUntil([&] { return done || failed; }, 120));
    ASSERT_TRUE(done);

    Value piece = narration::NodeTable(31, narration::Table({"mesh", QuadMesh(2, 2)}), {"name", "7"});
    Value holder = narration::NodeTable(30, narration::Table({"timeline", narration::Table({"swf", "walk"})}),
                                        {"nodes", Value::List({piece})});
    Build({narration::SceneTable(1, "scene2d", {holder})});
    Scene* s = SceneOf(1);
    ASSERT_NE(s, nullptr);
    auto* t = NodeOf(30)->Get<TimelineComponent>();
    ASSERT_NE(t, nullptr);
    // Building the page does not bring the animation yet; it is there once the scene has been
    // shown.
    EXPECT_FALSE(t->IsSWF());
    Show(s);
    ASSERT_TRUE(t->IsSWF());
    EXPECT_FLOAT_EQ(t->TotalTime(), 0.5f);
    // 0.125 x 8 = 1, so this is frame 1, whose 150 pixels are 3 units.
    t->SetTime(0.125f);
    EXPECT_EQ(t->CurrentFrame(), 1);
    EXPECT_FLOAT_EQ(NodeOf(31)->transform()->localPosition().x, 3.0f);

    bool unloaded = false;
    assets->Unload(s, [&] { unloaded = true; });
    // Waits for the callback as well as for the timeline to lose its data, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(StepUntil([&] { return unloaded && !t->IsSWF(); }, 240));
    EXPECT_EQ(t->TotalTime(), 0.0f);
}
