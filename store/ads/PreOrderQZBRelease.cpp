/*
 * Decides from the apps delivered for the offer key whether a banner may be shown, and counts its
 * showings. Awake subscribes, Start asks for the apps of both keys, and the answer passes through
 * ReceiveAdContainers and SetCurrentBannerState to the static flags. Each showing signal raises a
 * stored count and decides anew. The date of the last showing is kept beside this and answers a
 * separate question, whether the banner was already shown today.
 */
#include "store/ads/PreOrderQZBRelease.h"

#include "engine/core/Log.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"

namespace Scripts::Advertising {

namespace {
constexpr const char* kDay = "LastShowPopupDay";
constexpr const char* kMonth = "LastShowPopupMonth";
constexpr const char* kYear = "LastShowPopupYear";

int Session() { return VodoZadud::UserPreferences::Instance()->Session(); }
} // namespace

Prefs::Data& PreOrderQZBRelease::prefs() {
    if (!_prefs) _prefs = Prefs::Load(PrefsId, false);
    return *_prefs;
}

// The app name is a member of the instance and is not reset here.
void PreOrderQZBRelease::ResetState() {
    ShowDownloadQzbGamePopupByPush = false;
    QzbIsAvailableToPreOrder = false;
    QzbIsAvailableToOffer = false;
    CanShowPreorderOrOffer = false;
    CurrentJsonKey = NoneKey;
    _prefs.reset();
}

// Saves on each call, so SetCurrentDate writes the store three times.
void PreOrderQZBRelease::SetInt(const char* key, int value) {
    auto& p = prefs();
    p.Set(key, Value(static_cast<int32_t>(value)));
    p.Save();
}

int PreOrderQZBRelease::LastBannerPopupShowDay() { return prefs().Get<int32_t>(kDay, 0); }
int PreOrderQZBRelease::LastBannerPopupShowMonth() { return prefs().Get<int32_t>(kMonth, 0); }
int PreOrderQZBRelease::LastBannerPopupShowYear() { return prefs().Get<int32_t>(kYear, 0); }
void PreOrderQZBRelease::SetLastBannerPopupShowDay(int value) { SetInt(kDay, value); }
void PreOrderQZBRelease::SetLastBannerPopupShowMonth(int value) { SetInt(kMonth, value); }
void PreOrderQZBRelease::SetLastBannerPopupShowYear(int value) { SetInt(kYear, value); }

// std::tm counts months from 0 and years from 1900; calendar values are stored, so tm_mon 2
// becomes 3 and tm_year 124 becomes 2024. CanShowPopupOnStart must apply the same offsets.
void PreOrderQZBRelease::SetCurrentDate(const std::tm& dateTime) {
    SetLastBannerPopupShowDay(dateTime.tm_mday);
    SetLastBannerPopupShowMonth(dateTime.tm_mon + 1);
    SetLastBannerPopupShowYear(dateTime.tm_year + 1900);
}

// True when any part of the date differs. Before the first showing the stored day is 0, which no
// calendar day equals, so the answer is true.
bool PreOrderQZBRelease::CanShowPopupOnStart() {
    const std::tm now = VodoZadud::UnixClock::LocalNow();
    return now.tm_mday != LastBannerPopupShowDay() || now.tm_mon + 1 != LastBannerPopupShowMonth() ||
           now.tm_year + 1900 != LastBannerPopupShowYear();
}

// The same threshold as in UpdateCanShowPopupOnStart: session 5 is too early, session 6 passes.
bool PreOrderQZBRelease::CanShowButton() { return Session() > CanShowSessionValue; }

// Name "X" in version "1.2" gives "X_1.2_popup_show_count", so a new version starts counting from
// 0 again.
std::string PreOrderQZBRelease::CountKey(const std::string& nameKey) {
    return nameKey + "_" + VodoZadud::AppSettings::appVersion + "_popup_show_count";
}

int PreOrderQZBRelease::GetPopupShowCount(const std::string& nameKey) const {
    return prefs().Get<int32_t>(CountKey(nameKey), 0);
}

void PreOrderQZBRelease::IncrementPopupShowCount(const std::string& nameKey) {
    SetInt(CountKey(nameKey).c_str(), GetPopupShowCount(nameKey) + 1);
}

// Needs a chosen key, the sixth session or later, and fewer than 5 showings in this version. The
// daily limit is not included; CanShowPopupOnStart answers it.
void PreOrderQZBRelease::UpdateCanShowPopupOnStart() {
    CanShowPreorderOrOffer = CurrentJsonKey != NoneKey && Session() >= CanShowSessionValue + 1 &&
                             GetPopupShowCount(_currentAppName) < MaxShowPopupsCount;
}

void PreOrderQZBRelease::ReceiveAdContainers(
    const std::string& key, const NuvoraCore::Advertising::AdContainerListPtr& adContainers) {
    // Answers for other keys, the pre-order one included, are ignored unless their name equals the
    // offer key's.
    if (key != jsonKeyOfferQzb.keyName || !adContainers || adContainers->empty()) return;
    // Only the last app of the list counts.
    const auto& last = adContainers->back();
    if (!last) return;
    QzbIsAvailableToOffer = last->isActive;
    if (!QzbIsAvailableToOffer) return;
    // The offer flag must already be set: UpdateAvailableStatusOfQzb, called from here, would
    // otherwise put the key back to "None".
    SetCurrentBannerState(last->appName, key);
    QzbIsAvailableToPreOrder = false;
}

void PreOrderQZBRelease::SetCurrentBannerState(const std::string& appName,
                                               const std::string& jsonKey) {
    // Name and key are stored before the update, which reads both.
    _currentAppName = appName;
    CurrentJsonKey = jsonKey;
    Engine::Log::Info("CurrentJsonKey " + jsonKey);
    UpdateAvailableStatusOfQzb();
}

void PreOrderQZBRelease::UpdateAvailableStatusOfQzb() {
    if (QzbIsAvailableToOffer || QzbIsAvailableToPreOrder)
        UpdateCanShowPopupOnStart();
    else
        CurrentJsonKey = NoneKey;
}

void PreOrderQZBRelease::ShowPopupOnStart() {
    // Counting comes first, so the fifth showing raises 4 to 5 and the check that follows
    // withdraws the permission.
    IncrementPopupShowCount(_currentAppName);
    UpdateCanShowPopupOnStart();
}

void PreOrderQZBRelease::Awake() {
    using NuvoraCore::Advertising::AdContainerListPtr;
    // Subscribing in Awake, before Start asks, lets an answer sent during the dispatch arrive.
    _waitHandle = Engine::SignalHub::Get<NuvoraCore::Advertising::WaitAdContainers>().AddListener(
        this, [this](std::string key, AdContainerListPtr list) { ReceiveAdContainers(key, list); });
    _showHandle = Engine::SignalHub::Get<AdBannerShowOnStartSignal>().AddListener(
        this, [this] { ShowPopupOnStart(); });
}

void PreOrderQZBRelease::Start() {
    auto& ask = Engine::SignalHub::Get<NuvoraCore::Advertising::TryGetAdContainers>();
    ask.Dispatch(jsonKeyPreOrder.keyName);
    ask.Dispatch(jsonKeyOfferQzb.keyName);
}

void PreOrderQZBRelease::OnDestroy() {
    // The listeners capture this, so they must not remain registered after the object is gone.
    Engine::SignalHub::Get<NuvoraCore::Advertising::WaitAdContainers>().RemoveListener(_waitHandle);
    Engine::SignalHub::Get<AdBannerShowOnStartSignal>().RemoveListener(_showHandle);
}

} // namespace Scripts::Advertising
