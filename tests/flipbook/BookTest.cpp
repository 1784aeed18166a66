// The 3D book controller: the page-progress table, the scripted opening and page turn, the
// flipping-page materials, textures and what the player reaches through IFlipBook.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/render/Texture2D.h"
#include "flipbook/IPageTurnParticles.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/PlayerStoreBinding.h"
#include "tests/flipbook/BookFixture.h"

namespace flipbooktest {
namespace {

using Mat = std::shared_ptr<Engine::Material>;

class BookTest : public BookFixture {};

TEST_F(BookTest, ThePageProgressTableSplitsTheBlocksAroundTheThreeDimensionalPages) {
  struct Case {
    std::vector<std::string> types;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {{"scene2d", "scene3d", "scene3d", "scene2d", "scene2d"}, {0.0f, 0.5f, 0.5f, 0.75f, 1.0f}},
      {{"scene3d", "scene3d", "scene3d"}, {0.5f, 0.5f, 0.5f}},
      {{"read_page", "read_page", "read_page"}, {0.6667f, 0.8333f, 1.0f}},
      {{"read_page"}, {1.0f}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The trace reads n before the load below raises it, so it carries the same number as the
    // book's name.
    SCOPED_TRACE(n);
    ASSERT_TRUE(LoadBook(WriteBook3D("table" + std::to_string(n++), c.types)));
    ASSERT_TRUE(Settle());
    Book* b = book();
    ASSERT_NE(b, nullptr);
    b->UpdatePages();
    ASSERT_EQ(b->pagesProgress.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(b->pagesProgress[i], c.expected[i], 1e-4f) << i;
    // The book shows the first page: its entry is the split now.
    EXPECT_NEAR(cover()->bookProgress, c.expected[0], 1e-4f);
    EXPECT_NEAR(b->currentBookProgress, c.expected[0], 1e-4f);
    EXPECT_NEAR(b->targetBookProgress, c.expected[0], 1e-4f);
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    // Unloading reports through a callback that writes to a local variable, so the wait must end
    // before the variable goes out of scope and the next book is loaded.
    ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  }
}

TEST_F(BookTest, ABookWhosePagesAllGoHasAnEmptyTableAndNoBlockSplit) {
  ASSERT_TRUE(Open("empty", {"read_page", "read_page"}));
  Book* b = book();
  // A value other than 0 is put in first, so that the 0 expected below can only come from the
  // update.
  cover()->bookProgress = 0.7f;
  b->currentBookProgress = 0.3f;
  // Disabled scenes drop out of the project's pages at its next update, which leaves the book with
  // none.
  for (const auto& ref : player_->project->scenes) ref->isEnabled = false;
  player_->project->UpdatePages();  // tells the book
  EXPECT_TRUE(b->pagesProgress.empty());
  EXPECT_EQ(cover()->bookProgress, 0.0f);
  // A turn or an opening aimed at a page of the empty list takes no entry it does not have.
  EXPECT_EQ(b->ProgressOfPage(3), 0.0f);
}

TEST_F(BookTest, PageIndicesOutsideTheTableUseItsNearestEntry) {
  ASSERT_TRUE(Open("range", {"read_page", "scene3d", "read_page"}));
  Book* b = book();
  ASSERT_EQ(b->pagesProgress.size(), 3u);
  // Indices are held to the table's ends: with three entries, -1 reads entry 0 and 9 reads entry
  // 2.
  EXPECT_EQ(b->ProgressOfPage(-1), b->pagesProgress[0]);
  EXPECT_EQ(b->ProgressOfPage(9), b->pagesProgress[2]);
  bool done = false;
  // A turn aimed past the last page goes through the same limit; its target is set at once, while
  // the current value is checked after completion.
  b->FlipPage(9, IFlipBook::FlipSide::right2left, Marked(1), Marked(2), Marked(3), Marked(4), [&] { done = true; });
  EXPECT_EQ(b->targetBookProgress, b->pagesProgress[2]);
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_EQ(b->currentBookProgress, b->pagesProgress[2]);
}

// A cover progress of 0 is open, and values on either side of it, 1 and -1 here, are closed
// positions that the opening brings back to 0.
TEST_F(BookTest, OpeningShowsThePagesAndTweensTheCoverOpenInHalfASecond) {
  ASSERT_TRUE(Open("opening", {"read_page", "scene3d", "read_page"}));
  Book* b = book();
  cover()->progress = 1.0f;
  Mat left = Marked(1), right = Marked(2);
  int completes = 0;
  b->OpenBook(2, left, right, [&] { ++completes; });
  // Slot 1 of the pages' materials is the left page and slot 2 the right one. Slot 0 belongs to
  // the side of the page block.
  EXPECT_EQ(cover()->pagesMaterialsInstance[1], left);
  EXPECT_EQ(cover()->pagesMaterialsInstance[2], right);
  EXPECT_TRUE(b->processing());
  // An opening moves the block split to the new page immediately; only the cover is animated.
  EXPECT_EQ(b->currentBookProgress, b->pagesProgress[2]);
  EXPECT_EQ(cover()->bookProgress, b->pagesProgress[2]);
  // Half a second is 30 frames at 60 a second, so 15 frames bring the progress from 1 to about
  // 0.5. The wide limits leave room for easing.
  Step(15);  // about half way
  EXPECT_GT(cover()->progress, 0.3f);
  EXPECT_LT(cover()->progress, 0.7f);
  EXPECT_TRUE(b->processing());
  ASSERT_TRUE(StepUntil([&] { return completes > 0; }, 60));
  EXPECT_EQ(cover()->progress, 0.0f);
  EXPECT_FALSE(b->processing());
  // Another half second shows that the completion is not called a second time.
  Step(30);
  EXPECT_EQ(completes, 1);
  // Without a completion the opening still ends.
  cover()->progress = -1.0f;
  // This opening starts from the other closed side, with a page index below the table and no
  // callback, and must still clear the processing state.
  b->OpenBook(-1, left, right, nullptr);
  ASSERT_TRUE(StepUntil([&] { return !b->processing(); }, 60));
  EXPECT_EQ(cover()->progress, 0.0f);
}

// A turn moves one sheet with two faces. Going forward it carries the new left page and the old
// right page; going backward, the old left page and the new right page. The page uncovered by the
// lifting sheet changes at the first step, and the page the sheet lands on changes only at
// completion, so neither swap is seen.
TEST_F(BookTest, AScriptedTurnPutsEachPageInPlaceAtItsStepInBothDirections) {
  ASSERT_TRUE(Open("turns", {"read_page", "read_page", "read_page"}));
  Book* b = book();
  struct Case {
    IFlipBook::FlipSide side;
    int target;
  };
  // The forward case ends on page 2 and the backward case turns from there to page 0, so their
  // order matters.
  for (const Case& c : {Case{IFlipBook::FlipSide::right2left, 2}, Case{IFlipBook::FlipSide::left2right, 0}}) {
    const bool forward = c.side == IFlipBook::FlipSide::right2left;
    SCOPED_TRACE(forward ? "forward" : "backward");
    // The marks 1 to 4 are kept in _From. A copied material has the same mark but is another
    // object, which lets the checks tell which page a face was copied from.
    Mat oldLeft = Marked(1), oldRight = Marked(2), newLeft = Marked(3), newRight = Marked(4);
    b->SetLeftPage(oldLeft);
    b->SetRightPage(oldRight);
    int completes = 0;
    b->FlipPage(c.target, c.side, oldLeft, oldRight, newLeft, newRight, [&] { ++completes; });
    EXPECT_TRUE(b->processing());
    EXPECT_TRUE(b->flipping);
    EXPECT_TRUE(b->autoFlip);
    EXPECT_TRUE(cover()->activateFlippingPages);
    EXPECT_EQ(cover()->flipSide, forward ? Cover::FlipSide::right2left : Cover::FlipSide::left2right);
    EXPECT_EQ(b->targetBookProgress, b->pagesProgress[c.target]);
    // The sheet's faces are the book's own copies of the pages it carries.
    ASSERT_TRUE(b->leftFlippingPage && b->rightFlippingPage);
    // Forward, the left face carries mark 3 (new left) and the right face mark 2 (old right).
    // Backward they are 1 (old left) and 4 (new right).
    EXPECT_EQ(b->leftFlippingPage->GetFloat("_From"), forward ? 3.0f : 1.0f);
    EXPECT_EQ(b->rightFlippingPage->GetFloat("_From"), forward ? 2.0f : 4.0f);
    EXPECT_NE(b->leftFlippingPage, forward ? newLeft : oldLeft);
    EXPECT_EQ(b->leftFlippingPage->renderQueue(), Book::kFlippingRenderQueue);
    EXPECT_EQ(b->rightFlippingPage->renderQueue(), Book::kFlippingRenderQueue);
    // The cover must hold the same two objects as the book, not further copies, or later changes
    // to the book's materials would not show on the sheet.
    EXPECT_EQ(cover()->flippingPageMaterialsInstance[0], b->leftFlippingPage);
    EXPECT_EQ(cover()->flippingPageMaterialsInstance[1], b->rightFlippingPage);

    // A reference, so that the reads below see the slots as they are after each step.
    auto& pages = cover()->pagesMaterialsInstance;
    Step(1);  // the first step: the page under the sheet changes, the other stays
    // Forward, the sheet lifts off the right side, so slot 2 already holds the new page while slot
    // 1 keeps the old one until the sheet has landed.
    EXPECT_EQ(pages[forward ? 2 : 1], forward ? newRight : newLeft);
    EXPECT_EQ(pages[forward ? 1 : 2], forward ? oldLeft : oldRight);
    float last = 0.0f;
    int frames = 0;
    // The limit of 60 frames, twice the expected length, keeps a turn that never completes from
    // hanging the test.
    while (completes == 0 && frames++ < 60) {
      EXPECT_EQ(pages[forward ? 1 : 2], forward ? oldLeft : oldRight);
      EXPECT_TRUE(b->flipping && b->autoFlip && b->processing());
      EXPECT_GE(cover()->pagesProgress, last);
      // While the sheet moves, the progress never falls and stays at or below 0.99; exactly 1 is
      // seen only once the turn has completed.
      EXPECT_LE(cover()->pagesProgress, 0.99f);
      last = cover()->pagesProgress;
      Step(1);
    }
    ASSERT_EQ(completes, 1);
    // The first step was taken before the loop and is not in this count, which the margin of 2
    // allows for.
    EXPECT_NEAR(frames, 30, 2);  // half a second at 60 frames a second
    EXPECT_EQ(pages[forward ? 1 : 2], forward ? newLeft : newRight);
    EXPECT_EQ(pages[forward ? 2 : 1], forward ? newRight : newLeft);
    EXPECT_EQ(cover()->pagesProgress, 1.0f);
    EXPECT_FALSE(b->processing());
    EXPECT_FALSE(b->flipping);
    EXPECT_FALSE(b->autoFlip);
    // The current split arrives at the target by the end of the turn, unlike in an opening, where
    // it is set at the start.
    EXPECT_EQ(b->currentBookProgress, b->pagesProgress[c.target]);
    Step(30);
    EXPECT_EQ(completes, 1);
  }
}

TEST_F(BookTest, TheTurnDrivesTheEmitterAndPlaysThePageSoundAtTheStoreVolume) {
  ASSERT_TRUE(Open("sound", {"read_page", "read_page"}));
  Book* b = book();
  auto* binding = Track(Engine::GameObject::Create("store"))->AddComponent<PlayerStoreBinding>();
  binding->soundFxVolume = 0.35f;
  player_->playerStoreBinding = binding;
  ASSERT_NE(b->pageFlipSound, nullptr);
  FlipBook::IPageTurnParticles* particles = b->flipParticles.Get();
  ASSERT_NE(particles, nullptr);
  EXPECT_FALSE(particles->isPlaying());

  bool done = false;
  b->FlipPage(1, IFlipBook::FlipSide::right2left, Marked(1), Marked(2), Marked(3), Marked(4), [&] { done = true; });
  // The emitter starts inside the FlipPage call, before any frame is stepped.
  EXPECT_TRUE(particles->isPlaying());
  Engine::AudioSource* played = nullptr;
  // The book may carry several audio sources, so the one playing the page sound is found by its
  // clip.
  for (auto* source : b->GetComponents<Engine::AudioSource>())
    if (source->clip() == b->pageFlipSound) played = source;
  ASSERT_NE(played, nullptr);
  EXPECT_FLOAT_EQ(played->volume(), 0.35f);
  ASSERT_TRUE(StepUntil([&] { return done; }));
  // The check is on emission, not on isPlaying: particles already in the air may outlast the turn.
  EXPECT_FALSE(particles->isEmitting());

  // Without a store binding the sound plays at full volume.
  player_->playerStoreBinding = nullptr;
  // Sources from the first turn are stopped, and the search below asks for volume 1, which the
  // earlier 0.35 cannot satisfy.
  for (auto* source : b->GetComponents<Engine::AudioSource>()) source->Stop();
  done = false;
  b->FlipPage(0, IFlipBook::FlipSide::left2right, Marked(1), Marked(2), Marked(3), Marked(4), [&] { done = true; });
  bool full = false;
  for (auto* source : b->GetComponents<Engine::AudioSource>())
    if (source->clip() == b->pageFlipSound && source->volume() == 1.0f) full = true;
  EXPECT_TRUE(full);
  ASSERT_TRUE(StepUntil([&] { return done; }));
}

TEST_F(BookTest, ASecondTurnReusesTheFlippingMaterials) {
  ASSERT_TRUE(Open("reuse", {"read_page", "read_page", "read_page"}));
  Book* b = book();
  bool done = false;
  b->FlipPage(1, IFlipBook::FlipSide::right2left, Marked(1), Marked(2), Marked(3), Marked(4), [&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  // Holding both pointers keeps the objects alive, so equal addresses after the next turn really
  // mean the same materials.
  Mat left = b->leftFlippingPage, right = b->rightFlippingPage;
  ASSERT_TRUE(left && right);

  // A page with another shader makes the reuse harder: the kept material has to take over the
  // shader as well as the values.
  Mat karaoke = Marked(7, "FlipBook/PageKaraoke");
  karaoke->SetFloat("_Index", 5.0f);
  done = false;
  // The arguments are old left, old right, new left, new right. Going forward the sheet therefore
  // takes the karaoke material (mark 7) on its left face and mark 6 on its right.
  b->FlipPage(2, IFlipBook::FlipSide::right2left, Marked(3), Marked(6), karaoke, Marked(8), [&] { done = true; });
  EXPECT_EQ(b->leftFlippingPage, left);
  EXPECT_EQ(b->rightFlippingPage, right);
  EXPECT_EQ(left->shader(), karaoke->shader());
  EXPECT_EQ(left->GetFloat("_From"), 7.0f);
  EXPECT_EQ(left->GetFloat("_Index"), 5.0f);
  EXPECT_EQ(right->GetFloat("_From"), 6.0f);
  // The render queue must still be the flipping one after the other material's properties were
  // taken over.
  EXPECT_EQ(left->renderQueue(), Book::kFlippingRenderQueue);
  ASSERT_TRUE(StepUntil([&] { return done; }));
}

TEST_F(BookTest, DisablingTheBookDestroysBothFlippingMaterialsEvenWhenOnlyOneWasMade) {
  ASSERT_TRUE(Open("disable", {"read_page", "read_page"}));
  Book* b = book();
  // The first round makes only the left material, so clean-up has to cope with a null right one;
  // the second round makes both.
  for (bool both : {false, true}) {
    SCOPED_TRACE(both ? "both" : "one");
    b->SetLeftFlippingPage(Marked(1));
    if (both) b->SetRightFlippingPage(Marked(2));
    // Weak pointers show that the materials are really destroyed. Clearing the book's members
    // would not be enough if the cover still held them.
    std::weak_ptr<Engine::Material> left = b->leftFlippingPage;
    std::weak_ptr<Engine::Material> right = b->rightFlippingPage;
    ASSERT_FALSE(left.expired());
    // A weak pointer made from a null pointer counts as expired, so in the first round the right
    // one is expired from the start.
    EXPECT_EQ(right.expired(), !both);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(b->leftFlippingPage, nullptr);
    EXPECT_EQ(b->rightFlippingPage, nullptr);
    EXPECT_TRUE(left.expired());
    EXPECT_TRUE(right.expired());
    // The book is made active again so that the next round can disable it once more.
    b->gameObject()->SetActive(true);
    Step(1);
  }
}

TEST_F(BookTest, TextureSettersRetextureOneMaterialEach) {
  ASSERT_TRUE(Open("textures", {"read_page"}));
  Book* b = book();
  Cover* c = cover();
  using Setter = void (Book::*)(std::shared_ptr<Engine::Texture>);
  struct Case {
    Setter set;
    std::function<Mat()> material;
  };
  // The material is looked up through a function at the time of the check, so the table keeps no
  // pointers of its own. The five cover slots run left, right, inside left, inside right, binding.
  const std::vector<Case> cases = {
      {&Book::SetBackground, [&] { return b->backgroundMaterial; }},
      {&Book::SetFloor, [&] { return b->floorMaterial; }},
      {&Book::SetTable, [&] { return b->tableMaterial; }},
      {&Book::SetCoverLeft, [&] { return c->coverMaterialsInstance[0]; }},
      {&Book::SetCoverRight, [&] { return c->coverMaterialsInstance[1]; }},
      {&Book::SetCoverInsideLeft, [&] { return c->coverMaterialsInstance[2]; }},
      {&Book::SetCoverInsideRight, [&] { return c->coverMaterialsInstance[3]; }},
      {&Book::SetCoverBinding, [&] { return c->coverMaterialsInstance[4]; }},
      {&Book::SetPageSide, [&] { return c->pagesMaterialsInstance[0]; }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Mat m = cases[i].material();
    ASSERT_NE(m, nullptr);
    auto texture = Engine::Texture2D::Create(2, 2);
    (b->*cases[i].set)(texture);
    EXPECT_EQ(m->mainTexture(), texture);
    for (size_t j = 0; j < cases.size(); ++j) {
      // Empty slots and slots that share the material under test are passed over; the remaining
      // ones must not have received the texture.
      if (Mat other = cases[j].material(); j != i && other && other != m) {
        EXPECT_NE(other->mainTexture(), texture) << j;
      }
    }
  }
  // The room starts with the template's own textures.
  EXPECT_NE(b->defaultTable, nullptr);
}

TEST_F(BookTest, TheBooksSettingsTexturesReachTheCoverOfThePlayersCopy) {
  // Both settings name the same picture, so one loaded asset has to reach two different materials.
  ASSERT_TRUE(LoadBook(WriteBook3D("settings", {"read_page", "read_page"}, {},
                                   Value::Map({"cover-front", "shared", "table", "shared"}))));
  // The textures arrive some time after loading. The table already has its default texture, so the
  // wait is for a different one, not merely for one that is set.
  ASSERT_TRUE(StepUntilWall([&] {
    Cover* c = cover();
    return c && c->coverMaterialsInstance[0] && c->coverMaterialsInstance[0]->mainTexture() &&
           book()->tableMaterial->mainTexture() != book()->defaultTable;
  }));
  const Engine::Object* picture = player_->assetsManager->GetResource("shared")->asset.get();
  ASSERT_NE(picture, nullptr);
  // The two sides have different static types, so both are compared as pointers to their common
  // base, Engine::Object.
  EXPECT_EQ(static_cast<const Engine::Object*>(cover()->coverMaterialsInstance[0]->mainTexture().get()), picture);
  EXPECT_EQ(static_cast<const Engine::Object*>(book()->tableMaterial->mainTexture().get()), picture);
  // The settings give no back cover, so the right cover must not have this picture.
  EXPECT_NE(static_cast<const Engine::Object*>(cover()->coverMaterialsInstance[1]->mainTexture().get()), picture);
  // Each copy has its own cover: the template's materials stay as they were.
  EXPECT_EQ(template_->GetComponent<Book>()->cover.Get(), nullptr);
}

// Cover and camera are made by SetPlayer, not by activation, so textures can be set on a copy that
// is still hidden.
TEST_F(BookTest, ACopyOfTheTemplateHasItsCoverAndCameraOnceItHasItsPlayerBeforeItIsShown) {
  Engine::GameObject* copy = Track(Engine::Instantiate(template_));
  ASSERT_NE(copy, nullptr);
  ASSERT_FALSE(copy->activeInHierarchy());
  Book* b = copy->GetComponent<Book>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->cover.Get(), nullptr);
  b->SetPlayer(player_);
  ASSERT_NE(b->cover.Get(), nullptr);
  ASSERT_NE(b->cameraControl.Get(), nullptr);
  EXPECT_EQ(b->cameraControl->cover.Get(), b->cover.Get());
  EXPECT_NE(b->RayCamera(), nullptr);
  auto texture = Engine::Texture2D::Create(2, 2);
  // The copy is still inactive here; the setter needs the cover's material to exist already.
  b->SetCoverLeft(texture);
  ASSERT_NE(b->cover->coverMaterialsInstance[0], nullptr);
  EXPECT_EQ(b->cover->coverMaterialsInstance[0]->mainTexture(), texture);
  // The parts are made once.
  Cover* made = b->cover.Get();
  b->SetPlayer(player_);
  EXPECT_EQ(b->cover.Get(), made);
  // The search includes inactive children, so a second camera control could not hide from the
  // count.
  EXPECT_EQ(copy->GetComponentsInChildren<FlipBook::CameraControl>(true).size(), 1u);
}

TEST_F(BookTest, TheRoomStartsWithItsDefaultTextures) {
  ASSERT_TRUE(Open("room", {"read_page"}));
  Book* b = book();
  EXPECT_EQ(b->tableMaterial->mainTexture(), b->defaultTable);
  EXPECT_EQ(b->floorMaterial->mainTexture(), b->defaultFloor);
  EXPECT_EQ(b->backgroundMaterial->mainTexture(), b->defaultBackground);
  EXPECT_EQ(b->defaultLeftPage()->shader(), Engine::Shader::Find("FlipBook/PageText"));
  // The two default pages share a shader but are separate materials, so a change to one leaves the
  // other alone.
  EXPECT_NE(b->defaultLeftPage(), b->defaultRightPage());
}

TEST_F(BookTest, TheCameraCountersAreReachedThroughThePlayersInterface) {
  ASSERT_TRUE(Open("counters", {"read_page"}));
  IFlipBook* b = player_->flipBook.Get();
  FlipBook::CameraControl* control = book()->cameraControl.Get();
  ASSERT_NE(control, nullptr);
  using Raise = void (IFlipBook::*)();
  using Read = int (IFlipBook::*)() const;
  struct Case {
    Raise raise, lower;
    Read read;
    int FlipBook::CameraControl::*field;
  };
  // Each case pairs the interface's raise, lower and read functions with the camera control's own
  // field, so both views of a counter are compared.
  for (const Case& c : {Case{&IFlipBook::RaiseFreezeMoveByHand, &IFlipBook::LowerFreezeMoveByHand,
                             &IFlipBook::FreezeMoveByHand, &FlipBook::CameraControl::freezeMoveByHand},
                        Case{&IFlipBook::RaiseCameraMoving, &IFlipBook::LowerCameraMoving, &IFlipBook::CameraMoving,
                             &FlipBook::CameraControl::cameraMoving}}) {
    const int start = control->*c.field;
    EXPECT_EQ((b->*c.read)(), start);
    (b->*c.raise)();
    (b->*c.raise)();
    EXPECT_EQ(control->*c.field, start + 2);
    EXPECT_EQ((b->*c.read)(), start + 2);
    // From start + 2 this lowers three times more than needed. With a start of 0 the counter goes
    // to 2 and then takes five lowerings, and must stop at 0 rather than reach -3.
    for (int i = 0; i < start + 5; ++i) (b->*c.lower)();
    EXPECT_EQ(control->*c.field, 0);
    EXPECT_EQ((b->*c.read)(), 0);
  }
}

TEST_F(BookTest, TheTransitionsReachTheCoverAndTheCamera) {
  ASSERT_TRUE(Open("transition", {"read_page"}));
  // The player holds the book as an IFlipBook; the cast crosses to the second interface that the
  // same object implements.
  auto* t = dynamic_cast<IFlipBookTransition*>(player_->flipBook.Get());
  ASSERT_NE(t, nullptr);
  // Cover progress is signed, and a negative value must come through unchanged.
  t->SetCoverProgress(-0.25f);
  EXPECT_EQ(cover()->progress, -0.25f);
  EXPECT_EQ(t->CoverProgress(), -0.25f);
  t->SetAccelerometerEnabled(false);
  EXPECT_FALSE(book()->cameraControl->accelerometerEnabled);
  t->SetCameraView(IFlipBookTransition::CameraView::Front);
  EXPECT_EQ(book()->cameraControl->cameraView(), FlipBook::CameraView::Front);
  EXPECT_EQ(player_->flipBook->RayCamera(), book()->cameraControl->rayCamera.Get());
  // Touches on book scenes go through the book camera's raycaster, for the scene named.
  auto* raycaster = book()->RayCamera()->GetComponent<Misc::PhysicsRaycaster2D>();
  ASSERT_NE(raycaster, nullptr);
  player_->SetGlobalRaycasterScene(Page(0));
  EXPECT_EQ(raycaster->scene.Get(), Page(0));
  // Passing null clears the scene, so the raycaster does not keep pointing at the page set before.
  player_->SetGlobalRaycasterScene(nullptr);
  EXPECT_EQ(raycaster->scene.Get(), nullptr);
}

}  // namespace
}  // namespace flipbooktest
