// The packaged book read the way a child reads it: the reading-mode buttons of the cover, the
// narrated text with its spoken word highlighted, the objects that react to taps and the HUD's
// page buttons, all driven by pointer input through the event system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/BookReport.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/components/AudioComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/components/MeshComponent.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector2;
using Engine::Vector3;

// Node ids of the packaged book.
constexpr int kReadToMe = 104;
constexpr int kReadMyself = 105;
constexpr int kNextButton = 201;
constexpr int kPreviousButton = 202;
constexpr int kPage1Text = 1002;
constexpr int kPage1Kite = 1003;
constexpr int kPage1Shell = 1004;
constexpr int kPage1Crab = 1005;
constexpr int kPage2Cloud = 1104;
constexpr int kPage1Words = 12;

class SampleBookTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720));
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(player_->GetCurrentScene(), player_->project->mainMenuScene.Get());
  }
  Node* NodeById(int id) const { return player_->project->GetNode(id); }
  Scene* Current() const { return player_->GetCurrentScene(); }

  // The screen point (pixels, y up) of a node's world position, seen by its scene's camera.
  Vector2 ScreenOf(int id) const {
    Node* node = NodeById(id);
    Scene* scene = node ? node->scene.Get() : nullptr;
    Components::CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    if (!camera || !camera->renderCamera) {
      ADD_FAILURE() << "no camera for node " << id;
      return {};
    }
    const Vector3 p = camera->renderCamera->WorldToScreenPoint(node->transform()->position());
    return {p.x, p.y};
  }

  void Queue(Engine::InputEvent::Type type, Vector2 at) {
    Engine::InputEvent e;
    e.type = type;
    e.position = at;
    Engine::Input::Queue(e);
  }
  // A press and, a frame later, the release at the same place.
  void Tap(int id) {
    const Vector2 at = ScreenOf(id);
    Queue(Engine::InputEvent::Type::MouseDown, at);
    Step();
    Queue(Engine::InputEvent::Type::MouseUp, at);
    Step();
  }
  // Buttons take no clicks while the player or its asset manager loads (pictures and sounds are
  // decoded on worker threads, so this waits in real time), and the black of a page switch takes
  // the touches until it has faded out.
  bool Settled() {
    return StepUntilWall(
        [&] {
          return !player_->loading && !player_->busy && !player_->assetsManager->Loading() &&
                 !Engine::GameObject::Find("ScreenFade");
        },
        20.0, 1.0f / 60.0f);
  }
  // Waits for a page switch to end and the new page to settle.
  bool SwitchedTo(int sceneId) { return StepUntil([&] { return Current() && Current()->id == sceneId; }, 900) && Settled(); }

  // The highlighted word range of the text's karaoke, as its font material holds it.
  std::pair<int, int> Highlight(int textId) {
    Components::MeshComponent* mesh = NodeById(textId)->meshComponent.Get();
    if (!mesh || !mesh->HasMaterialsClone()) return {-2, -2};
    const auto& copies = mesh->MaterialsClone();
    const std::shared_ptr<Engine::Material>& font = copies.back();
    return {int(font->GetFloat("_From")), int(font->GetFloat("_To"))};
  }

};

TEST_F(SampleBookTest, ReadToMeNarratesThePageWithEachWordHighlightedInTurn) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10)) << "Read to me does not open the first page";
  EXPECT_FALSE(player_->readMyself);

  Node* text = NodeById(kPage1Text);
  Components::AudioComponent* narration = text->audioComponent.Get();
  ASSERT_TRUE(narration);
  ASSERT_TRUE(StepUntil([&] { return narration->IsPlaying(); }, 120)) << "the narration does not start";

  // Every word is highlighted alone, in reading order, while its part of the narration plays;
  // in the pauses between words nothing is (the range -1..0).
  std::vector<int> words;
  int pauses = 0;
  bool inPause = false;
  ASSERT_TRUE(StepUntil([&] {
    const auto [from, to] = Highlight(kPage1Text);
    if (from >= 0 && to == from + 1 && (words.empty() || words.back() != from)) words.push_back(from);
    const bool pause = from == -1 && to == 0;
    if (pause && !inPause && !words.empty()) ++pauses;
    inPause = pause;
    return !narration->IsPlaying();
  }, 60 * 15)) << "the narration never ends";
  EXPECT_GE(pauses, kPage1Words - 1);
  std::vector<int> expected;
  for (int i = 0; i < kPage1Words; ++i) expected.push_back(i);
  EXPECT_EQ(words, expected);
}

TEST_F(SampleBookTest, ReadMyselfKeepsTheNarrationSilent) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(10));
  EXPECT_TRUE(player_->readMyself);
  AudioManager* audio = dynamic_cast<AudioManager*>(player_->audioManager.Get());
  ASSERT_TRUE(audio);
  EXPECT_FALSE(audio->Get("narration"));
  Components::AudioComponent* narration = NodeById(kPage1Text)->audioComponent.Get();
  ASSERT_TRUE(narration);
  Step(120);
  // Started but held: its clock stands still and no word lights up.
  EXPECT_TRUE(narration->IsPaused());
  EXPECT_FLOAT_EQ(narration->GetTime(), 0.0f);
  const auto [from, to] = Highlight(kPage1Text);
  EXPECT_FALSE(from >= 0 && to > from) << "word " << from << " is highlighted although nothing is read";
}

TEST_F(SampleBookTest, TappedObjectsBounceAndTheThirdTapOnTheShellRevealsTheCrab) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10));

  // The kite bounces and comes back to its own size.
  Node* kite = NodeById(kPage1Kite);
  const Vector3 size = kite->transform()->localScale();
  Tap(kPage1Kite);
  Step(4);
  EXPECT_NE(kite->transform()->localScale(), size) << "the kite does not bounce";
  Step(60);
  EXPECT_EQ(kite->transform()->localScale(), size);

  Node* crab = NodeById(kPage1Crab);
  EXPECT_FALSE(crab->Visible());
  for (int tap = 1; tap <= 3; ++tap) {
    EXPECT_FALSE(crab->Visible()) << "the crab shows before tap " << tap;
    Tap(kPage1Shell);
    Step(60);  // the bounce ends before the next tap
  }
  EXPECT_TRUE(crab->Visible()) << "the third tap does not reveal the crab";
  EXPECT_NEAR(crab->Opacity(), 1.0f, 1e-4f);
}

TEST_F(SampleBookTest, HudButtonsTurnThePagesAndATappedCloudDriftsAndComesBack) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10));
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(11)) << "the HUD's next button does not turn the page";

  // The cloud drifts 2.5 units to the right over 0.9 s and back over as long.
  Node* cloud = NodeById(kPage2Cloud);
  const Vector3 start = cloud->transform()->localPosition();
  Tap(kPage2Cloud);
  float furthest = start.x;
  for (int frame = 0; frame < 150; ++frame) {
    Step();
    furthest = std::max(furthest, cloud->transform()->localPosition().x);
  }
  EXPECT_NEAR(furthest, start.x + 2.5f, 0.05f);
  EXPECT_NEAR(cloud->transform()->localPosition().x, start.x, 1e-3f);

  Tap(kPreviousButton);
  EXPECT_TRUE(SwitchedTo(10)) << "the HUD's previous button does not turn back";
}

}  // namespace
