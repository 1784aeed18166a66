#pragma once
// The store link of the cross-promotion: a request to open a promoted app's store page is
// checked for connectivity, put behind the parents' gate (unless asked otherwise), reported to
// analytics and handed to the URL opener. Only http and https store pages are opened.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/platform/SignalHub.h"
#include "store/ads/AdvertisingProperty.h"

class BasePopup;
namespace VodoZadud {
class ParentGateNumbers;
}

namespace Scripts::Advertising {

class GoToStore : public Engine::Behaviour {
public:
    Engine::Ref<VodoZadud::ParentGateNumbers> parentalGateScreen;
    Engine::Ref<BasePopup> connectionAlertScreen;

    // One connectivity probe; the process-wide checker unless replaced (tests, platforms).
    using ConnectionProbe = std::function<void(std::function<void(bool)>)>;
    ConnectionProbe checkConnection;

    void SendStore(const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& container);
    void SendStoreWithOutParentGate(
        const std::shared_ptr<NuvoraCore::Advertising::AdContainer>& container);
    void ReceiveType(const std::string& type) { _type = type; }

    void Execute(bool isConnected);
    void ExecuteStore(bool isConnected);
    void OnParentalGatePassed();
    void GotoTheStore();

    const std::string& type() const { return _type; }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Probe(void (GoToStore::*next)(bool));

    std::shared_ptr<NuvoraCore::Advertising::AdContainer> _adContainer;
    std::string _type;
    Engine::SignalHandle _openHandle = 0;
    Engine::SignalHandle _openNoGateHandle = 0;
    Engine::SignalHandle _typeHandle = 0;
};

} // namespace Scripts::Advertising
