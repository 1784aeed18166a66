/*
 * Checks the simpler Singleton base: repeated access gives one object with a generated name, a
 * component already in the scene is used as it is, and a new App gets a new instance. Every test
 * builds its own App first, because the instances live in it.
 */
#include "services/core/Singleton.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

namespace SingletonProbe {

class Plain : public Singleton<Plain> {};

// Asks for its own instance while it is being made.
class SelfAsking : public Singleton<SelfAsking> {
 public:
  SelfAsking* seenInAwake = nullptr;
  // Runs while the outer Instance call is still creating the object. The component must already be
  // findable at this point, or the nested call would create another.
  void Awake() override { seenInAwake = Instance(); }
};

}  // namespace SingletonProbe

namespace {

using SingletonProbe::Plain;
using SingletonProbe::SelfAsking;

std::size_t Count(const std::string& name) {
  std::size_t n = 0;
  Engine::GameObject::ForEach([&](Engine::GameObject* go) {
    // The comparison adds 1 for an exact name match and 0 otherwise.
    n += go->name() == name;
    return true;
  }, true);
  return n;
}

TEST(SingletonTest, TwoAccessesMakeOneNamedObject) {
  Engine::App app;
  Plain* a = Plain::Instance();
  Plain* b = Plain::Instance();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->gameObject()->name(), "SingletonProbe.Plain (Singleton)");
  EXPECT_EQ(Count("SingletonProbe.Plain (Singleton)"), 1u);
}

TEST(SingletonTest, OnePlacedInTheSceneIsFound) {
  Engine::App app;
  Plain* placed = Engine::GameObject::Create("placed")->AddComponent<Plain>();
  EXPECT_EQ(Plain::Instance(), placed);
  EXPECT_EQ(Count("SingletonProbe.Plain (Singleton)"), 0u);
}

TEST(SingletonTest, AnAccessDuringCreationFindsTheOneBeingMade) {
  Engine::App app;
  SelfAsking* made = SelfAsking::Instance();
  EXPECT_EQ(made->seenInAwake, made);
  EXPECT_EQ(Count("SingletonProbe.SelfAsking (Singleton)"), 1u);
}

TEST(SingletonTest, ANewAppGetsANewInstance) {
  {
    Engine::App app;
    // The new name marks the old object, so meeting the generated name under the second App proves
    // a fresh instance even if the memory address is reused.
    Plain::Instance()->gameObject()->SetName("first");
  }
  Engine::App app;
  EXPECT_EQ(Plain::Instance()->gameObject()->name(), "SingletonProbe.Plain (Singleton)");
}

}  // namespace
