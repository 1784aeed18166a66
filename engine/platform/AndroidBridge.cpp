/*
 * Keeps one process-wide set of platform bridges and hands out references to them. The first
 * access builds the set with the desktop implementations; the setters swap single slots through
 * install, and UseDesktop refills them all. No slot is ever left null, which is why the getters
 * dereference without a check.
 */
#include "engine/platform/AndroidBridge.h"

namespace Engine {
namespace {

struct Bridges {
    std::shared_ptr<IPermissionBridge> permissions;
    std::shared_ptr<IShareBridge> share;
    std::shared_ptr<ICountryBridge> country;
    std::shared_ptr<INotificationBridge> notifications;
    std::shared_ptr<IMiscBridge> misc;

    Bridges() { Desktop(); }
    void Desktop() {
        permissions = std::make_shared<DesktopPermissionBridge>();
        share = std::make_shared<DesktopShareBridge>();
        country = std::make_shared<DesktopCountryBridge>();
        notifications = std::make_shared<DesktopNotificationBridge>();
        misc = std::make_shared<DesktopMiscBridge>();
    }
};

// Built on first use, so code running during static initialisation can already reach the bridges.
Bridges& bridges() {
    static Bridges b;
    return b;
}

// D is the desktop fallback used for a null bridge. It appears in no parameter, so callers must
// name it explicitly.
template <class T, class D>
void install(std::shared_ptr<T>& slot, std::shared_ptr<T> bridge) {
    // The slot gives up its share of the old bridge here; a reference from a getter stays valid
    // only while someone else still owns that bridge.
    slot = bridge ? std::move(bridge) : std::make_shared<D>();
}

} // namespace

IPermissionBridge& AndroidBridge::permissions() { return *bridges().permissions; }
IShareBridge& AndroidBridge::share() { return *bridges().share; }
ICountryBridge& AndroidBridge::country() { return *bridges().country; }
INotificationBridge& AndroidBridge::notifications() { return *bridges().notifications; }
IMiscBridge& AndroidBridge::misc() { return *bridges().misc; }

void AndroidBridge::SetPermissions(std::shared_ptr<IPermissionBridge> b) {
    install<IPermissionBridge, DesktopPermissionBridge>(bridges().permissions, std::move(b));
}
void AndroidBridge::SetShare(std::shared_ptr<IShareBridge> b) {
    install<IShareBridge, DesktopShareBridge>(bridges().share, std::move(b));
}
void AndroidBridge::SetCountry(std::shared_ptr<ICountryBridge> b) {
    install<ICountryBridge, DesktopCountryBridge>(bridges().country, std::move(b));
}
void AndroidBridge::SetNotifications(std::shared_ptr<INotificationBridge> b) {
    install<INotificationBridge, DesktopNotificationBridge>(bridges().notifications, std::move(b));
}
void AndroidBridge::SetMisc(std::shared_ptr<IMiscBridge> b) {
    install<IMiscBridge, DesktopMiscBridge>(bridges().misc, std::move(b));
}

// Creates five new objects, so state held in earlier desktop bridges is not carried over.
void AndroidBridge::UseDesktop() { bridges().Desktop(); }

} // namespace Engine
