/*
 * Declares an interface for scheduling and cancelling notifications by integer id, with two
 * implementations that show nothing. The desktop one holds the present state, so cancelling
 * removes an entry; the fake holds a history, to which both kinds of call only append.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Engine {

// Local notifications of the Android build.
class INotificationBridge {
public:
    virtual ~INotificationBridge() = default;
    virtual void ScheduleNotification(int id, const std::string& title, const std::string& message,
                                      double delaySeconds, bool noClear) = 0;
    virtual void CancelNotification(int id) = 0;
};

// Desktops show no notifications: each one is logged and kept in a list until cancelled.
class DesktopNotificationBridge : public INotificationBridge {
public:
    struct Scheduled {
        std::string title, message;
        double delaySeconds = 0;
        bool noClear = false;
    };
    void ScheduleNotification(int id, const std::string& title, const std::string& message,
                              double delaySeconds, bool noClear) override;
    void CancelNotification(int id) override;
    // A reference to the live map: later calls change what the holder sees.
    const std::map<int, Scheduled>& scheduled() const { return scheduled_; }

private:
    std::map<int, Scheduled> scheduled_;
};

class FakeNotificationBridge : public INotificationBridge {
public:
    struct Call {
        int id;
        std::string title, message;
        double delaySeconds;
        bool noClear;
    };
    // In call order, repeated ids included. Cancelling id 7 leaves its entry here and adds 7 to
    // cancelled.
    std::vector<Call> scheduled;
    std::vector<int> cancelled;
    void ScheduleNotification(int id, const std::string& title, const std::string& message,
                              double delaySeconds, bool noClear) override {
        scheduled.push_back({id, title, message, delaySeconds, noClear});
    }
    void CancelNotification(int id) override { cancelled.push_back(id); }
};

} // namespace Engine
