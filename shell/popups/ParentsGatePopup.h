/*
 * Keeps the question and the typed answer as two arrays compared place by place, with the
 * callbacks for either outcome held until the gate is passed or hidden.
 */
#pragma once
// The keypad gate: three digits named in words must be typed in order.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class AudioClip;
class Text;
}  // namespace Engine

namespace VodoZadud {

class ParentsGatePopup : public BasePopup {
 public:
  static constexpr int DIGIT_COUNT = 3;

  Engine::Ref<Engine::Text> questionText;
  Engine::Ref<Engine::Text> answerText;
  std::shared_ptr<Engine::AudioClip> digitsSound;
  std::string answerColor = "#0099ff";
  std::function<void()> onSuccess;
  std::function<void()> onFail;
  std::string expression, result, answer;
  bool isPassed = false;
  std::array<int, DIGIT_COUNT> questionDigits{};
  std::array<int, DIGIT_COUNT> answerDigits{};
  // Index of the last typed digit, not a count: -1 means nothing is typed, 2 means all three are
  // in.
  int curentNumber = -1;

  // Seeding it with the same value gives the same questions, which makes a run repeatable.
  std::mt19937 random{std::random_device{}()};
  void Seed(std::uint32_t seed) { random.seed(seed); }

  using BasePopup::Hide;
  using BasePopup::Show;
  void Show(std::function<void()> onSuccess) override;
  void Show(std::function<void()> onSuccess, std::function<void()> onFail);
  void Hide(std::function<void()> onComplete) override;
  void PressedNumber(int value);

  void Refresh();
  void RefreshText();
  bool CheckResult() const;
};

}  // namespace VodoZadud
