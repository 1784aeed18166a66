#pragma once
// The store's coin counter: follows the balance in the store settings and counts towards a
// new balance over a few frames instead of jumping.

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "shell/ui/StoreController.h"

namespace Engine {
class Text;
}

namespace VodoZadud::UI {

class Coins : public Engine::Behaviour {
 public:
  static constexpr int32_t kMaxShown = 99999;
  static constexpr int32_t kMaxStep = 1000;

  StoreController vodoZadud;
  Engine::Ref<Engine::Text> coinsText;
  std::string coinImageText = "<color=#f78702>^</color> ";
  int32_t currentCoins = 0;
  int32_t targetCoins = 0;

  // Shows a number, clamped to 0 .. kMaxShown.
  void SetCoinsCount(int32_t value);

  // The next number shown on the way from `current` to `target` in a frame of `deltaTime`.
  static int32_t StepTowards(int32_t current, int32_t target, float deltaTime);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Engine::EventHandle subscription_ = 0;
  bool subscribed_ = false;
  Engine::Ref<Preferences> subscribedTo_;
};

}  // namespace VodoZadud::UI
