/*
 * Checks a host component that places a copy of a registered template under itself: when the copy
 * exists, where it sits and which sorting orders it uses. The page tests build a scene from
 * tables, show it, and look the host up by node id. Their probe template carries a marker that
 * records the order handed to it, and orders are read after Frame(), which runs the allocation.
 * The last test leaves the page out and calls the layered marker directly.
 */
#include "player/components/EngineObjectComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "player/EngineObjectRegistry.h"
#include "player/components/EngineObjectTemplates.h"
#include "player/tree/EngineObject.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Vector3;
using ZozuVeradi::EngineObject;
using ZozuVeradi::EngineObjectRegistry;
using ZozuVeradi::EngineObjectTemplate;
using ZozuVeradi::Components::EngineObjectComponent;
using ZozuVeradi::Components::LayeredEngineObject;

namespace {

// Full registry key. Page data names the same template as "Test/Probe", so a lookup that succeeds
// also shows that the component puts the leading part in front.
const std::string kProbePath = "ZozuVeradi/EngineObjects/Test/Probe";

// Marker of the probe template: records the order it is handed and claims two more.
class ProbeMarker : public EngineObject {
public:
    ENGINE_CLONEABLE(ProbeMarker)
    void SetRenderOrder(int32_t& renderOrder) override {
        // Recorded before the subtraction, so the entry is the marker's own order. Handed 10, it
        // stores 10 and gives 8 back through the reference.
        received.push_back(renderOrder);
        renderOrder -= 2;
    }
    std::vector<int32_t> received;
};

class EngineObjectComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        // Built away from the origin, so that the placement at the local origin shows.
        EngineObjectRegistry::Register(kProbePath, [] {
            // The registry gets a function that makes the template, not the template itself, so it
            // can be loaded again after an unload.
            return std::make_shared<EngineObjectTemplate>(kProbePath, [](Engine::Transform* parent) {
                Engine::GameObject* root = Engine::GameObject::Create("Probe", parent);
                root->transform()->SetLocalPosition({5, 5, 5});
                root->transform()->SetLocalScale({3, 3, 3});
                root->transform()->SetLocalEulerAngles({0, 0, 45});
                root->AddComponent<ProbeMarker>();
                // A child, so that the layer test can see whether the layer reaches below the
                // root.
                Engine::GameObject::Create("Part", root->transform());
                return root;
            });
        });
    }
    void TearDown() override {
        EngineObjectRegistry::Unregister(kProbePath);
        PageComponentTest::TearDown();
    }

    EngineObjectComponent* HostOf(int id) const { return dynamic_cast<EngineObjectComponent*>(MeshOf(id)); }

    // Three items in render-order order: a mesh above (render order 2), the host (1), a mesh
    // below (0).
    Scene* Page(const std::string& path, const std::string& sceneType = "scene2d") {
        Build({SceneTable(1, sceneType,
                          {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}), {"render_order", 2}),
                           NodeTable(11, Table({"engine_object", Table({"path", path})}), {"render_order", 1}),
                           NodeTable(12, Table({"mesh", QuadMesh(1, 1)}))})});
        Scene* s = project->scenes[0].Get();
        Show(s);
        return s;
    }
};

}  // namespace

TEST_F(EngineObjectComponentTest, CopyIsPlacedWhileEnabledAndMadeAfreshOnEachEnable) {
    Page("Test/Probe");
    EngineObjectComponent* host = HostOf(11);
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->mesh);
    EXPECT_FALSE(host->meshRenderer);
    // Holds although the scene is shown and the copy is in place: the host has no picture of its
    // own.
    EXPECT_TRUE(host->IsEmpty());

    Engine::GameObject* first = host->Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform()->parent(), host->transform());
    // The template root was built at 5, with scale 3 and 45 degrees, so 0, 1 and 0 show that the
    // placement overwrites all three.
    EXPECT_EQ(first->transform()->localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(first->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_NEAR(first->transform()->localEulerAngles().z, 0.0f, 1e-4f);
    ASSERT_TRUE(host->engineObject);
    EXPECT_EQ(host->engineObject.Get(), first->GetComponent<ProbeMarker>());
    EXPECT_TRUE(EngineObjectRegistry::IsLoaded(kProbePath));

    Engine::Ref<Engine::GameObject> firstRef(first);
    host->SetEnabled(false);
    EXPECT_EQ(host->Instance(), nullptr);
    EXPECT_FALSE(host->engineObject);
    // Destruction waits for the next frame: the old copy still exists here but is inactive, and
    // after Frame() the reference is false.
    ASSERT_TRUE(firstRef);
    EXPECT_FALSE(firstRef->activeInHierarchy());
    // The template is let go and unloaded with nobody else holding it.
    EXPECT_FALSE(host->objectTemplate);
    EXPECT_FALSE(EngineObjectRegistry::IsLoaded(kProbePath));
    Frame();
    EXPECT_FALSE(firstRef);

    host->transform()->SetLocalPosition({2, 0, 0});
    host->SetEnabled(true);
    Engine::GameObject* second = host->Instance();
    ASSERT_NE(second, nullptr);
    // A new copy (the old one is gone; its address may be reused).
    ASSERT_NE(second->GetComponent<ProbeMarker>(), nullptr);
    // No Frame() has run since the enable, so the new marker has not been handed an order.
    EXPECT_TRUE(second->GetComponent<ProbeMarker>()->received.empty());
    EXPECT_EQ(second->transform()->localPosition(), Vector3(0, 0, 0));
    // Local zero under a host at x = 2 gives world x = 2, so the new copy follows a move made
    // while the host was disabled.
    EXPECT_EQ(second->transform()->position(), Vector3(2, 0, 0));
    EXPECT_TRUE(second->activeInHierarchy());

    // The scene going away takes the copy with it.
    Engine::Ref<Engine::GameObject> secondRef(second);
    project->scenes[0]->gameObject()->SetActive(false);
    EXPECT_EQ(host->Instance(), nullptr);
    Frame();
    EXPECT_FALSE(secondRef);
}

// With 10 for the mesh above, the host gets 9 and the marker is handed 9, which it lowers to 7;
// the mesh below then gets 6, that is 10 - 4.
TEST_F(EngineObjectComponentTest, MarkerTakesFurtherSortingOrdersRightAfterItsHost) {
    Page("Test/Probe");
    Frame();
    EngineObjectComponent* host = HostOf(11);
    ASSERT_TRUE(host && host->Instance());
    auto* marker = host->Instance()->GetComponent<ProbeMarker>();
    ASSERT_NE(marker, nullptr);
    const int32_t above = MeshOf(10)->RendererSortingOrder();
    EXPECT_EQ(host->RendererSortingOrder(), above - 1);
    ASSERT_FALSE(marker->received.empty());
    EXPECT_EQ(marker->received.back(), above - 1);
    // The two orders it claimed are skipped by the item below.
    EXPECT_EQ(MeshOf(12)->RendererSortingOrder(), above - 4);

    // A fresh copy after a re-enable takes part in the next allocation.
    host->SetEnabled(false);
    host->SetEnabled(true);
    Frame();
    auto* fresh = host->Instance()->GetComponent<ProbeMarker>();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->received.size(), 1u);
    EXPECT_EQ(fresh->received[0], host->RendererSortingOrder());
}

// None of these paths leads to a template. The host then stays usable as a page item, takes a
// single order and logs no error.
TEST_F(EngineObjectComponentTest, MissingOrUnknownPathLeavesTheHostEmptyAndSilent) {
    for (const char* path : {"", "Test/Nothing", "../Test/Probe"}) {
        SCOPED_TRACE(path);
        Page(path);
        Frame();
        EngineObjectComponent* host = HostOf(11);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->Instance(), nullptr);
        EXPECT_FALSE(host->objectTemplate);
        // Nothing claimed: the item below follows the host directly.
        EXPECT_EQ(MeshOf(12)->RendererSortingOrder(), host->RendererSortingOrder() - 1);
        host->SetEnabled(false);
        host->SetEnabled(true);
        EXPECT_EQ(host->Instance(), nullptr);
        project->scenes[0]->gameObject()->SetActive(false);
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    // A table without "path" at all.
    Build({SceneTable(2, "scene2d", {NodeTable(20, Table({"engine_object", Table({"opacity", 0.5f})}))})});
    Show(project->scenes[0].Get());
    ASSERT_NE(HostOf(20), nullptr);
    EXPECT_EQ(HostOf(20)->Instance(), nullptr);
    EXPECT_FLOAT_EQ(HostOf(20)->DefaultOpacity(), 0.5f);
}

TEST_F(EngineObjectComponentTest, HostMadeOnAShownPagePlacesItsCopyAndTakesPartInTheOrders) {
    Scene* page = Page("");
    // The page is already shown, so the copy has to be placed while the node is being created; no
    // later show would do it.
    Node* late = page->CreateChild<Node>(
        NodeTable(30, Table({"engine_object", Table({"path", "Test/Probe"})}), {"render_order", 5}).AsMap());
    ASSERT_NE(late, nullptr);
    auto* host = dynamic_cast<EngineObjectComponent*>(late->Get<MeshComponent>());
    ASSERT_TRUE(host && host->Instance());
    // Registration comes before the next Frame(), or the allocation there would pass the new host
    // by.
    EXPECT_TRUE(renderOrder->IsRegistered(host));
    Frame();
    auto* marker = host->Instance()->GetComponent<ProbeMarker>();
    ASSERT_TRUE(marker && !marker->received.empty());
    EXPECT_EQ(marker->received.back(), host->RendererSortingOrder());
}

// The probe template sets no layer, so the 9 on the root and on its child comes from placing the
// copy under a host in a popup scene.
TEST_F(EngineObjectComponentTest, CopyIsDrawnOnTheLayerOfItsScene) {
    Page("Test/Probe", "popup");
    EngineObjectComponent* host = HostOf(11);
    ASSERT_TRUE(host && host->Instance());
    EXPECT_EQ(host->gameObject()->layer(), 9);
    EXPECT_EQ(host->Instance()->layer(), 9);
    EXPECT_EQ(host->Instance()->transform()->GetChild(0)->gameObject()->layer(), 9);
}

TEST_F(EngineObjectComponentTest, SparkleDrawsItsStarInFrontOfItsGlow) {
    Page(ZozuVeradi::Components::EngineObjectTemplates::kSparkle);
    Frame();
    EngineObjectComponent* host = HostOf(11);
    ASSERT_TRUE(host && host->Instance());
    auto* marker = host->Instance()->GetComponent<LayeredEngineObject>();
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(marker->layers.size(), 2u);
    Engine::Renderer* star = marker->layers[0].Get();
    Engine::Renderer* glow = marker->layers[1].Get();
    ASSERT_TRUE(star && glow);
    // Layer 0 takes the host's own order and layer 1 the next lower one. With the host at 9, the
    // star is 9, the glow 8 and the mesh below 7; the higher order is drawn in front.
    EXPECT_EQ(star->sortingOrder(), host->RendererSortingOrder());
    EXPECT_EQ(glow->sortingOrder(), host->RendererSortingOrder() - 1);
    EXPECT_EQ(MeshOf(12)->RendererSortingOrder(), host->RendererSortingOrder() - 2);
    ASSERT_TRUE(glow->sharedMaterial() && glow->sharedMaterial()->shader());
    EXPECT_EQ(glow->sharedMaterial()->shader()->name(), "ZozuVeradi/Glow");
    ASSERT_TRUE(star->sharedMaterial() && star->sharedMaterial()->shader());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

// Three layers from 100 take 100, 99 and 98, and the reference ends at 98, the last order used and
// not the next free one.
TEST(LayeredEngineObjectTest, LayersCountDownAndStopAtZero) {
    Engine::App app;
    auto* go = Engine::GameObject::Create("layers");
    auto* marker = go->AddComponent<LayeredEngineObject>();
    std::vector<Engine::MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i) {
        renderers.push_back(Engine::GameObject::Create("layer", go->transform())->AddComponent<Engine::MeshRenderer>());
        marker->layers.emplace_back(renderers.back());
    }
    int32_t order = 100;
    marker->SetRenderOrder(order);
    EXPECT_EQ(order, 98);
    EXPECT_EQ(renderers[0]->sortingOrder(), 100);
    EXPECT_EQ(renderers[1]->sortingOrder(), 99);
    EXPECT_EQ(renderers[2]->sortingOrder(), 98);
    // Counting on from 1 would bring the third layer to -1; it gets 0 instead.
    order = 1;
    marker->SetRenderOrder(order);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(renderers[2]->sortingOrder(), 0);
    // A layer that is gone is skipped.
    Engine::DestroyImmediate(renderers[1]->gameObject());
    order = 10;
    marker->SetRenderOrder(order);
    EXPECT_EQ(renderers[2]->sortingOrder(), 8);
}
