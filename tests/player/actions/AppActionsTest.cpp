// The actions that choose pages, change the language, follow a UI text, photograph the screen
// and hand links to the store side.

#include "tests/player/actions/SceneActionsFixture.h"

#include <memory>

#include "engine/input/PointerEventData.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/render/RenderSystem.h"
#include "player/actions/ChangeLocaleAction.h"
#include "player/actions/OpenURL.h"
#include "player/actions/ScreenshotAction.h"
#include "player/actions/UITextStateAction.h"
#include "player/actions/VideoAction.h"
#include "player/components/MeshComponent.h"
#include "player/components/UITextComponent.h"
#include "player/tree/Node.h"
#include "tests/engine/render/Headless.h"

using namespace sceneactions;

namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<int>;

// Ids in page order; empty slots in the list are skipped.
Ids PageIds(const Project& p) {
    Ids out;
    for (const auto& s : p.pages)
        if (s) out.push_back(s->id);
    return out;
}

// ---- scenario ----------------------------------------------------------------------------

class ScenarioTest : public SceneActionsTest {
protected:
    // Goes through all scenes of the project, not just its pages, so the rating scenes appear here
    // although PageIds leaves them out.
    Ids Enabled() {
        Ids out;
        for (const auto& s : player_->project()->scenes)
            if (s && s->isEnabled) out.push_back(s->id);
        return out;
    }
};

TEST_F(ScenarioTest, ListedScenesAndTheRatingScenesStayEnabled) {
    struct Case {
        std::vector<Value> objects;
        Ids enabled;
        Ids pages;
        bool error;
    };
    // Scenes 10 and 11 are the rating scenes added below. They are enabled from the start but are
    // not among the pages 3 to 6.
    const Ids all{1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    const std::vector<Case> cases{
        {{3, 5}, {3, 5, 10, 11}, {3, 5}, false},
        // Ids that name nothing, or a node or action, are passed over.
        {{5, 77, 3001}, {5, 10, 11}, {5}, false},
        // Nothing listed: the pages stay.
        {{}, all, {3, 4, 5, 6}, false},
        // Nothing that names a scene: refused, rather than a book without pages.
        {{77, 78}, all, {3, 4, 5, 6}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        Value objects = Value::NewList();
        for (const Value& v : c.objects) objects.AsList()->push_back(v);
        // "Complete" is wired as well, so the check for "9001:Start" alone also proves that this
        // action does not complete.
        Value root = Root({ActionTable("Scenario", 3001,
                                       {"objects", objects, "relations", Exits(9001, {"Start", "Complete"})})});
        // The rating scenes are appended to the finished book; they are told apart by their
        // filter, since both share one name and have neither nodes nor actions.
        ValueList& scenes = *root.AsMap()->Get("scenes").AsList();
        for (auto [id, filter] : {std::pair{10, "RATE_BEFORE"}, std::pair{11, "RATE_AFTER"}})
            scenes.push_back(Value::Map({"id", id, "type", "scene2d", "name", "Rate", "filter", filter, "nodes",
                                         Value::NewList(), "actions", Value::NewList()}));
        // Each case opens a book under its own name, numbered by n.
        ASSERT_TRUE(Open(root, "scenario-" + std::to_string(n++)));
        // Taken after opening, so that only errors logged by the start are counted.
        const std::size_t errors = log_->Count(Engine::LogLevel::Error);
        A(3001)->Start();
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(PageIds(*player_->project()), c.pages);
        EXPECT_EQ(Notes(), Strings{"9001:Start"});
        EXPECT_EQ(log_->Count(Engine::LogLevel::Error) - errors, c.error ? 1u : 0u);
        Events().clear();
        bool unloaded = false;
        // Unloading reports back through its callback, possibly some steps later. The next case
        // may open its book only after that.
        player_->Unload([&] { unloaded = true; });
        ASSERT_TRUE(StepUntil([&] { return unloaded; }, 600));
    }
}

// ---- change locale -----------------------------------------------------------------------

TEST_F(SceneActionsTest, ChangeLocaleLeavesTheLanguageForTheNextPage) {
    ASSERT_TRUE(Open(Root({ActionTable("ChangeLanguage", 3001, {"locale", "fr", "relations",
                                                                 Exits(9001, {"Start", "Complete"})})})));
    // The pending language is static, shared by all actions of this type, so the test first makes
    // sure that none is left over.
    EXPECT_FALSE(Actions::ChangeLocaleAction::Locale());
    A(3001)->Start();
    EXPECT_EQ(Actions::ChangeLocaleAction::Locale(), std::optional<std::string>("fr"));
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Complete"}));
    // A reset takes the change back.
    A(3001)->ResetAction();
    EXPECT_FALSE(Actions::ChangeLocaleAction::Locale());
    // Every action read from data clears a pending change; a copy does not.
    A(3001)->Start();
    // The copy is made while "fr" is pending; cloning does not go through Initialize, which is
    // what clears it.
    auto copy = A(3001)->Clone();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(Actions::ChangeLocaleAction::Locale());
    auto other = ActionFactory::Create("ChangeLanguage");
    other->player = player_;
    // Reading "de" from data does not make it pending. It only drops "fr"; a language becomes
    // pending on Start.
    other->Initialize(Value::Map({"locale", "de"}).AsMap());
    EXPECT_FALSE(Actions::ChangeLocaleAction::Locale());
    // The next move to a page adopts it and reloads the book in it.
    A(3001)->Start();
    // Page numbers count from 0 here: the pages are 3, 4, 5 and 6, so number 2 is scene 5.
    player_->SwitchToPage(2);
    Settle();
    // The reload runs over many steps, so this waits until the book is loaded and the player is
    // neither loading nor busy.
    StepUntil([&] { return player_->Loaded() && !player_->loading && !player_->busy; }, 900);
    EXPECT_EQ(player_->locale(), "fr");
    // The reload in the new language ends on the page that was asked for, not on the first one.
    EXPECT_EQ(Current(), 5);
}

// ---- UI text state -----------------------------------------------------------------------

TEST_F(SceneActionsTest, UITextStateFollowsTheTextOnlyWhileStarted) {
    Value text = Value::Map(
        {"id", 31, "name", "Text", "components", Value::Map({"ui_text", Value::Map({"text", "Hello"})})});
    Value root = Root({ActionTable("UITextState", 3001, {"object", 31, "relations",
                                                         Exits(9001, {"Start", "Collapsed", "Expanded", "Complete"})})});
    // Replaces the nodes of the third scene with the single text node, before the book is opened.
    root.AsMap()->Get("scenes").AsList()->at(2).AsMap()->Set(Value("nodes"), Value::List({text}));
    ASSERT_TRUE(Open(root));
    Node* node = player_->project()->GetNode(31);
    ASSERT_TRUE(node);
    auto* ui = node->Get<Components::UITextComponent>();
    ASSERT_TRUE(ui);
    auto* action = As<Actions::UITextStateAction>(3001);
    ASSERT_TRUE(action);
    // Raises the component's events directly, so the test needs no real text animation.
    auto raiseAll = [&] {
        ui->onCollapse.Raise();
        ui->onExpand.Raise();
        ui->onCompleteAnimation.Raise();
    };
    // The component may have listeners of its own, so the action's subscription is measured
    // against this count rather than against 0.
    const std::size_t before = ui->onCollapse.count();

    raiseAll();
    EXPECT_EQ(Notes(), Strings{});
    action->Start();
    action->Start();  // a second start follows the text once, not twice
    EXPECT_EQ(ui->onCollapse.count(), before + 1);
    raiseAll();
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Start", "9001:Collapsed", "9001:Expanded", "9001:Complete"}));

    // Stopped, it keeps no subscription at all.
    Events().clear();
    // "Stop" is not among the wired exits, so stopping leaves no note and the check below sees
    // only what the raised events cause.
    action->Stop();
    EXPECT_EQ(ui->onCollapse.count(), before);
    EXPECT_EQ(ui->onExpand.count(), before);
    EXPECT_EQ(ui->onCompleteAnimation.count(), before);
    raiseAll();
    EXPECT_EQ(Notes(), Strings{});
    EXPECT_FALSE(action->Subscribed());

    // Started again it follows again; the scene's reset ends it too.
    action->Start();
    action->ResetAction();
    // Removes the "Start" note of the restart; what remains would come from a subscription that
    // outlived the reset.
    Events().clear();
    raiseAll();
    EXPECT_EQ(Notes(), Strings{});

    // A target without a UI text: "Start" only.
    auto none = ActionFactory::Create("UITextState");
    // An action made by hand needs its player and project before it reads its data, and Prepare
    // before Start, as a loaded one would have had.
    none->player = player_;
    none->project = player_->project();
    none->Initialize(Value::Map({"object", 99, "relations", Exits(9001, {"Start"})}).AsMap());
    none->Prepare();
    none->Start();
    EXPECT_EQ(Notes(), Strings{"9001:Start"});
}

// ---- screenshot --------------------------------------------------------------------------

class ScreenshotTest : public SceneActionsTest {
protected:
    void SetUp() override {
        SceneActionsTest::SetUp();
        // A null backend with a small 32 x 24 screen is enough to read back an image without a
        // display.
        renderSystem = RenderTest::Headless(Engine::RenderBackend::Null, 32, 24);
        ASSERT_TRUE(renderSystem);
    }
    void TearDown() override {
        // The base goes first, so the player is torn down while the render system still exists.
        SceneActionsTest::TearDown();
        renderSystem.reset();
    }
    std::unique_ptr<Engine::RenderSystem> renderSystem;
};

TEST_F(ScreenshotTest, APageWithoutACameraIsPhotographedForTheStoreSide) {
    // The binding is in place and has its handler before the action starts; without a handler no
    // picture is taken, as the next test shows.
    PlayerStoreBinding* binding = MakeBinding();
    Strings shots;
    binding->onScreenshot.Add([&](const std::string& path) { shots.push_back(path); });
    // The test book's pages have no camera node: no render camera to carry the companion.
    ASSERT_TRUE(Open(Root({ActionTable("TakeScreenShot", 3001, {"relations", Exits(9001, {"Start", "Complete"})})})));
    auto* action = As<Actions::ScreenshotAction>(3001);
    ASSERT_TRUE(action);
    ASSERT_FALSE(SceneById(3)->sceneCamera);
    const std::string path = Actions::ScreenshotAction::Path();
    EXPECT_EQ(path, Engine::Folders::temporaryCachePath() + "/screenshot.jpg");

    action->Start();
    // One pending at a time.
    action->Start();
    // Start only marks the screenshot as wanted. The picture is taken during a later step, so
    // "Complete" is still missing here.
    EXPECT_TRUE(action->makeScreenshot);
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Start"}));
    StepUntil([&] { return !shots.empty(); }, 10);
    ASSERT_EQ(shots, Strings{path});
    // Two starts fire "Start" twice but share one picture, hence one path handed on and one
    // "Complete".
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Start", "9001:Complete"}));
    EXPECT_FALSE(action->makeScreenshot);
    const auto read = Engine::Files::ReadAll(path);
    ASSERT_TRUE(read);
    const std::vector<uint8_t>& bytes = *read;
    // Makes sure that the marker bytes read below exist.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);  // a JPEG
    EXPECT_EQ(bytes[1], 0xD8);
}

TEST_F(ScreenshotTest, WithoutAHandlerNothingIsTakenAndItNeverCompletes) {
    MakeBinding();
    ASSERT_TRUE(Open(Root({ActionTable("TakeScreenShot", 3001, {"relations", Exits(9001, {"Start", "Complete"})})})));
    auto* action = As<Actions::ScreenshotAction>(3001);
    ASSERT_TRUE(action);
    // The binding has no screenshot listener here, so the request is dropped at the start instead
    // of staying pending.
    action->Start();
    Step(10);
    EXPECT_FALSE(action->makeScreenshot);
    EXPECT_EQ(Notes(), Strings{"9001:Start"});
    EXPECT_FALSE(Engine::Files::FileExists(Actions::ScreenshotAction::Path()));
}

TEST_F(SceneActionsTest, AFailedScreenshotHandsNoPathOn) {
    // No render system: the screen cannot be read.
    PlayerStoreBinding* binding = MakeBinding();
    int shots = 0;
    // With a listener present the action does try to take the picture, unlike in the test before,
    // and fails only when reading the screen.
    binding->onScreenshot.Add([&](const std::string&) { ++shots; });
    ASSERT_TRUE(Open(Root({ActionTable("TakeScreenShot", 3001, {"relations", Exits(9001, {"Complete"})})})));
    // A stale file from an earlier screenshot must not be taken for this one.
    const std::string path = Actions::ScreenshotAction::Path();
    // The temporary folder may not exist yet, and the stale file needs it.
    Engine::Files::CreateDirectories(Engine::Folders::temporaryCachePath());
    ASSERT_TRUE(Engine::Files::WriteAtomic(path, std::vector<uint8_t>{1, 2, 3}));
    A(3001)->Start();
    Step(5);
    // The old file at the same path is not handed on. The action still completes, so whatever
    // follows it is not held up by a failed picture.
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(Notes(), Strings{"9001:Complete"});  // it still ends
}

// ---- open URL ----------------------------------------------------------------------------

class OpenURLTest : public SceneActionsTest {
protected:
    void SetUp() override {
        SceneActionsTest::SetUp();
        binding = MakeBinding();
        // Added once for the whole test; it keeps collecting links across all the books the test
        // opens.
        binding->onOpenUrl.Add([this](const std::string& url) { links.push_back(url); });
    }
    // Opens a fresh book and points `action` and `node` into it. Both belong to that book, so they
    // must be set anew by this call after each unload.
    void OpenWithUrl(const std::string& url) {
        Value root = Root({ActionTable("Url", 3001, {"object", 31, "url", url, "relations",
                                                     Exits(9001, {"Start", "Complete"})})});
        // Node 31 is the tap target and comes with a mesh, which the action needs in order to
        // listen.
        root.AsMap()->Get("scenes").AsList()->at(2).AsMap()->Set(Value("nodes"), Value::List({NodeTable(31, true)}));
        ASSERT_TRUE(Open(root, "url-" + std::to_string(++books)));
        action = As<Actions::OpenURL>(3001);
        ASSERT_TRUE(action);
        node = player_->project()->GetNode(31);
        ASSERT_TRUE(node);
    }
    // A release `distance` pixels to the right of its press, on node 31.
    void Click(float distance, bool dragging = false) {
        // Builds the event by hand and passes it straight to the action, so neither a raycast nor
        // an event system takes part. The release differs from the press in x only, which makes
        // `distance` the exact length moved.
        Engine::PointerEventData e;
        e.pointerPress = node->gameObject();
        e.pressPosition = Engine::Vector2(100.0f, 100.0f);
        e.position = Engine::Vector2(100.0f + distance, 100.0f);
        e.dragging = dragging;
        action->Click(e);
    }

    PlayerStoreBinding* binding = nullptr;
    Strings links;
    Actions::OpenURL* action = nullptr;
    Node* node = nullptr;
    int books = 0;
};

TEST_F(OpenURLTest, AnAcceptedTapHandsTheTrimmedLinkToTheStoreSide) {
    struct Case {
        const char* url;
        float distance;
        bool dragging;
        Strings links;
        Strings notes;
    };
    const Strings fired{"9001:Start", "9001:Complete"};
    // 24 pixels still count as a tap and 30 do not, so the limit lies between them. A drag is
    // refused even when it ends where it began. The blank link is empty once trimmed: nothing is
    // handed on, yet both exits fire.
    for (const Case& c : {Case{"  https://example.org/a \n", 10.0f, false, {"https://example.org/a"}, fired},
                          Case{"https://example.org/b", 24.0f, false, {"https://example.org/b"}, fired},
                          // 30 pixels from the press is no tap.
                          Case{"https://example.org/c", 30.0f, false, {}, {}},
                          Case{"https://example.org/d", 0.0f, true, {}, {}},
                          // Nothing to hand on, but the tap still fires.
                          Case{"   ", 0.0f, false, {}, fired}}) {
        SCOPED_TRACE(c.url);
        OpenWithUrl(c.url);
        // `links` belongs to the fixture and would otherwise still hold the link of the case
        // before.
        links.clear();
        action->Start();
        EXPECT_EQ(Notes(), Strings{});  // starting fires nothing
        Click(c.distance, c.dragging);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(Notes(), c.notes);
        // The notes are compared per case, so they are emptied before the book is exchanged.
        Events().clear();
        bool unloaded = false;
        player_->Unload([&] { unloaded = true; });
        ASSERT_TRUE(StepUntil([&] { return unloaded; }, 600));
    }
}

TEST_F(OpenURLTest, StartingListensOnceAndStoppingRemovesTheListener) {
    OpenWithUrl("https://example.org");
    auto* mesh = node->Get<Components::MeshComponent>();
    ASSERT_TRUE(mesh);
    // Other parts of the book may hold the collider as well, so only the change is checked. Two
    // starts add one reference in all, and a single stop gives it back.
    const int before = mesh->ColliderReferenceCount();
    action->Start();
    action->Start();
    EXPECT_TRUE(action->eventAssigned);
    EXPECT_EQ(mesh->ColliderReferenceCount(), before + 1);
    action->Stop();
    EXPECT_FALSE(action->eventAssigned);
    EXPECT_EQ(mesh->ColliderReferenceCount(), before);

    // Without a mesh on its target it does not listen.
    auto other = ActionFactory::Create("Url");
    other->player = player_;
    other->project = player_->project();
    // Object 99 gives the action no mesh, so Start must pass without a listener and leave
    // eventAssigned false.
    other->Initialize(Value::Map({"object", 99, "url", "https://example.org"}).AsMap());
    other->Prepare();
    other->Start();
    EXPECT_FALSE(static_cast<Actions::OpenURL&>(*other).eventAssigned);
}

// ---- video -------------------------------------------------------------------------------

TEST_F(SceneActionsTest, VideoBehavesAsTheBaseAction) {
    ASSERT_TRUE(Open(Root({ActionTable("Video", 3001, {"relations", Exits(9001, {"Start", "Stop", "Complete"})})})));
    ASSERT_TRUE(As<Actions::VideoAction>(3001));
    // Runs the methods by name, the way a relation names its "in" method: "On" fires the "Start"
    // exit and "Off" fires "Stop". Complete is called directly, because the action plays nothing
    // that would end by itself.
    A(3001)->InvokeMethod("On");
    A(3001)->InvokeMethod("Off");
    A(3001)->Complete();
    EXPECT_EQ(Notes(), (Strings{"9001:Start", "9001:Stop", "9001:Complete"}));
}

}  // namespace
