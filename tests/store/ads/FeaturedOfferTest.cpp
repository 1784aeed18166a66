// The featured-title offer state: which key is featured, and whether the daily banner and the
// corner button may show, over sessions, days and app versions (wall clock pinned).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/SignalHub.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"
#include "store/ads/AdSignals.h"
#include "store/ads/PreOrderQZBRelease.h"
#include "tests/store/ads/AdTestSupport.h"

namespace {

using NuvoraCore::Advertising::AdContainer;
using NuvoraCore::Advertising::AdContainerList;
using NuvoraCore::Advertising::TryGetAdContainers;
using NuvoraCore::Advertising::WaitAdContainers;
using Scripts::Advertising::AdBannerShowOnStartSignal;
using Scripts::Advertising::PreOrderQZBRelease;

constexpr int64_t kDay = 86'400;
// 2026-03-10 12:00 UTC: midday keeps the local date the same in every time zone for a day step.
constexpr int64_t kNoon = 1'773'144'000;

class FeaturedOfferTest : public AdTests::AdFixture {
protected:
    // The offer state, the app version and the clock are static and outlive a test, so all three
    // are set to known values here. The listener comes after the base set-up, which resets the
    // hub.
    void SetUp() override {
        AdFixture::SetUp();
        PreOrderQZBRelease::ResetState();
        savedVersion_ = VodoZadud::AppSettings::appVersion;
        VodoZadud::AppSettings::appVersion = "1.0.0";
        VodoZadud::UnixClock::Pin(kNoon);
        asked_ = Engine::SignalHub::Get<TryGetAdContainers>().AddListener(
            [this](std::string key) { asked.push_back(key); });
    }
    // The pinned clock and the saved version are given back, as later tests in the same process
    // would otherwise run with them.
    void TearDown() override {
        VodoZadud::UnixClock::Pin(std::nullopt);
        VodoZadud::AppSettings::appVersion = savedVersion_;
        PreOrderQZBRelease::ResetState();
        AdFixture::TearDown();
    }

    void SetSession(int n) { VodoZadud::UserPreferences::Instance()->SetSession(n); }

    // The object stays inactive while the keys are filled in, so the component becomes active with
    // both keys present. The zero-length step then runs its first frame, in which it asks for the
    // two lists.
    PreOrderQZBRelease* MakeState() {
        auto* go = Engine::GameObject::Create("offer");
        go->SetActive(false);
        auto* state = go->AddComponent<PreOrderQZBRelease>();
        state->jsonKeyPreOrder = {"preorder"};
        state->jsonKeyOfferQzb = {"offer"};
        go->SetActive(true);
        app_->Step(0.0f);
        return state;
    }

    static std::shared_ptr<AdContainerList> Apps(const std::vector<std::pair<std::string, bool>>& apps) {
        auto list = std::make_shared<AdContainerList>();
        for (const auto& [name, active] : apps) {
            auto c = std::make_shared<AdContainer>();
            c->appName = name;
            c->isActive = active;
            list->push_back(c);
        }
        return list;
    }

    // Plays the part of the loader's answer. The key travels with the list, and the state uses it
    // to tell its offer list from others.
    void Send(const std::string& key, const std::shared_ptr<AdContainerList>& list) {
        Engine::SignalHub::Get<WaitAdContainers>().Dispatch(key, list);
    }

    // One start of the app on the pinned day: the banner shows when the state allows it, as
    // the placement does.
    bool StartAndMaybeShow() {
        // Both conditions are needed: the first covers the offer, the session and the banner
        // count, the second only the date. A refused start returns before the signal and the date,
        // so it uses up neither a banner nor the day.
        if (!(PreOrderQZBRelease::CanShowPreorderOrOffer && PreOrderQZBRelease::CanShowPopupOnStart()))
            return false;
        Engine::SignalHub::Get<AdBannerShowOnStartSignal>().Dispatch();
        PreOrderQZBRelease::SetCurrentDate(VodoZadud::UnixClock::LocalNow());
        return true;
    }

    std::vector<std::string> asked;
    Engine::SignalHandle asked_ = 0;
    std::string savedVersion_;
};

TEST_F(FeaturedOfferTest, TheFirstFrameAsksForThePreOrderKeyThenTheOfferKey) {
    MakeState();
    EXPECT_EQ(asked, (std::vector<std::string>{"preorder", "offer"}));
}

TEST_F(FeaturedOfferTest, TheLastAppOfTheOfferListDecides) {
    struct Case {
        std::string key;
        std::vector<std::pair<std::string, bool>> apps;
        bool offered;
        std::string currentKey;
    };
    // The apps are not combined; the last one alone counts. Dino active followed by Sea inactive
    // gives no offer, the reverse order gives one. An active app under the pre-order key features
    // nothing, and "None" is the key while nothing is featured.
    const std::vector<Case> cases = {
        {"offer", {{"Dino", true}}, true, "offer"},
        {"offer", {{"Dino", true}, {"Sea", false}}, false, "None"},
        {"offer", {{"Dino", false}, {"Sea", true}}, true, "offer"},
        {"preorder", {{"Dino", true}}, false, "None"},
        {"other", {{"Dino", true}}, false, "None"},
        {"offer", {}, false, "None"},
    };
    // Session 7 is past the session limit, so in this test the outcome depends on the list alone.
    SetSession(7);
    for (const Case& c : cases) {
        PreOrderQZBRelease::ResetState();
        auto* state = MakeState();
        // For the foreign key the pre-order flag is raised by hand before the list arrives.
        // Showing must still stay off, so a list under an unknown key does not turn that flag into
        // a visible offer.
        PreOrderQZBRelease::QzbIsAvailableToPreOrder = c.key == "other";
        Send(c.key, Apps(c.apps));
        EXPECT_EQ(PreOrderQZBRelease::QzbIsAvailableToOffer, c.offered) << c.key << " " << c.apps.size();
        EXPECT_EQ(PreOrderQZBRelease::CurrentJsonKey, c.currentKey) << c.key << " " << c.apps.size();
        EXPECT_EQ(PreOrderQZBRelease::CanShowPreorderOrOffer, c.offered) << c.key;
        if (c.offered) {
            EXPECT_EQ(state->currentAppName(), c.apps.back().first);
            EXPECT_FALSE(PreOrderQZBRelease::QzbIsAvailableToPreOrder);
        }
        // The old state is removed and a frame is run before the next case, so that a single state
        // object hears the next list.
        Engine::GameObject::Destroy(state->gameObject());
        app_->Step(0.0f);
    }
}

TEST_F(FeaturedOfferTest, ButtonAndBannerStartWithTheSixthSession) {
    struct Case {
        int session;
        bool allowed;
    };
    // Sessions 5 and 6 lie on either side of the limit; 1 and 20 show that the answer does not
    // change further out.
    for (const Case c : {Case{1, false}, Case{5, false}, Case{6, true}, Case{20, true}}) {
        PreOrderQZBRelease::ResetState();
        SetSession(c.session);
        auto* state = MakeState();
        Send("offer", Apps({{"Dino", true}}));
        EXPECT_EQ(PreOrderQZBRelease::CanShowButton(), c.allowed) << c.session;
        EXPECT_EQ(PreOrderQZBRelease::CanShowPreorderOrOffer, c.allowed) << c.session;
        Engine::GameObject::Destroy(state->gameObject());
        app_->Step(0.0f);
    }
}

TEST_F(FeaturedOfferTest, AtMostOneBannerADayAndFivePerAppVersion) {
    SetSession(6);
    // Each row: days since the first start, starts on that day, version, banners expected.
    struct Row {
        int day;
        int starts;
        std::string version;
        int shown;
    };
    // Day 0 shows one banner and stores its date, which blocks the second start. On day 5 the date
    // is free but the count stands at five. On day 6 the new version has its own count, so one
    // banner shows, and the date blocks the next row. Day 31 is 10 April, with the same day number
    // as 10 March, so the month has to be compared as well.
    const std::vector<Row> rows = {
        {0, 2, "1.0.0", 1}, // the second start of the day shows nothing
        {1, 1, "1.0.0", 1},
        {2, 3, "1.0.0", 1},
        {3, 1, "1.0.0", 1},
        {4, 1, "1.0.0", 1}, // the fifth banner of this version
        {5, 2, "1.0.0", 0}, // no sixth
        {6, 1, "1.1.0", 1}, // a new version counts from 0
        {6, 1, "1.1.0", 0}, // but the day is already used
        {31, 1, "1.1.0", 1}, // a month later: same day number, other month
    };
    int starts = 0;
    for (const Row& r : rows) {
        VodoZadud::UnixClock::Pin(kNoon + r.day * kDay);
        VodoZadud::AppSettings::appVersion = r.version;
        int shown = 0;
        for (int i = 0; i < r.starts; ++i) {
            // Restart drops the app, the listeners and the loaded stores, and ResetState drops the
            // static offer state. The count and the date of the last banner must therefore come
            // back from the saved preferences.
            Restart();
            PreOrderQZBRelease::ResetState();
            auto* state = MakeState();
            Send("offer", Apps({{"Dino", true}}));
            if (StartAndMaybeShow()) ++shown;
            ++starts;
            (void)state;
        }
        EXPECT_EQ(shown, r.shown) << "day " << r.day << " version " << r.version;
    }
    PreOrderQZBRelease::ResetState();
    auto* state = MakeState();
    // The two are the banners of day 6 and day 31. Setting the version back afterwards finds its
    // five again, so counts are kept per version and are not cleared by an update.
    EXPECT_EQ(state->GetPopupShowCount("Dino"), 2) << "version 1.1.0 after two banners";
    VodoZadud::AppSettings::appVersion = "1.0.0";
    EXPECT_EQ(state->GetPopupShowCount("Dino"), 5);
    // The rows add up to 13 starts, which guards against a table that was emptied or cut short.
    EXPECT_GT(starts, 10);
}

TEST_F(FeaturedOfferTest, TheStoredDateIsTheDayOfTheLastBanner) {
    PreOrderQZBRelease::SetCurrentDate(VodoZadud::UnixClock::LocalNow());
    const std::tm now = VodoZadud::UnixClock::LocalNow();
    EXPECT_EQ(PreOrderQZBRelease::LastBannerPopupShowDay(), now.tm_mday);
    // Month and year are stored in calendar form, while std::tm counts months from 0 and years
    // from 1900: March 2026 is 2 and 126 there, and is stored as 3 and 2026.
    EXPECT_EQ(PreOrderQZBRelease::LastBannerPopupShowMonth(), now.tm_mon + 1);
    EXPECT_EQ(PreOrderQZBRelease::LastBannerPopupShowYear(), now.tm_year + 1900);
    EXPECT_FALSE(PreOrderQZBRelease::CanShowPopupOnStart());
    // No leap day falls in these 365 days, so the date is again 10 March and only the year
    // differs. Comparing day and month alone would still block the banner.
    VodoZadud::UnixClock::Pin(kNoon + 365 * kDay);
    EXPECT_TRUE(PreOrderQZBRelease::CanShowPopupOnStart()) << "same day and month a year later";
}

} // namespace
