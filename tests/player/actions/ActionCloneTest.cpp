// Every registered action kind, cloned: the clone holds the same settings as its original and
// does the same on a small page; the subscriptions it makes for itself drop when it goes.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Messages.h"
#include "player/actions/AudioAction.h"
#include "player/actions/BaseAction.h"
#include "player/actions/CameraZoneAction.h"
#include "player/actions/CounterAction.h"
#include "player/actions/ChangeLocaleAction.h"
#include "player/actions/CustomCompleteAction.h"
#include "player/actions/DispatcherAction.h"
#include "player/actions/DragAction.h"
#include "player/actions/DragAndDrop.h"
#include "player/actions/ColoringAction.h"
#include "player/actions/GlowAction.h"
#include "player/actions/SetBrushAction.h"
#include "player/actions/SetColorAction.h"
#include "player/actions/SenderAction.h"
#include "player/actions/HintAction.h"
#include "player/actions/InfluenceAction.h"
#include "player/actions/InstantiateAction.h"
#include "player/actions/OpenURL.h"
#include "player/actions/PopupAction.h"
#include "player/actions/InstantiateGroupAction.h"
#include "player/actions/ScreenTapAction.h"
#include "player/actions/SwipeAction.h"
#include "player/actions/TapAction.h"
#include "player/actions/TimelineControlsAction.h"
#include "player/actions/TriggerAction.h"
#include "engine/physics/MeshCollider.h"
#include "player/components/AudioComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/GlowMeshComponent.h"
#include "player/tree/ComponentFactory.h"
#include "player/tree/ActionFactory.h"
#include "engine/input/PointerEventData.h"
#include "player/switch/SceneSwitchServices.h"
#include "tests/player/components/NarrationFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace narration;
using ZozuVeradi::ActionFactory;
using ZozuVeradi::Actions::AudioAction;
using ZozuVeradi::Actions::BaseAction;
using ZozuVeradi::Actions::CameraZoneAction;
using ZozuVeradi::Actions::CounterAction;
using ZozuVeradi::Actions::CustomCompleteAction;
using ZozuVeradi::Actions::DispatcherAction;
using ZozuVeradi::Actions::SenderAction;
using ZozuVeradi::Actions::InfluenceAction;
using ZozuVeradi::Actions::InstantiateAction;
using ZozuVeradi::Actions::InstantiateGroupAction;
using ZozuVeradi::Actions::ScreenTapAction;
using ZozuVeradi::Actions::SwipeAction;
using ZozuVeradi::Actions::TapAction;
using ZozuVeradi::Actions::TimelineControlsAction;
using ZozuVeradi::Actions::TriggerAction;

namespace {

// The action under test is 1. Counters 2, 3 and 4 count its "Start", "Complete" and "Stop"
// exits; audio action 6 plays "chime" for the volume action. Node 11 is the target node; node
// 12 holds a frame animation of four frames.
constexpr int kUnderTest = 1;
// Printed by Seconds as "0.50", which is the clip length the Audio and TapTween rows expect.
constexpr float kChimeSeconds = 0.5f;

// Declared early because the function members of Case take the fixture by reference, while the
// fixture itself needs Case.
class ActionCloneTest;

// One row of the table. The data fields shape the page and the actions, the functions drive a run,
// and the expected text is compared with what RunAndReset returns. Rows are filled by position and
// leave out trailing fields, so a new field belongs at the end, or all rows need a change.
struct Case {
    // Keys added to the action's table.
    std::vector<Value> data;
    // Keys that change a setting, for a second action that must not compare equal.
    std::vector<Value> otherData;
    // Frames stepped after the run.
    int frames = 1;
    // The counters of "Start", "Complete" and "Stop" afterwards, and what `extra` says.
    std::string expected;
    // Runs the action (Start without one).
    std::function<void(ActionCloneTest&, BaseAction&)> run;
    // What else the run left, in words.
    std::function<std::string(ActionCloneTest&, BaseAction&)> extra;
    // Extra relations, (exit, counter) pairs.
    std::vector<std::pair<const char*, int>> exits;
    // The components of node 11 (none when null).
    Value targetComponents;
};

// Two fixed decimals keep float noise out of the compared text. It also prints volumes, opacities
// and zooms, not just times.
std::string Seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

Value Objects() { return Value::List({11}); }

// Frame i is one triangle moved i units to the right, so the four frames differ in shape position
// but share the same index pattern.
Value FourFrames() {
    Value frames = Value::NewList();
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(i);
        frames.AsList()->push_back(
            Table({"vertices", Value::TypedArray(std::vector<Engine::Vector3>{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}),
                   "indices", Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2})})}));
    }
    return Table({"frame_animation", Table({"frames", frames})});
}
// Component 7 of the instantiate-group case.
Value GroupedMove() {
    // The way in is child 9: when it starts, its relation starts transform 8, which moves node 11
    // to local x 3 in 0.1 seconds.
    Value in = Value::Map({"type", "ComponentIn", "id", 9, "relations",
                           Value::List({Value::Map({"action", 8, "in", "Start", "out", "Start"})})});
    // The target names node 11 by id. In the cloned group that id must lead to the copied node, or
    // the original would move instead.
    Value move = Value::Map({"type", "Transform", "id", 8, "objects", Value::List({11}), "transform_type", "position",
                             "time", 0.1f, "target_vector", Engine::Vector3(3, 0, 0), "is_local", true, "ease_type",
                             "easeNone"});
    return Value::Map({"type", "Component", "id", 7, "actions", Value::List({in, move})});
}

// Takes the send-message case's message on the player's object.
class CloneMessageSink : public Engine::Behaviour {
public:
    std::string got;
    // Text is appended rather than replaced, so a message delivered twice would read "hihi" and
    // fail the row.
    void CloneProbeMessage(const std::string& s) { got += s; }
};

// The registration runs while the program's globals are set up, before any test. Its result is
// kept so that the test can assert it instead of failing later with a missing message.
const bool g_sinkOpen =
    Engine::Messages::RegisterOpenToBooks<CloneMessageSink>("CloneProbeMessage", &CloneMessageSink::CloneProbeMessage);

// The table: every real class of the action library. Kinds that are not built yet stand in
// through the placeholder, which fires "Start" as the base does.
const std::map<std::string, Case>& Cases() {
    // The map is built on the first call and shared from then on. Callers get it as const, so a
    // test copies its row before AddExtras changes it.
    static const std::map<std::string, Case> cases = [] {
        std::map<std::string, Case> c;
        // The braces after Case hold keys and values in turn. "1 0 0" reads as one "Start", no
        // "Complete" and no "Stop".
        c["Audio"] = Case{{"audio", Table({"key", "chime"}), "tag", "SoundFX"},
                          {"loop", true},
                          5,
                          // Still playing: a clone without its clip would have completed at once.
                          "1 0 0 clip " + Seconds(kChimeSeconds) + " paused 1",
                          {},
                          [](ActionCloneTest&, BaseAction& a) {
                              // The row is keyed by kind, so the cast fits the action it is given.
                              // A missing clip prints as 0.00 instead of failing on a null
                              // pointer.
                              auto& audio = static_cast<AudioAction&>(a);
                              return "clip " + Seconds(audio.audioClip ? audio.audioClip->length() : 0.0f) +
                                     " paused " + std::to_string(audio.paused);
                          }};
        // The last two fields are empty here because AddExtras supplies both: a tap in place of
        // Start, and the words after the counts.
        c["TapTween"] = Case{{"audio", Table({"key", "chime"}), "tag", "SoundFX", "volume", 0.5f, "objects", Objects()},
                             {"volume", 0.25f},
                             1,
                             "1 1 0 clip " + Seconds(kChimeSeconds) + " volume 0.50 muted 1",
                             {},
                             {}};
        // A target without narration: the action fires "Start" and has nothing to read.
        c["Karaoke"] = Case{{"tag", "Narration", "highlight_type", "word", "object", 11}, {"highlight_type", "fill"}, 1,
                            "1 0 0", {}, {}};
        // Acts on action 6, not on itself, so the result is read from there. The 30 frames give
        // the 0.1 second fade time to arrive at 0.25.
        c["Volume"] = Case{{"action", 6, "volume", 0.25f, "time", 0.1f}, {"volume", 0.5f}, 30, "1 1 0 volume 0.25",
                           {}, {}};
        // From frame 2 to 3, 0.05 s a step: it ends on frame 3 (2 counted from 0).
        c["Animate"] = Case{{"object", 12, "time", 0.05f, "from", 2, "to", 3}, {"to", 4}, 30, "1 1 0 frame 2", {}, {}};
        // Counter 2 is the counter this condition compares and also the one its own "Start" exit
        // raises, so int_value 1 is its value after one start. "Equal" is wired to counter 3, next
        // to "Complete".
        c["Condition"] = Case{{"counter", 2, "int_value", 1}, {"int_value", 2}, 1, "1 1 0", {}, {}, {{"Equal", 3}}};
        // Kinds with no setting of their own in the table use "time" as the changed key: a base
        // setting is enough to make the comparison fail.
        c["Counter"] = Case{{}, {"time", 2.0f}, 1, "1 1 0", {}, {}};
        c["Group"] = Case{{}, {"time", 2.0f}, 1, "1 0 0", {}, {}};
        c["Tunnel"] = Case{{}, {"time", 2.0f}, 1, "1 1 0", {}, {}};
        c["Timer"] = Case{{"time", 0.1f}, {"time", 0.2f}, 30, "1 1 0", {}, {}};
        // A target without an emitter: the action fires "Start" and has nothing to play.
        c["Particle"] = Case{{"time", 0.1f, "object", 11}, {"time", 0.2f}, 30, "1 0 0", {}, {}};
        c["Sequence"] = Case{{"loop", true}, {"loop", false}, 1, "2 0 0", {}, {}};
        // Counter 2 is wired to both "Start" and "Random", so its 2 is the sum of the two exits.
        c["Random"] = Case{{"unique", true}, {"unique", false}, 1, "2 0 0", {}, {}, {{"Random", 2}}};
        // "Out" goes to counter 3. The single count there comes from the run set in AddExtras,
        // which dispatches after starting.
        c["Dispatcher"] = Case{{}, {"time", 2.0f}, 1, "1 1 0 active 1", {}, {}, {{"Out", 3}}};
        // The list and the single id are both printed, so a clone that lost either of them would
        // give other words.
        c["Sender"] = Case{{"dispatchers", Value::List({2, 3}), "dispatcher", 4}, {"dispatcher", 5}, 1, "1 0 0 ids 2 3 / 4",
                           {}, {}};
        // The method must be the name registered with g_sinkOpen, and the receiver is the sink
        // that the run in AddExtras puts on the player's object.
        c["SendMessage"] = Case{{"method", "CloneProbeMessage", "argument", "hi"}, {"argument", "bye"}, 1, "1 1 0 got hi",
                                {}, {}};
        c["CustomComplete"] = Case{{}, {"time", 2.0f}, 1, "1 1 0 active 1", {}, {}};
        c["Component"] = Case{{"stop_on_complete", true}, {"stop_on_complete", false}, 1, "1 1 0", {}, {}};
        c["ComponentIn"] = Case{{}, {"time", 2.0f}, 1, "1 0 0", {}, {}};
        // Without an enclosing action its "Complete" entry point has nothing to complete.
        c["ComponentOut"] = Case{{}, {"time", 2.0f}, 1, "1 0 0", {}, {}};
        c["ReceiverMessage"] = Case{{"method", "hello"}, {"method", "bye"}, 1, "1 0 0", {}, {}};
        // The action hides node 11, and RunAndReset's reset of that node has to bring it back
        // before the clone hides it again.
        c["HideShow"] = Case{{"action_type", "hide", "objects", Objects(), "time", 0.05f}, {"action_type", "show"}, 30,
                             "1 1 0 visible 0", {}, {}};
        // The node's new parent is read back by id. The changed setting names node 12, so the two
        // actions differ in that one id.
        c["SetParent"] = Case{{"object", 11, "object2", 10}, {"object2", 12}, 1, "1 1 0 parent 10", {}, {}};
        // Node 11 moves itself to x 5 over a quarter of a second.
        const Value moves = Table({"timeline", Table({"timeline", Value::Map({11, Table({"position.x", Value::List({
                                       Value::List({"Power0.easeNone", 0.0f, 0.0f}),
                                       Value::List({"Power0.easeNone", 0.25f, 5.0f})})})})})});
        // The timeline belongs to node 11, through the row's last field, while the action only
        // names the node. The node's local x is what the end of the words shows.
        c["TimeLine"] = Case{{"object", 11, "speed", 0.5f}, {"speed", 2.0f}, 40, "1 1 0 at 5", {}, {}, {}, moves};
        c["TimeLinePlayer"] = Case{{"object", 11}, {"object", 10}, 1, "1 0 0 timeline 1", {}, {}, {}, moves};
        // All three axes get different targets, so a mix-up of components would show in "at 1 2
        // 3".
        c["Transform"] = Case{{"transform_type", "position", "objects", Objects(), "time", 0.05f, "target_vector",
                               Engine::Vector3(1, 2, 3), "is_local", true, "ease_type", "easeNone", "ease_function",
                               "Power0"},
                              {"is_offset", true},
                              30,
                              "1 1 0 at 1 2 3",
                              {},
                              {}};
        // A pass to the end values, then parked by the completion (the opacity is not parked).
        c["Glow"] = Case{{"object", 11, "time", 0.1f, "size", Engine::Vector2(0, 3), "opacity", Engine::Vector2(1, 0.5f),
                          "ease_type", "easeNone", "ease_function", "Power0"},
                         {"loop", true},
                         30,
                         "1 1 0 size 100.00 opacity 0.50",
                         {},
                         {}};
        // None of the listed nodes has a path: the chain ends at once.
        c["Move"] = Case{{"object", 11, "objects", Objects(), "time", 0.1f}, {"pingpong", true}, 1, "1 1 0", {}, {}};
        // Without a HUD there is no box, but the time still runs out.
        c["ToolTip"] = Case{{"text", "hi", "time", 0.1f, "position", "bottom"},
                            {"position", "top"},
                            30,
                            "1 1 0 text hi bottom 1",
                            {},
                            [](ActionCloneTest&, BaseAction& a) {
                                // The position is printed as a comparison with Bottom, so 1 means
                                // the text "bottom" was turned into the right enum value.
                                auto& tip = static_cast<ZozuVeradi::Actions::HintAction&>(a);
                                return "text " + tip.text + " bottom " +
                                       std::to_string(tip.position == ZozuVeradi::Hint::Position::Bottom);
                            }};
        // Armed by its start, which fires nothing.
        c["Swipe"] = Case{{}, {"time", 2.0f}, 1, "0 0 0 armed 1", {}, {}};
        // Started twice with node 11 moved right in between.
        c["CheckDirection"] = Case{{"object", 11}, {"object", 10}, 1, "1 1 0", {}, {}, {{"Right", 3}}};
        c["ScreenTap"] = Case{{}, {"time", 2.0f}, 1, "1 0 0 active 1", {}, {}};
        // The run in AddExtras starts the action and then asks for one copy at 1 2 3, so the words
        // show both the number of copies and the place.
        c["Instantiate"] = Case{{"object", 11}, {"unique", true}, 1, "1 0 0 copies 1 at 1 2 3", {}, {}};
        // Fires nothing until pressed; the wheel idles at its sleep velocity for 30 frames.
        c["Influence"] = Case{{"object", 11, "sleep_velocity", 0.01f, "max_velocity", 1.0f},
                              {"sleep_velocity", 0.02f},
                              30,
                              "0 0 0 wheel 1 colliders 1 turned 17.19",
                              {},
                              {},
                              {},
                              Table({"mesh", Table({"width", 2.0f, "height", 2.0f})})};
        // Armed, then node 11 let go on the goal: it snaps there and the action completes.
        c["Drag"] = Case{{"objects", Objects(), "target_vector", Engine::Vector3(1, 2, 3)}, {"min_distance", 2.0f}, 1,
                         "0 1 0 count 0 at 1 2 3", {}, {}, {}, Table({"mesh", Table({"width", 2.0f, "height", 2.0f})})};
        // Armed along node 10, which has no path; nothing fires.
        c["DragPath"] = Case{{"objects", Objects(), "object", 10, "speed", 2.0f}, {"pingpong", true}, 1,
                             "0 0 0 count 1 companions 1", {}, {}, {}, Table({"mesh", Table({"width", 2.0f, "height", 2.0f})})};
        // The actions that move the player: without a book in the player they move nothing.
        c["ChangeScene"] = Case{{"scene", 5}, {"scene", 6}, 1, "0 0 0", {}, {}};
        c["ResetScene"] = Case{{}, {"time", 2.0f}, 2, "0 0 0", {}, {}};
        c["SceneAction"] = Case{{"scene", 100}, {"scene", 101}, 1, "1 0 0", {}, {}};
        c["Popup"] = Case{{"scene", 7}, {"scene", 8}, 1, "1 0 0 active 1", {}, {}};
        c["PopupComplete"] = Case{{}, {"time", 2.0f}, 1, "0 0 0", {}, {}};
        // Scene 100 is the page itself, so its enabled flag can be read after the run.
        c["Scenario"] = Case{{"objects", Value::List({100})}, {"objects", Value::List({101})}, 1, "1 0 0 enabled 1", {}, {}};
        c["ChangeLanguage"] = Case{{"locale", "fr"}, {"locale", "de"}, 1, "1 1 0 pending fr", {}, {}};
        c["UITextState"] = Case{{"object", 11}, {"object", 10}, 1, "1 0 0", {}, {}};
        // No store binding: nothing is taken.
        c["TakeScreenShot"] = Case{{}, {"time", 2.0f}, 2, "1 0 0", {}, {}};
        // The blanks around the value are deliberate: the expected words have none, so the
        // trimming is tested as well.
        c["Url"] = Case{{"object", 11, "url", " https://example.org "}, {"url", "https://example.com"}, 1,
                        "1 1 0 url https://example.org", {}, {}};
        c["Video"] = Case{{}, {"time", 2.0f}, 1, "1 0 0", {}, {}};
        c["Trigger"] = Case{{"object", 11, "objects", Value::List({10})}, {"objects", Value::List({12})}, 1,
                            "1 0 0 active 1 trigger 1", {}, {}, {},
                            Table({"mesh", Table({"width", 2.0f, "height", 2.0f})})};
        c["CameraZone"] = Case{{"object", 11}, {"object", 12}, 1, "1 0 0 active 1 listeners 4", {}, {}, {},
                               Table({"tapzone", Table({})})};
        // Zoom, position and time are given together, and 30 frames let the move finish before
        // they are read.
        c["Camera"] = Case{{"object", 11, "ease_function", "Power0", "target_zoom", 2, "target_vector", Engine::Vector3(1, 2, 3), "time", 0.1f},
                           {"target_zoom", 3}, 30, "1 1 0 zoom 2.00 at 1 2 3", {}, {}, {},
                           Table({"camera", Table({})})};
        // Clones component 7, whose in child 9 starts transform 8 of node 11: the copy of node 11
        // moves, node 11 stays.
        c["SetColor"] = Case{{"color", Engine::Color32(255, 0, 0, 255)}, {"color", Engine::Color32(0, 255, 0, 255)}, 1,
                             "1 1 0 colour 255 0 0", {}, {}};
        // Fires "Start" only; the brush takes its values.
        c["SetBrush"] = Case{{"radius", 20.0f, "hardness", 3.0f}, {"radius", 30.0f}, 1, "1 0 0 brush 20 3", {}, {}};
        // Awoken and armed on node 11's mesh: one material, three listeners; nothing fires.
        c["Coloring"] = Case{{"objects", Objects(), "brush", true}, {"unique", true}, 1, "0 0 0 materials 1 listeners 3",
                             {}, {}, {}, Table({"mesh", Table({"width", 2.0f, "height", 2.0f})})};
        // Action 7 is not on the page by itself: its table is nested in this action's "actions"
        // key. The copied node must reach x 3 while the original stays at 0.
        c["InstantiateGroup"] = Case{{"action", 7, "actions", Value::List({GroupedMove()})}, {"delay", 2.0f}, 30,
                                     "1 1 0 groups 1 copies 1 at 3 original at 0", {}, {}};
        return c;
    }();
    return cases;
}

// Every kind the app registers at start-up.
std::vector<std::string> AllKinds() {
    // The list of test parameters is gathered before a fixture's SetUp runs, so the kinds have to
    // be registered here or there would be none to list.
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    std::vector<std::string> out;
    for (const ActionFactory::TypeInfo& t : ActionFactory::Types()) out.emplace_back(t.typeName);
    return out;
}

// The using lines make these base members public, because the lambdas in AddExtras are not members
// of the fixture and could not reach protected ones.
class ActionCloneTest : public NarrationTest, public ::testing::WithParamInterface<std::string> {
public:
    using NarrationTest::audio;
    using NarrationTest::playerObject;
    using NarrationTest::NodeOf;
    using NarrationTest::SceneOf;
    using NarrationTest::project;

    const Case& CaseOf(const std::string& kind) {
        // For a kind without a row: the run must fire "Start" once and nothing else, and naming
        // node 10 instead of 11 must count as a different setting. A newly registered kind is thus
        // tested at once, and needs a row when it does more.
        static const Case placeholder{{"object", 11}, {"object", 10}, 1, "1 0 0", {}, {}};
        auto it = Cases().find(kind);
        return it == Cases().end() ? placeholder : it->second;
    }

    // The target is entered at "Start", so a counter goes up by one each time the named exit
    // fires.
    static Value Rel(int target, const char* out) { return Value::Map({"action", target, "in", "Start", "out", out}); }

    // Builds the action's table in layers: type, id and relations, then the row's keys, then the
    // keys in `over`.
    static Value ActionTable(const std::string& kind, const Case& c, const std::vector<Value>& over) {
        Value rels = Value::List({Rel(2, "Start"), Rel(3, "Complete"), Rel(4, "Stop")});
        // These share counters with the three fixed relations, so a count can be the sum of two
        // exits.
        for (const auto& [exit, counter] : c.exits) rels.AsList()->push_back(Rel(counter, exit));
        Value a = Value::Map({"type", kind, "id", kUnderTest, "relations", rels});
        // The second list is applied last and wins: for TapTween the volume is first 0.5 and then
        // 0.25 in the differing action. Keys and values are taken two at a time, so a key left
        // without a value at the end is skipped.
        for (const std::vector<Value>* keys : {&c.data, &over})
            for (std::size_t i = 0; i + 1 < keys->size(); i += 2) a.AsMap()->Set((*keys)[i], (*keys)[i + 1]);
        return a;
    }

    // The page: counters, the chime action, nodes 10, 11 and 12, and the action under test.
    Scene* Page(const std::string& kind, const Case& c) {
        // The action under test comes first, and its relations name counters that follow later in
        // the list. They are found by id, not by place.
        Value actions = Value::List({ActionTable(kind, c, {})});
        for (int id : {2, 3, 4}) actions.AsList()->push_back(Value::Map({"type", "Counter", "id", id}));
        actions.AsList()->push_back(Value::Map({"type", "Audio", "id", 6, "audio", Table({"key", "chime"})}));
        // Each page gets the same three nodes, so the ids in the table hold for all kinds. Only
        // the components of node 11 vary.
        Value scene = Value::Map({"id", 100, "type", "scene2d", "nodes",
                                  Value::List({NodeTable(10, Table({})),
                                               NodeTable(11, c.targetComponents.IsNull() ? Table({}) : c.targetComponents),
                                               NodeTable(12, FourFrames())}),
                                  "actions", actions});
        Build({scene});
        Scene* s = SceneOf(100);
        // A page that was not built gives null, which the test asserts before it goes on.
        if (s) Show(s);
        return s;
    }

    // Runs the action and says what came of it; the page is put back afterwards.
    std::string RunAndReset(const Case& c, BaseAction& action) {
        // Original and clone are wired to the same counters, so they have to start from zero for
        // the two texts to be comparable.
        for (int id : {2, 3, 4}) Counter(id)->value = 0;
        action.Prepare();
        // A row's own run replaces Start entirely, so such a run has to call Start itself where
        // the kind needs it.
        if (c.run) c.run(*this, action);
        else action.Start();
        Step(c.frames);
        // Read before the clean-up below, because stopping the action may fire "Stop" and would
        // then be counted as part of the run.
        std::string out = std::to_string(Counter(2)->value) + " " + std::to_string(Counter(3)->value) + " " +
                          std::to_string(Counter(4)->value);
        // The words are taken while the action is still in the state the run left. Some of these
        // functions mute the sound tag to see the effect, which is put right below.
        if (c.extra) out += " " + c.extra(*this, action);
        // From here on the page goes back to its first state, so that the clone meets what the
        // original met. Stopping comes before resetting.
        action.StopPlaying();
        action.ResetAction();
        // The Audio and TapTween words switch this tag off. Left off, it would mute the next run
        // from its start.
        audio->Set("SoundFX", true);
        // The Volume kind leaves action 6 at 0.25. Without this, the clone would start at its goal
        // and could pass without doing anything.
        if (auto* sound = dynamic_cast<AudioAction*>(project->GetAction(6).get())) sound->SetVolume(1.0f);
        // Undoes moves, hiding and a new parent on node 11, which most rows with a target act on.
        // The step after it lets the reset settle before the next run.
        NodeOf(11)->Reset();
        Step();
        return out;
    }

    // Gives null when the id is no counter. Page creates 2, 3 and 4 for each kind, so RunAndReset
    // uses the result unchecked.
    CounterAction* Counter(int id) const { return dynamic_cast<CounterAction*>(project->GetAction(id).get()); }
};

// The extra words of the kinds whose effect is not in the counters.
void AddExtras(const std::string& kind, Case& c) {
    // These functions are kept apart from the table because the fixture is only declared at that
    // point, and lambdas there could not use its members. Kinds not named here keep what their row
    // says.
    if (kind == "TapTween") {
        // A tap is handed in directly on node 11, with default pointer data, so no pointer or ray
        // is needed.
        c.run = [](ActionCloneTest& t, BaseAction& a) { static_cast<TapAction&>(a).Tap(t.NodeOf(11), {}); };
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            auto& tap = static_cast<TapAction&>(a);
            Engine::AudioSource* src = tap.audioSource.Get();
            if (!src) return std::string("no sound");
            // Clip and volume are noted before the tag is switched off, so muting cannot change
            // what is printed for them.
            const std::string clip = Seconds(src->clip() ? src->clip()->length() : 0.0f);
            const std::string volume = Seconds(src->volume());
            // The clone's own tag listener mutes its sound.
            t.audio->Set("SoundFX", false);
            return "clip " + clip + " volume " + volume + " muted " + std::to_string(src->mute());
        };
    } else if (kind == "Audio") {
        // The row's function is copied first, since the next line overwrites it. The new one holds
        // the copy, switches the tag off and then calls it, which gives "paused 1".
        auto words = c.extra;
        c.extra = [words](ActionCloneTest& t, BaseAction& a) {
            t.audio->Set("SoundFX", false);
            return words(t, a);
        };
    } else if (kind == "Volume") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            // The effect is on the other action. -1 stands for an action 6 that is missing or of
            // another class.
            auto* sound = dynamic_cast<AudioAction*>(t.project->GetAction(6).get());
            return "volume " + Seconds(sound ? sound->Volume() : -1.0f);
        };
    } else if (kind == "Animate") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* frames = t.NodeOf(12)->Get<ZozuVeradi::Components::FrameAnimationComponent>();
            // -2 in the words means that node 12 has lost its frame animation, not that it stopped
            // at a wrong frame.
            return "frame " + std::to_string(frames ? frames->currentFrame : -2);
        };
    } else if (kind == "Dispatcher") {
        // Starting opens the dispatcher and dispatching fires it. Without the second call the
        // "Out" exit would stay silent.
        c.run = [](ActionCloneTest&, BaseAction& a) {
            a.Start();
            static_cast<DispatcherAction&>(a).Dispatch();
        };
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "active " + std::to_string(static_cast<DispatcherAction&>(a).active);
        };
    } else if (kind == "Sender") {
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            auto& sender = static_cast<SenderAction&>(a);
            std::string ids = "ids";
            // The list is optional, so a lost one prints as "ids / 4" and fails the comparison
            // instead of crashing.
            if (sender.dispatchers)
                for (int32_t id : *sender.dispatchers) ids += " " + std::to_string(id);
            return ids + " / " + std::to_string(sender.dispatcher);
        };
    } else if (kind == "SendMessage") {
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            // The first run adds the sink and the clone's run finds it again, so the message has
            // one receiver. Its text is cleared, or the second run would read "hihi".
            auto* sink = t.playerObject->GetComponent<CloneMessageSink>();
            if (!sink) sink = t.playerObject->AddComponent<CloneMessageSink>();
            sink->got.clear();
            a.Start();
        };
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* sink = t.playerObject->GetComponent<CloneMessageSink>();
            return "got " + (sink ? sink->got : std::string("nothing"));
        };
    } else if (kind == "CustomComplete") {
        // The completion is called from outside, and the words then show that the action still
        // counts as active after it.
        c.run = [](ActionCloneTest&, BaseAction& a) {
            a.Start();
            a.Complete();
        };
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "active " + std::to_string(static_cast<CustomCompleteAction&>(a).isActive);
        };
    } else if (kind == "Component") {
        // Completed by hand after the start, so that each of the two counters is raised once.
        c.run = [](ActionCloneTest&, BaseAction& a) {
            a.Start();
            a.Complete();
        };
    } else if (kind == "ComponentOut") {
        c.run = [](ActionCloneTest&, BaseAction& a) {
            a.Start();
            // Enters by name instead of a direct call, which tests the named entry point itself.
            a.InvokeMethod("Complete");
        };
    } else if (kind == "HideShow") {
        c.extra = [](ActionCloneTest& t, BaseAction&) { return "visible " + std::to_string(t.NodeOf(11)->visible); };
    } else if (kind == "SetParent") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            // A node without a parent prints -1, so a lost parent and a wrong one can be told
            // apart.
            ZozuVeradi::BaseBehaviour* parent = t.NodeOf(11)->parent.Get();
            return "parent " + std::to_string(parent ? parent->id : -1);
        };
    } else if (kind == "Glow") {
        // Node 11 gets a glow mesh before the first run.
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            Node* n = t.NodeOf(11);
            // The component is added on the first run only. The clone's run finds it already in
            // place and works on the same mesh.
            if (!dynamic_cast<ZozuVeradi::Components::GlowMeshComponent*>(n->nodeMesh.Get())) {
                auto* g = static_cast<ZozuVeradi::Components::GlowMeshComponent*>(
                    ZozuVeradi::ComponentFactory::Create(*n, "glow_mesh"));
                // This component is created by hand, not by the page's build, so its node and
                // context are set here, before Initialize reads the table.
                g->node = n;
                g->context = n->Context();
                g->Initialize(Value::Map({"width", 2.0f, "height", 2.0f}).AsMap());
                n->components.emplace_back(g);
            }
            a.Start();
        };
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* g = dynamic_cast<ZozuVeradi::Components::GlowMeshComponent*>(t.NodeOf(11)->nodeMesh.Get());
            // The values are read from the node's own material copies. If there are none yet, the
            // words say so instead of indexing an empty list.
            if (!g || !g->HasMaterialsClone()) return std::string("no glow");
            const auto& m = g->MaterialsClone()[0];
            return "size " + Seconds(m->GetFloat("_Size")) + " opacity " + Seconds(m->GetFloat("_Opacity"));
        };
    } else if (kind == "TimeLine") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            char buf[32];
            // %g drops trailing zeros, so an exact arrival prints as "at 5", while a node that
            // stopped short would show its decimals.
            std::snprintf(buf, sizeof buf, "at %g", t.NodeOf(11)->transform()->localPosition().x);
            return std::string(buf);
        };
    } else if (kind == "TimeLinePlayer") {
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            // The conversion to bool prints whether the timeline was found, not which one it is.
            return "timeline " + std::to_string(static_cast<bool>(static_cast<TimelineControlsAction&>(a).timeline));
        };
    } else if (kind == "Swipe") {
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "armed " + std::to_string(static_cast<SwipeAction&>(a).IsActive());
        };
    } else if (kind == "CheckDirection") {
        // Start is called twice, yet the expected words have one "Start" and one count on counter
        // 3, where "Right" is wired. Moving the node by +1 in x between the calls is what makes
        // the direction right.
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            a.Start();
            Engine::Transform* node = t.NodeOf(11)->transform();
            node->SetPosition(node->position() + Engine::Vector3(1, 0, 0));
            a.Start();
        };
    } else if (kind == "ScreenTap") {
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "active " + std::to_string(static_cast<ScreenTapAction&>(a).isActive);
        };
    } else if (kind == "Instantiate") {
        c.run = [](ActionCloneTest&, BaseAction& a) {
            a.Start();
            // The place is passed in directly, standing for a point that would otherwise come from
            // input.
            static_cast<InstantiateAction&>(a).Instantiate({1, 2, 3});
        };
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            const auto live = static_cast<InstantiateAction&>(a).LiveObjects();
            std::string out = "copies " + std::to_string(live.size());
            // The place is printed for the first live copy, if it has a node. With no copies the
            // words end after "copies 0".
            if (!live.empty() && live.front()->node) {
                const Engine::Vector3 p = live.front()->node->transform()->position();
                char buf[64];
                std::snprintf(buf, sizeof buf, " at %g %g %g", p.x, p.y, p.z);
                out += buf;
            }
            return out;
        };
    } else if (kind == "Influence") {
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            char buf[64];
            // The expected angle comes from the idle speed: 0.01 radians a frame for 30 frames is
            // 0.3 radians, or 17.19 degrees. A change to the row's frames or speed changes this
            // number.
            std::snprintf(buf, sizeof buf, "wheel %d colliders %d turned %.2f",
                          static_cast<int>(static_cast<bool>(static_cast<InfluenceAction&>(a).rotator)),
                          mesh ? mesh->ColliderReferenceCount() : -1,
                          t.NodeOf(11)->transform()->localEulerAngles().z);
            return std::string(buf);
        };
    } else if (kind == "Drag") {
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            auto& drag = static_cast<ZozuVeradi::Actions::DragAction&>(a);
            drag.Start();
            // Starting the action puts a helper on the node. If there is none the drop is skipped,
            // and the missing completion shows in the counts.
            ZozuVeradi::DragAndDrop* companion = drag.dragAndDrops.empty() ? nullptr : drag.dragAndDrops[0].Get();
            // The drop is reported directly with the target itself as the place, so distance and
            // pointer play no part in this row.
            if (companion) drag.DragComplete(companion, t.NodeOf(11), {}, drag.targetVector);
        };
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            const Engine::Vector3 p = t.NodeOf(11)->transform()->position();
            char buf[64];
            std::snprintf(buf, sizeof buf, " at %g %g %g", p.x, p.y, p.z);
            // A count of 0 after the completion means that the action has given back its hold on
            // the collider. -1 would mean there is no mesh.
            return "count " + std::to_string(mesh ? mesh->ColliderReferenceCount() : -1) + buf;
        };
    } else if (kind == "DragPath") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            std::size_t live = 0;
            // Helpers that are switched off are left out, so one that remains on the node after an
            // earlier run does not disturb the count.
            for (auto* d : t.NodeOf(11)->gameObject()->GetComponents<ZozuVeradi::DragAndDrop>())
                if (d->enabled()) ++live;
            return "count " + std::to_string(mesh ? mesh->ColliderReferenceCount() : -1) + " companions " +
                   std::to_string(live);
        };
    } else if (kind == "SceneAction") {
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            a.Start();
            // Start alone gives one count, and the scene change is then passed in through the hook
            // with the page as its target.
            if (auto* hook = a.AsSceneChangeAction()) hook->OnSceneChange(t.SceneOf(100));
        };
    } else if (kind == "Popup") {
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "active " + std::to_string(static_cast<ZozuVeradi::Actions::PopupAction&>(a).isActive);
        };
    } else if (kind == "PopupComplete") {
        // Called by name with no popup open, so there is nothing to complete and all counters stay
        // at 0.
        c.run = [](ActionCloneTest&, BaseAction& a) { a.InvokeMethod("Complete"); };
    } else if (kind == "Scenario") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            Scene* s = t.SceneOf(100);
            return "enabled " + std::to_string(s && s->isEnabled);
        };
    } else if (kind == "ChangeLanguage") {
        c.extra = [](ActionCloneTest&, BaseAction&) {
            // The locale is read from the class, not from the action. "none" means that no change
            // is waiting.
            return "pending " + ZozuVeradi::Actions::ChangeLocaleAction::Locale().value_or("none");
        };
    } else if (kind == "Url") {
        // A tap on node 11, 10 pixels from its press.
        c.run = [](ActionCloneTest& t, BaseAction& a) {
            a.Start();
            Engine::PointerEventData e;
            // The event is filled by hand: the press is on node 11 and the pointer has moved from
            // x 10 to x 20. That distance must still pass as a tap, as the row expects a
            // "Complete".
            e.pointerPress = t.NodeOf(11)->gameObject();
            e.pressPosition = Engine::Vector2(10.0f, 10.0f);
            e.position = Engine::Vector2(20.0f, 10.0f);
            static_cast<ZozuVeradi::Actions::OpenURL&>(a).Click(e);
        };
        c.extra = [](ActionCloneTest&, BaseAction& a) {
            return "url " + static_cast<ZozuVeradi::Actions::OpenURL&>(a).TrimmedUrl();
        };
    } else if (kind == "Trigger") {
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            // Both the mesh and its collider may be missing. The last word is then 0, and the
            // comparison fails without a crash.
            Engine::MeshCollider* collider = mesh ? mesh->GetCollider() : nullptr;
            return "active " + std::to_string(static_cast<TriggerAction&>(a).isActive) + " trigger " +
                   std::to_string(collider && collider->isTrigger());
        };
    } else if (kind == "CameraZone") {
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            // Listeners are counted through the collider's references: the row expects 4 while the
            // zone is active.
            return "active " + std::to_string(static_cast<CameraZoneAction&>(a).isActive) + " listeners " +
                   std::to_string(mesh ? mesh->ColliderReferenceCount() : -1);
        };
    } else if (kind == "Camera") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            auto* camera = t.NodeOf(11)->Get<ZozuVeradi::Components::CameraComponent>();
            const Engine::Vector3 p = t.NodeOf(11)->transform()->localPosition();
            char buf[64];
            std::snprintf(buf, sizeof buf, " at %g %g %g", p.x, p.y, p.z);
            // -1.00 as zoom means that node 11 has no camera component.
            return "zoom " + Seconds(camera ? camera->Zoom() : -1.0f) + buf;
        };
    } else if (kind == "InstantiateGroup") {
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            Node* original = t.NodeOf(11);
            // The copies hang under the original's parent, so the search starts there. NodeOf(11)
            // is taken as the original throughout.
            ZozuVeradi::BaseBehaviour* page = original->parent.Get();
            std::vector<Node*> copies;
            // The list of copies is optional. A copy keeps the id of its original, so id 11 picks
            // out the copied node among whatever else was created.
            if (page && page->instantiatedChildren)
                for (const auto& ref : *page->instantiatedChildren)
                    if (auto* n = dynamic_cast<Node*>(ref.Get()); n && n->id == 11) copies.push_back(n);
            char buf[96];
            // Prints -1 as the place when there is no copy, so a missing copy differs from one
            // that stayed at 0.
            std::snprintf(buf, sizeof buf, "groups %zu copies %zu at %g original at %g",
                          static_cast<InstantiateGroupAction&>(a).LiveGroupCount(), copies.size(),
                          copies.empty() ? -1.0f : copies[0]->transform()->localPosition().x,
                          original->transform()->localPosition().x);
            return std::string(buf);
        };
    } else if (kind == "SetColor") {
        c.extra = [](ActionCloneTest&, BaseAction&) {
            // The colour is shared by the whole class, so it is read without the action. The row
            // expects pure red.
            const Engine::Color32 col = ZozuVeradi::Actions::SetColorAction::selectedColor();
            return "colour " + std::to_string(col.r) + " " + std::to_string(col.g) + " " + std::to_string(col.b);
        };
    } else if (kind == "SetBrush") {
        c.extra = [](ActionCloneTest&, BaseAction&) {
            char buf[64];
            // Radius and hardness are also static, so the words show what the last run set.
            std::snprintf(buf, sizeof buf, "brush %g %g", ZozuVeradi::Actions::SetBrushAction::Radius(),
                          ZozuVeradi::Actions::SetBrushAction::Hardness());
            return std::string(buf);
        };
    } else if (kind == "Coloring") {
        c.run = [](ActionCloneTest&, BaseAction& a) {
            // RunAndReset makes no call to Awake itself, so this run does it before Start, for the
            // clone as well as for the original.
            a.Awake();
            a.Start();
        };
        c.extra = [](ActionCloneTest& t, BaseAction& a) {
            auto* mesh = t.NodeOf(11)->Get<ZozuVeradi::Components::MeshComponent>();
            return "materials " + std::to_string(static_cast<ZozuVeradi::Actions::ColoringAction&>(a).materials.size()) +
                   " listeners " + std::to_string(mesh ? mesh->ColliderReferenceCount() : -1);
        };
    } else if (kind == "Transform") {
        c.extra = [](ActionCloneTest& t, BaseAction&) {
            const Engine::Vector3 p = t.NodeOf(11)->transform()->localPosition();
            char buf[64];
            std::snprintf(buf, sizeof buf, "at %g %g %g", p.x, p.y, p.z);
            return std::string(buf);
        };
    }
}

TEST_P(ActionCloneTest, CloneHasTheSettingsAndDoesTheSame) {
    const std::string kind = GetParam();
    // Checked first, because the SendMessage row could not deliver its message without it.
    ASSERT_TRUE(g_sinkOpen);
    // A copy, since AddExtras replaces functions in it and the table is shared by all tests.
    Case c = CaseOf(kind);
    AddExtras(kind, c);
    // The clip has to be known before the page is built, because the action tables ask for it by
    // key.
    Clips({{"chime", kChimeSeconds}});

    Scene* page = Page(kind, c);
    ASSERT_NE(page, nullptr);
    std::shared_ptr<BaseAction> original = project->GetAction(kUnderTest);
    ASSERT_NE(original, nullptr);
    // Cloned before either has run, so the clone takes over the settings and no traces of a run.
    std::shared_ptr<BaseAction> clone = original->Clone();
    ASSERT_NE(clone, nullptr);
    // One setting changed: the comparison must see it.
    std::shared_ptr<BaseAction> other = ActionFactory::Create(kind);
    ASSERT_NE(other, nullptr);
    // This action is made outside the page's build, so player, project and scene are filled in by
    // hand before Initialize.
    other->player = player;
    other->project = project;
    other->scene = page;
    other->Initialize(ActionTable(kind, c, c.otherData).AsMap());

    // typeid on a reference to a class with virtual functions gives the real class, so a clone
    // made as a mere base class would be found out.
    const BaseAction& cloneRef = *clone;
    const BaseAction& originalRef = *original;
    EXPECT_EQ(typeid(cloneRef), typeid(originalRef));
    // Compared in both directions, so that a comparison which looks at one side's fields only
    // cannot pass by chance.
    EXPECT_TRUE(clone->SameSettings(*original));
    EXPECT_TRUE(original->SameSettings(*clone));
    // Shows that SameSettings can say no. Otherwise a version that returns true for all input
    // would pass the two checks above.
    EXPECT_FALSE(other->SameSettings(*original));
    EXPECT_EQ(clone->relations, original->relations);

    const std::string byOriginal = RunAndReset(c, *original);
    EXPECT_EQ(byOriginal, c.expected);
    // The clone runs second, on the page that the first run has put back. It is compared with the
    // original's words, so a difference between the two is reported apart from a wrong table row.
    EXPECT_EQ(RunAndReset(c, *clone), byOriginal);
}

// The kind becomes the test's name, so the registered type names must be unique and made of
// letters and digits, as the test library demands.
INSTANTIATE_TEST_SUITE_P(EveryKind, ActionCloneTest, ::testing::ValuesIn(AllKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The kinds that listen to the audio tags: the listener goes with the action, original or clone.
class ActionLifeTest : public NarrationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ActionLifeTest, TagListenerDropsWhenTheActionGoes) {
    // Counts are taken relative to this one, since the fixture may have listeners of its own.
    const std::size_t before = audio->onChange.count();
    std::shared_ptr<BaseAction> action = ActionFactory::Create(GetParam());
    ASSERT_NE(action, nullptr);
    action->player = player;
    // Reading the tag is what subscribes, so the count goes up by one here.
    action->Initialize(Table({"tag", "SoundFX"}).AsMap());
    EXPECT_EQ(audio->onChange.count(), before + 1);
    std::shared_ptr<BaseAction> clone = action->Clone();
    ASSERT_NE(clone, nullptr);
    // The clone was not initialized, yet it must listen for itself: cloning alone adds the second
    // subscription.
    EXPECT_EQ(audio->onChange.count(), before + 2);
    // The original goes first while the clone lives on. One listener must remain, which shows that
    // the clone does not depend on the original's subscription.
    action.reset();
    EXPECT_EQ(audio->onChange.count(), before + 1);
    clone.reset();
    EXPECT_EQ(audio->onChange.count(), before);
}

INSTANTIATE_TEST_SUITE_P(Listeners, ActionLifeTest, ::testing::Values("Audio", "Karaoke", "TapTween"));

// Components, actions and clones are handed the player's services and the scene's tween scope.
class BookContextTest : public NarrationTest {};

TEST_F(BookContextTest, ComponentsActionsAndClonesGetThePlayersServices) {
    // Set before the build, because the services and the locale are gathered when the scene is
    // built.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    Build({SceneTable(100, "scene2d", {NodeTable(10, Table({"audio", Table({"key", "chime"})}))},
                      {Value::Map({"type", "Audio", "id", 1})})});
    Scene* s = SceneOf(100);
    ASSERT_NE(s, nullptr);
    auto* component = NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>();
    ASSERT_NE(component, nullptr);
    std::shared_ptr<BaseAction> action = project->GetAction(1);
    ASSERT_NE(action, nullptr);
    std::shared_ptr<BaseAction> clone = action->Clone();
    ASSERT_NE(clone, nullptr);

    // One context for the whole build, shared rather than copied into each.
    EXPECT_EQ(&*component->context, &*action->context);
    // The clone is checked by content alone, while component and action were also compared by
    // address above.
    for (const ZozuVeradi::BookContext* got : {&*component->context, &*action->context, &*clone->context}) {
        EXPECT_EQ(got->assets.Get(), assets);
        EXPECT_EQ(got->audio.Get(), audio);
        EXPECT_EQ(got->renderOrder.Get(), renderOrder);
        EXPECT_EQ(got->materials.Get(), pool);
        EXPECT_EQ(got->locale, "de");
        EXPECT_EQ(got->tweenScope, s->tweenSceneTag);
    }
    // Without this check, two empty scopes would count as equal in the loop above.
    EXPECT_FALSE(s->tweenSceneTag.empty());
}

// The services are worked out once per build; what is made afterwards asks again.
TEST_F(BookContextTest, WhatIsMadeAfterTheBuildSeesTheServicesAsTheyAreThen) {
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    Build({SceneTable(100, "scene2d", {NodeTable(10, Table({"audio", Table({"key", "chime"})}))},
                      {Value::Map({"type", "Audio", "id", 1})})});
    Scene* s = SceneOf(100);
    ASSERT_NE(s, nullptr);
    // The context of the build is gone once the build is over, so later creation cannot pick up an
    // old one.
    EXPECT_EQ(s->BuildContext(player), nullptr);

    // Changed after the build, so "fr" and "de" tell new objects from old ones in the checks
    // below.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "fr");
    std::vector<Scene::ActionPtr> later =
        s->ParseActions(Value::Map({"actions", Value::List({Value::Map({"type", "Audio", "id", 2})})}).AsMap(), nullptr);
    ASSERT_EQ(later.size(), 1u);
    // A second way to create things after the build: a child node with a component, next to the
    // parsed action above.
    Node* node = s->CreateChild<Node>(NodeTable(11, Table({"audio", Table({"key", "chime"})})).AsMap());
    ASSERT_NE(node, nullptr);
    auto* component = node->Get<ZozuVeradi::Components::AudioComponent>();
    ASSERT_NE(component, nullptr);

    // Both ways must see the new locale, while the tween scope is still that of the scene they
    // were added to.
    for (const ZozuVeradi::BookContext* got : {&*later[0]->context, &*component->context}) {
        EXPECT_EQ(got->locale, "fr");
        EXPECT_EQ(got->tweenScope, s->tweenSceneTag);
        EXPECT_EQ(got->audio.Get(), audio);
    }
    // What was built earlier keeps the context it was given, so the change of locale does not
    // reach it.
    EXPECT_EQ(project->GetAction(1)->context->locale, "de");
    EXPECT_EQ(NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>()->context->locale, "de");
}

}  // namespace
