// The book makers' scene over a real player: the books it lists, a book opened from the
// assets folder with its saved reading state, a book fetched from a loopback build server,
// the contents list and the screenshots handed to the share stand-in.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/io/ImageCodec.h"
#include "engine/input/Input.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/UrlOpener.h"
#include "foundation/widgets/BuildDate.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "foundation/prefs/Prefs.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "shell/dev/DeveloperScene.h"
#include "shell/dev/PlayerTest.h"
#include "tests/player/BookTestSupport.h"

namespace {

using ZozuVeradi::Player;

// Page B is a page in German only.
Value Book(const std::string& uuid) {
  // Scenes have no nodes, as the tests look only at ids, names, types and locales.
  auto scene = [](int id, const char* type, const std::string& name) {
    return Value::Map({"id", id, "name", name, "type", type, "nodes", Value::NewList()});
  };
  Value german = scene(3, "scene2d", "Page B");
  german.AsMap()->Set(Value("locales"), Value::List({Value("de")}));
  Value popup = scene(4, "popup", "Quiz");
  popup.AsMap()->Set(Value("popup"), Value("custom"));
  // The uuid tells the tests which copy of a book was read, and the build time comes back in the
  // build date's suffix.
  return Value::Map({"converter_version", 2, "uuid", uuid, "type", "2d", "built_at",
                     Value(DateTime::FromParts(2024, 5, 1, 10, 0, 7)), "scenes",
                     Value::List({scene(1, "hud", "Hud"), scene(2, "scene2d", "Page A"), german, popup})});
}

// Serves book folders under /builds/out/ID/ and notes every path asked for.
class BuildServer {
 public:
  // Stopping here covers a test that returns early from a failed ASSERT: destroying a std::thread
  // that is still joinable would end the whole test program.
  ~BuildServer() { Stop(); }
  void Start() {
    // One request a connection, so that stopping does not wait on an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(/builds/out/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's own threads while the test calls Serve and asked, so files_
      // and asked_ are touched only under this lock.
      std::lock_guard lock(mutex_);
      // Noted before the lookup, so a path answered with 404 is listed as well.
      asked_.push_back(req.path);
      auto it = files_.find(req.matches[1].str() + "/" + req.matches[2].str());
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // Binding comes before the thread starts, so the port is already known when base() builds the
    // address. The system picks a free port, which keeps parallel test runs from colliding.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits at most 500 times 2 ms, about a second, for the listening thread to come up.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server_.is_running());
  }
  void Stop() {
    // Once joined, the thread is no longer joinable, so a second Stop, such as the destructor's
    // after an explicit one, does nothing.
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  // The key is the folder and the file joined by a slash, as in "42/out.data", which is what the
  // handler puts together from its two captures.
  void Serve(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    files_[file] = std::string(bytes.begin(), bytes.end());
  }
  // Returns a copy, so the caller can read it without the lock while requests still arrive.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> asked_;
};

// Sets up one player, an assets folder and a recording share bridge for each test. Scenes are made
// by the tests themselves, because many of them need files, preferences or player settings in
// place before the scene starts.
class DeveloperSceneTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    assets_ = root_ + "/assets";
    Engine::Files::CreateDirectories(assets_);
    player_ = Engine::GameObject::Create("Player")->AddComponent<Player>();
    share_ = std::make_shared<Engine::FakeShareBridge>();
    Engine::AndroidBridge::SetShare(share_);
  }
  void TearDown() override {
    // The bridge is global, so the fake is taken out again before the next test can meet it.
    Engine::AndroidBridge::SetShare(nullptr);
    BookTest::TearDown();
  }

  // Writes the index uncompressed as out.data, the same file name the build server is asked for.
  void AssetBook(const std::string& name, const std::string& uuid) {
    const std::string dir = assets_ + "/" + name;
    Engine::Files::CreateDirectories(dir);
    ASSERT_TRUE(Engine::Files::WriteAtomic(dir + "/out.data", BOR::Encode(Book(uuid))));
  }

  PlayerTest::PlayerTest* MakeScene(const std::string& buildServer = "") {
    // An empty build server address leaves the scene with the assets folder as its only source of
    // books.
    auto* scene = PlayerTest::DeveloperScene::Create(*player_, {assets_, buildServer});
    Step(2);  // its Start
    return scene;
  }

  bool Shown(PlayerTest::PlayerTest* scene) {
    // Waits by wall clock, up to ten seconds, since a load can depend on real network time and not
    // just on frames. A loaded player is not enough: the book panel has to be up as well.
    return StepUntilWall([&] { return player_->Loaded() && scene->uiBook && scene->uiBook->activeSelf(); }, 10.0);
  }

  // The contents buttons after the template: name, label, state text, interactable.
  struct Item {
    std::string name, label, state;
    bool interactable;
    // Lets a whole list be compared in one EXPECT_EQ, and PrintTo below makes a mismatch readable.
    bool operator==(const Item&) const = default;
    friend void PrintTo(const Item& i, std::ostream* os) {
      *os << "{" << i.name << ", " << i.label << ", \"" << i.state << "\", " << (i.interactable ? "on" : "off") << "}";
    }
  };
  std::vector<Item> Items(PlayerTest::PlayerTest* scene) {
    std::vector<Item> items;
    Engine::Transform* wrapper = scene->contentsWrapper->transform();
    // Starts at 1 because child 0 is the template that the contents buttons follow.
    for (int k = 1; k < wrapper->childCount(); ++k) {
      Engine::Transform* t = wrapper->GetChild(k);
      auto* label = t->GetChild(0)->gameObject()->GetComponent<Engine::Text>();
      auto* state = t->GetChild(1)->gameObject()->GetComponent<Engine::Text>();
      auto* button = t->gameObject()->GetComponent<Engine::Button>();
      // A missing text becomes "?", so a broken button shows up as a difference in the comparison
      // and does not crash the test.
      items.push_back({t->gameObject()->name(), label ? label->text() : "?", state ? state->text() : "?",
                       button && button->interactable()});
    }
    return items;
  }

  // The language toggles by code, and the codes of those that are on.
  Engine::Toggle* LanguageToggle(PlayerTest::PlayerTest* scene, const std::string& code) {
    // Passing true includes inactive objects, so toggles are found even while the start panel is
    // hidden.
    for (Engine::Toggle* t : scene->language->gameObject()->GetComponentsInChildren<Engine::Toggle>(true))
      if (t->gameObject()->name() == PlayerTest::PlayerTest::LanguageToggleName(code)) return t;
    return nullptr;
  }
  std::vector<std::string> LanguagesOn(PlayerTest::PlayerTest* scene) {
    std::vector<std::string> on;
    // Goes through the known codes in their fixed order, so the result can be compared with a
    // literal list. A locale without a toggle gives an empty list.
    for (const std::string& code : PlayerTest::PlayerTest::LanguageCodes())
      if (Engine::Toggle* t = LanguageToggle(scene, code); t && t->isOn()) on.push_back(code);
    return on;
  }
  // Unloading takes some frames, so this steps up to 300 of them until the player is empty and the
  // start panel is back. Tests that load again need both.
  bool Unloaded(PlayerTest::PlayerTest* scene) {
    scene->UnloadBook();
    return StepUntil([&] { return !player_->Loaded() && scene->uiGo->activeSelf(); }, 300);
  }

  std::string assets_;
  Player* player_ = nullptr;
  std::shared_ptr<Engine::FakeShareBridge> share_;
};

TEST_F(DeveloperSceneTest, StartsWithMultiTouchOffAndGivesItsLocaleToThePlayer) {
  struct Case {
    bool multiTouchBefore;
    std::string locale;
  };
  // Starting with multi-touch both on and off shows that the scene switches it off itself and does
  // not merely inherit the value.
  for (const Case& c : {Case{true, "default"}, Case{false, "default"}, Case{true, "de"}}) {
    SCOPED_TRACE(c.locale + (c.multiTouchBefore ? ", multi-touch on before" : ""));
    Engine::Input::SetMultiTouchEnabled(c.multiTouchBefore);
    // A locale that no case uses, so the check below passes only if the scene has handed over its
    // own.
    player_->SetLocale("xx");
    auto* scene = PlayerTest::DeveloperScene::Create(*player_, {assets_, ""});
    // Set between Create and the first step, because the scene passes its locale on in its Start.
    scene->locale = c.locale;
    Step(2);  // its Start
    EXPECT_FALSE(Engine::Input::multiTouchEnabled());
    EXPECT_FALSE(scene->multitouchToggle->isOn());
    EXPECT_EQ(player_->locale(), c.locale);
    EXPECT_EQ(LanguagesOn(scene), std::vector<std::string>{c.locale});
    // Destroyed at once, so the next case's scene is the only one working on the shared player.
    Engine::DestroyImmediate(scene->gameObject());
  }
}

TEST_F(DeveloperSceneTest, TheLanguageTogglesAreTheKnownLanguages) {
  EXPECT_EQ(PlayerTest::PlayerTest::LanguageCodes(), (std::vector<std::string>{"default", "en", "ru", "de", "it", "es"}));
  auto* scene = MakeScene();
  ASSERT_TRUE(scene->language);
  for (const std::string& code : PlayerTest::PlayerTest::LanguageCodes()) {
    Engine::Toggle* t = LanguageToggle(scene, code);
    ASSERT_TRUE(t) << code;
    // Sharing this one group is what makes the toggles exclude each other.
    EXPECT_EQ(t->group(), scene->language.Get()) << code;
  }
  const std::vector<std::pair<std::string, std::string>> labels = {{"default", "Default"}, {"en", "English"},
                                                                   {"ru", "Russian"}, {"es", "Spanish"}};
  for (const auto& [code, label] : labels) {
    Engine::Text* text = LanguageToggle(scene, code)->GetComponentInChildren<Engine::Text>();
    ASSERT_TRUE(text) << code;
    EXPECT_EQ(text->text(), label);
  }
  EXPECT_EQ(LanguagesOn(scene), std::vector<std::string>{"default"});

  // A click on a language turns the others off and sets the locale at once.
  LanguageToggle(scene, "ru")->SetIsOn(true);
  EXPECT_EQ(LanguagesOn(scene), std::vector<std::string>{"ru"});
  EXPECT_EQ(scene->locale, "ru");
  EXPECT_EQ(player_->locale(), "ru");
  // A click on the language that is on keeps it.
  LanguageToggle(scene, "ru")->SetIsOn(false);
  // The group refuses to be left with nothing on, so switching off the active toggle has no effect
  // and the locale stays.
  EXPECT_EQ(LanguagesOn(scene), std::vector<std::string>{"ru"});
  EXPECT_EQ(scene->locale, "ru");
  // Set in code, the locale is shown too; one without a toggle shows none.
  scene->SetLanguage("it");
  EXPECT_EQ(LanguagesOn(scene), std::vector<std::string>{"it"});
  EXPECT_EQ(player_->locale(), "it");
  scene->SetLanguage("fr");
  // The locale still reaches the player; only the display has nothing to mark.
  EXPECT_TRUE(LanguagesOn(scene).empty());
  EXPECT_EQ(player_->locale(), "fr");
}

// The book's second page is in German only: the pages of the loaded book tell which locale
// the player loaded it in.
TEST_F(DeveloperSceneTest, TheChosenLanguageIsTheLocaleOfTheNextLoad) {
  AssetBook("out", "u-out");
  auto* scene = MakeScene();
  struct Case {
    std::string code;
    size_t pages;
  };
  // In "de" both Page A and Page B count, giving 2; in the others Page B drops out, giving 1. The
  // Hud and the popup are not pages. "de" comes again at the end to show that the page returns
  // after other locales.
  for (const Case& c : {Case{"de", 2}, Case{"en", 1}, Case{"default", 1}, Case{"de", 2}}) {
    SCOPED_TRACE(c.code);
    LanguageToggle(scene, c.code)->SetIsOn(true);
    // Whatever the player was left with, as a book may change it while it is open.
    player_->SetLocale("ru");
    // The reading state kept from the last load would name its pages.
    Prefs::defaultPrefs().DeleteKey("book-state-out");
    scene->LoadDefault();
    // Checked right after the call and again once the book is shown: the locale has to be set
    // before loading starts and must not be changed by it.
    EXPECT_EQ(player_->locale(), c.code);
    ASSERT_TRUE(Shown(scene));
    EXPECT_EQ(player_->locale(), c.code);
    ASSERT_TRUE(player_->project());
    EXPECT_EQ(player_->project()->pages.size(), c.pages);
    ASSERT_TRUE(Unloaded(scene));
  }
}

TEST_F(DeveloperSceneTest, LowQualityOpensTheLowResolutionFolder) {
  AssetBook("out", "u-out");
  AssetBook("out-lowres", "u-low");
  auto* scene = MakeScene();
  struct Case {
    bool low;
    std::string folder, uuid;
  };
  // The low-quality case comes first, so the second one also shows that the switch goes back.
  for (const Case& c : {Case{true, "out-lowres", "u-low"}, Case{false, "out", "u-out"}}) {
    SCOPED_TRACE(c.folder);
    scene->lowQuality->SetIsOn(c.low);
    scene->LoadDefault();
    ASSERT_TRUE(Shown(scene));
    EXPECT_EQ(player_->projectId(), "out");  // the variant is the same book
    EXPECT_EQ(player_->path(), assets_ + "/" + c.folder);
    ASSERT_TRUE(player_->state());
    // Both folders give the same project id, so the uuid is the proof that the right folder's
    // index was read.
    EXPECT_EQ(player_->state()->Get("uuid"), Value(c.uuid));
    ASSERT_TRUE(Unloaded(scene));
  }
}

TEST_F(DeveloperSceneTest, TheArPaintToggleIsThePlayersDefaultPainting) {
  AssetBook("out", "u-out");
  // Set before the scene exists, so that the toggle has something to pick up when it starts.
  player_->setup.arDefaultPainting = true;
  auto* scene = MakeScene();
  EXPECT_TRUE(scene->defaultArPaintToggle->isOn());  // shows the player's switch
  scene->defaultArPaintToggle->SetIsOn(false);
  EXPECT_FALSE(player_->setup.arDefaultPainting);
  scene->defaultArPaintToggle->SetIsOn(true);
  EXPECT_TRUE(player_->setup.arDefaultPainting);
  scene->LoadDefault();
  ASSERT_TRUE(Shown(scene));
  EXPECT_TRUE(player_->setup.arDefaultPainting);
  // Changed while the book was open, the switch is shown as it is once the book goes.
  player_->setup.arDefaultPainting = false;
  // The toggle does not follow the player while a book is open, so here it still shows the old
  // value; unloading brings it up to date.
  EXPECT_TRUE(scene->defaultArPaintToggle->isOn());
  ASSERT_TRUE(Unloaded(scene));
  EXPECT_FALSE(scene->defaultArPaintToggle->isOn());
}

// Two fingers on the open book: both reach the engine with the toggle on, the first alone
// with it off; a new start of the scene switches multi-touch off again.
TEST_F(DeveloperSceneTest, MultiTouchIsTheToggleWhileABookIsShown) {
  AssetBook("out", "u-out");
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    auto* scene = MakeScene();
    EXPECT_FALSE(Engine::Input::multiTouchEnabled());
    scene->multitouchToggle->SetIsOn(on);
    EXPECT_FALSE(Engine::Input::multiTouchEnabled());  // taken at the load
    // The load is the moment when the toggle's value is handed to the input system; flipping the
    // toggle alone changed nothing above.
    scene->LoadDefault();
    EXPECT_EQ(Engine::Input::multiTouchEnabled(), on);
    ASSERT_TRUE(Shown(scene));
    EXPECT_EQ(Engine::Input::multiTouchEnabled(), on);
    Engine::Input::Queue({Engine::InputEvent::Type::TouchDown, 0, 0, {100, 100}});
    Engine::Input::Queue({Engine::InputEvent::Type::TouchDown, 0, 1, {300, 300}});
    Step(1);
    // Both touches were queued in the same frame; with multi-touch off only one of them is
    // counted.
    EXPECT_EQ(Engine::Input::touchCount(), on ? 2 : 1);
    // Both fingers are lifted in either case, so the next round starts with no touches held.
    Engine::Input::Queue({Engine::InputEvent::Type::TouchUp, 0, 0, {100, 100}});
    Engine::Input::Queue({Engine::InputEvent::Type::TouchUp, 0, 1, {300, 300}});
    Step(2);
    EXPECT_EQ(Engine::Input::touchCount(), 0);
    ASSERT_TRUE(Unloaded(scene));
    Engine::DestroyImmediate(scene->gameObject());
  }
  auto* again = MakeScene();
  EXPECT_FALSE(Engine::Input::multiTouchEnabled());
  EXPECT_FALSE(again->multitouchToggle->isOn());
}

TEST_F(DeveloperSceneTest, ListsTheBookFoldersOfTheAssetsFolder) {
  AssetBook("out", "u-out");
  AssetBook("flip", "u-flip");
  AssetBook("out-lowres", "u-low");  // picked with the low-quality switch, not listed apart
  AssetBook(".hidden", "u-hidden");
  Engine::Files::CreateDirectories(assets_ + "/no-index");
  ASSERT_TRUE(Engine::Files::WriteAtomic(assets_ + "/stray.data", std::string_view("x")));
  // "flip" comes before "out" although it was created later, so the order is by name. The
  // low-resolution folder, the hidden one, the folder without an index and the loose file are left
  // out.
  EXPECT_EQ(PlayerTest::PlayerTest::ListBooks(assets_), (std::vector<std::string>{"flip", "out"}));
  EXPECT_TRUE(PlayerTest::PlayerTest::ListBooks(root_ + "/missing").empty());

  // The start panel has one button per listed book.
  auto* scene = MakeScene();
  std::vector<std::string> buttons;
  // Collects the buttons by prefix; rfind with position 0 matches only at the start of the name.
  for (Engine::Button* b : scene->uiGo->GetComponentsInChildren<Engine::Button>(true))
    if (b->gameObject()->name().rfind("Book-", 0) == 0) buttons.push_back(b->gameObject()->name());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Book-flip", "Book-out"}));

  // Its button opens the book under its folder's name.
  for (Engine::Button* b : scene->uiGo->GetComponentsInChildren<Engine::Button>(true))
    if (b->gameObject()->name() == "Book-flip") b->Press();
  ASSERT_TRUE(Shown(scene));
  EXPECT_EQ(player_->projectId(), "flip");
  EXPECT_EQ(player_->path(), assets_ + "/flip");
}

TEST_F(DeveloperSceneTest, BookIdsThatCouldLeaveTheirFolderAreRefused) {
  // The refused ids are empty, start with a dot, or contain a slash, backslash, space or question
  // mark. Dots, dashes, underscores and digits inside a name are fine, as "book-2.1_b" shows.
  for (const char* bad : {"", "..", "../out", "a/b", ".x", "a b", "x?y", "a\\b"})
    EXPECT_FALSE(PlayerTest::PlayerTest::IsSafeBookId(bad)) << bad;
  for (const char* good : {"out", "12", "book-2.1_b"}) EXPECT_TRUE(PlayerTest::PlayerTest::IsSafeBookId(good)) << good;

  AssetBook("out", "u-out");
  auto* scene = MakeScene();
  // The path leads back to the book that was just written, so only the id check can stop it from
  // opening.
  scene->LoadFromAssets("../assets/out");
  Step(5);
  EXPECT_FALSE(player_->Loaded());
  EXPECT_TRUE(scene->uiGo->activeSelf());
}

TEST_F(DeveloperSceneTest, OpensABookWithItsSavedStateAndKeepsItForNextTime) {
  AssetBook("second", "u-second");
  // The saved state carries the book's own uuid, and the marker is an arbitrary value that shows
  // whether this state was the one restored.
  auto saved = std::make_shared<ValueMap>();
  saved->Set(Value("uuid"), Value("u-second"));
  saved->Set(Value("marker"), Value(7));
  Prefs::defaultPrefs().Set("book-state-second", Value(saved));

  auto* scene = MakeScene();
  EXPECT_TRUE(scene->uiGo->activeSelf());
  EXPECT_FALSE(scene->uiBook->activeSelf());
  EXPECT_FALSE(scene->contents->activeSelf());
  scene->LoadFromAssets("second");
  EXPECT_FALSE(scene->uiGo->activeSelf());
  ASSERT_TRUE(Shown(scene));
  EXPECT_EQ(player_->path(), assets_ + "/second");
  EXPECT_EQ(player_->projectId(), "second");
  EXPECT_TRUE(player_->setup.developerMode);
  ASSERT_TRUE(player_->state());
  EXPECT_EQ(player_->state()->Get("marker"), Value(7));
  // The saved map had no id, so this entry was added when the book was opened.
  EXPECT_EQ(player_->state()->Get("id"), Value("second"));
  EXPECT_FALSE(scene->fadeScreen->gameObject()->activeSelf());

  // The scene itself answers the player's store questions.
  ZozuVeradi::PlayerStoreBinding* binding = scene->playerStoreBinding.Get();
  ASSERT_TRUE(binding);
  EXPECT_FALSE(binding->IsRated());
  bool rated = false;
  // The callback runs inside the call, which is why the result can be checked without stepping a
  // frame.
  binding->Rate([&] { rated = true; });
  EXPECT_TRUE(rated);
  EXPECT_TRUE(binding->IsRated());

  // Changed in the live state only; it has to reach the preferences through UnloadBook.
  player_->state()->Set(Value("marker"), Value(8));
  scene->UnloadBook();
  EXPECT_FALSE(binding->isRated.IsSet());  // emptied at once
  EXPECT_FALSE(binding->onOpenUrl.IsSet());
  ASSERT_TRUE(StepUntil([&] { return scene->uiGo->activeSelf(); }, 300));
  EXPECT_FALSE(player_->Loaded());
  EXPECT_EQ(scene->contentsWrapper->transform()->childCount(), 1);  // the template only
  // Kept on disk under the book's key.
  auto reread = Prefs::Load("defaults", false);
  // Loads the store anew rather than asking defaultPrefs(), so the check does not rest on what the
  // app holds in memory.
  Value kept = (*reread)["book-state-second"];
  ASSERT_TRUE(kept.IsMap());
  EXPECT_EQ(kept.AsMap()->Get("marker"), Value(8));
  EXPECT_EQ(kept.AsMap()->Get("id"), Value("second"));
}

TEST_F(DeveloperSceneTest, QuittingKeepsTheOpenBooksState) {
  AssetBook("out", "u-out");
  auto* scene = MakeScene();
  scene->LoadDefault();
  ASSERT_TRUE(Shown(scene));
  player_->state()->Set(Value("marker"), Value(3));
  // Changing the live state writes nothing by itself, so the key found after Quit must come from
  // quitting.
  EXPECT_FALSE(Prefs::Load("defaults", false)->HasKey("book-state-out"));
  app_->Quit();
  Step(1);
  Value kept = (*Prefs::Load("defaults", false))["book-state-out"];
  ASSERT_TRUE(kept.IsMap());
  EXPECT_EQ(kept.AsMap()->Get("marker"), Value(3));
  EXPECT_EQ(kept.AsMap()->Get("uuid"), Value("u-out"));
}

TEST_F(DeveloperSceneTest, TheContentsListEveryScene) {
  AssetBook("out", "u-out");
  auto* scene = MakeScene();
  scene->LoadBook();  // no id typed: the packaged book
  ASSERT_TRUE(Shown(scene));
  EXPECT_EQ(player_->projectId(), "out");
  ZozuVeradi::Project* project = player_->project();
  ASSERT_TRUE(project);
  ASSERT_EQ(project->scenes.size(), 4u);
  // Index 2 is Page B, with id 3. Disabling it should change only its state text: the button stays
  // usable, and the end of the test opens the scene through it.
  project->scenes[2]->isEnabled = false;
  scene->ShowContents();
  EXPECT_TRUE(scene->contents->activeSelf());
  // The button of the scene being shown is the one that cannot be pressed. Its id is asked from
  // the player, so the expectation does not depend on which scene a book opens with.
  const std::string current = std::to_string(player_->GetCurrentScene()->id);
  // Labels are the scene objects' names, which the player makes from name and type.
  std::vector<Item> expected = {{"1", "<color=#ff0000>Hud (HUD)</color>", "", true},
                                {"2", "Page A (Scene2D)", "", true},
                                {"3", "Page B (Scene2D)", "disabled", true},
                                {"4", "<color=#c0c000>Quiz (Popup)</color>", "", true}};
  for (Item& item : expected)
    if (item.name == current) item.interactable = false;
  EXPECT_EQ(Items(scene), expected);

  // A click hides the list and switches to its scene.
  Engine::Transform* wrapper = scene->contentsWrapper->transform();
  // Child 0 is the template, so child 3 is the third scene, Page B.
  Engine::Button* pageB = wrapper->GetChild(3)->gameObject()->GetComponent<Engine::Button>();
  ASSERT_TRUE(pageB);
  pageB->Press();
  EXPECT_FALSE(scene->contents->activeSelf());
  // The scene switch takes frames, unlike hiding the list, and GetCurrentScene is checked for null
  // because there may be no current scene along the way.
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() && player_->GetCurrentScene()->id == 3; }, 300));
}

TEST_F(DeveloperSceneTest, LinksOpenTrimmedAndTheBuildDateNamesTheBook) {
  std::vector<std::vector<std::string>> spawned;
  // Records the command lines in place of starting a program, and returns true so that each
  // opening counts as a success.
  Engine::UrlOpener::SetSpawner([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  AssetBook("out", "u-out");
  auto* scene = MakeScene();
  scene->LoadDefault();
  ASSERT_TRUE(Shown(scene));
  ASSERT_TRUE(scene->buildDate);
  // This is the built_at value from Book: 2024, 5, 1, 10, 0, 7 becomes May 01 10:00:07 2024.
  EXPECT_EQ(scene->buildDate->Suffix(), ", Book: May 01 10:00:07 2024");

  ZozuVeradi::PlayerStoreBinding* binding = scene->playerStoreBinding.Get();
  binding->OpenURL("  https://example.org/a \n");
  bool done = false;
  binding->OpenSocialPage("\thttps://example.org/b", [&] { done = true; });
  EXPECT_TRUE(done);
  Engine::UrlOpener::ResetSpawner();
  ASSERT_EQ(spawned.size(), 2u);
  // The address is the last argument of the command, and the spaces, tab and newline around it are
  // gone.
  EXPECT_EQ(spawned[0].back(), "https://example.org/a");
  EXPECT_EQ(spawned[1].back(), "https://example.org/b");
}

TEST_F(DeveloperSceneTest, FetchesABookByIdFromTheBuildServer) {
  BuildServer server;
  // A failed ASSERT inside Start only leaves Start, so this wrapper is needed to end the test too.
  ASSERT_NO_FATAL_FAILURE(server.Start());
  const std::vector<uint8_t> book = BOR::Encode(Book("u-42"));
  server.Serve("42/out.data", book);
  // The same bytes are served under both names, so the cases are told apart by the requested path
  // and not by the content.
  server.Serve("42-lowres/out.data", book);
  struct Case {
    bool low;
    std::string folder;
  };
  for (const Case& c : {Case{false, "42"}, Case{true, "42-lowres"}}) {
    SCOPED_TRACE(c.folder);
    auto* scene = MakeScene(server.base());
    scene->lowQuality->SetIsOn(c.low);
    scene->inputField->SetText("42");
    scene->LoadBook();
    ASSERT_TRUE(Shown(scene));
    EXPECT_EQ(player_->path(), server.base() + "/builds/out/" + c.folder);
    // The low-resolution suffix belongs to the path alone; the project id remains the one that was
    // typed.
    EXPECT_EQ(player_->projectId(), "42");
    const auto asked = server.asked();
    ASSERT_FALSE(asked.empty());
    // The server is shared by both cases and its list keeps growing, so the last entry is the one
    // that belongs to this load.
    EXPECT_EQ(asked.back(), "/builds/out/" + c.folder + "/out.data");
    scene->UnloadBook();
    ASSERT_TRUE(StepUntil([&] { return !player_->Loaded() && scene->uiGo->activeSelf(); }, 300));
    EXPECT_EQ(scene->inputField->text(), "");
    Engine::DestroyImmediate(scene->gameObject());
  }
  // An id that would leave the build server's folder is not asked for.
  const size_t before = server.asked().size();
  auto* scene = MakeScene(server.base());
  scene->inputField->SetText("../secret");
  scene->LoadBook();
  Step(10);
  // Compared with the count taken before, since the earlier loads have left their own requests in
  // the list.
  EXPECT_EQ(server.asked().size(), before);
  EXPECT_FALSE(player_->Loaded());
  server.Stop();
}

TEST_F(DeveloperSceneTest, AMissingBookBringsTheStartPanelBack) {
  BuildServer server;
  ASSERT_NO_FATAL_FAILURE(server.Start());
  auto* scene = MakeScene(server.base());
  // Nothing is served under this id, so the server answers 404 and the load fails.
  scene->inputField->SetText("nothing");
  scene->LoadBook();
  // Uses the wall clock because the answer comes over a real loopback connection, which frames
  // alone do not move forward.
  ASSERT_TRUE(StepUntilWall([&] { return scene->uiGo->activeSelf(); }, 10.0));
  EXPECT_FALSE(player_->Loaded());
  EXPECT_FALSE(scene->uiBook->activeSelf());
  server.Stop();
}

TEST_F(DeveloperSceneTest, AScreenshotReachesTheShareSheetAsAPng) {
  auto* scene = MakeScene();
  ZozuVeradi::PlayerStoreBinding* binding = scene->playerStoreBinding.Get();
  ASSERT_TRUE(binding && binding->onScreenshot.IsSet());
  Engine::Image shot;
  shot.width = 6;
  shot.height = 4;
  shot.channels = 3;
  // Fills the picture with one value: 6 x 4 pixels of 3 channels make 72 bytes.
  shot.pixels.assign(6 * 4 * 3, 200);
  const std::string path = Engine::Folders::temporaryCachePath() + "/screenshot.jpg";
  Engine::Files::CreateDirectories(Engine::Folders::temporaryCachePath());
  // A genuine JPEG goes in, so the PNG found below proves that the scene converted it and did not
  // just pass the path along.
  ASSERT_TRUE(Engine::Files::WriteAtomic(path, Engine::ImageCodec::EncodeJpeg(shot)));
  binding->onScreenshot(path);
  ASSERT_EQ(share_->calls.size(), 1u);
  EXPECT_EQ(share_->calls[0].text, "Sharing text");
  EXPECT_EQ(share_->calls[0].subject, "");
  auto bytes = Engine::Files::ReadAll(share_->calls[0].imagePath);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Engine::ImageCodec::Detect(*bytes), Engine::ImageFormat::Png);
  auto decoded = Engine::ImageCodec::Decode(*bytes);
  ASSERT_TRUE(decoded);
  // Only the size is compared, as JPEG is lossy and exact pixel values could differ.
  EXPECT_EQ(decoded->width, 6);
  EXPECT_EQ(decoded->height, 4);

  // A file that is no picture is not handed on.
  ASSERT_TRUE(Engine::Files::WriteAtomic(path, std::string_view("not a picture")));
  binding->onScreenshot(path);
  binding->onScreenshot(root_ + "/none.jpg");
  // Still the one call from before: neither the undecodable file nor the missing one reached the
  // share bridge.
  EXPECT_EQ(share_->calls.size(), 1u);
}

}  // namespace
