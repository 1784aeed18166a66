// The parents' gates: the seeded question and its answers, what a right and a wrong answer
// run, fail-update mode, the keypad gate and a popup guarded by the gate.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/AlertPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/ParentsGatePopup.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/GateAnswers.h"

namespace ShellTest {
namespace {

using VodoZadud::ParentGateNumbers;
using VodoZadud::ParentsGatePopup;

// Drives the number gate and the keypad gate on a stepped clock and judges them mainly by what
// their callbacks leave in two counters. A typical test seeds the draw, shows or refreshes the
// gate, answers through a button or a direct call, and steps time until the fade has finished. The
// seed has to come before the question is drawn, or the result is not repeatable. The keypad tests
// derive from this fixture and share its canvas and counters.
class ParentGateTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    canvas = ShellUIFactory::CreateCanvas();
    gate = ShellUIFactory::CreateParentGate(canvas->transform());
  }

  int RightLabel() const { return ShellTest::RightLabel(*gate); }
  // Steps to the next label and wraps round, so label 0 gives 1 and label 2 gives 0; the result
  // differs from the right one in each case.
  int WrongLabel() const { return (RightLabel() + 1) % 3; }
  Engine::Button* ButtonOf(int label) const { return ShellTest::AnswerButton(*gate, label); }

  Engine::Canvas* canvas = nullptr;
  ParentGateNumbers* gate = nullptr;
  int successes = 0;
  int fails = 0;
};

TEST_F(ParentGateTest, QuestionAddsOneToNineToTenWithThreeDistinctAnswers) {
  std::set<int> addends;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    gate->Seed(seed);
    gate->RefreshParentGate();
    const int n = gate->_number2;
    ASSERT_GE(n, 1) << seed;
    ASSERT_LE(n, 9) << seed;
    addends.insert(n);
    EXPECT_EQ(gate->_questionText->text(), "10+" + std::to_string(n) + "=") << seed;
    EXPECT_EQ(gate->_answers[0], 10 + n);
    // The texts are parsed back to numbers, so this compares what the parent reads with what the
    // gate stores. A set drops duplicates, so a size of three means three different answers.
    std::set<int> shown;
    for (int i = 0; i < 3; ++i) {
      const int v = std::stoi(gate->_answerTexts[static_cast<std::size_t>(i)]->text());
      EXPECT_EQ(v, gate->_answers[static_cast<std::size_t>(i)]) << "label " << i << " shows slot " << i;
      EXPECT_GE(v, 10);
      EXPECT_LE(v, 40);
      shown.insert(v);
    }
    EXPECT_EQ(shown.size(), 3u) << "seed " << seed << ": the answers are distinct";
  }
  EXPECT_EQ(addends.size(), 9u) << "every addend from 1 to 9 comes up";
}

// With these limits a draw has too little to pick from, yet the gate must still finish, add at
// least 1 and find two wrong answers that differ from the sum and from each other.
TEST_F(ParentGateTest, TightLimitsStillGiveAnAnswerableQuestion) {
  gate->_maxValue = 10;       // no room for a second addend
  gate->_maxAnswerValue = 11; // too few wrong answers
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    gate->Seed(seed);
    gate->RefreshParentGate();
    const int sum = gate->_number1 + gate->_number2;
    EXPECT_GE(gate->_number2, 1);
    EXPECT_EQ(gate->_answers[0], sum);
    std::set<int> shown(gate->_answers.begin(), gate->_answers.end());
    EXPECT_EQ(shown.size(), 3u) << seed;
  }
}

TEST_F(ParentGateTest, TheSameSeedAsksTheSameQuestion) {
  // Wrong answers are drawn against the slots' earlier values, so compare two fresh gates.
  ParentGateNumbers* other = ShellUIFactory::CreateParentGate(canvas->transform());
  // Both gates go through the same seeds in the same order, so their slots hold the same earlier
  // values in each round. One extra refresh on either side could make later rounds differ.
  for (std::uint32_t seed : {77u, 78u, 1234u}) {
    gate->Seed(seed);
    other->Seed(seed);
    gate->RefreshParentGate();
    other->RefreshParentGate();
    EXPECT_EQ(gate->_number2, other->_number2) << seed;
    EXPECT_EQ(gate->_answers, other->_answers) << seed;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ButtonOf(i)->transform()->localPosition().x,
                other->_answerTexts[static_cast<std::size_t>(i)]->transform()->parent()->localPosition().x);
  }
}

TEST_F(ParentGateTest, TheRightAnswerLandsOnEveryPlace) {
  // The three button places as the factory laid them out.
  std::array<float, 3> places{};
  for (int i = 0; i < 3; ++i) places[static_cast<std::size_t>(i)] = ButtonOf(i)->transform()->localPosition().x;
  std::array<int, 3> counts{};
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    gate->Seed(seed);
    gate->RefreshParentGate();
    const float x = ButtonOf(RightLabel())->transform()->localPosition().x;
    // The exact float search relies on buttons taking over recorded positions unchanged. The
    // assertion after it also protects the count below: a miss would give index 3 in an array of
    // three.
    const auto at = std::find(places.begin(), places.end(), x);
    ASSERT_NE(at, places.end()) << "buttons stay on the recorded places";
    ++counts[static_cast<std::size_t>(at - places.begin())];
    std::set<float> used;
    for (int i = 0; i < 3; ++i) used.insert(ButtonOf(i)->transform()->localPosition().x);
    ASSERT_EQ(used.size(), 3u) << "no two buttons share a place";
  }
  // An even spread would be 200 for each place; the limits accept 141 to 259, so chance variation
  // passes while a strongly favoured place fails.
  for (int c : counts) {
    EXPECT_GT(c, 140) << "each place takes about a third of 600";
    EXPECT_LT(c, 260);
  }
}

TEST_F(ParentGateTest, ARightAnswerRunsTheGuardedActionOnceAndClosesTheGate) {
  gate->Seed(5);
  gate->Show([this] { ++successes; }, [this] { ++fails; });
  StepSeconds(0.5f);
  ASSERT_TRUE(gate->gameObject()->activeSelf());
  // The variant names how the gate ends and stands at close until an answer turns it into true or
  // false.
  EXPECT_EQ(gate->variant, "close");
  ButtonOf(RightLabel())->Press();
  EXPECT_EQ(successes, 1) << "the action starts while the gate fades out";
  EXPECT_EQ(gate->variant, "true");
  StepSeconds(0.5f);
  EXPECT_FALSE(gate->gameObject()->activeSelf());
  EXPECT_EQ(fails, 0);
  // A later showing without a fail callback, closed by the parent: the old one stays spent.
  gate->Show([this] { ++successes; });
  StepSeconds(0.5f);
  gate->HideFromClose();
  StepSeconds(0.5f);
  EXPECT_EQ(fails, 0);
  EXPECT_EQ(successes, 1);
  EXPECT_FALSE(gate->gameObject()->activeSelf());
}

TEST_F(ParentGateTest, AWrongAnswerDoesNothingButFailAndClose) {
  gate->Seed(9);
  gate->Show([this] { ++successes; }, [this] { ++fails; });
  StepSeconds(0.5f);
  const std::string right = std::to_string(gate->_number1 + gate->_number2);
  ButtonOf(WrongLabel())->Press();
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(gate->variant, "false");
  // Even a right answer now, while the gate closes, must not reach the guarded action.
  gate->CheckAnswer(right);
  StepSeconds(0.5f);
  EXPECT_FALSE(gate->gameObject()->activeSelf());
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(fails, 1);
}

TEST_F(ParentGateTest, TextThatIsNoNumberIsAWrongAnswer) {
  // Parsing has to take the whole text: std::stoi would read 1x as 1 and skip the blank in front
  // of 12, and it throws on an empty text or abc. All four must end as one ordinary wrong answer.
  for (const std::string& text : {std::string(""), std::string("abc"), std::string("1x"), std::string(" 12")}) {
    successes = fails = 0;
    gate->Seed(3);
    gate->Show([this] { ++successes; }, [this] { ++fails; });
    StepSeconds(0.5f);
    gate->CheckAnswer(text);
    StepSeconds(0.5f);
    EXPECT_EQ(successes, 0) << '"' << text << '"';
    EXPECT_EQ(fails, 1) << '"' << text << '"';
  }
}

TEST_F(ParentGateTest, FailUpdateModeCountsTriesAndAsksAgain) {
  gate->Seed(11);
  gate->onFail = [this] { ++fails; };
  gate->ShowInFailUpdateMode([this] { ++successes; });
  StepSeconds(0.5f);
  EXPECT_EQ(fails, 0);
  EXPECT_FALSE(gate->onFail) << "a showing without a fail callback drops an older one";
  // Set after the showing, since this way of showing takes only the success callback and clears
  // whatever was here before.
  gate->onFail = [this] { ++fails; };
  std::set<std::string> questions{gate->_questionText->text()};
  for (int tries = 1; tries <= 4; ++tries) {
    // The wrong label is worked out anew for each try because the question may have changed. Four
    // misses bring the try count to 4 but the fail callback only to 1, so the gate spends it while
    // staying open.
    ButtonOf(WrongLabel())->Press();
    questions.insert(gate->_questionText->text());
    EXPECT_EQ(gate->_tryCount, tries);
    StepSeconds(0.5f);
    EXPECT_TRUE(gate->gameObject()->activeSelf()) << "the gate stays open";
  }
  EXPECT_EQ(fails, 1) << "the fail callback runs once";
  EXPECT_GT(questions.size(), 1u) << "new questions were asked";
  ButtonOf(RightLabel())->Press();
  StepSeconds(0.5f);
  EXPECT_EQ(successes, 1);
  EXPECT_FALSE(gate->gameObject()->activeSelf());
  EXPECT_FALSE(gate->isUpdateOnFailMode) << "the mode ends with the hide";
}

TEST_F(ParentGateTest, TheCloseButtonRunsTheFailCallback) {
  gate->Show([this] { ++successes; }, [this] { ++fails; });
  StepSeconds(0.5f);
  Engine::Transform* panel = gate->content.Get();
  Engine::Button* close = nullptr;
  for (int i = 0; i < panel->childCount(); ++i)
    if (panel->GetChild(i)->gameObject()->name() == "Close")
      close = panel->GetChild(i)->gameObject()->GetComponent<Engine::Button>();
  ASSERT_TRUE(close);
  close->Press();
  StepSeconds(0.5f);
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_FALSE(gate->gameObject()->activeSelf());
}

TEST_F(ParentGateTest, APopupBehindTheGateShowsOnlyAfterTheRightAnswer) {
  auto* alert = ShellUIFactory::CreateAlertPopup(canvas->transform());
  alert->parentsGatePopup = gate;
  // Lives outside the loop because the alert still holds the callback, with its reference to this
  // counter, after the last round.
  int closed = 0;
  // The failing round comes first since it leaves the alert hidden; after the passing round it is
  // open and could not show whether the gate held it back.
  for (bool right : {false, true}) {
    closed = 0;
    alert->onClose = [&closed] { ++closed; };
    gate->Seed(right ? 21u : 22u);
    alert->Show();
    StepSeconds(0.5f);
    ASSERT_TRUE(gate->gameObject()->activeSelf());
    EXPECT_FALSE(alert->gameObject()->activeSelf()) << "not before the gate is passed";
    ButtonOf(right ? RightLabel() : WrongLabel())->Press();
    StepSeconds(0.6f);
    EXPECT_EQ(alert->gameObject()->activeSelf(), right);
    EXPECT_EQ(closed, right ? 0 : 1) << "a failed gate runs the popup's onClose instead";
    EXPECT_EQ(static_cast<bool>(alert->onClose), right) << "spent by the failed gate, kept for the hide";
  }
  // The onClose kept by the passed gate runs once when the popup hides.
  closed = 0;
  alert->Hide();
  StepSeconds(0.5f);
  EXPECT_EQ(closed, 1);
}

// ---- the keypad gate ------------------------------------------------------------------

class KeypadGateTest : public ParentGateTest {
 protected:
  void SetUp() override {
    ParentGateTest::SetUp();
    keypad = ShellUIFactory::CreateKeypadGate(canvas->transform());
    keypad->Seed(4);
  }
  ParentsGatePopup* keypad = nullptr;
};

TEST_F(KeypadGateTest, TypingTheAskedDigitsRunsTheSuccessCallback) {
  keypad->Show([this] { ++successes; }, [this] { ++fails; });
  StepSeconds(0.5f);
  const auto digits = keypad->questionDigits;
  const Engine::Localization& loc = Engine::Localization::Instance();
  for (int i = 0; i < 3; ++i) {
    keypad->PressedNumber(digits[static_cast<std::size_t>(i)]);
    // Only the first two presses are checked for colour, as the third completes the answer and
    // starts the hide. The digit as text is the translation key, and the comma belongs inside the
    // coloured part.
    if (i < 2) {
      // The typed word turns to the answer colour.
      const std::string word = loc.Translate(std::to_string(digits[static_cast<std::size_t>(i)]));
      EXPECT_NE(keypad->questionText->text().find("<color=#0099ff>" + word + ", </color>"), std::string::npos)
          << keypad->questionText->text();
    }
  }
  EXPECT_EQ(successes, 0) << "it runs once the gate has hidden";
  StepSeconds(0.5f);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(fails, 0);
  EXPECT_FALSE(keypad->gameObject()->activeSelf());
}

TEST_F(KeypadGateTest, AWrongThirdDigitAsksThreeNewDigits) {
  keypad->Show([this] { ++successes; }, [this] { ++fails; });
  StepSeconds(0.5f);
  const auto digits = keypad->questionDigits;
  EXPECT_EQ(keypad->questionText->text().find("<color"), std::string::npos);
  keypad->PressedNumber(digits[0]);
  keypad->PressedNumber(digits[1]);
  EXPECT_EQ(keypad->answerText->text(), std::to_string(digits[0]) + " " + std::to_string(digits[1]));
  // Adds one and wraps, so 9 becomes 0 and the key is a valid but wrong digit. The wrong entry
  // clears what was typed and puts the count back to -1 without closing the gate.
  keypad->PressedNumber((digits[2] + 1) % 10);
  EXPECT_EQ(keypad->curentNumber, -1);
  EXPECT_EQ(keypad->answerText->text(), "");
  EXPECT_TRUE(keypad->gameObject()->activeSelf());
  keypad->Hide();
  StepSeconds(0.5f);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(fails, 1) << "closing unsolved runs the fail callback";
}

}  // namespace
}  // namespace ShellTest
