#pragma once

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/platform/AndroidPermissions.h"

// The request flows for writing to external storage and for the camera, on top of the
// permission manager. Its answer methods are reached by message on the manager's object.
class AndroidCheckPermission : public Engine::Behaviour {
public:
    Engine::Ref<AndroidPermissions> m_AndroidPermissions;
    static inline AndroidCheckPermission* instance = nullptr;
    std::function<void()> onRepeateCameraDecline;

    ENGINE_CLONEABLE(AndroidCheckPermission)

    void Awake() override;
    void OnDestroy() override;

    void OnWriteExternalStorageDialog(const std::string& permission);
    void OnWriteExternalStorageRequest(const std::string& data);
    void OnCameraDialog(const std::string& permission);
    void OnCameraDialogWitchCallback(const std::string& permission, const std::string& callback);
    void OnCameraRequest(const std::string& data);
    void OnCameraDecline();
    void RepeateCameraRequest();
    void OnRepeateCameraDecline(const std::string& data);
    void OpenSettingsWithoutExit();

private:
    AndroidPermissions* manager() const;
};
