// The daily gift against a loopback time service of the test's own, on the manual clock:
// once per server day, never on the device clock alone, never when the service fails.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/prefs/Prefs.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/UnixClock.h"
#include "shell/ui/AnimatedRawImage.h"
#include "shell/ui/Present.h"
#include "store/assets/AssetsManager.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/assets/StoreServer.h"

namespace {

using StoreTest::StoreServer;
using VodoZadud::AssetsManager;
using VodoZadud::UnixClock;
using VodoZadud::UI::Present;
using Mode = StoreServer::Mode;

// Runs the gift component through its daily cycle with two separate clocks: UnixClock for the
// device and the body served by the loopback server for the service. The fixture wires the gift
// while its object is inactive, and enabling it starts the first check, which records both times.
// Tests then move one clock or both, run another check and compare the reported result with the
// component's flag, the stored prefs and the object's active state. Prefs outlive a gift, so the
// looping tests wipe them and destroy the old gift between cases.
constexpr double kFirst = 1'000'000.0;

// The cast drops the fraction, so 1000000.0 is served as "1000000"; std::to_string on the double
// itself would add six decimals.
std::string Seconds(double s) { return std::to_string(static_cast<long long>(s)); }

class PresentTest : public StoreTest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    Prefs::DeleteAll();
    // Started before base() is read below, and given a valid body before any component exists that
    // could ask for it.
    server.Start();
    server.Serve("timestamp", Seconds(kFirst));
    // Both addresses are static members, so TearDown has to clear them or the next test in the
    // process would inherit them.
    AssetsManager::storeUrl = "http://127.0.0.1:9/unused";
    AssetsManager::timeServiceUrl = server.base();
    assets = Engine::GameObject::Create("store-assets")->AddComponent<AssetsManager>();
    // Short enough for the stalled case to give up well inside the 20 s that AwaitAnswer is
    // prepared to step.
    assets->timeServiceTimeout = 2.0f;
    preferences = Engine::GameObject::Create("store")->AddComponent<VodoZadud::Preferences>();
    // With a balance of zero, the coins read after a tap are exactly what the gift paid.
    preferences->SetCoins(0);
  }

  void TearDown() override {
    server.Stop();
    AssetsManager::storeUrl.clear();
    AssetsManager::timeServiceUrl.clear();
    Prefs::DeleteAll();
    StoreFixture::TearDown();
  }

  // A gift box with a cover of `weights` shape weights, wired and then enabled.
  Present* MakeGift(int weights = 2, bool withParticles = true) {
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("present");
    // Inactive while it is put together, so the component does not start its check before its
    // references, its seed and any prefs set by the test are in place.
    go->SetActive(false);
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    Engine::GameObject* coverGo = Engine::GameObject::Create<Engine::RectTransform>("cover", go->transform());
    auto* cover = coverGo->AddComponent<AnimatedRawImage>();
    // Weight 0 carries the idle wobble and weight 1 the opening of the box, so a cover made with
    // one weight can wobble but has nothing to open.
    for (int i = 0; i < weights; ++i) cover->shapes.push_back({"shape" + std::to_string(i), 0.0f, {}});
    Engine::GameObject* labelGo = Engine::GameObject::Create<Engine::RectTransform>("label", go->transform());
    auto* label = labelGo->AddComponent<Engine::CanvasGroup>();
    auto* text = labelGo->AddComponent<Engine::Text>();
    labelGo->SetActive(false);
    // Stays null when no particles are wanted; the gift has to get through its opening without
    // them.
    Engine::GameObject* burst = nullptr;
    if (withParticles) {
      burst = Engine::GameObject::Create("burst", go->transform());
      burst->SetActive(false);
    }
    auto* gift = go->AddComponent<Present>();
    gift->vodoZadud.preferences = preferences;
    gift->vodoZadud.assetsManager = assets;
    gift->canvasGroup = group;
    gift->cover = cover;
    gift->label = label;
    gift->labelText = text;
    gift->particles = burst;
    // A fixed seed makes the drawn amounts the same in every run.
    gift->random.seed(7);
    go->SetActive(true);
    return gift;
  }

  // Steps small frames until the time service has been asked and answered (or gave up).
  bool AwaitAnswer(const std::function<bool()>& done) { return StepUntil(done, 0.05f, 400) >= 0; }

  // Lets the first check of a new gift go through: it stores the server time.
  Present* FirstRun() {
    Present* gift = MakeGift();
    // Waits for the stored device time. This only proves an answer if the key was absent before,
    // so call it on wiped prefs.
    EXPECT_TRUE(AwaitAnswer([] { return Prefs::HasKey("present-datetime"); }));
    return gift;
  }

  // Runs one availability check now and returns what it reported.
  bool Check(Present* gift) {
    int calls = 0;
    bool result = false;
    // Raised by hand so that the check runs now instead of at the component's own next time.
    gift->updateRequired = true;
    // The report can come several frames later, and false is a valid report, so the counter and
    // not the result tells that an answer has arrived.
    gift->UpdateVisibility([&](bool a) {
      ++calls;
      result = a;
    });
    EXPECT_TRUE(AwaitAnswer([&] { return calls > 0; }));
    // A check must report once; a second report in the same frame would show up here.
    EXPECT_EQ(calls, 1);
    return result;
  }

  StoreServer server;
  AssetsManager* assets = nullptr;
  VodoZadud::Preferences* preferences = nullptr;
};

// The first answer has no earlier server day to be compared with, so it only sets the starting
// point and offers nothing.
TEST_F(PresentTest, FirstCheckStoresServerTimeAndOffersNothing) {
  Present* gift = FirstRun();
  // The fallback of -1 cannot be mistaken for a stored time, so a missing key fails the
  // comparison.
  EXPECT_DOUBLE_EQ(Prefs::Get<double>("present-timestamp", -1.0), kFirst);
  EXPECT_FALSE(Prefs::Get<bool>("present-available", false));
  EXPECT_FALSE(gift->available);
  EXPECT_FALSE(gift->gameObject()->activeSelf());
  EXPECT_EQ(server.hits("timestamp"), 1);
}

// The device clock moves a full day in each case, which leaves the decision to the server time. At
// 1086399 one second is missing and there is no gift; at 1086400 the day is complete, so the limit
// itself counts.
TEST_F(PresentTest, DayBoundaryOnServerTime) {
  struct Case {
    double after;
    bool gift;
  };
  for (Case c : {Case{86399.0, false}, Case{86400.0, true}, Case{90000.0, true}}) {
    SCOPED_TRACE(c.after);
    Prefs::DeleteAll();
    UnixClock::Pin(1700000000);
    server.Serve("timestamp", Seconds(kFirst));
    Present* gift = FirstRun();
    UnixClock::Advance(86400);
    server.Serve("timestamp", Seconds(kFirst + c.after));
    EXPECT_EQ(Check(gift), c.gift);
    EXPECT_EQ(gift->available, c.gift);
    EXPECT_EQ(Prefs::Get<bool>("present-available", false), c.gift);
    EXPECT_EQ(gift->gameObject()->activeSelf(), c.gift);
    // Destroyed at once, so that this gift cannot run checks of its own against the next case's
    // clock and prefs.
    Engine::Object::DestroyImmediate(gift->gameObject());
  }
}

// The device claims two days while the server has moved by 600 s. The second hit shows that the
// service was asked and that its answer overruled the device.
TEST_F(PresentTest, DeviceClockAloneGivesNothing) {
  Present* gift = FirstRun();
  UnixClock::Advance(2 * 86400);
  server.Serve("timestamp", Seconds(kFirst + 600));
  EXPECT_FALSE(Check(gift));
  EXPECT_EQ(server.hits("timestamp"), 2);
  EXPECT_FALSE(gift->gameObject()->activeSelf());
}

// The reverse case: the server would grant three days, but the device is one second short of
// 86400. The check still reports false, and it does so without a request, hence the unchanged hit
// count.
TEST_F(PresentTest, ServiceNotAskedBeforeADeviceDay) {
  Present* gift = FirstRun();
  UnixClock::Advance(86399);
  server.Serve("timestamp", Seconds(kFirst + 3 * 86400));
  EXPECT_FALSE(Check(gift));
  EXPECT_EQ(server.hits("timestamp"), 1);
}

// A failed request must leave the stored times alone as well as give nothing. Had it stored a new
// device time, the retry below would be turned away before asking, because the device clock does
// not move between the two checks.
TEST_F(PresentTest, FailingOrStalledServiceGivesNothingAndLaterRecovers) {
  for (Mode mode : {Mode::Error, Mode::Garbage, Mode::Stall}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Prefs::DeleteAll();
    UnixClock::Pin(1700000000);
    server.Serve("timestamp", Seconds(kFirst));
    Present* gift = FirstRun();
    UnixClock::Advance(86400);
    server.Serve("timestamp", Seconds(kFirst + 2 * 86400), mode);
    EXPECT_FALSE(Check(gift));
    EXPECT_FALSE(Prefs::Get<bool>("present-available", false));
    EXPECT_FALSE(gift->gameObject()->activeSelf());
    EXPECT_EQ(preferences->Coins(), 0);
    server.Serve("timestamp", Seconds(kFirst + 2 * 86400));
    EXPECT_TRUE(Check(gift));
    EXPECT_TRUE(gift->gameObject()->activeSelf());
    Engine::Object::DestroyImmediate(gift->gameObject());
  }
}

// These bodies can be read as floating-point numbers yet give no usable time; 1e400 is beyond the
// range of a double. Storing one would spoil each later day comparison.
TEST_F(PresentTest, NonNumericServerTimesCountAsFailures) {
  for (const char* body : {"inf", "nan", "-inf", "1e400"}) {
    SCOPED_TRACE(body);
    Prefs::DeleteAll();
    UnixClock::Pin(1700000000);
    server.Serve("timestamp", body);
    Present* gift = MakeGift();
    // Nothing is going to be stored, so there is no key to wait for. The wait ends when a request
    // has reached the server and none is active any more.
    StepUntil([&] { return server.hits("timestamp") > 0 && Engine::WebRequestManager::Instance().activeCount() == 0; },
              0.05f, 100);
    // Gives the component two more frames to take in the finished request before the prefs are
    // read.
    Frames(2, 0.05f);
    // Nothing stored: the first real answer starts the day.
    EXPECT_FALSE(Prefs::HasKey("present-timestamp"));
    EXPECT_FALSE(gift->available);
    server.Serve("timestamp", Seconds(kFirst));
    EXPECT_FALSE(Check(gift));
    EXPECT_DOUBLE_EQ(Prefs::Get<double>("present-timestamp", -1.0), kFirst);
    UnixClock::Advance(86400);
    server.Serve("timestamp", body);
    // The device day has passed, so the service is asked and its unusable answer refused. The good
    // answer that follows still counts from kFirst and brings the gift.
    EXPECT_FALSE(Check(gift));
    server.Serve("timestamp", Seconds(kFirst + 86400));
    EXPECT_TRUE(Check(gift));
    Engine::Object::DestroyImmediate(gift->gameObject());
  }
}

TEST_F(PresentTest, HourlyCheckOffersTheGiftAndATapGivesCoinsOnce) {
  Present* gift = FirstRun();
  UnixClock::Advance(86400);
  server.Serve("timestamp", Seconds(kFirst + 86400));
  // Large frames up to the hourly check, then small ones while the service answers.
  auto& net = Engine::WebRequestManager::Instance();
  int frames = 0;
  // An hour is 60 frames of 60 s, and the cap of 70 ends the loop if no request is ever made. It
  // stops at the first active request because another 60 s frame would run past the 2 s timeout.
  while (net.activeCount() == 0 && frames < 70) {
    app_->Step(60.0f);
    ++frames;
  }
  ASSERT_GT(net.activeCount(), 0u);
  EXPECT_GE(frames, 59);
  ASSERT_TRUE(AwaitAnswer([&] { return gift->available; }));
  EXPECT_TRUE(gift->gameObject()->activeSelf());
  EXPECT_TRUE(gift->canvasGroup->interactable());
  EXPECT_FLOAT_EQ(gift->cover->shapes[1].value, 0.0f);

  gift->OnTap();
  // The second tap must pay nothing. The balance began at zero, so a label that shows the same
  // number as the balance means one amount was added, not two.
  gift->OnTap();
  const int coins = preferences->Coins();
  EXPECT_GE(coins, Present::kMinCoins);
  EXPECT_LE(coins, Present::kMaxCoins);
  EXPECT_EQ(gift->labelText->text(), gift->coinImageText + std::to_string(coins));
  EXPECT_FALSE(gift->canvasGroup->interactable());
  EXPECT_FALSE(Prefs::Get<bool>("present-available", true));
  // The new day is counted from the server time that granted the gift, not from the first one.
  EXPECT_DOUBLE_EQ(Prefs::Get<double>("present-timestamp", -1.0), kFirst + 86400);

  Frames(10, 0.05f);  // 0.5 s: the box has opened and the burst started.
  EXPECT_FLOAT_EQ(gift->cover->shapes[1].value, 1.0f);
  EXPECT_TRUE(gift->particles->activeSelf());
  EXPECT_TRUE(gift->gameObject()->activeSelf());
  // Sixteen frames add 0.8 s to the 0.5 s above, so 1.3 s have passed since the tap.
  Frames(16, 0.05f);  // past 1.25 s
  EXPECT_FALSE(gift->gameObject()->activeSelf());
  EXPECT_NEAR(gift->label->alpha(), 0.0f, 1e-4f);
  EXPECT_NEAR(gift->label->transform()->localScale().x, 0.8f, 1e-4f);
  // Euler angles are read back in the range 0 to 360, so a tilt of -10 degrees appears as 350.
  EXPECT_NEAR(gift->label->transform()->localEulerAngles().z, 350.0f, 1e-2f);
  EXPECT_NEAR(gift->canvasGroup->alpha(), 0.0f, 1e-4f);
  EXPECT_NEAR(gift->transform()->localScale().x, 1.5f, 1e-4f);
  EXPECT_EQ(preferences->Coins(), coins);

  // The same server day after the tap: nothing new.
  UnixClock::Advance(86400);
  // The device has moved another day but the server still serves kFirst + 86400, which is zero
  // seconds after the stored time.
  EXPECT_FALSE(Check(gift));
  EXPECT_EQ(preferences->Coins(), coins);
}

// The three keys describe a gift already granted in an earlier run. It has to appear from the
// stored flag alone, without asking the service.
TEST_F(PresentTest, WaitingGiftShowsAtOnceOnEnable) {
  Prefs::Set("present-available", Value(true));
  Prefs::Set("present-timestamp", Value(kFirst));
  Prefs::Set("present-datetime", Value(DateTime::FromUnixSeconds(1700000000)));
  Present* gift = MakeGift();
  Frames(2, 0.05f);
  EXPECT_TRUE(gift->gameObject()->activeSelf());
  EXPECT_TRUE(gift->available);
  EXPECT_EQ(server.hits("timestamp"), 0);
}

TEST_F(PresentTest, WobbleRunsOnWeightZeroAndOpeningNeedsTwoWeights) {
  Prefs::Set("present-available", Value(true));
  Prefs::Set("present-timestamp", Value(kFirst));
  Prefs::Set("present-datetime", Value(DateTime::FromUnixSeconds(1700000000)));
  Present* gift = MakeGift(1, false);
  // Both start outside the possible range, so the first sample replaces them.
  float lo = 10.0f, hi = -10.0f;
  for (int i = 0; i < 60; ++i) {
    Frames(1, 0.05f);
    lo = std::min(lo, gift->cover->shapes[0].value);
    hi = std::max(hi, gift->cover->shapes[0].value);
  }
  // The wobble may reach from -0.5 to 1.1, and the two checks after these demand that it really
  // leaves 0 to 1 on both sides during the 3 s sampled.
  EXPECT_GE(lo, -0.5f - 1e-4f);
  EXPECT_LE(hi, 1.1f + 1e-4f);
  EXPECT_LT(lo, 0.0f);
  EXPECT_GT(hi, 1.0f);
  gift->OnTap();
  // 1.5 s, longer than the whole opening. With a single weight the opening must neither touch
  // index 1 nor add a weight, and the gift must still hide.
  Frames(30, 0.05f);
  ASSERT_EQ(gift->cover->shapes.size(), 1u);
  EXPECT_FALSE(gift->gameObject()->activeSelf());
  // Hidden: the wobble stops with it.
  const float at = gift->cover->shapes[0].value;
  Frames(10, 0.05f);
  EXPECT_FLOAT_EQ(gift->cover->shapes[0].value, at);
}

TEST_F(PresentTest, AFullBalanceDoesNotWrap) {
  Prefs::Set("present-available", Value(true));
  Prefs::Set("present-timestamp", Value(kFirst));
  Prefs::Set("present-datetime", Value(DateTime::FromUnixSeconds(1700000000)));
  // Leaves room for 10 coins while the smallest gift is 25, so whatever is drawn would pass the
  // limit; the balance has to stop at INT32_MAX.
  preferences->SetCoins(INT32_MAX - 10);
  Present* gift = MakeGift();
  Frames(2, 0.05f);
  ASSERT_TRUE(gift->available);
  gift->OnTap();
  EXPECT_EQ(preferences->Coins(), INT32_MAX);
}

// There are 226 possible amounts, so 20000 draws give each about 88 chances to appear. The fixed
// seed makes the outcome repeatable, and reaching both 25 and 250 shows that the two ends are
// included.
TEST(PresentAmount, DrawsEveryAmountFromTwentyFiveToTwoHundredFifty) {
  std::mt19937 generator(3);
  int lo = 1000, hi = -1;
  for (int i = 0; i < 20000; ++i) {
    const int a = Present::Amount(generator);
    ASSERT_GE(a, Present::kMinCoins);
    ASSERT_LE(a, Present::kMaxCoins);
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  EXPECT_EQ(lo, 25);
  EXPECT_EQ(hi, 250);
}

}  // namespace
