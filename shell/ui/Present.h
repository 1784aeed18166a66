#pragma once
// The daily gift box of the store screen. Whether a day has passed is decided on the time
// service's clock: the device clock only says when it is worth asking, so moving the device's
// date never makes extra gifts. A tap adds 25 to 250 coins, shows the amount and fades the box
// out until the next day; while waiting, the box wobbles.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"
#include "shell/ui/AnimatedRawImage.h"
#include "shell/ui/StoreController.h"

namespace Engine {
class AudioClip;
class CanvasGroup;
class GameObject;
class Text;
}  // namespace Engine

namespace VodoZadud::UI {

class Present : public Engine::Behaviour {
 public:
  static constexpr int kMinCoins = 25;
  static constexpr int kMaxCoins = 250;
  static constexpr double kDaySeconds = 86400.0;
  static constexpr float kRecheckSeconds = 3600.0f;

  StoreController vodoZadud;
  Engine::Ref<Engine::CanvasGroup> canvasGroup;
  Engine::Ref<AnimatedRawImage> cover;
  Engine::Ref<Engine::GameObject> particles;
  Engine::Ref<Engine::CanvasGroup> label;
  Engine::Ref<Engine::Text> labelText;
  std::shared_ptr<Engine::AudioClip> presentSound;
  std::string coinImageText = "<color=#ffb402>^</color> ";
  bool updateRequired = true;
  bool available = false;
  std::shared_ptr<Tween::Base> coverTween;
  double lastTimestamp = 0.0;

  // Draws the coins of one gift.
  std::mt19937 random{std::random_device{}()};

  virtual void OnTap();
  void UpdateVisibility(std::function<void(bool)> onComplete = nullptr);

  // A uniformly drawn gift, kMinCoins to kMaxCoins inclusive.
  static int Amount(std::mt19937& generator);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnServerTime(double seconds, const std::function<void(bool)>& onComplete);
  void StartWobble();
  void StopWobble();

  bool started_ = false;
};

}  // namespace VodoZadud::UI
