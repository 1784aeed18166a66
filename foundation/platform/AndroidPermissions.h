#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/platform/PermissionBridge.h"

// Runtime permissions: makes sure the critical ones are granted when created (or leads the
// user to the system settings), asks for them through the permission plug-in, explains
// refusals in a localised dialog and reports success. Answers of the plug-in arrive as
// messages by name on this object ("permissionRequestCallbackFirst", "ToQuit").
class AndroidPermissions : public Engine::Behaviour {
public:
    // An event configured on the scene: its listeners name an object and a method, reached
    // by message; code may add listeners of its own as well.
    struct ConfiguredEvent {
        struct Listener {
            std::string objectName;
            std::string methodName;
        };
        std::vector<Listener> listeners;
        Engine::Event<> runtime;

        ConfiguredEvent() = default;
        ConfiguredEvent(const ConfiguredEvent& o) : listeners(o.listeners) {}
        ConfiguredEvent& operator=(const ConfiguredEvent& o) {
            listeners = o.listeners;
            return *this;
        }
        int GetPersistentEventCount() const { return static_cast<int>(listeners.size()); }
        void Invoke();
    };

    struct PermissionTask {
        std::string permission;        // in full: "android.permission." + name
        std::string titleTerm;
        std::string messageTerm;
        std::string secondeMessageTerm;
        std::string buttonTerm;
        bool isCritical = false;
        std::optional<ConfiguredEvent> onAbort; // absent: the task cannot explain itself
        ConfiguredEvent onDecline;
    };

    static inline AndroidPermissions* instance = nullptr;
    static inline const std::string PERMISSION_GRANTED = Engine::IPermissionBridge::kGranted;
    static inline const std::string PERMISSION_DENIED = Engine::IPermissionBridge::kDenied;

    // The host activity class whose "currentActivity" the plug-in calls need; the desktop
    // bridge does not use it.
    std::string hostActivityClassName = "org.libsdl.app.SDLActivity";
    std::vector<PermissionTask> permissions;
    ConfiguredEvent onSuccess;
    std::function<void()> onGranded;
    std::string c_TitleTerm, c_MessageTerm, c_ButtonTerm;
    std::map<std::string, int32_t> cachePermissions;
    Engine::IPermissionBridge* permissionActivity = nullptr;

    AndroidPermissions() = default;
    AndroidPermissions(const AndroidPermissions& other);
    std::unique_ptr<Engine::Component> Clone() const override;

    void Awake() override;
    void OnDestroy() override;

    std::vector<std::optional<std::string>> getPermissions() const;
    PermissionTask* getPermission(const std::string& permission);
    static std::string NormalizePermissionName(const std::string& permission);

    void Request();
    void requestPermissions(const std::vector<std::optional<std::string>>& names,
                            const std::string& callback);
    void permissionRequestCallbackFirst(const std::string& data);
    void VerifyCriticalPermissions(const std::function<void()>& callback);
    void ShowRequestDescription(const std::string& permission, const std::string& o_Target,
                                const std::string& o_Callback, bool isRepeate);
    void ShowRequestDescription(const PermissionTask& task, const std::string& o_Target,
                                const std::string& o_Callback, bool isRepeate);
    bool HasPermission(const std::string& permission);
    bool CanShowPermissionRequest(const std::string& permission);
    void OpenSettings(bool exit);
    void GoToQuit(const std::string& permission);
    void ToQuit(const std::string& permission);
    void Success();
    void Granded();
    void Decline(const std::string& permission);
    AndroidPermissions* AddSuccessCallback(std::function<void()> callback);
    void GoNextScene();

    // An answer of the plug-in that reports every asked permission as granted.
    static bool IsGrantedAnswer(const std::string& data);

private:
    Engine::IPermissionBridge& bridge();
};
