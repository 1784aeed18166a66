/*
 * Exercises the manager that turns the keys of registered items into renderer sorting orders,
 * counting down from 31999 for the highest key. Registering an item or changing its key only marks
 * an update as required; the orders are handed out when the app steps. The tests therefore make
 * their changes, call Step and then read the results. Items are plain RenderOrder objects, hosts
 * that take extra orders from the shared counter, or probe meshes hung on a tree of nodes.
 */
#include "player/RenderOrderManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "player/tree/INodeMesh.h"
#include "player/tree/Node.h"
#include "player/RenderOrder.h"

using namespace ZozuVeradi;

namespace {

// A node's mesh as the manager sees it: it wants `wanted` and counts the orders it is given.
class ProbeMesh : public Engine::Behaviour, public INodeMesh, public IRenderOrder {
public:
    // With no manager set this registers nothing, which lets the last test register its mesh by
    // hand.
    void OnEnable() override {
        if (RenderOrderManager* m = manager.Get()) m->Register(this);
    }
    // At the end of a test the manager may be destroyed first.
    void OnDisable() override {
        if (RenderOrderManager* m = manager.Get()) m->UnRegister(this);
    }

    void UpdateVisibility(bool, float) override {}
    float GetDefaultOpacity() const override { return 1.0f; }
    void SetDefaultOpacity(float) override {}
    void SetHierarchyIndices(int32_t, int32_t) override {}

    // This is the key the mesh asks for now, while sortingOrder is the key last stored through
    // SetSortingOrder. The two differ after a test changes `wanted`, until UpdateHierarchy brings
    // them together.
    int32_t VirtualRenderOrder() const override { return wanted; }
    int32_t SortingOrder() const override { return sortingOrder; }
    void SetSortingOrder(int32_t v) override { sortingOrder = v; }
    int32_t RendererSortingOrder() const override { return rendererOrder; }
    // Counts each call, even one that repeats the current value, so a needless reallocation shows
    // up although the orders look right.
    void SetRendererSortingOrder(int32_t v) override {
        rendererOrder = v;
        ++assignments;
    }

    Engine::Ref<RenderOrderManager> manager;
    int32_t wanted = 0;
    int32_t sortingOrder = 0;
    // Starts outside the range 0 to 31999 that is handed out, so a mesh that was never given an
    // order can be told apart.
    int32_t rendererOrder = -1;
    int assignments = 0;
};

// Hosts renderers of its own and claims `extra` further orders below its own.
class HostItem : public RenderOrder, public IRenderOrderHost {
public:
    HostItem(int32_t layer, int32_t extra_) : RenderOrder(layer, {}), extra(extra_) {}
    // The counter comes in by reference holding the host's own order, and whatever is subtracted
    // is lost to the items after it. With `extra` at 3, 31998 becomes 31995 and the next item gets
    // 31994.
    void SetRenderOrder(int32_t& counter) override {
        seen = counter;
        counter -= extra;
    }
    int32_t extra = 0;
    int32_t seen = -1;
};

class RenderOrderManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<Engine::App>();
        log_ = std::make_unique<Engine::LogCapture>();
        manager_ = Engine::GameObject::Create("Player")->AddComponent<RenderOrderManager>();
    }
    // The app goes first, so the log capture is still in place while the app shuts down.
    void TearDown() override {
        app_.reset();
        log_.reset();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) app_->Step(1.0f / 60.0f);
    }

    // A node with a probe mesh under `parent` (a root node without one).
    Node* MakeNode(const std::string& name, Node* parent, int32_t wanted) {
        auto* go = Engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
        // Kept inactive until the manager and the key are set. On an active object the mesh would
        // be enabled as it is added, find no manager and never register.
        go->SetActive(false);
        auto* node = go->AddComponent<Node>();
        auto* mesh = go->AddComponent<ProbeMesh>();
        mesh->manager = manager_;
        mesh->wanted = wanted;
        node->nodeMesh = mesh;
        go->SetActive(true);  // the mesh registers as it is enabled
        // The node links are separate from the transform parent passed to Create, so both
        // directions are set by hand.
        if (parent) {
            node->parent = parent;
            parent->children.emplace_back(node);
        }
        return node;
    }
    static ProbeMesh* Mesh(Node* n) { return dynamic_cast<ProbeMesh*>(n->nodeMesh.Get()); }

    std::unique_ptr<Engine::App> app_;
    std::unique_ptr<Engine::LogCapture> log_;
    RenderOrderManager* manager_ = nullptr;
};

TEST_F(RenderOrderManagerTest, EqualKeysKeepRegistrationOrder) {
    // Both keys are 0, so only the order of registration can separate the two items.
    RenderOrder a(0, {}), b(0, {});
    manager_->Register(&a);
    manager_->Register(&b);
    EXPECT_TRUE(manager_->updateRequired);
    Step();
    EXPECT_EQ(a.RendererSortingOrder(), 31999);
    EXPECT_EQ(b.RendererSortingOrder(), 31998);
    EXPECT_FALSE(manager_->updateRequired);
}

TEST_F(RenderOrderManagerTest, HighestKeyGetsTheHighestOrder) {
    // A layer becomes a key by multiplying by 1000000, so layer 6 gives 6000000. The items are
    // registered in neither rising nor falling order, which shows that the key decides.
    RenderOrder pageItem(0, {}), popupScene(6, {}), popupBoard(5, {});
    EXPECT_EQ(popupScene.SortingOrder(), 6000000);
    EXPECT_EQ(popupScene.VirtualRenderOrder(), 6000000);
    for (RenderOrder* item : {&pageItem, &popupScene, &popupBoard}) manager_->Register(item);
    Step();
    EXPECT_EQ(pageItem.RendererSortingOrder(), 31997);
    EXPECT_EQ(popupScene.RendererSortingOrder(), 31999);
    EXPECT_EQ(popupBoard.RendererSortingOrder(), 31998);
}

TEST_F(RenderOrderManagerTest, NestedTreeIsSortedAndReassignedOnlyAfterAChange) {
    // Depth in the tree does not matter, only the keys do: 300, 200, 100, 50 puts a first, then
    // its child a1, then root, then b.
    Node* root = MakeNode("root", nullptr, 100);
    Node* a = MakeNode("a", root, 300);
    Node* a1 = MakeNode("a1", a, 200);
    Node* b = MakeNode("b", root, 50);
    ASSERT_EQ(manager_->Count(), 4u);

    manager_->UpdateHierarchy(root);
    for (Node* n : {root, a, a1, b}) EXPECT_EQ(Mesh(n)->SortingOrder(), Mesh(n)->wanted) << n->gameObject()->name();
    Step();
    EXPECT_EQ(Mesh(a)->rendererOrder, 31999);
    EXPECT_EQ(Mesh(a1)->rendererOrder, 31998);
    EXPECT_EQ(Mesh(root)->rendererOrder, 31997);
    EXPECT_EQ(Mesh(b)->rendererOrder, 31996);

    // Frames without changes hand out nothing, and neither does a re-check that finds the
    // keys unchanged.
    Step(3);
    manager_->UpdateHierarchy(root);
    Step();
    for (Node* n : {root, a, a1, b}) EXPECT_EQ(Mesh(n)->assignments, 1) << n->gameObject()->name();

    // A moved node asks again; the whole list is reassigned once, in the same late step.
    Mesh(b)->wanted = 400;
    Mesh(a1)->wanted = 10;
    // Updating a also covers its child a1, whose key fell to 10. The keys are now b 400, a 300,
    // root 100 and a1 10, and root moves along with the rest without being updated itself.
    manager_->UpdateHierarchy(b);
    manager_->UpdateHierarchy(a);
    Step();
    EXPECT_EQ(Mesh(b)->rendererOrder, 31999);
    EXPECT_EQ(Mesh(a)->rendererOrder, 31998);
    EXPECT_EQ(Mesh(root)->rendererOrder, 31997);
    EXPECT_EQ(Mesh(a1)->rendererOrder, 31996);
    for (Node* n : {root, a, a1, b}) EXPECT_EQ(Mesh(n)->assignments, 2) << n->gameObject()->name();
}

TEST_F(RenderOrderManagerTest, UnchangedPositionCausesNoAllocation) {
    int calls = 0;
    RenderOrder item(3, [&](int32_t) { ++calls; });
    manager_->Register(&item);
    Step();
    ASSERT_EQ(calls, 1);
    // The key is still 3000000, the same as the stored one, so no update is requested and the
    // callback stays silent in the frames that follow.
    manager_->UpdatePosition(&item);
    EXPECT_FALSE(manager_->updateRequired);
    Step(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderOrderManagerTest, PlainItemIsToldAtEveryAllocationEvenWithTheSameOrder) {
    std::vector<int32_t> seen;
    RenderOrder item(30, [&](int32_t order) { seen.push_back(order); });
    manager_->Register(&item);
    Step();
    // Forces a new allocation although no key changed. A callback must therefore cope with
    // receiving an order it already has.
    manager_->UpdateAll();
    Step();
    EXPECT_EQ(seen, (std::vector<int32_t>{31999, 31999}));
}

TEST_F(RenderOrderManagerTest, ManyChangesInOneFrameAllocateOnce) {
    int calls = 0;
    RenderOrder item(1, [&](int32_t) { ++calls; });
    RenderOrder other(2, {});
    manager_->Register(&item);
    manager_->Register(&other);
    // Every request before the step falls into the same pending update, so the callback runs once
    // however many there were.
    manager_->UpdateAll();
    manager_->UnRegister(&other);
    manager_->Register(&other);
    Step();
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderOrderManagerTest, UnregisterLeavesOrdersUntilTheNextAllocation) {
    RenderOrder a(2, {}), b(1, {});
    manager_->Register(&a);
    manager_->Register(&b);
    Step();
    // Leaving the list does not request an update, so b stays at 31998 with a gap above it until
    // UpdateAll closes it.
    manager_->UnRegister(&a);
    manager_->UnRegister(&a);  // absent now: ignored
    EXPECT_FALSE(manager_->updateRequired);
    Step();
    EXPECT_EQ(b.RendererSortingOrder(), 31998);
    manager_->UpdateAll();
    Step();
    EXPECT_EQ(b.RendererSortingOrder(), 31999);
    EXPECT_EQ(a.RendererSortingOrder(), 31999);  // kept from before it left
}

TEST_F(RenderOrderManagerTest, RemoveAllStopsAllocationUntilSomethingRegisters) {
    int calls = 0;
    RenderOrder item(1, [&](int32_t) { ++calls; });
    manager_->Register(&item);
    // Also cancels the update that the registration above had requested; without that the next
    // step would still have one pending.
    manager_->RemoveAll();
    EXPECT_FALSE(manager_->updateRequired);
    EXPECT_EQ(manager_->Count(), 0u);
    Step(2);
    EXPECT_EQ(calls, 0);
    manager_->Register(&item);
    Step();
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderOrderManagerTest, HostTakesFurtherOrdersFromTheCounter) {
    HostItem host(5, 3);
    RenderOrder above(6, {}), below(1, {});
    manager_->Register(&below);
    manager_->Register(&host);
    manager_->Register(&above);
    Step();
    EXPECT_EQ(above.RendererSortingOrder(), 31999);
    EXPECT_EQ(host.RendererSortingOrder(), 31998);
    EXPECT_EQ(host.seen, 31998);
    EXPECT_EQ(below.RendererSortingOrder(), 31994);  // 31997..31995 went to the host's renderers
}

// The counter never goes below 0: a host that claims more than is left, and more items than
// there are orders, end at 0 instead of drawing below everything at negative orders.
TEST_F(RenderOrderManagerTest, CounterNeverGoesNegative) {
    // The host gets 31999 and then takes 40000, which would leave the counter at -8001. It is held
    // at 0 instead, so both later items share order 0.
    HostItem greedy(9, 40000);
    RenderOrder next(8, {}), last(7, {});
    manager_->Register(&greedy);
    manager_->Register(&next);
    manager_->Register(&last);
    Step();
    EXPECT_EQ(greedy.RendererSortingOrder(), 31999);
    EXPECT_EQ(next.RendererSortingOrder(), 0);
    EXPECT_EQ(last.RendererSortingOrder(), 0);
    EXPECT_TRUE(log_->Contains("more items than sorting orders"));

    // Empties the list so that the new items have the full range of 32000 orders to themselves.
    manager_->RemoveAll();
    std::vector<std::unique_ptr<RenderOrder>> items;
    // Item i gets 31999 - i, so items[31999] is the last with an order of its own, and the two
    // after it share 0 with it.
    for (int i = 0; i < 32002; ++i) {
        items.push_back(std::make_unique<RenderOrder>(0, nullptr));
        manager_->Register(items.back().get());
    }
    Step();
    EXPECT_EQ(items[0]->RendererSortingOrder(), 31999);
    EXPECT_EQ(items[31999]->RendererSortingOrder(), 0);
    EXPECT_EQ(items[32000]->RendererSortingOrder(), 0);
    EXPECT_EQ(items[32001]->RendererSortingOrder(), 0);
}

// Both keys are 0 and the mesh registered first, so `plain` would end at 31998 if the dead entry
// still used up an order. Getting 31999 shows that the entry is dropped before orders are handed
// out.
TEST_F(RenderOrderManagerTest, DestroyedItemThatNeverUnregisteredIsDropped) {
    auto* go = Engine::GameObject::Create("mesh");
    auto* mesh = go->AddComponent<ProbeMesh>();  // not wired to unregister itself
    RenderOrder plain(0, {});
    manager_->Register(mesh);
    manager_->Register(&plain);
    Engine::DestroyImmediate(go);
    Step();
    EXPECT_EQ(manager_->Count(), 1u);
    EXPECT_EQ(plain.RendererSortingOrder(), 31999);
}

}  // namespace
