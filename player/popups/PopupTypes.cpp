/*
 * Fills the popup factory with makers that add the matching component to the scene object.
 */
#include "player/popups/PopupTypes.h"

#include "engine/core/GameObject.h"
#include "player/popups/CustomPopup.h"
#include "player/switch/PopupFactory.h"

namespace ZozuVeradi::Popups {

namespace {

template <class T>
void Add(const char* popupName) {
    // Register overwrites, so without this test a repeated call would replace a maker set
    // elsewhere.
    if (PopupFactory::IsRegistered(popupName)) return;
    PopupFactory::Register(popupName, [](Engine::GameObject& sceneObject) -> IScenePopup* {
        return sceneObject.AddComponent<T>();
    });
}

}  // namespace

void PopupTypes::RegisterAll() { Add<CustomPopup>("custom"); }

}  // namespace ZozuVeradi::Popups
