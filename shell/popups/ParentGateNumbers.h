#pragma once
// The parents' gate in use: "10+n=" with three answer buttons in shuffled places. A right
// answer runs the success callback once; a wrong one or the close button the fail callback.

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class Text;
}

namespace VodoZadud {

class ParentGateNumbers : public BasePopup {
 public:
  static constexpr int _answersCount = 3;

  int _number1 = 10;
  int _maxValue = 19;
  int _maxAnswerValue = 40;
  Engine::Ref<Engine::Text> _questionText;
  std::array<Engine::Ref<Engine::Text>, _answersCount> _answerTexts;
  std::vector<float> _xPosition;
  int _number2 = 0;
  int _tryCount = 0;
  bool isUpdateOnFailMode = false;
  std::string variant = "close";
  std::array<int, _answersCount> _answers{};
  std::function<void()> onSuccess;
  std::function<void()> onFail;

  // The questions and the button places come from this generator; tests seed it.
  std::mt19937 random{std::random_device{}()};
  void Seed(std::uint32_t seed) { random.seed(seed); }

  using BasePopup::Hide;
  using BasePopup::Show;
  void Show(std::function<void()> onSuccess, std::function<void()> onFail);
  void Show(std::function<void()> onSuccess) override;
  void ShowInFailUpdateMode(std::function<void()> onSuccess);
  void Hide(std::function<void()> onComplete) override;
  void Hide() override;
  void HideFromClose();
  void CheckAnswer(const std::string& textAtButton);

  void RefreshParentGate();
  void GenerateValues();
  int GetRandomValue();
  bool IsInAnswers(int value) const;
  void SetValues();
  void ResetButtonPosition();
  void CompleteQuiz();
  void FailQuiz();

  void OnEnable() override;

 private:
  void ShowWith(std::function<void()> success, std::function<void()> fail);
  int Uniform(int lo, int hi);
};

}  // namespace VodoZadud
