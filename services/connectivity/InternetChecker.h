#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "services/core/BehaviourSingleton.h"

namespace Engine {
class WebRequest;
}

namespace NuvoraCore::Utils::InternetConnection {

// Connectivity, two ways: the free test asks the platform only; the probe sends one GET to
// Google204 and counts the device online only for an HTTP 204 within TimeOut seconds. Any other
// answer (a captive portal's 200, an error status, a time-out, no probe address) is offline.
// The process-wide instance is BehaviourSingleton<InternetChecker>::Instance(). Main thread.
class InternetChecker : public BehaviourSingleton<InternetChecker> {
public:
    // The probe address; empty (the default: none is built in) makes every probe read offline.
    static std::string Google204;
    static constexpr int TimeOut = 1;
    static constexpr int DelayForWaiter = 3;
    static constexpr float DelayOnInvoke = 0.1f;

    // The platform's reachability flag; no traffic.
    static bool IsInternetAvailable();

    // Probes once, DelayOnInvoke seconds from the first call; every callback that joined by
    // then gets the same answer.
    void CheckConnection(std::function<void(bool)> onConnectionAction);
    // Runs the action once a probe succeeds; probes at once, then every DelayForWaiter seconds.
    // Queued actions run together, once.
    void InvokeOnConnection(std::function<void()> action);

    static bool HasConnection(const Engine::WebRequest& request);
    // A GET of Google204 with the probe time-out, not sent yet.
    static std::shared_ptr<Engine::WebRequest> CreateWebRequest();

    // Whether a routine runs (tests and callers that want to know).
    bool checking() const { return static_cast<bool>(_checkConnection); }
    bool waiting() const { return static_cast<bool>(_waitConnection); }

private:
    Engine::Routine CheckRoutine();
    Engine::Routine WaitRoutine();

    std::vector<std::function<void(bool)>> _onCheckConnection;
    std::vector<std::function<void()>> _actionsForWaiter;
    Engine::RoutineHandle _waitConnection;
    Engine::RoutineHandle _checkConnection;
};

} // namespace NuvoraCore::Utils::InternetConnection
