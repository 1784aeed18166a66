/*
 * Answers connectivity questions from the platform's flag or by sending a real probe request.
 * Callers' callbacks wait in two queues, each served by its own routine, and a stored handle keeps
 * a second routine from starting while one is pending. The first routine probes once and reports
 * either result; the second repeats until a probe succeeds and only then runs its queue.
 */
#include "services/connectivity/InternetChecker.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceInfo.h"

namespace NuvoraCore::Utils::InternetConnection {

std::string InternetChecker::Google204;

bool InternetChecker::IsInternetAvailable() {
    return Engine::DeviceInfo::internetReachability() != Engine::NetworkReachability::NotReachable;
}

void InternetChecker::CheckConnection(std::function<void(bool)> onConnectionAction) {
    if (onConnectionAction)
        _onCheckConnection.push_back(std::move(onConnectionAction));
    if (!_checkConnection)
        _checkConnection = StartRoutine(CheckRoutine());
}

void InternetChecker::InvokeOnConnection(std::function<void()> action) {
    if (action)
        _actionsForWaiter.push_back(std::move(action));
    if (!_waitConnection)
        _waitConnection = StartRoutine(WaitRoutine());
}

bool InternetChecker::HasConnection(const Engine::WebRequest& request) {
    return request.isDone() && !request.isNetworkError() && !request.isHttpError() &&
           request.isSuccess() && request.responseCode() == 204;
}

std::shared_ptr<Engine::WebRequest> InternetChecker::CreateWebRequest() {
    auto request = Engine::WebRequest::Get(Google204);
    request->SetTimeout(TimeOut);
    return request;
}

// Real time: a paused or slowed game clock must not hold connectivity answers back.
Engine::Routine InternetChecker::CheckRoutine() {
    co_await Engine::WaitRealtime{DelayOnInvoke};
    std::shared_ptr<Engine::WebRequest> request = CreateWebRequest();
    request->Send();
    co_await request;
    const bool online = HasConnection(*request);
    // The queue is moved out and the handle cleared before any callback runs, so a callback that
    // calls CheckConnection again starts a new probe instead of changing the list being walked.
    auto callbacks = std::move(_onCheckConnection);
    _onCheckConnection.clear();
    _checkConnection = {};
    for (auto& callback : callbacks) {
        // One failing caller must not keep the answer from the others.
        try {
            callback(online);
        } catch (...) {
            Engine::Log::Exception(std::current_exception(), "InternetChecker callback");
        }
    }
    request.reset();
}

Engine::Routine InternetChecker::WaitRoutine() {
    for (;;) {
        // A disabled behaviour stops probing, but its actions stay queued for a routine started by
        // a later InvokeOnConnection call.
        if (!isActiveAndEnabled()) {
            _waitConnection = {};
            co_return;
        }
        std::shared_ptr<Engine::WebRequest> request = CreateWebRequest();
        request->Send();
        co_await request;
        if (HasConnection(*request)) {
            auto actions = std::move(_actionsForWaiter);
            _actionsForWaiter.clear();
            // With the handle cleared first, an action that queues another one starts a fresh
            // routine with its own probe.
            _waitConnection = {};
            for (auto& action : actions) {
                try {
                    action();
                } catch (...) {
                    Engine::Log::Exception(std::current_exception(), "InternetChecker action");
                }
            }
            co_return;
        }
        request.reset();
        // The pause begins after a failed probe has ended: a 1 second time-out plus 3 seconds puts
        // probes about 4 seconds apart at most.
        co_await Engine::WaitRealtime{static_cast<float>(DelayForWaiter)};
    }
}

} // namespace NuvoraCore::Utils::InternetConnection
