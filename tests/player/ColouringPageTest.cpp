// The packaged book's colouring page, read with real input: a tap on a paint pot chooses its
// paint, a tap on the flower fills it, and a finger drawn over the kite paints a stroke.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/actions/ColoringAction.h"
#include "player/actions/SetColorAction.h"
#include "player/audio/AudioManager.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/SampleBookPages.h"

namespace {

using namespace ZozuVeradi;
using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;

constexpr int kColouring = 20;
constexpr int kFlower = 2002;
constexpr int kKite = 2003;
constexpr int kRedPot = 2004;
constexpr int kBluePot = 2007;
const Color32 kRed(232, 69, 60, 255);
const Color32 kBlue(61, 123, 224, 255);
// The kite's paint layer: half its 512 x 384 picture.
constexpr int kLayerW = 256, kLayerH = 192;
constexpr float kKiteW = 4.8f, kKiteH = 3.6f;

std::string Goldens() { return (std::filesystem::path(PB_SOURCE_DIR) / "tests/player/golden").string(); }

bool Same(const Color32& a, const Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class ColouringPage : public booktest::SampleBookPages {
 protected:
  Vector2 ScreenOfWorld(const Vector3& world) const {
    Components::CameraComponent* camera = Current() ? Current()->sceneCamera.Get() : nullptr;
    Engine::Camera* render = camera ? camera->renderCamera.Get() : nullptr;
    if (!render) {
      ADD_FAILURE() << "no camera";
      return {};
    }
    const Vector3 p = render->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  Vector2 ScreenOf(int id) const { return ScreenOfWorld(NodeById(id)->transform()->position()); }
  void Tap(int id) { TapAt(ScreenOf(id)); }

  // The book loaded with its narration off and opened at the colouring page.
  void Open() {
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    ASSERT_TRUE(Settled());
    auto* audio = dynamic_cast<AudioManager*>(player_->audioManager());
    ASSERT_TRUE(audio);
    audio->Set("narration", false);
    ASSERT_GE(PageIndex(kColouring), 0);
    player_->SwitchToPage(PageIndex(kColouring));
    ASSERT_TRUE(SwitchedTo(kColouring));
    ASSERT_TRUE(Settled());
  }

  std::shared_ptr<Engine::Material> MaterialOf(int id) const {
    auto* mesh = Component<Components::MeshComponent>(id);
    return mesh && !mesh->MaterialsClone().empty() ? mesh->MaterialsClone()[0] : nullptr;
  }
  std::vector<Color32>* KiteLayer() const {
    auto m = MaterialOf(kKite);
    return m ? Actions::ColoringAction::BrushColors(Current(), m->mainTexture().get()) : nullptr;
  }
  // The kite's texel under a point given as a fraction of its width and height from its lower
  // left corner.
  Color32 KiteTexel(float u, float v) const {
    std::vector<Color32>* layer = KiteLayer();
    if (!layer || layer->size() != std::size_t(kLayerW * kLayerH)) return Color32(0, 0, 0, 0);
    return (*layer)[std::size_t(int(v * kLayerH) * kLayerW + int(u * kLayerW))];
  }
  Vector3 OnKite(float u, float v) const {
    return NodeById(kKite)->transform()->position() + Vector3(kKiteW * (u - 0.5f), kKiteH * (v - 0.5f), 0.0f);
  }

  void FillTheFlowerRed() {
    Tap(kRedPot);
    Tap(kFlower);
    // The transition takes a quarter of a second.
    Step(30);
  }
  // A stroke across the kite's middle, from a fifth to four fifths of its width.
  void PaintAcrossTheKite() {
    Tap(kBluePot);
    std::vector<Vector2> path;
    for (int i = 0; i <= 12; ++i) path.push_back(ScreenOfWorld(OnKite(0.2f + 0.05f * float(i), 0.5f)));
    DragAlong(path);
    Step(2);
  }
};

class ColouringPageTest : public ColouringPage {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720)); }
};

TEST_F(ColouringPageTest, APotChoosesItsPaintAndATapFillsTheFlower) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto flower = MaterialOf(kFlower);
  ASSERT_TRUE(flower);
  EXPECT_EQ(flower->shader()->name(), "ZozuVeradi/Coloring");
  EXPECT_TRUE(Same(Color32(flower->GetColor("_Color")), Color32(255, 255, 255, 255)));
  FillTheFlowerRed();
  EXPECT_TRUE(Same(Actions::SetColorAction::selectedColor(), kRed));
  EXPECT_TRUE(Same(Color32(flower->GetColor("_Color")), kRed));
  EXPECT_TRUE(Same(Color32(flower->GetColor("_OldColor")), Color32(255, 255, 255, 255)));
  EXPECT_FLOAT_EQ(flower->GetFloat("_Transition"), 1.0f);
  // The kite is not a fill picture: it keeps its white.
  EXPECT_TRUE(Same(Color32(MaterialOf(kKite)->GetColor("_Color")), Color32(255, 255, 255, 255)));
  EXPECT_EQ(Current()->id, kColouring);
}

TEST_F(ColouringPageTest, AFingerDrawnOverTheKitePaintsAStroke) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto kite = MaterialOf(kKite);
  ASSERT_TRUE(kite);
  ASSERT_TRUE(kite->IsKeywordEnabled("BRUSH"));
  ASSERT_TRUE(KiteLayer());
  EXPECT_TRUE(Same(KiteTexel(0.5f, 0.5f), Color32(255, 255, 255, 255)));
  PaintAcrossTheKite();
  // Along the stroke the layer took the blue (a hardness of 8 blends most of the way at once);
  // far above and below it, and before its start, it is still white.
  for (float u : {0.25f, 0.5f, 0.75f}) {
    const Color32 c = KiteTexel(u, 0.5f);
    EXPECT_LT(c.r, 128) << u;
    EXPECT_GT(c.b, 200) << u;
  }
  EXPECT_TRUE(Same(KiteTexel(0.5f, 0.1f), Color32(255, 255, 255, 255)));
  EXPECT_TRUE(Same(KiteTexel(0.5f, 0.9f), Color32(255, 255, 255, 255)));
  EXPECT_TRUE(Same(KiteTexel(0.05f, 0.5f), Color32(255, 255, 255, 255)));
  // Painting does not turn the page.
  EXPECT_EQ(Current()->id, kColouring);
}

// Twice the size of the other goldens: the brush is 28 screen pixels wide whatever the screen, so
// on a smaller one it would cover the whole kite.
class ColouringPageGoldenTest : public ColouringPage {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, 640, 360)); }
};

TEST_F(ColouringPageGoldenTest, TheFlowerFilledAndAStrokeOnTheKite) {
  ASSERT_NO_FATAL_FAILURE(Open());
  FillTheFlowerRed();
  EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "colouring_flower_filled.png", 3, Goldens()));
  PaintAcrossTheKite();
  EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "colouring_kite_painted.png", 3, Goldens()));
}

}  // namespace
