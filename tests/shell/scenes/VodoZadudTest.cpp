// The store root: its creation (the overlay over the store until the catalogue is in, the
// high-resolution suffix), switching to a book and back on the manual clock, and saving the
// settings on pause.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/platform/Localization.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/formats/BOR.h"
#include "foundation/prefs/Prefs.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "shell/ShellUIFactory.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/VodoZadud.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "store/assets/AssetsManager.h"
#include "store/catalogue/Book.h"
#include "store/catalogue/Data.h"
#include "tests/shell/ShellFixture.h"
#include "tests/engine/render/Headless.h"

namespace ShellTest {
namespace {

using StoreRoot = VodoZadud::VodoZadud;

// A book of a main menu and two pages, as the book converter writes it.
Value TinyBook() {
  // Node ids come from the scene id, id * 10 + 1, so scenes 1, 2 and 3 get nodes 11, 21 and 31 and
  // no id occurs twice in the book.
  auto scene = [](int id, const char* name, const char* type) {
    return Value::Map({"id", id, "name", std::string(name), "type", std::string(type), "nodes",
                       Value::List({Value::Map({"id", id * 10 + 1, "name", std::string("Node")})})});
  };
  return Value::Map({"converter_version", 2, "uuid", std::string("tiny"), "name", std::string("Tiny"), "type",
                     std::string("2d"), "files", Value::NewList(), "groups", Value::NewMap(), "scenes",
                     Value::List({scene(1, "Menu", "mainmenu"), scene(2, "One", "scene2d"),
                                  scene(3, "Two", "scene2d")})});
}

// Runs a real store root on a renderer with no output. A test writes the files it needs under
// dir_, creates the root with MakeRoot and then moves the manual clock. The files come first
// because the catalogue is read during creation.
class StoreRootTest : public ShellFixture {
 protected:
  void SetUp() override {
    // The renderer starts before the base set-up, and TearDown releases it after the base's, so it
    // outlives everything made in between.
    rs_ = RenderTest::Headless(Engine::RenderBackend::Null, 320, 240);
    ASSERT_TRUE(rs_);
    ShellFixture::SetUp();
    // This preference matches the "-English" ending of the folders WriteBook makes.
    VodoZadud::UserPreferences::Instance()->prefs().Set("language", Value(std::string("English")));
    canvas = ShellUIFactory::CreateCanvas();
    loading = ShellUIFactory::CreateLoadingScreen(canvas->transform());
    storeCanvas = Engine::GameObject::Create("StoreScreen");
  }
  void TearDown() override {
    // The instance is static and would otherwise outlast the test. The single-book test relies on
    // finding it null.
    StoreRoot::instance = nullptr;
    ShellFixture::TearDown();
    rs_.reset();
  }

  void WriteCatalogue() {
    const Value catalogue = Value::Map(
        {"locales", Value::Map({"en", Value::Map({"books", Value::List({Value::Map({"key", std::string("tiny")})})})})});
    ASSERT_TRUE(Engine::Files::WriteAtomic(dir_ + "/data/data.bor", BOR::Encode(catalogue)));
  }
  // The folder name is the key plus "-English": "tiny" goes to data/files/tiny-English. A key that
  // was never written stands for a book that cannot be opened.
  void WriteBook(const std::string& key) {
    const std::string folder = dir_ + "/data/files/" + key + "-English";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Engine::Files::WriteAtomic(folder + "/out.data", BOR::Encode(TinyBook())));
  }

  // The root with its references set, created as the scene would create it.
  StoreRoot* MakeRoot(bool withPlayer) {
    // Without a player the root's reference stays null, which is enough for tests that only create
    // the root. Switching to a book needs one.
    if (withPlayer) player = ZozuVeradi::PlayerFactory::Create();
    assets = Engine::GameObject::Create("AssetsManager")->AddComponent<VodoZadud::AssetsManager>();
    Engine::GameObject* go = Engine::GameObject::Create("Store");
    // The object stays inactive while its references are set, so creation finds them in place.
    go->SetActive(false);
    auto* root = go->AddComponent<StoreRoot>();
    root->player = player;
    root->assetsManager = assets;
    root->loadingScreen = loading;
    root->storeCanvas = storeCanvas;
    // Creation runs inside this call: the tests read the suffix and the catalogue from the
    // returned root without a step.
    go->SetActive(true);
    return root;
  }

  // The book carries its key and nothing else. Each call makes a new object, so comparing
  // currentBook with a book compares identity, not keys.
  static std::shared_ptr<VodoZadud::Structure::Book> BookOf(const std::string& key) {
    ValueMap data;
    data.Set(Value("key"), Value(key));
    return std::make_shared<VodoZadud::Structure::Book>(data);
  }
  bool LoadingShown() const { return loading->gameObject()->activeSelf(); }
  // Steps until the root's switch is over; false when it does not end within ten seconds.
  bool SettleSwitch(StoreRoot* root) {
    // The loop ends at the first frame where loading is clear, or after ten seconds' worth of
    // frames, so a switch that hangs fails the test instead of blocking it.
    for (int i = 0; i < Frames(10.0f) && root->loading; ++i) Step();
    // The extra half second lets the overlay go once the flag is clear, as callers check
    // LoadingShown right afterwards.
    StepSeconds(0.5f);
    return !root->loading;
  }

  std::unique_ptr<Engine::RenderSystem> rs_;
  Engine::Canvas* canvas = nullptr;
  LoadingScreenVeru* loading = nullptr;
  Engine::GameObject* storeCanvas = nullptr;
  ZozuVeradi::Player* player = nullptr;
  VodoZadud::AssetsManager* assets = nullptr;
};

TEST(StoreRootRetina, TheLargerSideAbove1536PixelsGivesTheSuffix) {
  struct Case {
    int width, height;
    const char* suffix;
  };
  // The limit is strict and applies to either side: 1536 gives no suffix, while 1537 gives "@2x"
  // as the width or as the height. A size of 0 x 0 gives none.
  const Case cases[] = {{1536, 1024, ""},   {1537, 1024, "@2x"}, {1024, 1536, ""}, {800, 1537, "@2x"},
                        {2048, 1536, "@2x"}, {1024, 768, ""},     {0, 0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(StoreRoot::RetinaSuffixFor(c.width, c.height), c.suffix) << c.width << " x " << c.height;
}

TEST_F(StoreRootTest, CreationTakesTheSuffixOfTheScreen) {
  struct Case {
    int width, height;
    const char* suffix;
  };
  const Case cases[] = {{1536, 1536, ""}, {1537, 900, "@2x"}, {900, 2048, "@2x"}};
  for (const Case& c : cases) {
    // The resolution is set before the root is made, because the suffix is taken once, at
    // creation.
    Engine::Screen::SetResolution(c.width, c.height);
    StoreRoot* root = MakeRoot(false);
    EXPECT_EQ(root->retinaSuffix, c.suffix) << c.width << " x " << c.height;
    // Roots from earlier rounds are not destroyed here, so this also checks that the newest one
    // takes over the instance.
    EXPECT_EQ(StoreRoot::instance.Get(), root);
  }
}

TEST_F(StoreRootTest, CreationCoversTheStoreUntilTheCatalogueIsInAndASecondAfter) {
  WriteCatalogue();
  StoreRoot* root = MakeRoot(false);
  ASSERT_NE(root->data, nullptr) << "the saved catalogue is read at creation";
  EXPECT_TRUE(LoadingShown());
  EXPECT_FLOAT_EQ(loading->canvasGroup->alpha(), 1.0f);
  // 1.3 s falls short of the overlay's 1.5 s. The next second brings the total to 2.3 s, which
  // leaves 0.8 s for it to disappear.
  StepSeconds(1.3f);
  EXPECT_TRUE(LoadingShown()) << "the overlay stays for 1.5 s";
  StepSeconds(1.0f);
  EXPECT_FALSE(LoadingShown());
}

TEST_F(StoreRootTest, WithoutACatalogueTheOverlayStays) {
  StoreRoot* root = MakeRoot(false);
  EXPECT_EQ(root->data, nullptr);
  // Three seconds is twice the overlay's usual stay, so time alone does not take it away.
  StepSeconds(3.0f);
  EXPECT_TRUE(LoadingShown());
}

TEST_F(StoreRootTest, SwitchingToABookAndBackHidesAndShowsTheStore) {
  WriteCatalogue();
  WriteBook("tiny");
  StoreRoot* root = MakeRoot(true);
  // The opening overlay must be gone first, or the overlay seen after the switch could be the one
  // from creation.
  StepSeconds(2.5f);
  ASSERT_FALSE(LoadingShown());
  // The interface language now differs from the preference. The player's locale follows the
  // interface ("de"), while the book's folder remains the "-English" one.
  ASSERT_TRUE(Engine::Localization::Instance().SetCurrentLanguage("German"));

  auto book = BookOf("tiny");
  root->SwitchToPlayer(book);
  EXPECT_TRUE(root->loading);
  EXPECT_EQ(root->currentBook, book);
  EXPECT_TRUE(LoadingShown());
  EXPECT_EQ(player->locale(), "de") << "the player reads the book in the interface language";
  // A second switch while the first runs is ignored, and so is the way back.
  root->SwitchToPlayer(BookOf("other"));
  root->SwitchBackToStore();
  EXPECT_EQ(root->currentBook, book);
  ASSERT_TRUE(SettleSwitch(root));
  EXPECT_TRUE(player->Loaded());
  EXPECT_EQ(player->path(), dir_ + "/data/files/tiny-English");
  EXPECT_FALSE(storeCanvas->activeSelf());
  EXPECT_FALSE(LoadingShown());

  root->SwitchBackToStore();
  EXPECT_TRUE(root->loading);
  // The current book is cleared as soon as the way back begins, before any frame has run.
  EXPECT_EQ(root->currentBook, nullptr);
  EXPECT_TRUE(LoadingShown());
  root->SwitchToPlayer(book);
  EXPECT_EQ(root->currentBook, nullptr) << "no switch to a book while the way back runs";
  ASSERT_TRUE(SettleSwitch(root));
  EXPECT_FALSE(player->Loaded());
  EXPECT_TRUE(storeCanvas->activeSelf());
  EXPECT_FALSE(LoadingShown());
  // The localization object is shared by the whole process, so the language is put back for later
  // tests.
  Engine::Localization::Instance().SetCurrentLanguage("en");
}

TEST_F(StoreRootTest, ABookThatDoesNotOpenLeavesTheStoreUsable) {
  WriteCatalogue();
  StoreRoot* root = MakeRoot(true);
  StepSeconds(2.5f);
  // No folder exists for this key. The switch still starts and sets loading; the failure shows
  // only while it runs, and must end with the store back and no current book.
  root->SwitchToPlayer(BookOf("absent"));
  ASSERT_TRUE(root->loading);
  ASSERT_TRUE(SettleSwitch(root));
  EXPECT_FALSE(player->Loaded());
  EXPECT_TRUE(storeCanvas->activeSelf());
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(root->currentBook, nullptr);

  // The book is written only now, so this switch can succeed only if the failed one left loading
  // clear.
  WriteBook("tiny");
  root->SwitchToPlayer(BookOf("tiny"));
  ASSERT_TRUE(SettleSwitch(root));
  EXPECT_TRUE(player->Loaded()) << "the next switch goes ahead";
}

TEST_F(StoreRootTest, TheRootSavesTheSettingsOnPauseAndTheSingleBookControllerDoesNot) {
  const std::string file = Prefs::GetPath("defaults", false);
  Engine::GameObject* go = Engine::GameObject::Create("single");
  go->SetActive(false);
  auto* single = go->AddComponent<VodoZadud::Single::SingleStore>();
  go->SetActive(true);
  EXPECT_EQ(StoreRoot::instance.Get(), nullptr) << "the edition controller replaces the root's creation";
  EXPECT_EQ(VodoZadud::Single::SingleStore::instance.Get(), single);
  // A changed value gives a save something to write. The file must still be absent after the
  // single-book controller's pause and present after the root's.
  Prefs::Set("paused-once", Value(1));
  single->OnApplicationPause(true);
  EXPECT_FALSE(std::filesystem::exists(file));

  StoreRoot* root = MakeRoot(false);
  root->OnApplicationPause(true);
  EXPECT_TRUE(std::filesystem::exists(file));
  // TearDown clears the root's instance but not this one.
  VodoZadud::Single::SingleStore::instance = nullptr;
}

}  // namespace
}  // namespace ShellTest
