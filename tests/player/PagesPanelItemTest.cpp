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
#include "tests/player/components/PagesPanelTestSupport.h"

using Engine::Vector2;
using namespace pagespaneltest;

namespace {

class PagesPanelItemTest : public PagesPanelTest {
protected:
    void SetUp() override {
        PagesPanelTest::SetUp();
        BuildBook({Page(2), Page(3), Page(4)}, Strip({4, 3}, {1, 0}));
    }
};

TEST_F(PagesPanelItemTest, AShortTapThatHardlyMovedTurnsToItsPage) {
    struct Case {
        float moved;    // pixels between press and release
        float waited;   // seconds between them
        bool turns;
    };
    const Case cases[] = {{6, 0.2f, true}, {0, 0.0f, true}, {9.5f, 0.24f, true}, {11, 0.2f, false},
                          {6, 0.3f, false}, {-11, 0.0f, false}, {30, 0.5f, false}};
    for (const Case& c : cases) {
        recorder->targets.clear();
        Show(project->GetScene(2));
        PagesPanelItem* item = ItemOf(4);
        ASSERT_NE(item, nullptr);
        Engine::PointerEventData e;
        e.position = Vector2(300, 200);
        item->OnPointerDown(e);
        if (c.waited > 0.0f) Frame(c.waited);
        e.position = Vector2(300 + c.moved * 0.6f, 200 + c.moved * 0.8f);
        item->OnPointerUp(e);
        item->OnPointerClick(e);
        EXPECT_EQ(recorder->targets, c.turns ? std::vector<int>{4} : std::vector<int>{})
            << "moved " << c.moved << " px after " << c.waited << " s";
    }
}

TEST_F(PagesPanelItemTest, AThumbnailOfASceneThatIsNotInTheBookDoesNothing) {
    PagesPanelItem* item = ItemOf(4);
    ASSERT_NE(item, nullptr);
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
    EXPECT_EQ(item->material->GetFloat("_Active"), 1.0f);
    Frame();
    EXPECT_FALSE(item->Active());
    item->OnPointerDown(e);
    item->OnBeginDrag(e);
    EXPECT_FALSE(item->Active());
}

TEST_F(PagesPanelItemTest, SettingTheCurrentValueLeavesTheMaterialAlone) {
    PagesPanelItem* item = ItemOf(3);
    ASSERT_FALSE(item->Active());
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
    EXPECT_EQ(v[0], Engine::Vector3(-2, -1.5f, 0));
    EXPECT_EQ(v[1], Engine::Vector3(-2, 1.5f, 0));
    EXPECT_EQ(v[2], Engine::Vector3(2, 1.5f, 0));
    EXPECT_EQ(v[3], Engine::Vector3(2, -1.5f, 0));
    EXPECT_EQ(item->mesh->GetIndices(0), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(item->gameObject()->layer(), static_cast<int>(ZozuVeradi::Constants::Layer::HUD));
    auto* collider = item->gameObject()->GetComponent<Engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->sharedMesh(), item->mesh);

    auto picture = std::make_shared<Engine::Texture2D>(2, 2);
    item->SetImageTexture(picture);
    EXPECT_EQ(item->material->mainTexture(), picture);
}

}  // namespace
