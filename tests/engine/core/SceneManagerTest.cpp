/*
 * Registers three small scenes and checks how they are loaded, added and unloaded. Requests are
 * only queued; the next App::Step carries them out and calls the scene's function, which makes its
 * objects. The tests therefore step between a request and its checks, and find objects by name to
 * see which scene is present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

class SceneTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so the App exists when the scenes are
    // registered.
    void SetUp() override {
        SceneManager::RegisterScene("Splash", 0, [] { GameObject::Create("logo"); });
        SceneManager::RegisterScene("Main", 1, [] {
            GameObject::Create("menu");
            GameObject::Create("menuChild", GameObject::Create("menuRoot")->transform());
        });
        SceneManager::RegisterScene("Extra-addon", 2, [] { GameObject::Create("addonThing"); });
    }
    App app;
};

}  // namespace

TEST_F(SceneTest, LoadsAreQueuedUntilTheNextFrame) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 3);
    EXPECT_TRUE(SceneManager::LoadScene("Splash"));
    // The request was accepted, but the scene's function has not run yet.
    EXPECT_EQ(GameObject::Find("logo"), nullptr);
    app.Step(0.1f);
    GameObject* logo = GameObject::Find("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->scene().name(), "Splash");
    EXPECT_EQ(logo->scene().buildIndex(), 0);
    EXPECT_EQ(SceneManager::GetActiveScene(), logo->scene());
}

TEST_F(SceneTest, SingleLoadKeepsDontDestroyOnLoadObjects) {
    GameObject* keeper = GameObject::Create("keeper");
    GameObject::Create("keeperChild", keeper->transform());
    DontDestroyOnLoad(keeper);
    Ref<GameObject> loose = GameObject::Create("loose");
    std::vector<std::string> loaded, unloaded;
    SceneManager::sceneLoaded().Add([&](EngineScene s, LoadSceneMode) { loaded.push_back(s.name()); });
    // Only the number of unloads matters here, so a fixed text stands for each.
    SceneManager::sceneUnloaded().Add([&](EngineScene) { unloaded.push_back("x"); });

    SceneManager::LoadScene(1);
    app.Step(0.1f);
    // Belonged to the scene that the single load replaced; the keeper had been moved out of it
    // before.
    EXPECT_FALSE(loose);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_NE(GameObject::Find("keeper/keeperChild"), nullptr);
    EXPECT_EQ(keeper->scene().name(), "DontDestroyOnLoad");
    EXPECT_NE(GameObject::Find("menuRoot/menuChild"), nullptr);
    EXPECT_EQ(GameObject::Find("menuChild")->scene().name(), "Main");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Main"}));
    EXPECT_EQ(unloaded.size(), 1u);

    SceneManager::LoadScene("Splash");
    app.Step(0.1f);
    EXPECT_EQ(GameObject::Find("menu"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    // The scene that holds the kept objects is not counted among the loaded ones.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, AdditiveLoadAndUnload) {
    SceneManager::LoadScene("Main");
    app.Step(0.1f);
    SceneManager::LoadScene("Extra-addon", LoadSceneMode::Additive);
    app.Step(0.1f);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Main");
    EXPECT_NE(GameObject::Find("menu"), nullptr);
    Ref<GameObject> thing = GameObject::Find("addonThing");
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->scene().name(), "Extra-addon");
    EXPECT_EQ(SceneManager::GetSceneAt(1).GetRootGameObjects().size(), 1u);

    // True means that the request was taken; the objects go in the next step.
    EXPECT_TRUE(SceneManager::UnloadScene("Extra-addon"));
    app.Step(0.1f);
    EXPECT_FALSE(thing);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_NE(GameObject::Find("menu"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAndTheLastSceneAreRefused) {
    LogCapture cap;
    EXPECT_FALSE(SceneManager::LoadScene("Nope"));
    EXPECT_FALSE(SceneManager::LoadScene(42));
    // Main is registered but not loaded, so there is nothing to unload.
    EXPECT_FALSE(SceneManager::UnloadScene("Main"));
    // Accepted at this point and refused only during the step, which logs the fourth error.
    EXPECT_TRUE(SceneManager::UnloadScene(SceneManager::GetActiveScene()));
    app.Step(0.1f);
    EXPECT_EQ(SceneManager::sceneCount(), 1);  // the last loaded scene stays
    EXPECT_EQ(cap.Count(LogLevel::Error), 4u);
}

TEST_F(SceneTest, NewObjectsGoToTheActiveScene) {
    // Both loads wait for the same step and are done in order: Main replaces the first scene, then
    // Splash is added beside it.
    SceneManager::LoadScene("Main");
    SceneManager::LoadScene("Splash", LoadSceneMode::Additive);
    app.Step(0.1f);
    EXPECT_EQ(GameObject::Create("fresh")->scene().name(), "Main");
    // Takes effect at once, without a step, as the next object shows.
    SceneManager::SetActiveScene(SceneManager::GetSceneByName("Splash"));
    EXPECT_EQ(GameObject::Create("fresh2")->scene().name(), "Splash");
    GameObject* child = GameObject::Create("c", GameObject::Find("menu")->transform());
    EXPECT_EQ(child->scene().name(), "Main");  // children follow their parent
}
