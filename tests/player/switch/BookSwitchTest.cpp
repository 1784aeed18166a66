/*
 * Drives scene switches in a book whose root asks for the 3D kind, with a fake book that records
 * what it is told as events. Each test loads a book, performs a switch or popup through the
 * fixture, steps the app until it completes, then checks the event names, their order and the
 * fake's state. The template must be in the player's setup before loading, because the book object
 * comes from it. Event lists are cleared before each measured switch, so earlier traffic does not
 * count.
 */
#include "tests/player/switch/SceneSwitchFixture.h"

using namespace sceneswitchtest;

namespace {

// ---- the 3D book --------------------------------------------------------------------------

class BookSwitchTest : public SceneSwitchTest {
 protected:
  // The template is switched off after the component is added, so it stays inactive in the scene
  // itself. Tests look at the player's flipBook, not at this object.
  void SetUp() override {
    SceneSwitchTest::SetUp();
    auto* templ = Track(Engine::GameObject::Create("Book template"));
    templ->AddComponent<FakeBook>();
    templ->SetActive(false);
    player_->setup.flipBookTemplate = templ;
  }
  // Null until a loaded book has given the player a flip book of the fake type; BookObject
  // dereferences the result, so call it only after a load.
  FakeBook* Book() { return dynamic_cast<FakeBook*>(player_->flipBook()); }
  Engine::GameObject* BookObject() { return Book()->gameObject(); }

  // List positions count from 0, so at(2) and at(3) are the scenes with ids 3 and 4. The others
  // keep the type BookRoot gives them, and scene 5 serves as the one not drawn on the book.
  static Value Book3DRoot() {
    Value root = BookRoot("3d");
    // Page 3 is a read page and page 4 a 3D scene: both are drawn on the book.
    root.AsMap()->Get("scenes").AsList()->at(2).AsMap()->Set(Value("type"), Value("read_page"));
    root.AsMap()->Get("scenes").AsList()->at(3).AsMap()->Set(Value("type"), Value("scene3d"));
    return root;
  }
};

TEST_F(BookSwitchTest, TheBookTurnsOneSheetWhenItsCoverLiesOpen) {
  ASSERT_TRUE(LoadBook(WriteBook("book", Book3DRoot())));
  ASSERT_TRUE(Book());
  EXPECT_TRUE(dynamic_cast<Flip3DBookEffect*>(switch_->defaultEffect.Get()));
  Scene* one = SceneById(3);
  Scene* two = SceneById(4);
  Scene* three = SceneById(5);
  // From the main menu: a fade, after which the cover lies open flat on the page.
  RunSwitch(SceneById(1), one);
  EXPECT_FLOAT_EQ(Book()->cover, 0.0f);
  EXPECT_TRUE(BookObject()->activeSelf());
  EXPECT_EQ(Book()->raycasterScene, 3);

  Events().clear();
  RunSwitch(one, two, ISceneSwitch::Direction::Forward);
  // The number in the event is the target page counted from 0: scene 3 is page 0, so scene 4 is
  // page 1. Going back gives page 0 and the opposite direction.
  EXPECT_EQ(Count("book-flip:1:right2left"), 1);
  EXPECT_GE(IndexOf("book-view:3"), 0);  // a 3D scene looks at the book from the front
  ExpectOrder({"reset:4", "middle", "book-flip:1:right2left", "book-update-pages", "start:4", "complete"});

  Events().clear();
  RunSwitch(two, one, ISceneSwitch::Direction::Backward);
  EXPECT_EQ(Count("book-flip:0:left2right"), 1);
  EXPECT_GE(IndexOf("book-view:2"), 0);  // other scenes from the top

  // A scene that is not drawn on the book hides it.
  Events().clear();
  RunSwitch(one, three);
  EXPECT_FALSE(BookObject()->activeSelf());
}

TEST_F(BookSwitchTest, AClosedCoverOpensOntoTheNewPageAfterHalfASecond) {
  ASSERT_TRUE(LoadBook(WriteBook("cover", Book3DRoot())));
  RunSwitch(SceneById(1), SceneById(3));
  auto* effect = switch_->GetEffect<Flip3DBookEffect>();
  // Process is called directly here, without the switch around it, so the closed cover and both
  // scenes are set by hand first.
  Book()->cover = 1.0f;
  effect->oldScene = SceneById(3);
  effect->newScene = SceneById(4);
  Events().clear();
  bool done = false;
  effect->Process([&] { done = true; });
  // The two steps bracket the half second: nothing at 0.45 s, opened by 0.55 s. Opening replaces
  // the turn of a sheet, so no flip may be recorded.
  StepSeconds(0.45f);
  EXPECT_EQ(IndexOf("book-open:1"), -1);
  StepSeconds(0.1f);
  EXPECT_EQ(Count("book-open:1"), 1);
  EXPECT_TRUE(done);
  EXPECT_EQ(IndexOf("book-flip:1:right2left"), -1);
  EXPECT_FLOAT_EQ(Book()->cover, 0.0f);
}

TEST_F(BookSwitchTest, AFullscreenPopupHidesTheBookAndTheAccelerometer) {
  ASSERT_TRUE(LoadBook(WriteBook("bookpopup", Book3DRoot())));
  player_->SwitchToPage(0);
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() == SceneById(3) && !player_->loading; }));
  ASSERT_TRUE(BookObject()->activeSelf());
  bool shown = false;
  switch_->ShowPopup(SceneById(8), {}, [&] { shown = true; });
  // The accelerometer goes off inside the call itself, before any frame; the book object is
  // checked only once the popup is shown.
  EXPECT_FALSE(Book()->accelerometer);
  ASSERT_TRUE(StepUntil([&] { return shown; }));
  EXPECT_FALSE(BookObject()->activeSelf());
  bool hidden = false;
  switch_->HidePopup(SceneById(8), {}, [&] { hidden = true; });
  ASSERT_TRUE(StepUntil([&] { return hidden; }));
  EXPECT_TRUE(Book()->accelerometer);
  EXPECT_TRUE(BookObject()->activeSelf());  // the fade's Process puts the page back on the book
}

TEST_F(BookSwitchTest, ImmediateSwitchSkipsTheHudWaitAndTheEffect) {
  ASSERT_TRUE(LoadBook(WriteBook("immediate", Book3DRoot())));
  RunSwitch(SceneById(1), SceneById(3));
  Events().clear();
  int frames = 0;
  bool done = false;
  switch_->ImmediateSwitch(SceneById(3), SceneById(5), [] { Record("middle"); }, [&] {
    Record("complete");
    done = true;
  });
  // The frame cap keeps a switch that never completes from hanging the test; the assertion after
  // the loop then reports it.
  while (!done && frames < 600) {
    Step(1);
    ++frames;
  }
  ASSERT_TRUE(done);
  // Fewer than three frames leaves no room for a HUD wait or an effect that takes time.
  EXPECT_LT(frames, 3);
  EXPECT_EQ(IndexOf("book-flip:2:right2left"), -1);
  ExpectOrder({"reset:3", "reset:5", "awake:5", "change:2->5", "middle", "start:5", "complete"});
  EXPECT_EQ(Book()->raycasterScene, 5);
}

}  // namespace
