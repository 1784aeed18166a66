#pragma once
// A built book in a player with a recording switch, shared by the navigation tests.

// The player's moves through a book and its reading state.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "player/hud/HUD.h"
#include "player/hud/HUDFactory.h"
#include "player/PlayerStoreBinding.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "tests/player/SwitchTestSupport.h"

using namespace ZozuVeradi;
using namespace switchtest;
using SceneSwitchEffects::ScreenFadeEffect;
using booktest::Str;

namespace navigationtest {

class NavigationTest : public SwitchTest {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    player_->onStartSceneChange.Add([] { Record("scene-change-start"); });
    player_->onDoneSceneChange.Add([this] { Record(player_->loading ? "scene-change-done-loading" : "scene-change-done"); });
  }

  bool Open(Value root = BookRoot(), MapPtr state = nullptr, const std::string& name = "nav") {
    if (!LoadBook(WriteBook(name, root), std::move(state))) return false;
    Settle();
    Events().clear();
    return true;
  }
  // Steps until no transition runs, and a little beyond.
  void Settle() {
    StepUntil([&] { return !player_->loading && !player_->busy; }, 900);
    StepSeconds(0.6f);
  }
  int Current() { return player_->GetCurrentScene() ? player_->GetCurrentScene()->id : -1; }
  std::vector<int32_t> ReadPages() {
    Value v = player_->state() ? player_->state()->Get("read-pages") : Value();
    if (v.Is(ValueKind::IntArray)) return *v.AsIntArray();
    std::vector<int32_t> out;
    if (v.IsList())
      for (const Value& e : *v.AsList()) out.push_back(BookData::ToInt(e, -1));
    return out;
  }
  int32_t StateIndex() { return BookData::Int(player_->state(), "current-page-index", -99); }
};

}  // namespace navigationtest
