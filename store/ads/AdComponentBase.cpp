/*
 * Gets a view the promoted apps of its key through two signals: it asks with TryGetAdContainers
 * and listens on WaitAdContainers until its own key is announced. The first matching list is kept
 * and ends the listening; destruction ends it if no list ever came.
 */
#include "store/ads/AdComponentBase.h"

#include "engine/core/Log.h"

namespace NuvoraCore::Advertising {

void AdComponentBase::Awake() {
    OnAwakened();
    const std::string key = jsonPropertyKey.keyName;
    if (key == "None") {
        Engine::Log::Warning("jsonPropertyKey is None key");
        return;
    }
    // Listening starts before asking, because an answer sent during the Dispatch below would
    // otherwise be missed.
    _waitHandle = Engine::SignalHub::Get<WaitAdContainers>().AddListener(
        this, [this](const std::string& readyKey, const AdContainerListPtr& list) {
            InitAdComponent(readyKey, list);
        });
    Engine::SignalHub::Get<TryGetAdContainers>().Dispatch(key);
}

void AdComponentBase::OnDestroy() {
    Engine::SignalHub::Get<WaitAdContainers>().RemoveListener(_waitHandle);
    _waitHandle = 0;
    OnBeginDestroy();
}

void AdComponentBase::InitAdComponent(const std::string& key,
                                      const AdContainerListPtr& downloadedContainers) {
    // Announcements for other keys arrive here too. Once a list is held, later ones are ignored,
    // so OnInit runs once.
    if (AdContainers || key != jsonPropertyKey.keyName)
        return;
    Engine::SignalHub::Get<WaitAdContainers>().RemoveListener(_waitHandle);
    _waitHandle = 0;
    AdContainers = downloadedContainers;
    OnInit();
}

void AdComponentBase::Show() { OnShow(); }

void AdComponentBase::Hide() { OnHide(); }

} // namespace NuvoraCore::Advertising
