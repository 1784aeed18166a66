/*
 * Exercises the component table and its registry of makers through static calls, then builds
 * components on throwaway nodes to see which maker answers. A name goes through two gates: it must
 * be listed in the table, and a maker must be registered for it. Failing either gate gives a null
 * component and an error in the log, with different wording for the two cases. The registry is
 * static and outlives a test, so a test that removes or replaces a maker depends on the fixture to
 * restore it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/components/PlaceholderComponent.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;
using ZozuVeradi::ComponentFactory;

namespace {
class ComponentFactoryTest : public TreeTest {};
}  // namespace

TEST_F(ComponentFactoryTest, TableHoldsTheTwentyTypeNames) {
    std::set<std::string> names;
    // A set drops duplicates, so two entries sharing a type name would count once; the check is
    // for twenty distinct names.
    for (const auto& t : ComponentFactory::Types()) names.insert(std::string(t.typeName));
    EXPECT_EQ(names.size(), 20u);
    struct Case {
        const char* typeName;
        const char* className;
    };
    for (Case c : {Case{"mesh", "ZozuVeradi.Components.MeshComponent"},
                   Case{"glow_mesh", "ZozuVeradi.Components.GlowMeshComponent"},
                   Case{"frame_animation", "ZozuVeradi.Components.FrameAnimationComponent"},
                   Case{"maze_component", "ZozuVeradi.Components.MazeComponent"},
                   Case{"scroll_button", "ZozuVeradi.Components.ScrollButtonComponent"},
                   Case{"ui_text", "ZozuVeradi.Components.UITextComponent"},
                   Case{"tapzone", "ZozuVeradi.Components.TapZoneComponent"}}) {
        const auto* info = ComponentFactory::Find(c.typeName);
        ASSERT_NE(info, nullptr) << c.typeName;
        EXPECT_STREQ(info->className, c.className);
    }
    // Lookup is exact: case is not folded and a trailing space is not trimmed, so "mesh" is found
    // while "Mesh" and "mesh " are not.
    for (const char* other : {"Mesh", "mesh ", "text", ""}) EXPECT_EQ(ComponentFactory::Find(other), nullptr) << other;
}

TEST_F(ComponentFactoryTest, EveryListedTypeGetsAStandInAfterRegisterAll) {
    for (const auto& t : ComponentFactory::Types()) EXPECT_TRUE(ComponentFactory::IsRegistered(t.typeName)) << t.typeName;
    StandInComponent("spline");
    Node* n = Engine::GameObject::Create("n")->AddComponent<Node>();
    auto* c = ComponentFactory::Create(*n, "spline");
    auto* standIn = dynamic_cast<ZozuVeradi::Components::PlaceholderComponent*>(c);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->gameObject(), n->gameObject());
    EXPECT_EQ(standIn->className(), "ZozuVeradi.Components.SplineComponent");
}

TEST_F(ComponentFactoryTest, RegisterRefusesNamesOutsideTheTable) {
    // The probe class itself is acceptable; it is the unlisted name that makes the call return
    // false, and nothing may be left in the registry.
    EXPECT_FALSE(ComponentFactory::RegisterClass<ProbeMesh>("sparkle"));
    EXPECT_FALSE(ComponentFactory::IsRegistered("sparkle"));
    Node* n = Engine::GameObject::Create("n")->AddComponent<Node>();
    EXPECT_EQ(ComponentFactory::Create(*n, "sparkle"), nullptr);
    EXPECT_TRUE(log.Contains("Unknown component: sparkle", Engine::LogLevel::Error));
    EXPECT_EQ(n->gameObject()->componentCount(), 2u);  // transform and node only
}

TEST_F(ComponentFactoryTest, ListedTypeWithoutMakerLogsNotImplemented) {
    // The name stays in the table and loses just its maker, so the error can give the class name
    // from the table, where an unlisted name can be reported only by itself.
    ComponentFactory::Unregister("video");
    probedComponents.push_back("video");  // restored by TearDown
    Node* n = Engine::GameObject::Create("n")->AddComponent<Node>();
    EXPECT_EQ(ComponentFactory::Create(*n, "video"), nullptr);
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Components.VideoComponent", Engine::LogLevel::Error));
}

TEST_F(ComponentFactoryTest, RegisterAllKeepsMakersRegisteredBefore) {
    ProbeComponent("audio");
    // RegisterAll has to fill gaps without overwriting. If it replaced the "audio" maker, the cast
    // to ProbeMesh below would give null.
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    Node* n = Engine::GameObject::Create("n")->AddComponent<Node>();
    EXPECT_NE(dynamic_cast<ProbeMesh*>(ComponentFactory::Create(*n, "audio")), nullptr);
    EXPECT_NE(MeshOf(n), nullptr);
}
