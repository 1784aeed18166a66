#pragma once
// Whether the featured title is on offer and whether its daily banner may show. The state is
// static so the banner and its placement read it without a reference; it is decided once per
// run, when the offer key's apps arrive. The banner dates and per-version counts live in the
// store "user-prefs-preorder"; every write saves at once.

#include <ctime>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/platform/SignalHub.h"
#include "foundation/prefs/Prefs.h"
#include "store/ads/AdJsonProperty.h"
#include "store/ads/AdSignals.h"

namespace Scripts::Advertising {

class PreOrderQZBRelease : public Engine::Behaviour {
public:
    static constexpr const char* PrefsId = "user-prefs-preorder";
    static constexpr const char* NoneKey = "None";
    static constexpr int CanShowSessionValue = 5;
    static constexpr int MaxShowPopupsCount = 5;

    NuvoraCore::Advertising::AdvertisingInternalID jsonKeyPreOrder;
    NuvoraCore::Advertising::AdvertisingInternalID jsonKeyOfferQzb;

    // Nothing here sets these two; a push start or a pre-order source would.
    static inline bool ShowDownloadQzbGamePopupByPush = false;
    static inline bool QzbIsAvailableToPreOrder = false;
    static inline bool QzbIsAvailableToOffer = false;
    static inline bool CanShowPreorderOrOffer = false;
    static inline std::string CurrentJsonKey = NoneKey;

    static Prefs::Data& prefs();
    // Back to the state of a fresh run (the kept store is dropped too).
    static void ResetState();

    static int LastBannerPopupShowDay();
    static int LastBannerPopupShowMonth();
    static int LastBannerPopupShowYear();
    static void SetLastBannerPopupShowDay(int value);
    static void SetLastBannerPopupShowMonth(int value);
    static void SetLastBannerPopupShowYear(int value);

    static void SetCurrentDate(const std::tm& dateTime);
    static bool CanShowPopupOnStart();
    static bool CanShowButton();
    static bool CheckIosVersionForPreorder() { return false; }

    int GetPopupShowCount(const std::string& nameKey) const;
    void IncrementPopupShowCount(const std::string& nameKey);
    void UpdateCanShowPopupOnStart();

    void ReceiveAdContainers(const std::string& key,
                             const NuvoraCore::Advertising::AdContainerListPtr& adContainers);
    void SetCurrentBannerState(const std::string& appName, const std::string& jsonKey);
    void UpdateAvailableStatusOfQzb();
    void ShowPopupOnStart();

    const std::string& currentAppName() const { return _currentAppName; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static std::string CountKey(const std::string& nameKey);
    static void SetInt(const char* key, int value);

    std::string _currentAppName;
    Engine::SignalHandle _waitHandle = 0;
    Engine::SignalHandle _showHandle = 0;
    static inline std::shared_ptr<Prefs::Data> _prefs;
};

} // namespace Scripts::Advertising
