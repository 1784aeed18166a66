/*
 * Implements two permission bridges around one reply route: a text sent by name through
 * Messages::Send to an object and method. The desktop bridge composes a granted answer at once and
 * queues it on MainThreadQueue, while the fake records requests and dialogs until a test triggers
 * the reply. The host object name must be set beforehand, since permission answers are addressed
 * to it.
 */
#include "engine/platform/PermissionBridge.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/io/MainThreadQueue.h"

namespace Engine {

void DesktopPermissionBridge::GrantPermission(
    const std::vector<std::optional<std::string>>& permissions, const std::string& callbackMethod) {
    // Used for the log only: "A", null, "B" becomes "A, B". The answer is the same whatever was
    // asked.
    std::string asked;
    for (const auto& p : permissions)
        if (p)
            asked += (asked.empty() ? "" : ", ") + *p;
    Log::Info("Permissions granted (desktop): " + asked);
    std::string host = hostCallbackObjectName();
    std::string answer = std::string("{\"result\": \"") + kGranted + "\", \"rejects\": []}";
    // Captures copies, because the reference parameters may be gone when the queue runs this. A
    // host name set after this point does not redirect the answer.
    MainThreadQueue::Run([host, callbackMethod, answer] {
        Messages::Send(host, callbackMethod, answer);
    });
}

void DesktopPermissionBridge::OpenSettings(bool exit) {
    Log::Warning(std::string("The app's permission settings cannot be opened on this platform") +
                 (exit ? "; leaving the app" : ""));
    if (exit) {
        if (App* app = App::Current())
            app->Quit();
    }
}

// The target object and method stay unnamed because no button can be pressed here, so no callback
// is sent.
void DesktopPermissionBridge::ShowDialog(const std::string& title, const std::string& message,
                                         const std::string& button, const std::string&,
                                         const std::string&, const std::string& permission) {
    Log::Info("Permission dialog for " + permission + ": " + title + " - " + message + " [" +
              button + "]");
}

void FakePermissionBridge::GrantPermission(
    const std::vector<std::optional<std::string>>& permissions, const std::string& callbackMethod) {
    requests.push_back(permissions);
    requestCallbacks.push_back(callbackMethod);
}

bool FakePermissionBridge::HasPermission(const std::string& permission) {
    return granted.count(permission) > 0;
}

bool FakePermissionBridge::ShouldShowRequestPermission(const std::string& permission) {
    // Lists exceptions, the reverse of granted: a permission in neither set is not granted but may
    // be shown.
    return notShowable.count(permission) == 0;
}

void FakePermissionBridge::ShowDialog(const std::string& title, const std::string& message,
                                      const std::string& button, const std::string& targetObject,
                                      const std::string& callbackMethod,
                                      const std::string& permission) {
    dialogs.push_back({title, message, button, targetObject, callbackMethod, permission});
}

bool FakePermissionBridge::Answer(const std::string& json) {
    // The request is not used up, so calling Answer again sends to the same callback.
    if (requestCallbacks.empty())
        return false;
    return Messages::Send(hostCallbackObjectName(), requestCallbacks.back(), json);
}

bool FakePermissionBridge::PressDialogButton() {
    if (dialogs.empty())
        return false;
    const Dialog& d = dialogs.back();
    return Messages::Send(d.targetObject, d.callbackMethod, d.permission);
}

} // namespace Engine
