#include "shell/popups/ParentGateNumbers.h"

#include <algorithm>
#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

namespace VodoZadud {

int ParentGateNumbers::Uniform(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(random);
}

void ParentGateNumbers::Show(std::function<void()> success, std::function<void()> fail) {
  ShowWith(std::move(success), std::move(fail));
}

void ParentGateNumbers::Show(std::function<void()> success) { ShowWith(std::move(success), nullptr); }

void ParentGateNumbers::ShowWith(std::function<void()> success, std::function<void()> fail) {
  // Both callbacks belong to this showing only.
  onSuccess = std::move(success);
  onFail = std::move(fail);
  // The gate itself is never asked for behind another gate.
  BasePopup::Show(std::function<void()>());
  variant = "close";
  _tryCount = 0;
}

void ParentGateNumbers::ShowInFailUpdateMode(std::function<void()> success) {
  isUpdateOnFailMode = true;
  ShowWith(std::move(success), nullptr);
}

void ParentGateNumbers::Hide(std::function<void()> onComplete) {
  isUpdateOnFailMode = false;
  BasePopup::Hide(std::move(onComplete));
}

void ParentGateNumbers::Hide() {
  Hide([] {});
}

void ParentGateNumbers::HideFromClose() {
  onSuccess = nullptr;
  if (auto fail = std::exchange(onFail, nullptr)) fail();
  Hide();
}

void ParentGateNumbers::OnEnable() { RefreshParentGate(); }

void ParentGateNumbers::RefreshParentGate() {
  _xPosition.clear();
  for (const auto& label : _answerTexts) {
    Engine::Text* t = label.Get();
    Engine::Transform* button = t ? t->transform()->parent() : nullptr;
    _xPosition.push_back(button ? button->localPosition().x : 0.0f);
  }
  GenerateValues();
  SetValues();
  ResetButtonPosition();
}

void ParentGateNumbers::GenerateValues() {
  // Limits set too tight would leave no second addend or too few wrong answers to draw from
  // (and the draw would never end); they are widened just enough.
  _number2 = Uniform(1, std::max(1, _maxValue - _number1));
  const int sum = _number1 + _number2;
  for (int i = 0; i < _answersCount; ++i) {
    do {
      _answers[static_cast<std::size_t>(i)] = GetRandomValue();
    } while (_answers[static_cast<std::size_t>(i)] == sum);
  }
  _answers[0] = sum;
}

int ParentGateNumbers::GetRandomValue() {
  // At least five candidates: three slots and the sum can rule out only four.
  const int hi = std::max({_maxAnswerValue, _number1 + _number2, _number1 + 4});
  for (;;) {
    const int v = Uniform(_number1, hi);
    if (!IsInAnswers(v)) return v;
  }
}

bool ParentGateNumbers::IsInAnswers(int value) const {
  for (int a : _answers)
    if (a == value) return true;
  return false;
}

void ParentGateNumbers::SetValues() {
  if (Engine::Text* q = _questionText.Get())
    q->SetText(std::to_string(_number1) + "+" + std::to_string(_number2) + "=");
  for (int i = 0; i < _answersCount; ++i)
    if (Engine::Text* t = _answerTexts[static_cast<std::size_t>(i)].Get())
      t->SetText(std::to_string(_answers[static_cast<std::size_t>(i)]));
}

void ParentGateNumbers::ResetButtonPosition() {
  std::vector<float> places = _xPosition;
  for (const auto& label : _answerTexts) {
    if (places.empty()) break;
    const int pick = Uniform(0, static_cast<int>(places.size()) - 1);
    const float x = places[static_cast<std::size_t>(pick)];
    places.erase(places.begin() + pick);
    Engine::Text* t = label.Get();
    Engine::Transform* button = t ? t->transform()->parent() : nullptr;
    if (!button) continue;
    Engine::Vector3 p = button->localPosition();
    button->SetLocalPosition(Engine::Vector3(x, p.y, 0.0f));
  }
}

void ParentGateNumbers::CheckAnswer(const std::string& textAtButton) {
  int value = 0;
  const char* first = textAtButton.data();
  const char* last = first + textAtButton.size();
  auto [end, ec] = std::from_chars(first, last, value);
  const bool parsed = ec == std::errc() && end == last;
  if (parsed && value == _number1 + _number2)
    CompleteQuiz();
  else
    FailQuiz();
}

void ParentGateNumbers::CompleteQuiz() {
  variant = "true";
  // The fail callback of this showing is spent: it must not run for a later one.
  onFail = nullptr;
  Hide();
  if (auto success = std::exchange(onSuccess, nullptr)) success();
}

void ParentGateNumbers::FailQuiz() {
  if (auto fail = std::exchange(onFail, nullptr)) fail();
  if (isUpdateOnFailMode) {
    ++_tryCount;
    RefreshParentGate();
    return;
  }
  // A wrong answer must never leave the guarded action reachable.
  onSuccess = nullptr;
  variant = "false";
  Hide();
}

}  // namespace VodoZadud
