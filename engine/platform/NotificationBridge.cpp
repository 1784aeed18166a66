/*
 * Keeps desktop notifications in a map by id and logs changes; no timer runs here, so the delay is
 * only stored.
 */
#include "engine/platform/NotificationBridge.h"

#include "engine/core/Log.h"

namespace Engine {

void DesktopNotificationBridge::ScheduleNotification(int id, const std::string& title,
                                                     const std::string& message,
                                                     double delaySeconds, bool noClear) {
    // Scheduling an id again overwrites its entry.
    scheduled_[id] = Scheduled{title, message, delaySeconds, noClear};
    Log::Info("Notification " + std::to_string(id) + " scheduled in " +
              std::to_string(delaySeconds) + " s: " + title + " - " + message);
}

void DesktopNotificationBridge::CancelNotification(int id) {
    // An unknown id erases nothing and is not logged.
    if (scheduled_.erase(id))
        Log::Info("Notification " + std::to_string(id) + " cancelled");
}

} // namespace Engine
