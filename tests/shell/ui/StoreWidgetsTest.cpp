// The store's coin counter, book tile with its cover handler, search field and account form.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/PointerEventData.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/platform/Localization.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "services/prefs/Preferences.h"
#include "shell/ui/AuthenticationView.h"
#include "shell/ui/Book.h"
#include "shell/ui/Coins.h"
#include "shell/ui/Cover.h"
#include "shell/ui/Search.h"
#include "shell/ui/TextCase.h"
#include "store/assets/AssetsManager.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/assets/StoreServer.h"

namespace {

using StoreTest::StoreServer;
using VodoZadud::AssetsManager;
using VodoZadud::UI::Coins;
using Mode = StoreServer::Mode;

// Drives the store's widgets through real game objects and checks what they show. Each test builds
// a small tree while its root is inactive, fills in the widget's public fields and then activates
// the root, so the widget's start-up code sees a complete setup. From there frames are stepped by
// hand, and the balance, book state or input focus is changed in between. The cover tests also run
// a local server that can hold back or fail a reply, which fixes the order of loading and
// destruction. The base fixture owns the app and the temporary folders, so its set-up must run
// first and its tear-down last.
Engine::GameObject* Node(const std::string& name, Engine::GameObject* parent = nullptr) {
  return Engine::GameObject::Create<Engine::RectTransform>(name, parent ? parent->transform() : nullptr);
}

// Adds an English interface, an event system and a zero coin balance to the store fixture. The
// label tests compare literal English words, so they depend on the language chosen here.
class StoreWidgetsTest : public StoreTest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A fatal failure in set-up makes gtest skip the test body, so the tests use preferences
    // without a null check.
    ASSERT_TRUE(Engine::Localization::Instance().Load(std::string(PB_SOURCE_DIR) + "/resources/localization"));
    Engine::Localization::Instance().SetCurrentLanguage("en");
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    preferences = Engine::GameObject::Create("store")->AddComponent<VodoZadud::Preferences>();
    preferences->SetCoins(0);
  }
  void TearDown() override {
    // storeUrl is static and would carry over into the next test if it were left set.
    AssetsManager::storeUrl.clear();
    StoreFixture::TearDown();
  }

  // Returns an active counter bound to the fixture's preferences. The balance is read on enabling,
  // so a test that needs a starting balance sets it before calling this.
  Coins* MakeCounter() {
    Engine::GameObject* go = Node("coins");
    // AddComponent on an active object would enable the counter before its text and preferences
    // are assigned, so the object stays inactive until both are in place.
    go->SetActive(false);
    auto* text = go->AddComponent<Engine::Text>();
    auto* counter = go->AddComponent<Coins>();
    counter->coinsText = text;
    counter->vodoZadud.preferences = preferences;
    go->SetActive(true);
    return counter;
  }

  // Not owned: the component belongs to its game object, which goes away with the app.
  VodoZadud::Preferences* preferences = nullptr;
};

// -- coin counter ----------------------------------------------------------------------------

TEST_F(StoreWidgetsTest, CounterShowsClampedNumbers) {
  Coins* counter = MakeCounter();
  struct Case {
    int32_t value;
    std::string shown;
  };
  // The shown range is 0 to 99999: 150000 is cut to the top, -3 is raised to 0, and the bound
  // 99999 itself passes unchanged.
  for (const Case& c : {Case{150000, "99999"}, Case{-3, "0"}, Case{99999, "99999"}, Case{42, "42"}}) {
    counter->SetCoinsCount(c.value);
    // The prefix is spelled out here, while the later tests build it from coinImageText, so this
    // is the check that pins the actual markup.
    EXPECT_EQ(counter->coinsText->text(), "<color=#f78702>^</color> " + c.shown) << c.value;
  }
}

TEST_F(StoreWidgetsTest, CounterStepsTowardsTheTarget) {
  // The step is 5 * dt of the gap, so a 1/60 s frame covers 1/12 of it: 120 / 12 = 10.
  const float dt = 1.0f / 60.0f;
  // One coin closes in one frame, either way.
  EXPECT_EQ(Coins::StepTowards(10, 11, dt), 11);
  // A twelfth of one coin rounds to 0, so a step must move at least one coin or the counter would
  // stall just short of its target.
  EXPECT_EQ(Coins::StepTowards(11, 10, dt), 10);
  // About a twelfth of the gap at 60 frames a second.
  EXPECT_EQ(Coins::StepTowards(0, 120, dt), 10);
  EXPECT_EQ(Coins::StepTowards(120, 0, dt), 110);
  // Ties round to even: a 1/16 s frame closes 5/16 of the gap, 2.5 of 8 and 7.5 of 24.
  EXPECT_EQ(Coins::StepTowards(0, 8, 0.0625f), 2);
  // 0.0625 is exact in binary, so 2.5, 7.5 and 12.5 are true ties. Going down to 2 but up to 8
  // rules out both truncation and always rounding halves up.
  EXPECT_EQ(Coins::StepTowards(0, 24, 0.0625f), 8);
  EXPECT_EQ(Coins::StepTowards(0, 40, 0.0625f), 12);  // 12.5 -> 12
  // Never more than 1,000 a frame, and a long frame never overshoots.
  EXPECT_EQ(Coins::StepTowards(0, 100000, dt), 1000);
  // Two seconds would give ten times the gap, 5000 coins, and even the 1000 cap is more than the
  // 500 left, so the step has to be limited to the gap itself.
  EXPECT_EQ(Coins::StepTowards(0, 500, 2.0f), 500);
  EXPECT_EQ(Coins::StepTowards(500, 0, 2.0f), 0);

  int32_t current = 0;
  int frames = 0;
  // The frame limit ends the loop if the counter stops moving; the first step is 833, a twelfth of
  // 10000.
  while (current != 10000 && frames < 1000) {
    const int32_t next = Coins::StepTowards(current, 10000, dt);
    ASSERT_GT(next, current);
    ASSERT_LE(next - current, 1000);
    ASSERT_LE(next, 10000);
    current = next;
    ++frames;
  }
  EXPECT_EQ(current, 10000);
  // Steps at the 1000 cap alone would arrive in 10 frames, so needing at least 20 shows that the
  // movement slows as the gap closes.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 120);
}

TEST_F(StoreWidgetsTest, CounterFollowsTheBalance) {
  // Set before the counter exists. One step from 0 would show only 6 of 70 (70 / 12 rounded), so
  // reading 70 after a single frame proves that enabling jumps to the balance instead of counting
  // up.
  preferences->SetCoins(70);
  Coins* counter = MakeCounter();
  Frames(1, 1.0f / 60.0f);
  EXPECT_EQ(counter->currentCoins, 70);
  EXPECT_EQ(counter->coinsText->text(), counter->coinImageText + "70");

  preferences->SetCoins(10070);
  // No frame has run since the change, so the target is updated by the balance change itself; only
  // the shown number waits for frames.
  EXPECT_EQ(counter->targetCoins, 10070);
  int frames = 0;
  int32_t last = counter->currentCoins;
  while (counter->currentCoins != 10070 && frames < 500) {
    Frames(1, 1.0f / 60.0f);
    ASSERT_LE(counter->currentCoins - last, 1000);
    last = counter->currentCoins;
    ++frames;
  }
  EXPECT_EQ(counter->coinsText->text(), counter->coinImageText + "10070");
  EXPECT_GE(frames, 20);

  // Disabled: changes are not followed; enabled again: the balance is read.
  counter->gameObject()->SetActive(false);
  preferences->SetCoins(5);
  // The balance is already 5, but a disabled counter keeps its old target.
  EXPECT_EQ(counter->targetCoins, 10070);
  counter->gameObject()->SetActive(true);
  EXPECT_EQ(counter->targetCoins, 5);
  // Enough frames whether the counter jumps or steps down: the test above covers a gap of 10000 in
  // at most 120 frames.
  Frames(200, 1.0f / 60.0f);
  EXPECT_EQ(counter->coinsText->text(), counter->coinImageText + "5");
}

TEST_F(StoreWidgetsTest, CounterTakesTheControllerFromTheHook) {
  // MakeCounter assigns the preferences directly; here the counter's vodoZadud is left unset, so
  // it can only be filled from this hook during activation.
  VodoZadud::UI::StoreController::current = [this] {
    VodoZadud::UI::StoreController c;
    c.preferences = preferences;
    return c;
  };
  preferences->SetCoins(30);
  Engine::GameObject* go = Node("coins");
  go->SetActive(false);
  auto* text = go->AddComponent<Engine::Text>();
  auto* counter = go->AddComponent<Coins>();
  counter->coinsText = text;
  go->SetActive(true);
  // The hook is static and its lambda captures this test object, so it must not outlive the test.
  // The counter keeps the controller it has already taken, as the next check shows.
  VodoZadud::UI::StoreController::current = nullptr;
  EXPECT_EQ(counter->vodoZadud.preferences.Get(), preferences);
  // Following this change proves that the counter listens to the preferences it got from the hook,
  // not just that it stored them. A gap of one coin closes in one frame.
  preferences->SetCoins(31);
  Frames(2, 1.0f / 60.0f);
  EXPECT_EQ(text->text(), counter->coinImageText + "31");
}

// -- book tile -------------------------------------------------------------------------------

class BookTileTest : public StoreWidgetsTest {
 protected:
  // The server has to be running before its base address is copied into storeUrl, and the assets
  // manager is created after that.
  void SetUp() override {
    StoreWidgetsTest::SetUp();
    server.Start();
    png = Engine::ImageCodec::EncodePng([] {
      Engine::Image img;
      img.width = 4;
      img.height = 2;
      img.channels = 4;
      // 4 x 2 pixels with 4 channels make 32 bytes.
      img.pixels.assign(32, 90);
      return img;
    }());
    AssetsManager::storeUrl = server.base();
    assets = Engine::GameObject::Create("store-assets")->AddComponent<AssetsManager>();
    assets->timeout = 2;
    assets->repeatesOnFailed = 0;
  }
  // The base tear-down then clears storeUrl, which still holds this server's address.
  void TearDown() override {
    server.Stop();
    StoreWidgetsTest::TearDown();
  }

  // Each call makes a separate object, but books with the same key share their stored state, which
  // the click test uses to check that a flag was saved.
  std::shared_ptr<VodoZadud::Structure::Book> MakeBook(const std::string& key, int version = 3) {
    return std::make_shared<VodoZadud::Structure::Book>(
        *Value::Map({"key", key, "title", "Title of " + key, "version", version}).AsMap());
  }

  // A tile; its cover image sits on an object of its own so it outlives the tile.
  VodoZadud::UI::Book* MakeTile(std::shared_ptr<VodoZadud::Structure::Book> book) {
    Engine::GameObject* go = Node("tile");
    go->SetActive(false);
    // Overwritten by each call, so a test that makes several tiles must destroy the previous cover
    // object first.
    coverGo = Node("cover");
    auto* coverImage = coverGo->AddComponent<Engine::RawImage>();
    auto* title = Node("title", go)->AddComponent<Engine::Text>();
    Engine::GameObject* bar = Node("progress", go);
    // The cast is valid because Node creates its objects with a RectTransform.
    auto* fill = static_cast<Engine::RectTransform*>(Node("fill", bar)->transform());
    auto* label = Node("label", go)->AddComponent<Engine::UI::Image>();
    auto* labelText = Node("label text", label->gameObject())->AddComponent<Engine::Text>();
    Engine::GameObject* download = Node("download", go);
    auto* tile = go->AddComponent<VodoZadud::UI::Book>();
    tile->bookData = std::move(book);
    tile->coverImage = coverImage;
    tile->titleText = title;
    tile->downloadProgressBar = bar;
    tile->downloadProgress = fill;
    tile->labelBar = label;
    tile->labelText = labelText;
    tile->downloadGo = download;
    tile->vodoZadud.preferences = preferences;
    tile->vodoZadud.assetsManager = assets;
    // Activation comes last, once the book, the child widgets and both services are assigned.
    go->SetActive(true);
    return tile;
  }

  StoreServer server;
  std::vector<uint8_t> png;
  AssetsManager* assets = nullptr;
  Engine::GameObject* coverGo = nullptr;
};

TEST_F(BookTileTest, ShowsTheTitleUntilTheCoverArrives) {
  // Stall holds the reply until Release, which leaves time to look at the tile while its cover is
  // still on the way.
  server.Serve("covers/moon.jpg", std::string(png.begin(), png.end()), Mode::Stall);
  auto* tile = MakeTile(MakeBook("moon"));
  Frames(2, 0.1f);
  EXPECT_EQ(tile->titleText->text(), "Title of moon");
  EXPECT_TRUE(tile->titleText->gameObject()->activeSelf());
  EXPECT_EQ(tile->coverImage->texture(), nullptr);
  server.Release("covers/moon.jpg");
  // StepUntil returns -1 when the condition never holds, so a result of 0 or more means that the
  // cover arrived.
  ASSERT_GE(StepUntil([&] { return tile->cover != nullptr; }, 0.1f, 100), 0);
  EXPECT_EQ(tile->coverImage->texture(), tile->cover);
  // The width matches the 4-pixel test picture, so the texture came from the served bytes, a PNG
  // under a .jpg name.
  EXPECT_EQ(tile->cover->width(), 4);
  EXPECT_FALSE(tile->titleText->gameObject()->activeSelf());
  EXPECT_NE(server.lastQuery("covers/moon.jpg"), "");
}

TEST_F(BookTileTest, DestroyedTileDoesNotShowALateCover) {
  server.Serve("covers/late.jpg", std::string(png.begin(), png.end()), Mode::Stall);
  auto* tile = MakeTile(MakeBook("late"));
  Frames(2, 0.1f);
  // The request must have reached the server before the tile is destroyed; otherwise the test
  // might pass without any load being under way.
  ASSERT_GE(StepUntil([&] { return server.hits("covers/late.jpg") > 0; }, 0.1f, 100), 0);
  Engine::Object::Destroy(tile->gameObject());
  Frames(1, 0.1f);
  server.Release("covers/late.jpg");
  // The load finishes (the picture lands in the cache) but nobody shows it.
  ASSERT_GE(StepUntil([&] { return assets->prefs->HasKey("/covers/late.jpg"); }, 0.1f, 100), 0);
  // Extra frames give a late callback the chance to set the texture, so the null check below means
  // something.
  Frames(3, 0.1f);
  EXPECT_EQ(coverGo->GetComponent<Engine::RawImage>()->texture(), nullptr);
}

// NEW wins over UPDATED: a new book shows NEW whichever version was downloaded. Otherwise the
// label depends on whether the downloaded version is the current one, and it is hidden when they
// match.
TEST_F(BookTileTest, LabelFollowsTheBookState) {
  server.Serve("covers/a.jpg", "", Mode::Error);
  struct Case {
    bool isNew;
    bool downloadedCurrent;
    bool shown;
    std::string text;
    Engine::Color32 colour;
  };
  const Engine::Color32 none{0, 0, 0, 0};
  for (const Case& c : {Case{true, true, true, "NEW", VodoZadud::UI::Book::kNewColor},
                        Case{true, false, true, "NEW", VodoZadud::UI::Book::kNewColor},
                        Case{false, false, true, "UPDATED", VodoZadud::UI::Book::kUpdatedColor},
                        Case{false, true, false, "", none}}) {
    SCOPED_TRACE(c.text + (c.isNew ? " new" : "") + (c.downloadedCurrent ? " current" : ""));
    auto book = MakeBook("a");
    book->SetIsNew(c.isNew);
    // MakeBook gives version 3, so an outdated copy is recorded as version 2.
    book->SetDownloadedVersion(c.downloadedCurrent ? book->version : book->version - 1);
    auto* tile = MakeTile(book);
    Frames(1, 0.1f);
    EXPECT_EQ(tile->labelBar->gameObject()->activeSelf(), c.shown);
    // In the hidden case only the visibility counts; its empty text and colour are never compared.
    if (c.shown) {
      EXPECT_EQ(tile->labelText->text(), c.text);
      EXPECT_EQ(Engine::Color32(tile->labelBar->color()), c.colour);
    }
    // The cover object is not a child of the tile, so it has to be destroyed separately before the
    // next case builds its own.
    Engine::Object::DestroyImmediate(tile->gameObject());
    Engine::Object::DestroyImmediate(coverGo);
  }
}

TEST_F(BookTileTest, ClickOnTheCoverClearsTheNewMark) {
  server.Serve("covers/b.jpg", "", Mode::Error);
  auto book = MakeBook("b");
  book->SetIsNew(true);
  // With the current version marked as downloaded, clearing the new mark hides the label. An older
  // version would turn it into UPDATED and the last label check would fail.
  book->SetDownloadedVersion(book->version);
  auto* tile = MakeTile(book);
  Frames(1, 0.1f);
  // MakeTile adds no handler, so finding one here shows that the tile attached it to its cover
  // image.
  auto* handler = coverGo->GetComponent<VodoZadud::UI::Cover>();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->book.Get(), tile);
  EXPECT_TRUE(tile->labelBar->gameObject()->activeSelf());
  Engine::PointerEventData data(nullptr);
  handler->OnPointerClick(data);
  EXPECT_FALSE(book->IsNew());
  EXPECT_FALSE(MakeBook("b")->IsNew());  // kept in the user's book store
  EXPECT_FALSE(tile->labelBar->gameObject()->activeSelf());

  // The long press runs after a second of holding and is dropped by a release.
  handler->OnPointerDown(data);
  EXPECT_TRUE(handler->LongPressPending());
  // Five frames of 0.05 s make 0.25 s, well short of the second a long press needs; the 15 frames
  // of 0.1 s further down make 1.5 s and pass it.
  Frames(5, 0.05f);
  handler->OnPointerUp(data);
  EXPECT_FALSE(handler->LongPressPending());
  handler->OnPointerDown(data);
  Frames(15, 0.1f);
  EXPECT_FALSE(handler->LongPressPending());
}

// Progress is drawn by moving the right anchor of the fill: 0.3 puts anchorMax.x at 0.3, while y
// stays at 1 for full height.
TEST_F(BookTileTest, DownloadProgressAndButton) {
  server.Serve("covers/c.jpg", "", Mode::Error);
  auto* tile = MakeTile(MakeBook("c"));
  Frames(1, 0.1f);
  tile->UpdateDownloadProgress(true, 0.3f);
  EXPECT_TRUE(tile->downloadProgressBar->activeSelf());
  EXPECT_FLOAT_EQ(tile->downloadProgress->anchorMax().x, 0.3f);
  EXPECT_FLOAT_EQ(tile->downloadProgress->anchorMax().y, 1.0f);
  EXPECT_FALSE(assets->IsBookDownloaded(tile->bookData.get()));
  // The button depends on whether the book is downloaded, so it stays visible while the progress
  // bar is showing.
  EXPECT_TRUE(tile->downloadGo->activeSelf());
  tile->UpdateDownloadProgress(false, 1.0f);
  EXPECT_FALSE(tile->downloadProgressBar->activeSelf());
  // The fill takes the new value even in the call that hides the bar.
  EXPECT_FLOAT_EQ(tile->downloadProgress->anchorMax().x, 1.0f);
}

// -- search field and account form -------------------------------------------------------------

TEST_F(StoreWidgetsTest, SearchFieldCapitalsAndPictures) {
  Engine::GameObject* go = Node("search");
  go->SetActive(false);
  auto* field = Node("field", go)->AddComponent<Engine::InputField>();
  auto* active = Node("active", go)->AddComponent<Engine::UI::Image>();
  auto* passive = Node("passive", go)->AddComponent<Engine::UI::Image>();
  auto* search = go->AddComponent<VodoZadud::UI::Search>();
  search->searchField = field;
  search->activeImage = active;
  search->passiveImage = passive;
  go->SetActive(true);
  EXPECT_FALSE(active->gameObject()->activeSelf());
  EXPECT_TRUE(passive->gameObject()->activeSelf());

  field->ActivateInputField();
  // The field is activated directly, and the search widget is given a frame to pick up the focus
  // change.
  Frames(1, 0.05f);
  EXPECT_TRUE(search->searchFieldFocus);
  EXPECT_TRUE(active->gameObject()->activeSelf());
  EXPECT_FALSE(passive->gameObject()->activeSelf());

  field->SetText("moon trip \xC3\xA4\xC3\xB6");
  // Capitals are applied within SetText, with no frame in between, and reach beyond ASCII: the two
  // accented letters change only their second byte, A4 to 84 and B6 to 96.
  EXPECT_EQ(field->text(), "MOON TRIP \xC3\x84\xC3\x96");

  // Holding text keeps the active picture after focus is lost; an empty field does not.
  field->DeactivateInputField();
  Frames(1, 0.05f);
  EXPECT_FALSE(search->searchFieldFocus);
  EXPECT_TRUE(active->gameObject()->activeSelf());
  EXPECT_FALSE(passive->gameObject()->activeSelf());
  field->SetText("");
  // Calling the handler directly makes the widget choose its picture again for an empty, unfocused
  // field; with focus, as below, even an empty field shows the active picture.
  search->OnFocusChanged(false);
  EXPECT_FALSE(active->gameObject()->activeSelf());
  EXPECT_TRUE(passive->gameObject()->activeSelf());
  search->OnFocusChanged(true);
  EXPECT_TRUE(active->gameObject()->activeSelf());
  EXPECT_FALSE(passive->gameObject()->activeSelf());
}

TEST(TextCaseTest, CapitalsAcrossScripts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Simple byte arithmetic is not enough here. In the Cyrillic case D1 80 becomes D0 A0, so the
  // lead byte changes too, while Latin Extended-A pairs differ by one: C4 85 becomes C4 84. The
  // division sign lies among the lowercase letters, and subtracting 20 hex from it would give the
  // multiplication sign.
  for (Case c : {Case{"abc xyz 09", "ABC XYZ 09"}, Case{"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
                 Case{"\xC3\x9F\xC3\xB7", "\xC3\x9F\xC3\xB7"},               // sharp s and division sign stay
                 Case{"\xD0\xBC\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\x98\xD0\xA0"},  // Cyrillic
                 Case{"\xC4\x85\xC5\x82", "\xC4\x84\xC5\x81"},               // Latin Extended-A
                 Case{"ABC", "ABC"}}) {
    EXPECT_EQ(VodoZadud::UI::TextCase::Upper(c.in), c.out) << c.in;
  }
}

TEST_F(StoreWidgetsTest, AccountFormStartsCleanAndShowsErrors) {
  Engine::GameObject* go = Node("account");
  go->SetActive(false);
  auto* email = Node("email", go)->AddComponent<Engine::InputField>();
  auto* password = Node("password", go)->AddComponent<Engine::InputField>();
  auto* toggle = Node("notify", go)->AddComponent<Engine::Toggle>();
  auto* error = Node("error", go)->AddComponent<Engine::Text>();
  // All four parts start with values opposite to the expected ones, so the checks after activation
  // prove that the form resets them, including switching the notification toggle back on.
  email->SetText("a@b.c");
  password->SetText("secret");
  toggle->SetIsOn(false);
  error->SetText("old error");
  auto* view = go->AddComponent<VodoZadud::AuthenticationView>();
  view->email = email;
  view->password = password;
  view->sendNotification = toggle;
  view->errorText = error;
  go->SetActive(true);
  EXPECT_EQ(email->text(), "");
  EXPECT_EQ(password->text(), "");
  EXPECT_EQ(error->text(), "");
  EXPECT_TRUE(toggle->isOn());
  view->ShowError("Wrong password");
  EXPECT_EQ(error->text(), "Wrong password");

  // A form without parts is fine.
  Engine::GameObject* bare = Node("bare");
  // This object is already active, so the component is enabled with all its parts null, and the
  // off and on switch below repeats that. None of it may touch the first form's error text.
  auto* empty = bare->AddComponent<VodoZadud::AuthenticationView>();
  empty->ShowError("nowhere");
  bare->SetActive(false);
  bare->SetActive(true);
  EXPECT_EQ(error->text(), "Wrong password");
}

}  // namespace
