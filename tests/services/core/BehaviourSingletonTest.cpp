/*
 * Checks the life of a behaviour singleton: it is created on first access, an active instance
 * already in the scene is adopted, duplicates are removed, and once destroyed it is not created
 * again under the same App. Probe counts its hook calls in static counters, which outlive an App
 * and so are reset before each test. Starting and the removal of objects show only after a frame,
 * so the tests step the App before checking them.
 */
#include "services/core/BehaviourSingleton.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace SingletonTest {

struct Hooks {
    int awakened = 0;
    int started = 0;
    int destroyed = 0;
};

// Each number gives a separate type with its own singleton state and its own counters, so the test
// that builds two Apps can use Probe<1> without touching what the fixture's tests see through
// Probe<0>.
template <int N>
class Probe : public NuvoraCore::Utils::BehaviourSingleton<Probe<N>> {
public:
    static Hooks hooks;

protected:
    void OnAwakened() override { ++hooks.awakened; }
    void OnStarted() override { ++hooks.started; }
    void OnDestroyed() override { ++hooks.destroyed; }
};
template <int N>
Hooks Probe<N>::hooks;

class Plain : public NuvoraCore::Utils::BehaviourSingleton<Plain> {};

} // namespace SingletonTest

namespace {

using Engine::App;
using Engine::GameObject;
using Probe = SingletonTest::Probe<0>;

class BehaviourSingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::hooks = {}; }
    std::size_t Count() { return GameObject::FindObjectsOfType<Probe>().size(); }
    App app_;
};

TEST_F(BehaviourSingletonTest, FirstAccessCreatesOneNamedInstanceThatSurvivesSceneLoads) {
    EXPECT_FALSE(Probe::IsAwakened());
    Probe* a = Probe::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Probe::Instance(), a);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(a->gameObject()->name(), "__SingletonTest.Probe<0> (Singleton)");
    EXPECT_EQ(a->gameObject()->scene().name(), "DontDestroyOnLoad");
    EXPECT_TRUE(Probe::IsAwakened());
    EXPECT_EQ(Probe::hooks.awakened, 1);
    // Creation runs the awake hook at once, but the start hook waits for a frame. The second step
    // below shows that it does not run again.
    EXPECT_FALSE(Probe::IsStarted());
    app_.Step(0.016f);
    app_.Step(0.016f);
    EXPECT_TRUE(Probe::IsStarted());
    EXPECT_EQ(Probe::hooks.started, 1);
    EXPECT_EQ(Probe::hooks.destroyed, 0);

    auto* plain = SingletonTest::Plain::Instance();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->gameObject()->name(), "__SingletonTest.Plain (Singleton)");
}

TEST_F(BehaviourSingletonTest, InstancePlacedInTheSceneIsFoundAndNothingIsCreated) {
    GameObject* placed = GameObject::Create("placed");
    Probe* mine = placed->AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), mine);
    EXPECT_EQ(Count(), 1u);
    // No object with the generated name exists, so the access adopted the placed component instead
    // of creating one beside it.
    EXPECT_EQ(GameObject::Find("__SingletonTest.Probe<0> (Singleton)"), nullptr);
    EXPECT_EQ(Probe::hooks.awakened, 1);
}

TEST_F(BehaviourSingletonTest, InactiveInstanceFoundBeforeItsAwakeStaysTheInstance) {
    GameObject* placed = GameObject::Create("placed");
    placed->SetActive(false);
    Probe* mine = placed->AddComponent<Probe>();
    // Inactive objects are not searched: a new instance is made.
    Probe* made = Probe::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, mine);
    // Waking the placed one later makes it a duplicate that goes.
    placed->SetActive(true);
    app_.Step(0.016f);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(Probe::Instance(), made);
    EXPECT_NE(GameObject::Find("placed"), nullptr) << "only the component is destroyed";
    // The one awake call belongs to the created instance; the placed component wakes as a
    // duplicate and must go without running the hook.
    EXPECT_EQ(Probe::hooks.awakened, 1);
}

TEST_F(BehaviourSingletonTest, LaterDuplicateIsDestroyedAndHooksRunOnce) {
    Probe* first = Probe::Instance();
    GameObject* other = GameObject::Create("other");
    Probe* second = other->AddComponent<Probe>();
    ASSERT_NE(second, nullptr);
    // A Ref turns false once its object is destroyed, whereas the raw pointer would dangle and
    // could not be tested.
    Engine::Ref<Probe> secondRef(second);
    app_.Step(0.016f);
    app_.Step(0.016f);
    EXPECT_FALSE(secondRef);
    EXPECT_NE(GameObject::Find("other"), nullptr);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(Probe::Instance(), first);
    EXPECT_EQ(Probe::hooks.awakened, 1);
    EXPECT_EQ(Probe::hooks.started, 1);
    // The duplicate's destruction leaves the registered instance alone.
    EXPECT_FALSE(Probe::IsDestroyed());
    EXPECT_EQ(Probe::hooks.destroyed, 0);
}

TEST_F(BehaviourSingletonTest, AfterTheInstanceIsDestroyedInstanceStaysNull) {
    Probe* first = Probe::Instance();
    Engine::Object::Destroy(first->gameObject());
    app_.Step(0.016f);
    EXPECT_TRUE(Probe::IsDestroyed());
    EXPECT_EQ(Probe::hooks.destroyed, 1);
    EXPECT_EQ(Probe::Instance(), nullptr);
    // Asked twice because the first refused access must not reset the state and let the next one
    // create an instance.
    EXPECT_EQ(Probe::Instance(), nullptr);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(Probe::hooks.awakened, 1);
}

TEST(BehaviourSingletonRun, StateLastsForOneAppAndANewAppStartsAfresh) {
    using P = SingletonTest::Probe<1>;
    // No fixture resets the counters here, and they are left alone between the two Apps, so they
    // add up over both.
    P::hooks = {};
    {
        App first;
        ASSERT_NE(P::Instance(), nullptr);
    }
    // Destroying the App destroyed the instance (as at quit).
    EXPECT_EQ(P::hooks.destroyed, 1);
    EXPECT_EQ(P::Instance(), nullptr) << "no App, no instance";
    App second;
    // The destroyed mark belongs to the first App's run and must be gone under the second, even
    // though Instance was called in between.
    EXPECT_FALSE(P::IsDestroyed());
    P* fresh = P::Instance();
    ASSERT_NE(fresh, nullptr);
    // One awake call for each App.
    EXPECT_EQ(P::hooks.awakened, 2);
}

} // namespace
