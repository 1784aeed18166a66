#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/platform/SignalHub.h"
#include "store/ads/AdJsonProperty.h"
#include "store/ads/AdSignals.h"

namespace NuvoraCore::Advertising {

// Base of the views that show the promoted apps of one key. When created it asks for its key
// and keeps the first list it receives (the controller's own list, shared). Set the key before
// the object becomes active.
class AdComponentBase : public Engine::Behaviour {
public:
    AdvertisingInternalID jsonPropertyKey;
    // None until the key has been received.
    AdContainerListPtr AdContainers;

    void InitAdComponent(const std::string& key, const AdContainerListPtr& downloadedContainers);
    void Show();
    void Hide();

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnAwakened() {}
    virtual void OnInit() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnBeginDestroy() {}

private:
    Engine::SignalHandle _waitHandle = 0;
};

} // namespace NuvoraCore::Advertising
