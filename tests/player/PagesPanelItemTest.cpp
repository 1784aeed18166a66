/*
 * Checks a page thumbnail at two levels: its tap, highlight and mesh inside a panel built over a
 * small book, and the pixels its shader puts on the screen. The first group feeds pointer events
 * straight into an item, lets frames pass between them, and reads the page numbers collected in
 * recorder->targets. The second group turns GL on before the fixture starts, draws a single item
 * without a panel and samples one pixel after each change of texture or state.
 */
#include "player/PagesPanelItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "player/tree/Constants.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/components/PagesPanelTestSupport.h"

using Engine::Vector2;
using namespace pagespaneltest;

namespace {

class PagesPanelItemTest : public PagesPanelTest {
protected:
    void SetUp() override {
        PagesPanelTest::SetUp();
        // Half of the 4 and 3 given here is what the quad test expects as corner offsets, 2 and
        // 1.5, so the two have to change together.
        BuildBook({Page(2), Page(3), Page(4)}, Strip({4, 3}, {1, 0}));
    }
};

TEST_F(PagesPanelItemTest, AShortTapThatHardlyMovedTurnsToItsPage) {
    struct Case {
        float moved;    // pixels between press and release
        float waited;   // seconds between them
        bool turns;
    };
    // The cases close in on both limits: 9.5 px still turns and 11 px does not, 0.24 s still turns
    // and 0.3 s does not. Passing one limit is enough to refuse the tap.
    const Case cases[] = {{6, 0.2f, true}, {0, 0.0f, true}, {9.5f, 0.24f, true}, {11, 0.2f, false},
                          {6, 0.3f, false}, {-11, 0.0f, false}, {30, 0.5f, false}};
    for (const Case& c : cases) {
        // Each case starts with an empty record and scene 2 shown, so a 4 left by an earlier case
        // cannot pass for this one's result.
        recorder->targets.clear();
        Show(project->GetScene(2));
        PagesPanelItem* item = ItemOf(4);
        ASSERT_NE(item, nullptr);
        Engine::PointerEventData e;
        e.position = Vector2(300, 200);
        item->OnPointerDown(e);
        // With no waiting time no frame is stepped, so press and release fall into the same frame.
        if (c.waited > 0.0f) Frame(c.waited);
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the pointer travels
        // exactly c.moved pixels: 6 becomes (3.6, 4.8). The -11 case goes the other way and must
        // be refused like +11, which shows that length counts and not sign.
        e.position = Vector2(300 + c.moved * 0.6f, 200 + c.moved * 0.8f);
        item->OnPointerUp(e);
        // The click is delivered in the refused cases too, so the item itself has to turn it down.
        item->OnPointerClick(e);
        EXPECT_EQ(recorder->targets, c.turns ? std::vector<int>{4} : std::vector<int>{})
            << "moved " << c.moved << " px after " << c.waited << " s";
    }
}

TEST_F(PagesPanelItemTest, AThumbnailOfASceneThatIsNotInTheBookDoesNothing) {
    PagesPanelItem* item = ItemOf(4);
    ASSERT_NE(item, nullptr);
    // The book holds pages 2, 3 and 4. Press and click below share one position and one frame,
    // which would count as a tap, so the unknown id is what keeps the record empty.
    item->sceneId = 99;
    Engine::PointerEventData e;
    item->OnPointerDown(e);
    item->OnPointerClick(e);
    EXPECT_TRUE(recorder->targets.empty());
}

TEST_F(PagesPanelItemTest, APressLightsTheThumbnailUntilTheNextFrame) {
    PagesPanelItem* item = ItemOf(3);
    Engine::PointerEventData e;
    item->OnPointerDown(e);
    EXPECT_TRUE(item->Active());
    // The flag and the shader's float have to agree: lighting an item writes 1 to the material
    // within the same call.
    EXPECT_EQ(item->material->GetFloat("_Active"), 1.0f);
    Frame();
    EXPECT_FALSE(item->Active());
    item->OnPointerDown(e);
    // A drag puts the highlight out within the call, without waiting for the next frame.
    item->OnBeginDrag(e);
    EXPECT_FALSE(item->Active());
}

TEST_F(PagesPanelItemTest, SettingTheCurrentValueLeavesTheMaterialAlone) {
    PagesPanelItem* item = ItemOf(3);
    ASSERT_FALSE(item->Active());
    // 0.5 serves as a marker, since lighting writes 1. If SetActive(false) wrote to the material
    // although the item is already dark, the marker would be gone.
    item->material->SetFloat("_Active", 0.5f);
    item->SetActive(false);
    EXPECT_EQ(item->material->GetFloat("_Active"), 0.5f);
    item->SetActive(true);
    EXPECT_EQ(item->material->GetFloat("_Active"), 1.0f);
}

TEST_F(PagesPanelItemTest, TheThumbnailIsATouchableQuadOnTheHudLayer) {
    PagesPanelItem* item = ItemOf(2);
    ASSERT_TRUE(item->mesh);
    const std::vector<Engine::Vector3>& v = item->mesh->vertices();
    ASSERT_EQ(v.size(), 4u);
    // The corners run from bottom left over the top to bottom right, centred on the origin. The
    // two triangles 0-1-2 and 2-3-0 share the diagonal between corners 0 and 2.
    EXPECT_EQ(v[0], Engine::Vector3(-2, -1.5f, 0));
    EXPECT_EQ(v[1], Engine::Vector3(-2, 1.5f, 0));
    EXPECT_EQ(v[2], Engine::Vector3(2, 1.5f, 0));
    EXPECT_EQ(v[3], Engine::Vector3(2, -1.5f, 0));
    EXPECT_EQ(item->mesh->GetIndices(0), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(item->gameObject()->layer(), static_cast<int>(ZozuVeradi::Constants::Layer::HUD));
    auto* collider = item->gameObject()->GetComponent<Engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    // Collider and renderer share one mesh, so the touchable area is exactly the drawn quad.
    EXPECT_EQ(collider->sharedMesh(), item->mesh);

    auto picture = std::make_shared<Engine::Texture2D>(2, 2);
    item->SetImageTexture(picture);
    EXPECT_EQ(item->material->mainTexture(), picture);
}

}  // namespace

namespace {

// One colour in all four texels makes a sample the same wherever it is taken and however it is
// filtered. The pixel list must hold width times height entries, here 2 x 2 = 4.
std::shared_ptr<Engine::Texture2D> Solid(Engine::Color32 c) {
    auto t = Engine::Texture2D::Create(2, 2, Engine::TextureFormat::RGBA32);
    t->SetPixels32(std::vector<Engine::Color32>(4, c));
    t->Apply();
    return t;
}

// Alpha is not compared. The tolerance of 3 steps out of 255 leaves room for rounding in the
// render target.
void ExpectNear(Engine::Color32 got, Engine::Color32 want, int tolerance = 3) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

class PagesPanelItemGL : public pagetest::PageComponentTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp runs, so that the flag already holds when the
        // fixture is built.
        withGL = true;
        PageComponentTest::SetUp();
    }
};

// The thumbnail shader draws the picture under the frame and lightens a lit thumbnail.
TEST_F(PagesPanelItemGL, ThePictureShowsThroughTheFrameAndTheHighlightLightensIt) {
    RenderTest::OrthoCamera(4, Engine::Color(0, 0, 0, 1));
    auto* go = Engine::GameObject::Create("Scene-2");
    auto* item = go->AddComponent<PagesPanelItem>();
    // An 8 by 8 quad around the origin reaches 4 units each way, the same number the camera was
    // given.
    item->Initialize(8, 8);
    ASSERT_TRUE(item->material->shader()) << "the thumbnail shader is missing";
    item->SetImageTexture(Solid({200, 0, 0, 255}));
    Frame();
    ExpectNear(RenderTest::ScreenPixel(32, 32), {200, 0, 0, 255});

    item->SetButtonTexture(Solid({0, 0, 255, 255}));
    Frame();
    ExpectNear(RenderTest::ScreenPixel(32, 32), {0, 0, 255, 255});

    // A fully transparent frame uncovers the red picture again, so the highlight is the one thing
    // that can change the pixel.
    item->SetButtonTexture(Solid({0, 0, 0, 0}));
    item->SetActive(true);
    Frame();
    const Engine::Color32 lit = RenderTest::ScreenPixel(32, 32);
    // The picture is (200, 0, 0), so green above 30 can come only from the highlight, and red has
    // to rise beyond its own 200.
    EXPECT_GT(lit.g, 30);
    EXPECT_GT(lit.r, 200);
}

}  // namespace
