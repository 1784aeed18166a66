#pragma once

#include <functional>
#include <string_view>

namespace Engine {
class GameObject;
}

namespace ZozuVeradi {

class IScenePopup;

// Makes the popup behaviour that a scene's data "popup" names. The popup classes live
// above the player, so they register their makers here at start-up.
class PopupFactory {
public:
    // Adds the popup behaviour to the scene's object and returns it.
    using Creator = std::function<IScenePopup*(Engine::GameObject& sceneObject)>;

    // Full class name for a data "popup" value ("custom" -> "ZozuVeradi.Popups.CustomPopup"),
    // or null for a value outside the table.
    static const char* ClassName(std::string_view popupName);
    // False (and nothing stored) for a name outside the table.
    static bool Register(std::string_view popupName, Creator creator);
    static void Unregister(std::string_view popupName);
  // True when a maker is registered for the name.
  static bool IsRegistered(std::string_view popupName);
    // Null for a name outside the table; a listed class that no library registered logs
    // "Not Implemented: " + its class name and gives null.
    static IScenePopup* Create(std::string_view popupName, Engine::GameObject& sceneObject);
};

}  // namespace ZozuVeradi
