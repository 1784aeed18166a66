/*
 * Requests the critical permissions at start-up and offers the request, dialog and settings calls
 * that other components build on. Awake makes one instance persistent, indexes the configured
 * tasks by name and, if no critical permission is beyond asking for, sends the request through the
 * platform bridge. The answer returns by message as JSON and ends either in Granded, which runs
 * onGranded, or in a dialog about a refused permission. Dialogs and requests carry the name of the
 * method to call next, so those names must be registered as messages.
 */
#include "foundation/platform/AndroidPermissions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Localization.h"
#include "foundation/formats/HashtableExtensions.h"
#include "foundation/formats/JSON.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    Engine::Messages::Register<AndroidPermissions>(
        "permissionRequestCallbackFirst", &AndroidPermissions::permissionRequestCallbackFirst);
    Engine::Messages::Register<AndroidPermissions>("ToQuit", &AndroidPermissions::ToQuit);
    return true;
}();

std::string translated(const std::string& term, const std::string& otherwise) {
    return Engine::Localization::Instance().Translate(term, otherwise);
}

// The decoded answer when it is a JSON object.
MapPtr answerMap(const std::string& data) {
    if (data.empty())
        return nullptr;
    Value v = NuvoraWerk::Prefs::JSON::JsonDecode(data);
    return v.IsMap() ? v.AsMap() : nullptr;
}

} // namespace

void AndroidPermissions::ConfiguredEvent::Invoke() {
    // Configured listeners get their messages first, then the handlers added at run time.
    for (const Listener& l : listeners)
        Engine::Messages::Send(l.objectName, l.methodName);
    runtime.Raise();
}

// onGranded, cachePermissions and permissionActivity are left out: onGranded captures the
// original's this, and Awake sets up all three again for the copy.
AndroidPermissions::AndroidPermissions(const AndroidPermissions& other)
    : Engine::Behaviour(other), hostActivityClassName(other.hostActivityClassName),
      permissions(other.permissions), onSuccess(other.onSuccess),
      c_TitleTerm(other.c_TitleTerm), c_MessageTerm(other.c_MessageTerm),
      c_ButtonTerm(other.c_ButtonTerm) {}

std::unique_ptr<Engine::Component> AndroidPermissions::Clone() const {
    return std::make_unique<AndroidPermissions>(*this);
}

Engine::IPermissionBridge& AndroidPermissions::bridge() {
    return permissionActivity ? *permissionActivity : Engine::AndroidBridge::permissions();
}

void AndroidPermissions::Awake() {
    // The first instance wins. A later one is disabled and returns before it can take over the
    // bridge's callback object or send a second request.
    if (instance && instance != this) {
        SetEnabled(false);
        Engine::Log::Warning("AndroidPermissions already instatiate");
        return;
    }
    Engine::DontDestroyOnLoad(gameObject());
    instance = this;
    onGranded = [this] { Success(); };
    cachePermissions.clear();
    // Maps a name to its place in permissions; with duplicates the last one wins. Tasks need the
    // full name, such as android.permission.CAMERA, because getPermission looks up that form.
    for (std::size_t i = 0; i < permissions.size(); ++i)
        cachePermissions[permissions[i].permission] = static_cast<int32_t>(i);
    permissionActivity = &Engine::AndroidBridge::permissions();
    // Must come before the request below, which gives the bridge just a method name and not the
    // object to call it on.
    permissionActivity->SetHostCallbackObjectName(gameObject()->name());
    VerifyCriticalPermissions([this] { Request(); });
}

void AndroidPermissions::OnDestroy() {
    if (instance == this)
        instance = nullptr;
}

std::vector<std::optional<std::string>> AndroidPermissions::getPermissions() const {
    // Slots line up with permissions, and tasks that are not critical stay nullopt: critical,
    // ordinary, critical gives {name, nullopt, name}.
    std::vector<std::optional<std::string>> out(permissions.size());
    for (std::size_t i = 0; i < permissions.size(); ++i)
        if (permissions[i].isCritical)
            out[i] = permissions[i].permission;
    return out;
}

AndroidPermissions::PermissionTask* AndroidPermissions::getPermission(const std::string& permission) {
    // The index is checked against the current size because permissions may have changed since
    // Awake filled the cache.
    auto it = cachePermissions.find(NormalizePermissionName(permission));
    if (it == cachePermissions.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= permissions.size())
        return nullptr;
    return &permissions[static_cast<std::size_t>(it->second)];
}

std::string AndroidPermissions::NormalizePermissionName(const std::string& permission) {
    if (permission.find("android.permission.") != std::string::npos)
        return permission;
    // CAMERA becomes android.permission.CAMERA, so callers may use either form.
    return "android.permission." + permission;
}

void AndroidPermissions::Request() {
    requestPermissions(getPermissions(), "permissionRequestCallbackFirst");
}

void AndroidPermissions::requestPermissions(const std::vector<std::optional<std::string>>& names,
                                            const std::string& callback) {
    bridge().GrantPermission(names, callback);
}

void AndroidPermissions::permissionRequestCallbackFirst(const std::string& data) {
    Engine::Log::Info("permissionRequestCallbackFirst:" + data);
    MapPtr answer = answerMap(data);
    if (answer &&
        HashtableExtensions::Get<std::string>(answer, "result", std::string()) != PERMISSION_GRANTED) {
        ListPtr rejects = HashtableExtensions::Get<ListPtr>(answer, "rejects", ListPtr());
        if (rejects) {
            const std::size_t count = rejects->size();
            for (std::size_t i = 0; i < count; ++i) {
                const Value& entry = (*rejects)[i];
                std::string name = entry.IsString() ? entry.ToStdString() : std::string();
                // A single reject without a name points to no task, so the critical permissions
                // are checked again; Granded follows only if that check passes.
                if (name.empty() && count == 1) {
                    VerifyCriticalPermissions([this] { Granded(); });
                    return;
                }
                PermissionTask* task = name.empty() ? nullptr : getPermission(name);
                if (task && task->isCritical && task->onAbort &&
                    task->onAbort->GetPersistentEventCount() > 0) {
                    // The empty target and callback make the dialog fall back on the task's first
                    // onAbort listener. Returning here keeps Granded from running; rejects of
                    // tasks that are not critical do not stop the loop.
                    ShowRequestDescription(*task, "", "", false);
                    return;
                }
            }
        }
    }
    Granded();
}

void AndroidPermissions::VerifyCriticalPermissions(const std::function<void()>& callback) {
    for (const PermissionTask& task : permissions) {
        if (!task.isCritical)
            continue;
        // A critical permission that is missing but can still be asked for passes. The first one
        // that is neither held nor askable leads to GoToQuit, and the callback is then not run.
        if (!HasPermission(task.permission) && !CanShowPermissionRequest(task.permission)) {
            GoToQuit(task.permission);
            return;
        }
    }
    if (callback)
        callback();
}

void AndroidPermissions::ShowRequestDescription(const std::string& permission,
                                                const std::string& o_Target,
                                                const std::string& o_Callback, bool isRepeate) {
    PermissionTask* task = getPermission(permission);
    if (!task) {
        Engine::Log::Warning("Permission Task not found: " + permission);
        return;
    }
    ShowRequestDescription(*task, o_Target, o_Callback, isRepeate);
}

void AndroidPermissions::ShowRequestDescription(const PermissionTask& task,
                                                const std::string& o_Target,
                                                const std::string& o_Callback, bool isRepeate) {
    std::string title = translated(task.titleTerm, task.titleTerm);
    // On a repeat the second term is looked up, but the fallback text is still messageTerm.
    std::string message =
        translated(isRepeate ? task.secondeMessageTerm : task.messageTerm, task.messageTerm);
    std::string button = translated(task.buttonTerm, task.buttonTerm);
    // A task without onAbort shows no dialog, even when the caller supplies its own target and
    // callback.
    if (!task.onAbort) {
        Engine::Log::Warning("Permission Task has no callback");
        return;
    }
    const auto& listeners = task.onAbort->listeners;
    // Target and callback are chosen separately: the caller's value wins, then the first
    // listener's, then an empty string. The camera flow passes both, so its listeners are not
    // consulted.
    std::string target = !o_Target.empty() ? o_Target
                         : listeners.empty() ? std::string()
                                             : listeners.front().objectName;
    std::string callback = !o_Callback.empty() ? o_Callback
                           : listeners.empty() ? std::string()
                                               : listeners.front().methodName;
    bridge().ShowDialog(title, message, button, target, callback, task.permission);
}

bool AndroidPermissions::HasPermission(const std::string& permission) {
    return bridge().HasPermission(NormalizePermissionName(permission));
}

bool AndroidPermissions::CanShowPermissionRequest(const std::string& permission) {
    return bridge().ShouldShowRequestPermission(NormalizePermissionName(permission));
}

void AndroidPermissions::OpenSettings(bool exit) { bridge().OpenSettings(exit); }

void AndroidPermissions::GoToQuit(const std::string& permission) {
    std::string messageTerm = c_MessageTerm;
    // The task's second message replaces the general one when it is set. An empty or unknown
    // permission keeps c_MessageTerm, which is also the fallback text.
    if (!permission.empty()) {
        if (PermissionTask* task = getPermission(permission);
            task && !task->secondeMessageTerm.empty())
            messageTerm = task->secondeMessageTerm;
    }
    std::string title = translated(c_TitleTerm, c_TitleTerm);
    std::string message = translated(messageTerm, c_MessageTerm);
    std::string button = translated(c_ButtonTerm, c_ButtonTerm);
    bridge().ShowDialog(title, message, button, gameObject()->name(), "ToQuit", permission);
}

// Answers the dialog from GoToQuit; true asks the bridge to exit as well as open the settings.
void AndroidPermissions::ToQuit(const std::string&) { OpenSettings(true); }

void AndroidPermissions::Success() { onSuccess.Invoke(); }

void AndroidPermissions::Granded() {
    if (onGranded)
        onGranded();
}

void AndroidPermissions::Decline(const std::string& permission) {
    // An unknown permission is ignored. Short names such as CAMERA are found too, since
    // getPermission normalises them.
    if (PermissionTask* task = getPermission(permission))
        task->onDecline.Invoke();
}

AndroidPermissions* AndroidPermissions::AddSuccessCallback(std::function<void()> callback) {
    // Replaces the action instead of adding one, so Granded no longer raises onSuccess through
    // Success. Call it after Awake, which sets onGranded again.
    onGranded = std::move(callback);
    return this;
}

void AndroidPermissions::GoNextScene() {
    Engine::Log::Info("GoNextScene");
    // Relies on the build order: from scene 2 it loads scene 3.
    Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().buildIndex() + 1);
}

// Empty data, data that is not a JSON object and an answer without a result all count as not
// granted.
bool AndroidPermissions::IsGrantedAnswer(const std::string& data) {
    MapPtr answer = answerMap(data);
    return answer &&
           HashtableExtensions::Get<std::string>(answer, "result", std::string()) == PERMISSION_GRANTED;
}
