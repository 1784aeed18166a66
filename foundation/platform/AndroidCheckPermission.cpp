/*
 * Asks for a permission through the manager and reacts to the answer, which comes back as a
 * message naming one of the methods here. A grant ends in the manager's Granded, a first refusal
 * in its Decline. The camera has a second round: an explanation dialog leads to another request,
 * and a refusal of that one leads to a dialog whose callback may open the settings. Each step
 * hands the next one's name over as a string, so the order lives in those strings.
 */
#include "foundation/platform/AndroidCheckPermission.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "foundation/formats/NDebug.h"

namespace {

// Runs during static initialisation. The names must match the callback strings passed to the
// manager below, since a renamed method would otherwise not be found by its message.
[[maybe_unused]] const bool registered = [] {
    using C = AndroidCheckPermission;
    Engine::Messages::Register<C>("OnWriteExternalStorageDialog", &C::OnWriteExternalStorageDialog);
    Engine::Messages::Register<C>("OnWriteExternalStorageRequest", &C::OnWriteExternalStorageRequest);
    Engine::Messages::Register<C>("OnCameraDialog", &C::OnCameraDialog);
    Engine::Messages::Register<C>("OnCameraRequest", &C::OnCameraRequest);
    Engine::Messages::Register<C>("OnCameraDecline", &C::OnCameraDecline);
    Engine::Messages::Register<C>("RepeateCameraRequest", &C::RepeateCameraRequest);
    Engine::Messages::Register<C>("OnRepeateCameraDecline", &C::OnRepeateCameraDecline);
    Engine::Messages::Register<C>("OpenSettingsWithoutExit", &C::OpenSettingsWithoutExit);
    return true;
}();

const char* const kCamera = "android.permission.CAMERA";

} // namespace

void AndroidCheckPermission::Awake() { instance = this; }

void AndroidCheckPermission::OnDestroy() {
    // A newer component may have taken over instance in its own Awake; that one must not be
    // cleared here.
    if (instance == this)
        instance = nullptr;
}

AndroidPermissions* AndroidCheckPermission::manager() const {
    AndroidPermissions* m = m_AndroidPermissions.Get();
    if (!m)
        Engine::Log::Warning("AndroidCheckPermission has no permission manager");
    return m;
}

void AndroidCheckPermission::OnWriteExternalStorageDialog(const std::string& permission) {
    if (AndroidPermissions* m = manager())
        m->requestPermissions({permission}, "OnWriteExternalStorageRequest");
}

void AndroidCheckPermission::OnWriteExternalStorageRequest(const std::string& data) {
    AndroidPermissions* m = manager();
    if (!m)
        return;
    if (AndroidPermissions::IsGrantedAnswer(data))
        m->Granded();
    else
        m->Decline("WRITE_EXTERNAL_STORAGE");
}

void AndroidCheckPermission::OnCameraDialog(const std::string& permission) {
    NDebug::Log("OnCameraDialog");
    OnCameraDialogWitchCallback(permission, "OnCameraRequest");
}

void AndroidCheckPermission::OnCameraDialogWitchCallback(const std::string& permission,
                                                         const std::string& callback) {
    NDebug::Log("OnCameraDialogWitchCallback");
    if (AndroidPermissions* m = manager())
        m->requestPermissions({permission}, callback);
}

void AndroidCheckPermission::OnCameraRequest(const std::string& data) {
    NDebug::Log("OnCameraRequest");
    AndroidPermissions* m = manager();
    if (!m)
        return;
    if (AndroidPermissions::IsGrantedAnswer(data))
        m->Granded();
    else
        m->Decline("CAMERA");
}

void AndroidCheckPermission::OnCameraDecline() {
    NDebug::Log("OnCameraDecline");
    // false picks the task's first message. The dialog's callback goes to this component's own
    // object, which is why its name is passed along.
    if (AndroidPermissions* m = manager())
        m->ShowRequestDescription(kCamera, gameObject()->name(), "RepeateCameraRequest", false);
}

void AndroidCheckPermission::RepeateCameraRequest() {
    NDebug::Log("RepeateCameraRequest");
    OnCameraDialogWitchCallback(kCamera, "OnRepeateCameraDecline");
}

void AndroidCheckPermission::OnRepeateCameraDecline(const std::string& data) {
    NDebug::Log("OnRepeateCameraDecline");
    AndroidPermissions* m = manager();
    if (!m)
        return;
    if (AndroidPermissions::IsGrantedAnswer(data)) {
        m->Granded();
        return;
    }
    // true picks the second message, and this time the callback leads to the settings instead of
    // another request.
    m->ShowRequestDescription(kCamera, gameObject()->name(), "OpenSettingsWithoutExit", true);
    if (onRepeateCameraDecline)
        onRepeateCameraDecline();
}

void AndroidCheckPermission::OpenSettingsWithoutExit() {
    AndroidPermissions* m = manager();
    // Settings are opened only when the request can no longer be shown. The short name works
    // because the manager adds the android.permission. prefix; false is passed on as the exit
    // flag, unlike in the manager's ToQuit.
    if (m && !m->CanShowPermissionRequest("CAMERA"))
        m->OpenSettings(false);
}
