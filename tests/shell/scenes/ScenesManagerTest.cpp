/*
 * Checks how ScenesManager keeps the scenes to go back to, which events it raises when a switch
 * ends, and when it clears the mark in the user preferences. No scene is really switched: the
 * switchTo hook records the scene asked for, and the tests report the switch themselves, first its
 * start with the scene being left, then its end with the page reached. Page index -1 stands for
 * the menu, 0 for the first page and higher numbers for later pages. The stack and the events both
 * depend on these indexes, so a test has to report them in the right order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "player/tree/Scene.h"
#include "services/prefs/UserPreferences.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/ui/BaseUIElement.h"
#include "tests/shell/ShellFixture.h"

namespace {

using ZozuVeradi::Scene;

class ScenesManagerTest : public ShellTest::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    manager = Engine::GameObject::Create("scenes")->AddComponent<ScenesManager>();
    // Going back ends in this hook, so the list's length tells how many switches were asked for
    // and its last entry tells where to.
    manager->switchTo = [this](Scene* s) { switched.push_back(s); };
    menu = MakeScene("menu");
    page0 = MakeScene("page0");
    page5 = MakeScene("page5");
  }
  static Scene* MakeScene(const char* name) { return Engine::GameObject::Create(name)->AddComponent<Scene>(); }

  // A whole switch from `from` (page index `fromIndex`) ending on page `toIndex`.
  void Switch(Scene* from, int fromIndex, int toIndex) {
    manager->StartSceneChange(from, fromIndex);
    manager->DoneSceneChange(toIndex);
  }
  // The back key's switch: the stacked scene is shown again, reported like any switch.
  void Back(Scene* from, int fromIndex, int toIndex) {
    const size_t before = switched.size();
    manager->LoadPreviousScene();
    // Going back must ask for exactly one scene. If it asked for none, the helper returns here and
    // does not report a switch that nobody requested.
    ASSERT_EQ(switched.size(), before + 1);
    Switch(from, fromIndex, toIndex);
  }

  ScenesManager* manager = nullptr;
  Scene* menu = nullptr;
  Scene* page0 = nullptr;
  Scene* page5 = nullptr;
  std::vector<Scene*> switched;
};

TEST_F(ScenesManagerTest, BackWalksFromALaterPageToTheFirstPageThenToTheMenu) {
  Switch(menu, -1, 0);
  Switch(page0, 0, 5);
  // Leaving the menu stacked it, and leaving page 0 stacked that on top, so the scene to return to
  // next is at the end.
  EXPECT_EQ(manager->StackedScenes(), (std::vector<Scene*>{menu, page0}));
  Back(page5, 5, 0);
  EXPECT_EQ(switched.back(), page0);
  // The menu stays; page 0 is not stacked again while the stack was cut to the menu.
  EXPECT_EQ(manager->StackedScenes(), (std::vector<Scene*>{menu}));
  Back(page0, 0, -1);
  EXPECT_EQ(switched.back(), menu);
  EXPECT_TRUE(manager->StackedScenes().empty());
  manager->LoadPreviousScene();
  // The stack is empty by now, so the last call asks for nothing and the count stays at the two
  // earlier steps back.
  EXPECT_EQ(switched.size(), 2u);
}

TEST_F(ScenesManagerTest, TheBookGoingBackToTheFirstPageLeavesOnlyTheMenu) {
  Switch(menu, -1, 0);
  Switch(page0, 0, 5);
  // The book turns back by an ordinary switch, without LoadPreviousScene. Arriving at page 0 must
  // still take page 0 off the stack and not add page 5, or the back key would lead from the first
  // page into the book again.
  Switch(page5, 5, 0);
  EXPECT_EQ(manager->StackedScenes(), (std::vector<Scene*>{menu}));
}

TEST_F(ScenesManagerTest, EventsFollowWhereTheSwitchEnds) {
  struct Case {
    int to;
    int started, list, mainMenu;
  };
  // The numbers are the target page and the expected counts for start, list and main menu. Page 0
  // raises the list event, -1 the menu event, and a later page such as 3 neither, while the start
  // is raised in all three.
  const Case cases[] = {{0, 1, 1, 0}, {-1, 1, 0, 1}, {3, 1, 0, 0}};
  for (const Case& c : cases) {
    int started = 0, list = 0, mainMenu = 0, uiElements = 0;
    auto h1 = ScenesManager::onStartSceneChange().Add([&] { ++started; });
    auto h2 = ScenesManager::onVeruListSceneLoaded().Add([&] { ++list; });
    auto h3 = ScenesManager::onMainMenuLoaded().Add([&] { ++mainMenu; });
    auto h4 = BaseUIElement::onStartSceneChange().Add([&] { ++uiElements; });
    Switch(page5, 5, c.to);
    EXPECT_EQ(started, c.started) << c.to;
    EXPECT_EQ(uiElements, c.started) << c.to;
    EXPECT_EQ(list, c.list) << c.to;
    EXPECT_EQ(mainMenu, c.mainMenu) << c.to;
    // The events are static and the handlers count into variables of this loop pass. Left in
    // place, they would write to dead variables at the next switch.
    ScenesManager::onStartSceneChange().Remove(h1);
    ScenesManager::onVeruListSceneLoaded().Remove(h2);
    ScenesManager::onMainMenuLoaded().Remove(h3);
    BaseUIElement::onStartSceneChange().Remove(h4);
  }
}

TEST_F(ScenesManagerTest, ADestroyedStackedSceneIsDroppedNotFollowed) {
  Switch(menu, -1, 0);
  Switch(page0, 0, 5);
  // The stack holds the menu and page 0 at this point. With page 0 destroyed, going back must pass
  // over it and ask for the menu in the same call, not waste a press.
  Engine::Object::DestroyImmediate(page0->gameObject());
  page0 = nullptr;
  manager->LoadPreviousScene();
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched.back(), menu);
  Engine::Object::DestroyImmediate(menu->gameObject());
  manager->LoadPreviousScene();
  EXPECT_EQ(switched.size(), 1u);
}

TEST_F(ScenesManagerTest, ReachingTheMainMenuClearsTheStartFromListMark) {
  auto* prefs = VodoZadud::UserPreferences::Instance();
  ASSERT_NE(prefs, nullptr);
  prefs->isStartFromVeru = true;
  // Page 3 is not the menu, so the mark has to survive this switch. That ties the clearing to
  // reaching -1 and not to switching as such.
  Switch(page0, 0, 3);
  EXPECT_TRUE(prefs->isStartFromVeru);
  Switch(page0, 0, -1);
  EXPECT_FALSE(prefs->isStartFromVeru);
}

TEST_F(ScenesManagerTest, ASecondManagerGoesAndTheFirstStays) {
  auto* second = Engine::GameObject::Create("scenes2")->AddComponent<ScenesManager>();
  (void)second;
  // A frame passes so the second manager can take itself out before the instance is compared.
  Step();
  EXPECT_EQ(ScenesManager::instance.Get(), manager);
}

}  // namespace
