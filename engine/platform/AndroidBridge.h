#pragma once

#include <memory>

#include "engine/platform/CountryBridge.h"
#include "engine/platform/MiscBridge.h"
#include "engine/platform/NotificationBridge.h"
#include "engine/platform/PermissionBridge.h"
#include "engine/platform/ShareBridge.h"

namespace Engine {

// The facilities the Android build reaches through its Java bridge, each behind an interface.
// Desktop stand-ins are installed by default; tests install fakes (and UseDesktop restores).
// Main thread only.
class AndroidBridge {
public:
    static IPermissionBridge& permissions();
    static IShareBridge& share();
    static ICountryBridge& country();
    static INotificationBridge& notifications();
    static IMiscBridge& misc();

    static void SetPermissions(std::shared_ptr<IPermissionBridge> bridge);
    static void SetShare(std::shared_ptr<IShareBridge> bridge);
    static void SetCountry(std::shared_ptr<ICountryBridge> bridge);
    static void SetNotifications(std::shared_ptr<INotificationBridge> bridge);
    static void SetMisc(std::shared_ptr<IMiscBridge> bridge);

    static void UseDesktop();
};

} // namespace Engine
