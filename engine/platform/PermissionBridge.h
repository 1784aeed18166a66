#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Engine {

// The runtime-permission plug-in of the Android build. Answers to GrantPermission arrive as a
// JSON text {"result": "PERMISSION_GRANTED" | "PERMISSION_DENIED", "rejects": [names]} sent by
// name (Messages::Send) to callbackMethod of the object named hostCallbackObjectName; a
// dialog's button sends the permission name to the dialog's target object and method.
class IPermissionBridge {
public:
    virtual ~IPermissionBridge() = default;
    // Null entries stand for permissions not asked for and are skipped.
    virtual void GrantPermission(const std::vector<std::optional<std::string>>& permissions,
                                 const std::string& callbackMethod) = 0;
    virtual bool HasPermission(const std::string& permission) = 0;
    virtual bool ShouldShowRequestPermission(const std::string& permission) = 0;
    virtual void OpenSettings(bool exit) = 0;
    virtual void ShowDialog(const std::string& title, const std::string& message,
                            const std::string& button, const std::string& targetObject,
                            const std::string& callbackMethod, const std::string& permission) = 0;

    void SetHostCallbackObjectName(std::string name) { hostCallbackObjectName_ = std::move(name); }
    const std::string& hostCallbackObjectName() const { return hostCallbackObjectName_; }

    static constexpr const char* kGranted = "PERMISSION_GRANTED";
    static constexpr const char* kDenied = "PERMISSION_DENIED";

private:
    std::string hostCallbackObjectName_;
};

// Desktops have no runtime permissions: everything is granted and the answer arrives in the
// next frame like the plug-in's. Dialogs and the settings page do not exist here; both are
// logged, and a settings request that asks to leave the app quits it.
class DesktopPermissionBridge : public IPermissionBridge {
public:
    void GrantPermission(const std::vector<std::optional<std::string>>& permissions,
                         const std::string& callbackMethod) override;
    bool HasPermission(const std::string&) override { return true; }
    bool ShouldShowRequestPermission(const std::string&) override { return true; }
    void OpenSettings(bool exit) override;
    void ShowDialog(const std::string& title, const std::string& message, const std::string& button,
                    const std::string& targetObject, const std::string& callbackMethod,
                    const std::string& permission) override;
};

// Test fake: answers from sets the test fills, records every call, and delivers answers only
// when the test asks (Answer / PressDialogButton).
class FakePermissionBridge : public IPermissionBridge {
public:
    struct Dialog {
        std::string title, message, button, targetObject, callbackMethod, permission;
    };

    std::set<std::string> granted;           // HasPermission
    std::set<std::string> notShowable;       // ShouldShowRequestPermission is false for these
    std::vector<std::vector<std::optional<std::string>>> requests;
    std::vector<std::string> requestCallbacks;
    std::vector<Dialog> dialogs;
    std::vector<bool> settingsOpened;        // the exit flag of each OpenSettings

    void GrantPermission(const std::vector<std::optional<std::string>>& permissions,
                         const std::string& callbackMethod) override;
    bool HasPermission(const std::string& permission) override;
    bool ShouldShowRequestPermission(const std::string& permission) override;
    void OpenSettings(bool exit) override { settingsOpened.push_back(exit); }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& button,
                    const std::string& targetObject, const std::string& callbackMethod,
                    const std::string& permission) override;

    // Sends json to the last request's callback on the host object, now.
    bool Answer(const std::string& json);
    // Presses the only button of the last dialog, now.
    bool PressDialogButton();
};

} // namespace Engine
