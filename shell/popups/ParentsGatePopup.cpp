/*
 * Draws three random digits, shows them as translated words and compares them with the typed ones.
 * Each key press goes through PressedNumber, which redraws both texts and judges the answer on the
 * third digit. A match hides the gate and then runs the success callback; a mismatch draws a new
 * question and leaves the gate open. Leaving through Hide drops the success callback and runs the
 * fail callback after the animation.
 */
#include "shell/popups/ParentsGatePopup.h"

#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"
#include "foundation/extensions/BehaviourExtensions.h"

namespace VodoZadud {

void ParentsGatePopup::Show(std::function<void()> success) {
  onSuccess = std::move(success);
  Refresh();
  BasePopup::Show(std::function<void()>());
}

void ParentsGatePopup::Show(std::function<void()> success, std::function<void()> fail) {
  onFail = std::move(fail);
  isPassed = false;
  Show(std::move(success));
}

void ParentsGatePopup::Hide(std::function<void()> onComplete) {
  onSuccess = nullptr;
  Engine::Ref<ParentsGatePopup> self(this);
  BasePopup::Hide([self, onComplete] {
    if (onComplete) onComplete();
    ParentsGatePopup* p = self.Get();
    if (!p) return;
    // Taken out before the call, so one failure runs it once.
    auto fail = std::exchange(p->onFail, nullptr);
    if (fail && !p->isPassed) fail();
  });
}

void ParentsGatePopup::Refresh() {
  std::uniform_int_distribution<int> digit(0, 9);
  for (int& d : questionDigits) d = digit(random);
  answerDigits = {};
  curentNumber = -1;
  RefreshText();
}

void ParentsGatePopup::PressedNumber(int value) {
  // After a third right digit curentNumber stays 2, so 2 + 1 >= 3 drops the keys pressed while the
  // gate is hiding.
  if (curentNumber + 1 >= DIGIT_COUNT) return;
  ++curentNumber;
  answerDigits[static_cast<std::size_t>(curentNumber)] = value;
  RefreshText();
  if (curentNumber == DIGIT_COUNT - 1) {
    if (CheckResult()) {
      isPassed = true;
      auto success = std::exchange(onSuccess, nullptr);
      // The success callback runs once the gate has hidden; no fail callback on this path.
      onFail = nullptr;
      BasePopup::Hide(std::move(success));
      return;
    }
    Refresh();
  }
  BehaviourExtensions::PlaySound(this, digitsSound, SoundVolume() * 0.5f);
}

bool ParentsGatePopup::CheckResult() const {
  return curentNumber == DIGIT_COUNT - 1 && answerDigits == questionDigits;
}

void ParentsGatePopup::RefreshText() {
  const Engine::Localization& loc = Engine::Localization::Instance();
  std::string question;
  for (int i = 0; i < DIGIT_COUNT; ++i) {
    std::string part = loc.Translate(std::to_string(questionDigits[static_cast<std::size_t>(i)]));
    if (i < DIGIT_COUNT - 1) part += ", ";
    // Each place is judged alone: with the question 4, 0, 7 and 5, 0 typed, only the 0 is
    // coloured.
    const bool typedRight = i <= curentNumber &&
                            answerDigits[static_cast<std::size_t>(i)] == questionDigits[static_cast<std::size_t>(i)];
    if (typedRight) part = "<color=" + answerColor + ">" + part + "</color>";
    question += part;
  }
  if (Engine::Text* q = questionText.Get()) q->SetText(question);
  std::string typed;
  for (int i = 0; i <= curentNumber; ++i) {
    if (i > 0) typed += " ";
    typed += std::to_string(answerDigits[static_cast<std::size_t>(i)]);
  }
  if (Engine::Text* a = answerText.Get()) a->SetText(typed);
}

}  // namespace VodoZadud
