/*
 * Guards a static slot in Awake: the first component claims it, later ones remove themselves.
 */
#include "store/ads/AdvertisingPersistentContainer.h"

#include "engine/core/GameObject.h"

namespace NuvoraCore::Advertising {

Engine::Ref<AdvertisingPersistentContainer> AdvertisingPersistentContainer::_instance;

void AdvertisingPersistentContainer::Awake() {
    if (_instance && _instance.Get() != this) {
        Engine::Object::Destroy(gameObject());
        // Leaving here keeps the slot with its first holder.
        return;
    }
    _instance = this;
    Engine::Object::DontDestroyOnLoad(gameObject());
}

} // namespace NuvoraCore::Advertising
