#pragma once
// The scene switch fixture: a built book with a recording switch, shared by the switch tests.

#include "player/switch/SceneSwitch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <typeindex>

#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "player/assets/AssetsManager.h"
#include "foundation/tween/Tween.h"
#include "player/switch/BaseEffect.h"
#include "player/switch/Flip3DBookEffect.h"
#include "player/tree/Node.h"
#include "player/switch/ScreenFadeEffect.h"
#include "player/switch/ScreenFlipEffect.h"
#include "player/components/MeshComponent.h"
#include "tests/player/SwitchTestSupport.h"

using namespace ZozuVeradi;
using namespace switchtest;
using SceneSwitchEffects::BaseEffect;
using SceneSwitchEffects::Flip3DBookEffect;
using SceneSwitchEffects::ScreenFadeEffect;
using SceneSwitchEffects::ScreenFlipEffect;

namespace sceneswitchtest {

class SceneSwitchTest : public SwitchTest {
 protected:
  // Puts the recording fade in the switch's cache before the book is built, so that every
  // fade of the switch is recorded.
  RecordingFade* InstallRecordingFade() {
    auto* fade = player_->gameObject()->AddComponent<RecordingFade>();
    fade->player = player_;
    fade->sceneSwitch = switch_;
    switch_->effectsCache[std::type_index(typeid(ScreenFadeEffect))] = fade;
    return fade;
  }

  // Runs one direct switch and records the middle and the end.
  void RunSwitch(Scene* from, Scene* to, ISceneSwitch::Direction dir = ISceneSwitch::Direction::Forward) {
    bool done = false;
    switch_->Switch(
        from, to, dir, [this] { middleDb_ = Db(SceneSwitch::kSceneVolume); Record("middle"); },
        [&done] {
          Record("complete");
          done = true;
        });
    ASSERT_TRUE(StepUntil([&] { return done; }, 600));
  }

  // The effect the last Switch chose: the one that holds the target scene.
  BaseEffect* EffectHolding(Scene* target) {
    for (auto& [type, effect] : switch_->effectsCache)
      if (effect && effect->newScene.Get() == target) return effect.Get();
    return nullptr;
  }

  float middleDb_ = 999.0f;
};

// Expects the events in this order (each present).
inline void ExpectOrder(const std::vector<std::string>& expected) {
  int last = -1;
  for (const std::string& e : expected) {
    int at = IndexOf(e);
    EXPECT_GE(at, 0) << "missing " << e;
    EXPECT_GT(at, last) << e << " out of order";
    last = std::max(last, at);
  }
}

}  // namespace sceneswitchtest
