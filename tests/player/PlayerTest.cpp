/*
 * Takes the player through the whole life of a book: loading, choosing the first scene, moving
 * between pages, messages, saving and unloading. Books come from fixture folders or are written on
 * the spot by WriteBook, and frames are stepped by hand until a callback has run. Failed loads are
 * checked for two things, the reported error and a player that is idle, empty and ready for the
 * next book. Loading is refused while a book is open, so tests that load several unload in
 * between. Factory registrations and static pointers outlive a test and are put back.
 */
#include "player/Player.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "foundation/prefs/Prefs.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BookData.h"
#include "player/BookReport.h"
#include "player/tree/ComponentFactory.h"
#include "player/tree/Node.h"
#include "player/PlayerStoreBinding.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/actions/ActionTypes.h"
#include "player/actions/BaseAction.h"
#include "player/components/BaseComponent.h"
#include "tests/player/BookTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;
using booktest::FixtureDir;
using booktest::SceneTable;

namespace {

// A HUD page button as the button component will be, for UpdateHudState.
class FakePageButton : public Components::BaseComponent, public IPageButton {
 public:
  void ReadSettings(const MapPtr& data) override { uiType = BookData::String(data, "ui_type"); }
  Kind PageButtonKind() const override {
    // Any other text, including a missing ui_type, counts as Other.
    return uiType == "NEXT" ? Kind::Next : uiType == "PREV" ? Kind::Previous : Kind::Other;
  }
  Node* PageButtonNode() const override { return node.Get(); }
  std::string uiType;
};

// A page component that throws where its data asks: when it is built or when it is reset.
class ThrowingComponent : public Components::BaseComponent {
 public:
  void ReadSettings(const MapPtr& data) override {
    BaseComponent::ReadSettings(data);
    // Thrown while the tree is being built, so the load is interrupted with some of its objects
    // already created.
    if (BookData::Bool(data, "throw_on_build", false)) throw std::runtime_error("broken component");
    throwOnReset = BookData::Bool(data, "throw_on_reset", false);
  }
  void Reset() override {
    // Reset runs later than building, which lets the same component break the moment a scene
    // starts.
    if (throwOnReset) throw std::runtime_error("broken component");
  }
  bool throwOnReset = false;
};

class PlayerTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    auto* go = Engine::GameObject::Create("Player");
    player_ = go->AddComponent<Player>();
  }

  // Both callbacks raise calls, so a value of 1 proves that exactly one of them ran, and ran once.
  struct Outcome {
    bool completed = false;
    std::optional<Player::Error> error;
    int calls = 0;
  };

  // Loads a book and steps until it has completed or failed.
  Outcome LoadBook(const std::string& folder, MapPtr state = nullptr, const std::string& id = "book") {
    Outcome out;
    auto* o = &out;
    player_->Load(
        id, folder,
        [o] {
          o->completed = true;
          ++o->calls;
        },
        [o](Player::Error e) {
          o->error = e;
          ++o->calls;
        },
        std::move(state));
    // Stops at the first callback or after 120 frames. The two extra steps give a second, unwanted
    // callback the chance to show up in calls.
    StepUntil([o] { return o->completed || o->error.has_value(); }, 120);
    Step(2);
    return out;
  }

  bool UnloadBook() {
    bool done = false;
    player_->Unload([&] { done = true; });
    StepUntil([&] { return done; }, 120);
    Step(1);  // destruction happens at the end of the frame
    return done;
  }

  Scene* SceneById(int id) { return player_->project() ? player_->project()->GetScene(id) : nullptr; }
  // Counts what is left of a book's tree. The player is skipped because it outlives its books, so
  // 0 means that the tree is completely gone.
  int LiveTreeObjects() {
    int n = 0;
    for (auto* b : Engine::FindObjectsOfType<BaseBehaviour>(true))
      if (b != player_) ++n;
    return n;
  }

  Player* player_ = nullptr;
};

// ---- loading ------------------------------------------------------------------

TEST_F(PlayerTest, LoadsABookAndBuildsItsTree) {
  Outcome out = LoadBook(FixtureDir("minimal"));
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(player_->Loaded());
  EXPECT_FALSE(player_->busy);
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(player_->projectId(), "book");
  EXPECT_EQ(player_->path(), FixtureDir("minimal"));
  ASSERT_TRUE(player_->data);
  EXPECT_EQ(booktest::Str(player_->data->Get("uuid")), "fixture-minimal");
  EXPECT_EQ(player_->builtTime().UnixTicks(), DateTime::FromParts(2024, 5, 1, 10, 0, 0).UnixTicks());

  Project* project = player_->project();
  ASSERT_TRUE(project);
  // Six scenes but three pages: the main menu (1), the HUD (2) and the popup (6) are not counted
  // as pages, which leaves 3, 4 and 5.
  EXPECT_EQ(project->scenes.size(), 6u);
  EXPECT_EQ(project->pages.size(), 3u);
  EXPECT_EQ(project->mainMenuScene.Get(), SceneById(1));
  EXPECT_EQ(project->hudScene.Get(), SceneById(2));
  // A scene's enumerator yields other behaviours as well, so the cast picks out the nodes.
  int nodes = 0;
  for (auto& s : project->scenes)
    for (BaseBehaviour* b : s->ChildrenEnumerator())
      if (dynamic_cast<Node*>(b)) ++nodes;
  EXPECT_EQ(nodes, 8);
  // Scene ids 1 to 6 and the eight node ids are found through the same lookup; actions have their
  // own.
  for (int id : {1, 2, 3, 4, 5, 6, 11, 21, 22, 31, 32, 33, 34, 41}) EXPECT_TRUE(project->GetObject(id)) << id;
  for (int id : {101, 102, 201, 301, 302, 304}) EXPECT_TRUE(project->GetAction(id)) << id;
  EXPECT_FALSE(project->GetAction(303));
  // Parts that cannot be built are logged and left out, and the load still completes.
  EXPECT_TRUE(log_->Contains("Unknown component: sparkle_gadget"));
  EXPECT_TRUE(log_->Contains("Action not found: "));
  // The popup scene's "custom" kind gives it its popup behaviour.
  ASSERT_TRUE(SceneById(6));
  EXPECT_TRUE(SceneById(6)->popup);

  // No saved page: the main menu opens; the HUD plays from the end of the load.
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(1));
  EXPECT_TRUE(SceneById(1)->gameObject()->activeSelf());
  EXPECT_TRUE(SceneById(2)->gameObject()->activeSelf());
  // Pages stay inactive until they are switched to.
  EXPECT_FALSE(SceneById(3)->gameObject()->activeSelf());
}

TEST_F(PlayerTest, LoadIsRefusedWhileABookIsOpenOrLoading) {
  Outcome first;
  auto* o = &first;
  player_->Load("book", FixtureDir("minimal"), [o] { o->completed = true; }, [o](Player::Error e) { o->error = e; });
  // The player is busy as soon as Load returns, before any frame has run.
  EXPECT_TRUE(player_->busy);
  std::optional<Player::Error> during;
  player_->Load("other", FixtureDir("lzf"), {}, [&](Player::Error e) { during = e; });
  // No frame has been stepped since the second call, so the refusal must come from within Load
  // itself.
  ASSERT_TRUE(during);
  EXPECT_EQ(*during, Player::Error::FailedToLoad);
  StepUntil([o] { return o->completed; });
  ASSERT_TRUE(first.completed);

  std::optional<Player::Error> after;
  player_->Load("other", FixtureDir("lzf"), {}, [&](Player::Error e) { after = e; });
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, Player::Error::FailedToLoad);
  // A refused load leaves the open book alone: id and data are still those of the first.
  EXPECT_EQ(player_->projectId(), "book");
  EXPECT_EQ(booktest::Str(player_->data->Get("uuid")), "fixture-minimal");
}

TEST_F(PlayerTest, ConverterVersions) {
  struct Case {
    const char* name;
    Value version;  // null: no key
    bool accepted;
  };
  // A missing version and 0, 1 and 2 are accepted, 3 and -1 are not. The type matters too: the
  // text "2" is refused, while the number 2.0 passes.
  const Case cases[] = {
      {"missing", Value(), true},   {"zero", Value(0), true},       {"one", Value(1), true},
      {"two", Value(2), true},      {"three", Value(3), false},     {"minus-one", Value(-1), false},
      {"text", Value("2"), false},  {"float-two", Value(2.0f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value root = Value::Map({"uuid", std::string("v-") + c.name, "files", Value::NewList(), "scenes",
                             Value::List({SceneTable(1, "scene2d", {2})})});
    // For the null case the key is left out altogether, which is different from writing a null
    // under it.
    if (!c.version.IsNull()) root.AsMap()->Set(Value("converter_version"), c.version);
    log_->Clear();
    Outcome out = LoadBook(WriteBook(c.name, root));
    if (c.accepted) {
      EXPECT_TRUE(out.completed);
      EXPECT_TRUE(player_->project());
      // An open book would make the next case fail with FailedToLoad, whatever its version.
      ASSERT_TRUE(UnloadBook());
    } else {
      ASSERT_TRUE(out.error);
      EXPECT_EQ(*out.error, Player::Error::UnsupportedVersion);
      EXPECT_TRUE(log_->Contains("Unsupported converter version", Engine::LogLevel::Error));
      EXPECT_FALSE(player_->project());
      EXPECT_FALSE(player_->busy);
      // The version is refused without leaving a single tree object behind.
      EXPECT_EQ(LiveTreeObjects(), 0);
    }
  }
}

TEST_F(PlayerTest, FixtureVersions) {
  EXPECT_TRUE(LoadBook(FixtureDir("no-version")).completed);
  ASSERT_TRUE(UnloadBook());
  Outcome out = LoadBook(FixtureDir("version-3"));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, Player::Error::UnsupportedVersion);
}

TEST_F(PlayerTest, BookWithoutPagesIsInvalidAndLeavesThePlayerEmpty) {
  Outcome out = LoadBook(FixtureDir("no-pages"));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, Player::Error::InvalidProject);
  EXPECT_EQ(out.calls, 1);
  EXPECT_FALSE(player_->project());
  EXPECT_FALSE(player_->busy);
  EXPECT_FALSE(player_->Loaded());
  EXPECT_EQ(LiveTreeObjects(), 0);
  // A new load is accepted afterwards.
  EXPECT_TRUE(LoadBook(FixtureDir("minimal")).completed);
}

TEST_F(PlayerTest, RootWithoutScenesIsInvalid) {
  // The index can be read but has no scenes, which is told apart from an unreadable one:
  // InvalidProject and not FailedToLoad.
  Outcome out = LoadBook(WriteBook("empty", Value::Map({"converter_version", 1})));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, Player::Error::InvalidProject);
}

TEST_F(PlayerTest, UnreadableBooksFailAndThePlayerStaysUsable) {
  // Three stages at which reading can break: no index file at all, one that ends too early, and
  // one that cannot be unpacked.
  for (const char* fixture : {"no-index", "truncated-index", "corrupt-lzf"}) {
    SCOPED_TRACE(fixture);
    Outcome out = LoadBook(FixtureDir(fixture));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, Player::Error::FailedToLoad);
    EXPECT_FALSE(player_->busy);
    EXPECT_FALSE(player_->project());
    // The id is cleared on failure, so the player does not go on naming a book it never opened.
    EXPECT_TRUE(player_->projectId().empty());
  }
  EXPECT_TRUE(LoadBook(FixtureDir("minimal")).completed);
}

TEST_F(PlayerTest, AThrowDuringTheLoadFailsItAndTheNextBookLoads) {
  // Under a listed name; the table is put back at the end.
  ASSERT_TRUE(ComponentFactory::Register("spline", [](BaseBehaviour& owner) -> Components::BaseComponent* {
    return owner.gameObject()->AddComponent<ThrowingComponent>();
  }));
  // The destructor also runs when an ASSERT leaves the test early, so the throwing component
  // cannot leak into other tests. RegisterAll then fills the table again.
  struct Restore {
    ~Restore() {
      ComponentFactory::Unregister("spline");
      Actions::ActionTypes::RegisterAll();
    }
  } restore;
  // Builds a node whose single component carries the given key set to true, for instance
  // {"throw_on_build": true}.
  auto broken = [](const char* when) {
    return Value::Map({"id", 99, "components", Value::Map({"spline", Value::Map({when, true})})});
  };
  struct Case {
    const char* what;
    const char* sceneType;  // of the scene holding the broken node
    const char* when;
    bool postInitializeScenes;  // HUD nodes are then built once the project's assets are in
  } cases[] = {
      {"page node built with the tree", "scene2d", "throw_on_build", false},
      {"HUD node built after the project's assets", "hud", "throw_on_build", true},
      {"HUD node reset when the HUD starts", "hud", "throw_on_reset", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be set before the load starts, because it decides when the HUD's nodes are built.
    player_->setup.postInitializeScenes = c.postInitializeScenes;
    Value scenes = Value::List({SceneTable(1, "scene2d"), SceneTable(2, c.sceneType)});
    // The broken node goes into the second scene. Scene 1 stays a usable page, so the book is
    // valid and the throw is the one reason for the failure.
    scenes.AsList()->at(1).AsMap()->Set("nodes", Value::List({broken(c.when)}));
    const std::string folder =
        WriteBook(std::string("broken-") + c.when + c.sceneType, Value::Map({"converter_version", 2, "uuid", "broken", "scenes", scenes}));
    Outcome out = LoadBook(folder);
    EXPECT_FALSE(out.completed);
    ASSERT_TRUE(out.error);
    // The exception does not escape from the stepping. It is logged and turned into the ordinary
    // error callback.
    EXPECT_EQ(*out.error, Player::Error::FailedToLoad);
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(log_->Contains("broken component", Engine::LogLevel::Exception));
    EXPECT_FALSE(player_->busy);
    EXPECT_FALSE(player_->project());
    EXPECT_TRUE(player_->projectId().empty());
    // Whatever was built before the throw has to be removed again, in all three cases.
    EXPECT_EQ(LiveTreeObjects(), 0);
    log_->Clear();
  }
  // Back to the default before loading a healthy book with the same player.
  player_->setup.postInitializeScenes = false;
  EXPECT_TRUE(LoadBook(FixtureDir("minimal")).completed);
}

TEST_F(PlayerTest, OneWronglyTypedValueLoadsTheBookOrFailsItAndTheNextBookLoads) {
  // A page with a text node and an action, a menu and a HUD; each case spoils one value.
  auto book = [] {
    Value text = Value::Map({"font_size", 24, "text", "Hello"});
    Value node = Value::Map({"id", 10, "name", "Title", "components", Value::Map({"ui_text", text})});
    Value page = SceneTable(1, "scene2d");
    page.AsMap()->Set("nodes", Value::List({node}));
    page.AsMap()->Set("actions", Value::List({Value::Map({"id", 20, "type", "Timer", "autostart", true})}));
    return Value::Map({"converter_version", 2, "uuid", "typed", "built_at", DateTime::FromParts(2024, 5, 1),
                       "files", Value::NewList(), "scenes", Value::List({page, SceneTable(2, "hud", {3})})});
  };
  // Maps and lists are shared and not copied, so what these helpers return is part of the given
  // root, and a change made through them ends up in the written book.
  auto page = [](Value& root) { return root.AsMap()->Get("scenes").AsList()->at(0).AsMap(); };
  auto node = [&](Value& root) { return page(root)->Get("nodes").AsList()->at(0).AsMap(); };
  auto text = [&](Value& root) { return node(root)->Get("components").AsMap()->Get("ui_text").AsMap(); };
  struct Case {
    const char* what;
    std::function<void(Value&)> spoil;
    std::optional<Player::Error> error;  // none: the book loads
  };
  // Wrong values inside a page are tolerated. The book fails when no usable page is left, as with
  // scenes that are missing or not a list, or when its version cannot be read as a number.
  const Case cases[] = {
      {"as written", [](Value&) {}, std::nullopt},
      {"font size as text", [&](Value& r) { text(r)->Set("font_size", "big"); }, std::nullopt},
      {"font size as a boolean", [&](Value& r) { text(r)->Set("font_size", true); }, std::nullopt},
      {"font size missing", [&](Value& r) { text(r)->Remove("font_size"); }, std::nullopt},
      {"text as a number", [&](Value& r) { text(r)->Set("text", 12); }, std::nullopt},
      {"a component that is not a map", [&](Value& r) { node(r)->Get("components").AsMap()->Set("ui_text", 7); },
       std::nullopt},
      {"a list where the components' map belongs",
       [&](Value& r) { node(r)->Set("components", Value::List({Value::Map({"ui_text", Value::NewMap()})})); },
       std::nullopt},
      {"an action with a text id",
       [&](Value& r) { page(r)->Get("actions").AsList()->at(0).AsMap()->Set("id", "twenty"); }, std::nullopt},
      {"actions that are a map", [&](Value& r) { page(r)->Set("actions", Value::Map({"id", 20})); }, std::nullopt},
      {"a node that is a number", [&](Value& r) { page(r)->Set("nodes", Value::List({5})); }, std::nullopt},
      {"nodes that are a text", [&](Value& r) { page(r)->Set("nodes", "none"); }, std::nullopt},
      {"a node id as text", [&](Value& r) { node(r)->Set("id", "ten"); }, std::nullopt},
      {"uuid as a number", [](Value& r) { r.AsMap()->Set("uuid", 7); }, std::nullopt},
      {"build date as text", [](Value& r) { r.AsMap()->Set("built_at", "yesterday"); }, std::nullopt},
      {"scenes that are not a list", [](Value& r) { r.AsMap()->Set("scenes", Value::Map({"id", 1})); },
       Player::Error::InvalidProject},
      {"scenes missing", [](Value& r) { r.AsMap()->Remove("scenes"); }, Player::Error::InvalidProject},
      {"the only page a number", [](Value& r) { r.AsMap()->Get("scenes").AsList()->at(0) = Value(1); },
       Player::Error::InvalidProject},
      {"converter version as a list", [](Value& r) { r.AsMap()->Set("converter_version", Value::List({2})); },
       Player::Error::UnsupportedVersion},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils its own fresh copy, so the damage does not add up from case to case.
    Value root = book();
    c.spoil(root);
    // The running number gives each case its own folder, so no case reads an index written by
    // another.
    Outcome out = LoadBook(WriteBook("typed-" + std::to_string(n++), root));
    EXPECT_EQ(out.calls, 1);
    if (c.error) {
      ASSERT_TRUE(out.error);
      EXPECT_EQ(*out.error, *c.error);
      EXPECT_FALSE(player_->project());
      EXPECT_EQ(player_->phase(), Player::Phase::Idle);
    } else {
      EXPECT_TRUE(out.completed);
      EXPECT_FALSE(out.error);
      EXPECT_TRUE(player_->Loaded());
      EXPECT_EQ(player_->GetCurrentScene(), SceneById(1));
      ASSERT_TRUE(UnloadBook());
    }
    // An empty text is part of any message, so this asks for any entry at exception level. Wrong
    // types must be handled without throwing, even where the load fails.
    EXPECT_FALSE(log_->Contains("", Engine::LogLevel::Exception));
    // The player takes the next book.
    ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
    ASSERT_TRUE(UnloadBook());
    EXPECT_EQ(LiveTreeObjects(), 0);
    log_->Clear();
  }
}

TEST_F(PlayerTest, AnIndexThatNeverComesFailsTheLoadByItsBoundAndTheNextBookLoads) {
  // A loopback port that takes the connection and never answers.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The zeroed address asks for port 0, which lets the system choose a free one. getsockname below
  // reads back which port it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // accept is never called. The system completes the connection from the listen queue, so the
  // client connects and then waits for an answer that does not come.
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string folder = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/book";

  Outcome out;
  auto* o = &out;
  player_->Load("book", folder, [o] { ++o->calls; o->completed = true; }, [o](Player::Error e) {
    ++o->calls;
    o->error = e;
  });
  // Turns the time limit into steps at 60 frames a second, so a limit of 10 seconds would be 600
  // steps.
  const int frames = static_cast<int>(Player::kIndexReadTimeout * 60.0f);
  // Half way to the limit the load must still be waiting, which rules out a failure for some
  // other, earlier reason.
  Step(frames / 2);
  EXPECT_TRUE(player_->busy);
  EXPECT_EQ(out.calls, 0);
  // Together with the half already stepped, the load has one and a half times its limit in which
  // to give up.
  ASSERT_TRUE(StepUntil([o] { return o->calls > 0; }, frames));
  Step(2);
  // The socket stays open until the load has failed. Closing it sooner would end the connection
  // and make the read fail for a different reason.
  close(listener);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, Player::Error::FailedToLoad);
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(log_->Contains("Reading the book index did not finish", Engine::LogLevel::Exception));
  EXPECT_EQ(player_->phase(), Player::Phase::Idle);
  EXPECT_TRUE(player_->projectId().empty());
  EXPECT_TRUE(LoadBook(FixtureDir("minimal")).completed);
}

TEST_F(PlayerTest, FailureWithoutCallbackIsSilent) {
  // Neither callback is given, so the failure path has to cope with empty ones.
  player_->Load("book", FixtureDir("no-index"));
  Step(5);
  EXPECT_FALSE(player_->busy);
  EXPECT_FALSE(player_->project());
}

TEST_F(PlayerTest, MissingAndHostileFilesDoNotFailTheLoad) {
  EXPECT_TRUE(LoadBook(FixtureDir("missing-files")).completed);
  ASSERT_TRUE(UnloadBook());
  EXPECT_TRUE(LoadBook(FixtureDir("hostile-paths")).completed);
  // A refused name is logged and skipped while the rest of the book loads.
  EXPECT_TRUE(log_->Contains("Refused book file name"));
}

// ---- reading state ----------------------------------------------------------------

TEST_F(PlayerTest, FreshStateHoldsOnlyTheUuid) {
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  ASSERT_TRUE(player_->state());
  EXPECT_EQ(booktest::Str(player_->state()->Get("uuid")), "fixture-minimal");
  // The pages written by the project and nothing read yet (the main menu is not a page).
  EXPECT_TRUE(player_->state()->Contains("pages"));
  EXPECT_FALSE(player_->state()->Contains("read-pages"));
}

TEST_F(PlayerTest, MatchingStateIsAdoptedAndOpensTheSavedPage) {
  MapPtr state = Value::Map({"uuid", "fixture-minimal", "current-page-index", 2}).AsMap();
  ASSERT_TRUE(LoadBook(FixtureDir("minimal"), state).completed);
  // Because the uuid matches, the player keeps working on the caller's map. What it records later
  // can be read from that map without asking the player.
  EXPECT_EQ(player_->state().get(), state.get());  // the caller's own map
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(5));
  EXPECT_EQ(player_->GetCurrentPageIndex(), 2);
  Value read = state->Get("read-pages");
  ASSERT_TRUE(read.Is(ValueKind::IntArray));
  // The list holds scene ids and not indexes: index 2 of the pages 3, 4 and 5 is scene 5.
  EXPECT_EQ(*read.AsIntArray(), std::vector<int32_t>{5});
}

TEST_F(PlayerTest, StateOfAnotherBookIsNotAdoptedButItsPageNameCounts) {
  // Index 0 would mean scene 3, but Page B is scene 4, so the result below shows that the name
  // decides.
  MapPtr state = Value::Map({"uuid", "some-other-book", "current-page-index", 0, "current-page-name", "Page B"}).AsMap();
  ASSERT_TRUE(LoadBook(FixtureDir("minimal"), state).completed);
  EXPECT_NE(player_->state().get(), state.get());
  EXPECT_EQ(booktest::Str(player_->state()->Get("uuid")), "fixture-minimal");
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(4));
}

TEST_F(PlayerTest, UnknownPageNameOpensTheMainMenuEvenWithAnIndex) {
  MapPtr state =
      Value::Map({"uuid", "fixture-minimal", "current-page-index", 1, "current-page-name", "No such page"}).AsMap();
  ASSERT_TRUE(LoadBook(FixtureDir("minimal"), state).completed);
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(1));
}

TEST_F(PlayerTest, SavedPageListDisablesScenesBeforeTheIndexIsApplied) {
  // Pages 3 and 5 only: index 1 is then Page C.
  MapPtr state =
      Value::Map({"uuid", "fixture-minimal", "current-page-index", 1, "pages", Value::List({3, 5})}).AsMap();
  ASSERT_TRUE(LoadBook(FixtureDir("minimal"), state).completed);
  // A scene missing from the saved list stays in the project but is disabled and taken out of the
  // pages, which moves Page C from index 2 to 1.
  EXPECT_FALSE(SceneById(4)->isEnabled);
  EXPECT_EQ(player_->project()->pages.size(), 2u);
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(5));
}

TEST_F(PlayerTest, SavedIndexBeyondThePagesFallsBackToTheMainMenu) {
  // The book has indexes 0 to 2. One that is too high is ignored and does not fail the load.
  MapPtr state = Value::Map({"uuid", "fixture-minimal", "current-page-index", 9}).AsMap();
  Outcome out = LoadBook(FixtureDir("minimal"), state);
  EXPECT_TRUE(out.completed);
  EXPECT_EQ(player_->GetCurrentScene(), SceneById(1));
}

TEST_F(PlayerTest, WithoutMainMenuTheFirstPageOpens) {
  Outcome out = LoadBook(FixtureDir("lzf"));
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(booktest::Str(player_->data->Get("uuid")), "fixture-lzf");
  // This book has no main menu, so the start falls to the first page.
  EXPECT_EQ(player_->GetCurrentPageIndex(), 0);
}

TEST_F(PlayerTest, VisitingPagesRecordsTheReadingState) {
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  std::vector<std::tuple<std::string, int, int>> opened;
  // Attached after the load, so the scene opened by the load itself is not among the recorded
  // calls.
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  binding->onOpenScene += [&](const std::string& id, int32_t page, int32_t total) { opened.emplace_back(id, page, total); };
  player_->setup.playerStoreBinding = binding;

  // Waits for each switch to finish, because a move requested during another switch is dropped.
  auto go = [&](std::function<void()> move) {
    move();
    StepUntil([&] { return !player_->loading; }, 60);
  };
  go([&] { player_->NextPage(); });  // from the main menu: the first page
  EXPECT_EQ(player_->GetCurrentPageIndex(), 0);
  go([&] { player_->NextPage(); });
  go([&] { player_->PreviousPage(); });
  go([&] { player_->SwitchToMainMenu(); });
  // The route is page 3, 4, 3 and then the menu. Each page is listed once, in the order of its
  // first visit, and the menu not at all.
  EXPECT_EQ(*player_->state()->Get("read-pages").AsIntArray(), (std::vector<int32_t>{3, 4}));
  // Going to the menu leaves the index of the last page, 0, in place, so reading can go on from
  // there. The default of -9 would give away a missing key.
  EXPECT_EQ(BookData::Int(player_->state(), "current-page-index", -9), 0);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], std::make_tuple(std::string("book"), 0, 3));
  EXPECT_EQ(opened[1], std::make_tuple(std::string("book"), 1, 3));
  // The main menu is reported to the store as page -1, with the number of pages unchanged.
  EXPECT_EQ(opened[3], std::make_tuple(std::string("book"), -1, 3));
}

// ---- unload -----------------------------------------------------------------------

TEST_F(PlayerTest, UnloadTearsEverythingDown) {
  ASSERT_TRUE(LoadBook(FixtureDir("assets")).completed);
  AssetsManager* assets = player_->assetsManager();
  ASSERT_TRUE(assets);
  Scene* page = SceneById(10);
  int nulls = 0, assetsSeen = 0;
  // The subscriber is called with a texture once the asset is in, and with null when it goes away.
  // The two counters keep these calls apart.
  assets->Register<std::shared_ptr<Engine::Texture2D>>(page, "shared", [&](std::shared_ptr<Engine::Texture2D> t) {
    if (t) ++assetsSeen;
    else ++nulls;
  });
  bool switched = false;
  // Switching to the page brings its assets in, so the subscriber has seen the texture by the time
  // the switch completes.
  player_->SwitchToScene(page, [&] { switched = true; });
  ASSERT_TRUE(StepUntil([&] { return switched; }));
  EXPECT_EQ(assetsSeen, 1);
  // Makes sure there is something to tear down, otherwise the zero count below would prove
  // nothing.
  ASSERT_GT(LiveTreeObjects(), 0);

  int completions = 0;
  player_->Unload([&] { ++completions; });
  EXPECT_TRUE(player_->busy);
  StepUntil([&] { return completions > 0; });
  // Objects are destroyed at the end of a frame, so the count is taken a few steps later. These
  // steps would also reveal a second completion.
  Step(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(LiveTreeObjects(), 0);
  EXPECT_FALSE(player_->project());
  EXPECT_FALSE(player_->GetCurrentScene());
  EXPECT_FALSE(player_->Loaded());
  EXPECT_FALSE(player_->busy);
  EXPECT_TRUE(player_->projectId().empty());
  EXPECT_FALSE(player_->state());
  EXPECT_FALSE(player_->settings);
  EXPECT_TRUE(player_->addons().empty());
  EXPECT_TRUE(assets->resources.empty());
  EXPECT_FALSE(assets->data);
  EXPECT_EQ(nulls, 1);  // told once, when the book went (never at subscription)
  // The data and the folder of the last book stay.
  EXPECT_EQ(booktest::Str(player_->data->Get("uuid")), "fixture-assets");
  EXPECT_EQ(player_->path(), FixtureDir("assets"));
  // Nothing calls the dead subscribers afterwards; the player can load again.
  EXPECT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  // The next book must not reach the old subscriber, so the count stays at the one texture seen
  // before.
  EXPECT_EQ(assetsSeen, 1);
}

TEST_F(PlayerTest, UnloadConcealsThePopupCanvas) {
  auto* holderObject = Engine::GameObject::Create("PopupCanvas", player_->transform());
  auto* holder = holderObject->AddComponent<PopupCanvas>();
  auto* canvasObject = Engine::GameObject::Create("Canvas", holderObject->transform());
  auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
  // The fade is created outside the holder, so hiding the holder would not hide it. Unload has to
  // switch it off separately.
  auto* fadeObject = Engine::GameObject::Create("Fade");
  auto* fadeCanvas = fadeObject->AddComponent<Engine::Canvas>();
  auto* camera = Engine::GameObject::Create("PopupCamera")->AddComponent<Engine::Camera>();
  canvas->SetWorldCamera(camera);
  holder->canvas = canvas;
  holder->fadeCanvas = fadeCanvas;
  player_->setup.popupCanvas = holder;
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  ASSERT_TRUE(UnloadBook());
  // Unload also takes the camera off the canvas, so the canvas keeps no reference to it between
  // books.
  EXPECT_EQ(canvas->worldCamera(), nullptr);
  EXPECT_FALSE(holderObject->activeSelf());
  EXPECT_FALSE(fadeObject->activeSelf());
}

TEST_F(PlayerTest, UnloadWithoutABookCompletesWithinTheCall) {
  bool done = false;
  player_->Unload([&] { done = true; });
  // No frame is stepped here: with no book open the completion runs before Unload returns.
  EXPECT_TRUE(done);
}

TEST_F(PlayerTest, UnloadWhileBusyIsRetriedEverySecond) {
  // The phase is forced although nothing is loading, so the player stays busy until the test says
  // otherwise.
  ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Loading);
  int completions = 0;
  player_->Unload([&] { ++completions; });
  Step(5, 0.25f);  // 1.25 s: one retry, still busy
  EXPECT_EQ(completions, 0);
  ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Idle);
  // These steps cover the time from 1.25 s to 2.75 s, so the retry at 2 s falls within them and
  // finds the player idle.
  Step(6, 0.25f);  // the next retry finds no book
  EXPECT_EQ(completions, 1);
  // Three more seconds without a second completion show that the retries stop once the unload is
  // done.
  Step(12, 0.25f);
  EXPECT_EQ(completions, 1);
}

TEST_F(PlayerTest, UnloadRequestedDuringALoadRunsAfterIt) {
  bool loaded = false, unloaded = false;
  player_->Load("book", FixtureDir("minimal"), [&] { loaded = true; });
  // Asked for while the load is running, the unload is put off and tried again each second. The
  // bound of 300 frames leaves about five seconds for that.
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }, 300));
  EXPECT_TRUE(loaded);
  Step(1);
  EXPECT_EQ(LiveTreeObjects(), 0);
}

// ---- settings store -------------------------------------------------------------------

TEST_F(PlayerTest, SettingsStoreBelongsToTheBookBeingLoaded) {
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  ASSERT_TRUE(player_->settings);
  // The store is named after the book's uuid with "app-" in front, so each book keeps its own
  // settings.
  EXPECT_EQ(player_->settings->id(), "app-fixture-minimal");
  player_->settings->Set("audio-manager-tag-music", true);
  ASSERT_TRUE(UnloadBook());
  EXPECT_FALSE(player_->settings);
  // Nothing was saved by hand: the unload writes the changed value to disk before letting go of
  // the store.
  EXPECT_TRUE(Engine::Files::FileExists(Prefs::GetPath("app-fixture-minimal", false)));

  ASSERT_TRUE(LoadBook(WriteBook("anonymous", Value::Map({"converter_version", 1, "scenes",
                                                           Value::List({SceneTable(1, "scene2d")})})))
                  .completed);
  // A book without a uuid cannot name its own store and gets the common "book-player".
  EXPECT_EQ(player_->settings->id(), "book-player");
}

TEST_F(PlayerTest, PauseSavesTheSettingsStore) {
  player_->OnApplicationPause(true);  // no book ever loaded: nothing to save
  EXPECT_FALSE(Engine::Files::FileExists(Prefs::GetPath("book-player", false)));
  ASSERT_TRUE(LoadBook(FixtureDir("no-version")).completed);
  player_->settings->Set("x", 1);
  app_->SetPaused(true);
  // A step of 0 seconds delivers the pause without letting any time pass.
  app_->Step(0.0f);
  EXPECT_TRUE(Engine::Files::FileExists(Prefs::GetPath("app-fixture-no-version", false)));
  // Once written, the store is no longer marked as changed.
  EXPECT_FALSE(player_->settings->dirty());
}

// ---- messages and HUD --------------------------------------------------------------------

TEST_F(PlayerTest, CallMethodRunsTheFirstActiveReceiver) {
  EXPECT_FALSE(player_->CallMethod("Hello"));  // no book
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  EXPECT_FALSE(player_->CallMethod("Second"));  // not started
  EXPECT_TRUE(player_->CallMethod("Hello"));    // the main menu's receiver...
  EXPECT_TRUE(player_->CallMethod("Second"));   // ...whose "Complete" started this one
  EXPECT_TRUE(player_->CallMethod("HudHello")); // the HUD scene is searched too
  EXPECT_FALSE(player_->CallMethod("hello"));   // exact names
  // A book is open in both phases, so the refusal comes from the phase and not from a missing
  // receiver.
  for (Player::Phase phase : {Player::Phase::Switching, Player::Phase::Unloading}) {
    ZozuVeradi::PlayerTestAccess::SetPhase(*player_, phase);
    EXPECT_FALSE(player_->CallMethod("Hello"));
  }
  // Back to the true phase, so that the fixture takes down a player in a normal state.
  ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Ready);
}

TEST_F(PlayerTest, CallMethodSearchesThePopupInsteadOfThePageBelow) {
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  bool switched = false;
  player_->SwitchToScene(SceneById(3), [&] { switched = true; });
  ASSERT_TRUE(StepUntil([&] { return switched; }));
  EXPECT_TRUE(player_->CallMethod("Hello"));  // Page A's receiver
  // The popup is set directly, without opening it. Page A stays the current scene, yet its
  // receiver is no longer found, while the HUD is still searched.
  ZozuVeradi::PlayerTestAccess::SetCurrentPopup(*player_, SceneById(6));
  EXPECT_FALSE(player_->CallMethod("Hello"));
  EXPECT_TRUE(player_->CallMethod("HudHello"));
}

TEST_F(PlayerTest, LocalizeEventAndTutorialStatusCallTheBook) {
  struct UserPrefs : IUserPreferences {
    std::string Language() const override { return "de"; }
    bool IsTutorialHandHintComplete() const override { return true; }
  } prefs;
  // The static pointer refers to a local object and must be cleared before the test ends.
  Player::userPreferences = &prefs;
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  player_->CallLocalizeEvent();
  // The warning names the language "de", which shows that the call got through to the book's own
  // action with the value from the preferences.
  EXPECT_TRUE(log_->Contains("\"de\" locale isn't implemented in SetCurrentLanguageAs project action",
                             Engine::LogLevel::Warning));
  player_->TutorialStatus();
  Player::userPreferences = nullptr;
}

TEST_F(PlayerTest, HudPageButtonsFollowThePage) {
  ComponentFactory::Register("button", [](BaseBehaviour& owner) -> Components::BaseComponent* {
    auto* c = owner.gameObject()->AddComponent<FakePageButton>();
    return c;
  });
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  Node* next = player_->project()->GetNode(21);
  Node* prev = player_->project()->GetNode(22);
  ASSERT_TRUE(next && prev);
  auto go = [&](int index) {
    bool done = false;
    player_->SwitchToPage(index, [&] { done = true; });
    // Waits for the switch to finish, since the buttons are compared right after it.
    ASSERT_TRUE(StepUntil([&] { return done; }));
  };
  // With three pages the first has nothing before it and the last nothing after it: page 0 hides
  // the previous button, page 2 the next one, and page 1 shows both.
  go(0);
  EXPECT_TRUE(next->Visible());
  EXPECT_FALSE(prev->Visible());
  go(1);
  EXPECT_TRUE(next->Visible());
  EXPECT_TRUE(prev->Visible());
  go(2);
  EXPECT_FALSE(next->Visible());
  EXPECT_TRUE(prev->Visible());
  // Removes the fake and fills the table again, so later tests get the regular registrations.
  ComponentFactory::Unregister("button");
  Actions::ActionTypes::RegisterAll();
}

TEST_F(PlayerTest, NavigationGuards) {
  ASSERT_TRUE(LoadBook(FixtureDir("minimal")).completed);
  int completions = 0;
  player_->SwitchToScene(player_->GetCurrentScene(), [&] { ++completions; });  // already shown
  player_->SwitchToPage(7, [&] { ++completions; });                           // out of range
  EXPECT_EQ(player_->SwitchToPage("No such page"), nullptr);
  Step(10);
  // A request that is turned down does not call its completion, so a caller must not wait for it
  // without checking.
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(player_->loading);

  player_->SwitchToPage(0, [&] { ++completions; });
  // The flag is up as soon as the call returns, which is what makes the second request below
  // arrive too late.
  EXPECT_TRUE(player_->loading);
  player_->SwitchToPage(1, [&] { ++completions; });  // dropped, not queued
  StepUntil([&] { return !player_->loading; });
  Step(5);
  // One completion and page 0 together show that the first request won and the second was not run
  // afterwards.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(player_->GetCurrentPageIndex(), 0);
  player_->PreviousPage();  // on the first page: nothing
  EXPECT_FALSE(player_->loading);
  // The scene is returned at once, before the switch has finished; an unknown name gave null
  // above.
  EXPECT_EQ(player_->SwitchToPage("Page C"), SceneById(5));
}

TEST_F(PlayerTest, MainMenuWithoutOneGoesBackToTheStore) {
  ASSERT_TRUE(LoadBook(FixtureDir("lzf")).completed);
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  int back = 0;
  binding->onSwitchBackToStore += [&] { ++back; };
  player_->setup.playerStoreBinding = binding;
  bool completed = false;
  player_->SwitchToMainMenu([&] { completed = true; });
  Step(5);
  EXPECT_EQ(back, 1);
  // Leaving for the store is not a finished switch, so the completion is not called.
  EXPECT_FALSE(completed);
}

// ---- the packaged book and the report the app prints ----------------------------------

TEST_F(PlayerTest, PackagedBookLoads) {
  // Reads the book from the build folder, so the packaging step must have run before this test.
  BookReport::Result result = BookReport::Load(*app_, *player_, std::string(PB_BINARY_DIR) + "/assets/out");
  ASSERT_TRUE(result.loaded);
  Project* project = player_->project();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->scenes.size(), 18u);
  EXPECT_EQ(project->pages.size(), 11u);
  ASSERT_TRUE(project->mainMenuScene);
  ASSERT_TRUE(project->hudScene);
  EXPECT_EQ(player_->GetCurrentScene(), project->mainMenuScene.Get());
  // Every picture and sound the book names is in its folder.
  AssetsManager* assets = player_->assetsManager();
  // A key missing from the book and a file missing from its folder are told apart: the first check
  // fails for the one, the second for the other.
  for (const char* key : {"cover", "page1", "page5", "harbour", "lamp-room", "beach", "hut", "sand-box", "button-next",
                          "button-previous", "button-read-to-me", "kite", "whoosh", "page1-audio", "page5-audio",
                          "beach-audio", "hut-audio", "colouring", "colour-flower", "colour-kite", "paint-red"}) {
    AssetsManager::Resource* r = assets->GetResource(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(Engine::Files::FileExists(player_->path() + "/" + r->filename)) << key;
  }
  // The whole report is added to each failed check below, so a changed wording can be seen from
  // the test output.
  const std::string text = BookReport::Describe(*player_, result);
  EXPECT_NE(text.find("Book \"Nori's Windy Day\""), std::string::npos) << text;
  EXPECT_NE(text.find("Built 18 scenes (11 pages)"), std::string::npos) << text;
  EXPECT_NE(text.find("Showing: Cover (MainMenu)"), std::string::npos) << text;
}

TEST_F(PlayerTest, ReportTellsTheLoadError) {
  BookReport::Result result = BookReport::Load(*app_, *player_, FixtureDir("version-3"));
  ASSERT_TRUE(result.error);
  const std::string text = BookReport::Describe(*player_, result);
  // The report gives the error by its name and not as a number.
  EXPECT_NE(text.find("could not be opened: UnsupportedVersion"), std::string::npos) << text;
}

TEST_F(PlayerTest, ReportCountsWhatWasBuiltAndTheStandIns) {
  BookReport::Result result = BookReport::Load(*app_, *player_, FixtureDir("minimal"));
  ASSERT_TRUE(result.loaded);
  // Problems are counted by message. An unknown component keeps its name in the key, while missing
  // actions are gathered under the bare message without the detail after the colon.
  EXPECT_EQ(result.problems["Unknown component: sparkle_gadget"], 1);
  EXPECT_EQ(result.problems["Action not found"], 1);
  const std::string text = BookReport::Describe(*player_, result);
  EXPECT_NE(text.find("Built 6 scenes (3 pages), 8 nodes"), std::string::npos) << text;
  // Pages are counted from 1 in the report, so scene 3, which has index 0, appears as page 1.
  EXPECT_NE(text.find("scene 3 Page A (Scene2D, page 1): 4 nodes"), std::string::npos) << text;
  EXPECT_NE(text.find("Unknown component: sparkle_gadget"), std::string::npos) << text;
}

}  // namespace
