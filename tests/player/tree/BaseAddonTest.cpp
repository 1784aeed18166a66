/*
 * Follows an addon's registration with the player: an addon enabled while a player exists joins
 * its set, is told of each scene that prepares to play, and leaves when disabled. The second test
 * checks that the plain engine object leaves a render order counter untouched.
 */
#include <gtest/gtest.h>

#include "player/tree/BaseAddon.h"
#include "player/tree/EngineObject.h"
#include "player/Player.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;

namespace {

class ProbeAddon : public ZozuVeradi::BaseAddon {
public:
    // -1 records a call without a scene, so it shows up in the list instead of crashing.
    void SceneInitialize(Scene* scene) override { seen.push_back(scene ? scene->id : -1); }
    std::vector<int> seen;
};

class BaseAddonTest : public TreeTest {};

}  // namespace

TEST_F(BaseAddonTest, RegistersWithThePlayerWhileEnabled) {
    // A player left over from another test would take in the early addon and spoil the check
    // below.
    ASSERT_FALSE(ZozuVeradi::Player::instance);
    auto* early = Engine::GameObject::Create("early")->AddComponent<ProbeAddon>();

    auto* player = Engine::GameObject::Create("player")->AddComponent<ZozuVeradi::Player>();
    player->player = player;
    EXPECT_FALSE(player->addons().contains(early));  // enabled before any player existed

    auto* addon = Engine::GameObject::Create("addon")->AddComponent<ProbeAddon>();
    EXPECT_TRUE(player->addons().contains(addon));

    Project* p = player->CreateChild<Project>(Book({Value::Map({"id", 3, "type", "scene2d"})}).AsMap());
    p->scenes[0]->PreparePlaying();
    EXPECT_EQ(addon->seen, (std::vector<int>{3}));
    // A player appearing later does not pick up addons that were already enabled.
    EXPECT_TRUE(early->seen.empty());

    addon->SetEnabled(false);
    EXPECT_FALSE(player->addons().contains(addon));
    // The same scene is prepared a second time; the list keeps its single 3 because the disabled
    // addon is no longer told.
    p->scenes[0]->PreparePlaying();
    EXPECT_EQ(addon->seen, (std::vector<int>{3}));
}

TEST_F(BaseAddonTest, EngineObjectBaseLeavesTheCounterAlone) {
    auto* marker = Engine::GameObject::Create("made")->AddComponent<ZozuVeradi::EngineObject>();
    int32_t order = 31000;
    // The counter is a named variable so that a change made through a reference would be visible.
    marker->SetRenderOrder(order);
    EXPECT_EQ(order, 31000);
}
