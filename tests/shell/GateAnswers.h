#pragma once
// Answering the parents' gate as a grown-up (or a child) would: pressing the button of the
// right sum, or of another one.

#include <cstddef>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "shell/popups/ParentGateNumbers.h"

namespace ShellTest {

// Index of the answer label that holds the right sum; -1 when none does.
inline int RightLabel(const VodoZadud::ParentGateNumbers& gate) {
  const std::string sum = std::to_string(gate._number1 + gate._number2);
  for (int i = 0; i < 3; ++i)
    if (gate._answerTexts[static_cast<std::size_t>(i)]->text() == sum) return i;
  return -1;
}

// The button that an answer label sits on.
inline Engine::Button* AnswerButton(const VodoZadud::ParentGateNumbers& gate, int label) {
  return gate._answerTexts[static_cast<std::size_t>(label)]->transform()->parent()->gameObject()
      ->GetComponent<Engine::Button>();
}

// Presses the right answer, or the one after it; false when no label holds the right sum.
inline bool PressAnswer(const VodoZadud::ParentGateNumbers& gate, bool right = true) {
  const int label = RightLabel(gate);
  if (label < 0) return false;
  AnswerButton(gate, right ? label : (label + 1) % 3)->Press();
  return true;
}

}  // namespace ShellTest
