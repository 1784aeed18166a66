/*
 * Checks how the objects of a 3D scene are turned up into view and turned down again, one after
 * another. VisibleNodes gives the order, sorted by sorting order and depth; PrepareRevealing lays
 * the nodes at -90 degrees, RevealObjects turns them to 0 and ConcealObjects turns them back,
 * starting from the other end of the list. PreparePlaying must run first, since it places the
 * nodes and applies their visibility. The timing tests step the app in small frames and note when
 * each node first moves and when the callback comes.
 */
#include "tests/player/switch/SceneSwitchFixture.h"

using namespace sceneswitchtest;

namespace {

// ---- revealing the objects of 3D scenes ------------------------------------------------------

class RevealTest : public SceneSwitchTest {
 protected:
  // A 3D scene (id 9) with `n` top-level mesh nodes at z = 0, 1, 2 ... (the farthest first).
  Scene* Load3DScene(int n, const std::string& name) {
    Value nodes = Value::NewList();
    // Ids rise as depth falls: with n = 8, node 900 lies at z = 7 and node 907 at z = 0. The list
    // that VisibleNodes returns therefore runs in id order.
    for (int i = 0; i < n; ++i)
      nodes.AsList()->push_back(NodeTable(900 + i, true, Engine::Vector3(0, 0, static_cast<float>(n - 1 - i))));
    Value scene = Value::Map({"id", 9, "type", "scene3d", "name", "Deep", "nodes", nodes});
    // EXPECT is used because ASSERT needs a function returning void. A failed load still reaches
    // the lookups below.
    EXPECT_TRUE(LoadBook(WriteBook(name, BookRoot("2d", {scene}))));
    // Depth alone orders them.
    for (int i = 0; i < n; ++i)
      if (Node* node = NodeById(900 + i)) node->Get<ZozuVeradi::Components::MeshComponent>()->SetRendererSortingOrder(0);
    return SceneById(9);
  }
  Node* NodeById(int id) { return player_->project()->GetNode(id); }
};

TEST_F(RevealTest, VisibleNodesAreOrderedBySortingOrderAndDepth) {
  Value parent = NodeTable(950, true, Engine::Vector3(0, 0, 5));
  parent.AsMap()->Set(Value("components"), Value::Map({"mesh", Value::NewMap()}));  // an empty mesh
  // The children's positions are relative to the parent at z = 5, so their world depths are 5 - 2
  // = 3 and 5 - 4 = 1, with a mean of 2.
  parent.AsMap()->Set(Value("nodes"), Value::List({NodeTable(951, true, Engine::Vector3(0, 0, -2)),
                                                   NodeTable(952, true, Engine::Vector3(0, 0, -4))}));
  Value lone = NodeTable(960, true, Engine::Vector3(0, 0, 7));
  lone.AsMap()->Set(Value("components"), Value::Map({"mesh", Value::NewMap()}));
  Value group = Value::Map({"id", 970, "name", "Group", "nodes", Value::List({NodeTable(971, true, Engine::Vector3(0, 0, 1))})});
  Value hidden = NodeTable(980, true);
  hidden.AsMap()->Set(Value("visible"), Value(false));
  Value scene = Value::Map({"id", 9, "type", "scene3d", "name", "Deep", "nodes",
                            Value::List({NodeTable(940, true, Engine::Vector3(0, 0, 0)), parent, lone, group, hidden})});
  ASSERT_TRUE(LoadBook(WriteBook("order", BookRoot("2d", {scene}))));
  Scene* s = SceneById(9);
  s->PreparePlaying();  // places the nodes and applies their visibility
  ASSERT_TRUE(NodeById(950)->Get<ZozuVeradi::Components::MeshComponent>()->IsEmpty());
  ASSERT_FALSE(NodeById(940)->Get<ZozuVeradi::Components::MeshComponent>()->IsEmpty());
  // A sorting order of 2 adds 20, more than the depths used here can outweigh, so this node comes
  // last although its z is 0.
  NodeById(940)->Get<ZozuVeradi::Components::MeshComponent>()->SetRendererSortingOrder(2);

  for (int id : {950, 960, 971}) NodeById(id)->Get<ZozuVeradi::Components::MeshComponent>()->SetRendererSortingOrder(0);

  std::vector<SceneSwitch::VisibleNode> nodes = SceneSwitch::VisibleNodes(s);
  // Six visible nodes have a mesh component, but 951 and 952 are listed as children of 950 and get
  // no entries of their own.
  ASSERT_EQ(nodes.size(), 4u);
  // order = sorting order x 10 - z (world z): 960 is empty without children, so its own z 7
  // counts (-7); 950 is empty, so its children's mean z counts ((3 + 1) / 2 -> -2); 971 sits
  // under a node without a mesh and counts as a top-level entry (-1); 940: 2 x 10 - 0 = 20.
  // The hidden node is left out.
  EXPECT_EQ(nodes[0].node.Get(), NodeById(960));
  EXPECT_FLOAT_EQ(nodes[0].order, -7.0f);
  EXPECT_EQ(nodes[1].node.Get(), NodeById(950));
  EXPECT_FLOAT_EQ(nodes[1].order, -2.0f);
  ASSERT_EQ(nodes[1].children.size(), 2u);
  EXPECT_EQ(nodes[1].children[0].Get(), NodeById(951));
  EXPECT_EQ(nodes[1].children[1].Get(), NodeById(952));
  EXPECT_EQ(nodes[2].node.Get(), NodeById(971));
  EXPECT_FLOAT_EQ(nodes[2].order, -1.0f);
  EXPECT_TRUE(nodes[2].children.empty());
  EXPECT_EQ(nodes[3].node.Get(), NodeById(940));
  EXPECT_FLOAT_EQ(nodes[3].order, 20.0f);
}

TEST_F(RevealTest, RevealingEightNodesStaggersThemByAnEighthOfASecond) {
  Scene* s = Load3DScene(8, "reveal8");
  s->PreparePlaying();
  // Without this step the nodes would already stand at 0 degrees and the start of a turn could not
  // be seen.
  switch_->PrepareRevealing(s);
  std::vector<SceneSwitch::VisibleNode> nodes = SceneSwitch::VisibleNodes(s);
  ASSERT_EQ(nodes.size(), 8u);
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(nodes[k].node->id, 900 + static_cast<int>(k));  // farthest first
  for (auto& r : nodes) EXPECT_FLOAT_EQ(r.node->localRotation().x, -90.0f);

  bool done = false;
  switch_->RevealObjects(s, [&] { done = true; });
  // Node k starts turning at k / 8 s: check each one just before and just after.
  const float dt = 1.0f / 200.0f;
  // Frames of 5 ms keep the measured starts fine enough for the tolerance of 15 ms, which is three
  // frames.
  float t = 0.0f;
  std::vector<float> started(8, -1.0f);
  float completedAt = -1.0f;
  // Runs on past the expected completion at 1.125 s, because the final rotation and scale are
  // checked after the loop.
  while (t < 1.5f) {
    app_->Step(dt);
    t += dt;
    for (size_t k = 0; k < 8; ++k)
      if (started[k] < 0 && nodes[k].node->localRotation().x > -90.0f) started[k] = t;
    if (done && completedAt < 0) completedAt = t;
  }
  // Node 3, for instance, is due at 3 x 0.125 = 0.375 s and the last one at 0.875 s.
  for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(started[k], 0.125f * static_cast<float>(k), 0.015f) << k;
  EXPECT_NEAR(completedAt, 1.125f, 0.015f);
  for (auto& r : nodes) EXPECT_NEAR(r.node->localRotation().x, 0.0f, 1e-3f);
  for (auto& r : nodes) EXPECT_NEAR(r.node->transform()->localScale().y, 1.0f, 1e-3f);
}

TEST_F(RevealTest, ConcealingStartsWithTheLastNode) {
  struct Case {
    int n;
    std::vector<float> delays;
    float completion;
  };
  // The delays are listed by position in VisibleNodes, so they fall towards 0 for the last node.
  // With two nodes the gap is 0.25 s; with eight it is 0.125 s, and the first node waits 7 x 0.125
  // = 0.875 s.
  const std::vector<Case> cases = {
      {2, {0.25f, 0.0f}, 0.75f},
      {8, {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f}, 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The second case reuses scene id 9 and node ids from 900, so the first book is unloaded
    // completely before the next is loaded.
    if (player_->project()) {
      bool unloaded = false;
      player_->Unload([&] { unloaded = true; });
      ASSERT_TRUE(StepUntil([&] { return unloaded; }));
    }
    Scene* s = Load3DScene(c.n, "conceal" + std::to_string(c.n));
    s->PreparePlaying();
    // Taken before concealing starts, while the nodes still stand upright; the same list is used
    // to follow them through the turn.
    std::vector<SceneSwitch::VisibleNode> nodes = SceneSwitch::VisibleNodes(s);
    ASSERT_EQ(nodes.size(), static_cast<size_t>(c.n));
    bool done = false;
    switch_->ConcealObjects(s, [&] { done = true; });
    const float dt = 1.0f / 200.0f;
    float t = 0.0f;
    std::vector<float> started(nodes.size(), -1.0f);
    float completedAt = -1.0f;
    while (t < 1.6f) {
      app_->Step(dt);
      t += dt;
      // Concealing turns from 0 towards -90, so the first move shows as a value just below zero;
      // the small margin ignores rounding noise.
      for (size_t k = 0; k < nodes.size(); ++k)
        if (started[k] < 0 && nodes[k].node->localRotation().x < -1e-3f) started[k] = t;
      if (done && completedAt < 0) completedAt = t;
    }
    for (size_t k = 0; k < nodes.size(); ++k) EXPECT_NEAR(started[k], c.delays[k], 0.015f) << k;
    EXPECT_NEAR(completedAt, c.completion, 0.015f);
    for (auto& r : nodes) EXPECT_NEAR(r.node->localRotation().x, -90.0f, 1e-3f);
  }
}

TEST_F(RevealTest, TwoDimensionalScenesAreNeitherConcealedNorRevealed) {
  ASSERT_TRUE(LoadBook(WriteBook("flat", BookRoot())));
  int calls = 0;
  // No frame is stepped between the calls and the count, so both callbacks have to run inside the
  // calls themselves.
  switch_->ConcealObjects(SceneById(3), [&] { ++calls; });
  switch_->RevealObjects(SceneById(3), [&] { ++calls; });
  EXPECT_EQ(calls, 2);  // at once
}

}  // namespace
