/*
 * Maps popup names from scene data to functions that make their behaviours. The names are a fixed
 * table, while the makers sit in a parallel array that is filled at run time, so this code needs
 * no knowledge of the popup classes. Registration has to come before Create for a kind to be made.
 */
#include "player/switch/PopupFactory.h"

#include <array>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "player/switch/IScenePopup.h"

namespace ZozuVeradi {

namespace {

struct PopupType {
    std::string_view name;
    const char* className;
};

// A row's position is also its slot in Creators: "maze" is 4. The stated size has to grow with a
// new row; if it were too large, the spare rows would have empty names that match an empty popup
// name.
constexpr std::array<PopupType, 5> kPopupTypes{{
    {"custom", "ZozuVeradi.Popups.CustomPopup"},
    {"jigsaw", "ZozuVeradi.Popups.JigsawPopup"},
    {"pipe", "ZozuVeradi.Popups.PipePopup"},
    {"match_game", "ZozuVeradi.Popups.MatchGamePopup"},
    {"maze", "ZozuVeradi.Popups.MazePopup"},
}};

// Exact, case-sensitive match; -1 for an unknown name, which callers must test before indexing.
int IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kPopupTypes.size(); ++i)
        if (kPopupTypes[i].name == name) return static_cast<int>(i);
    return -1;
}

std::array<PopupFactory::Creator, kPopupTypes.size()>& Creators() {
    static std::array<PopupFactory::Creator, kPopupTypes.size()> creators;
    return creators;
}

}  // namespace

const char* PopupFactory::ClassName(std::string_view popupName) {
    int i = IndexOf(popupName);
    return i < 0 ? nullptr : kPopupTypes[static_cast<std::size_t>(i)].className;
}

bool PopupFactory::Register(std::string_view popupName, Creator creator) {
    int i = IndexOf(popupName);
    if (i < 0) return false;
    // Replaces any earlier maker; false is returned only for names outside the table.
    Creators()[static_cast<std::size_t>(i)] = std::move(creator);
    return true;
}

void PopupFactory::Unregister(std::string_view popupName) {
    int i = IndexOf(popupName);
    if (i >= 0) Creators()[static_cast<std::size_t>(i)] = nullptr;
}

bool PopupFactory::IsRegistered(std::string_view popupName) {
  int i = IndexOf(popupName);
  return i >= 0 && static_cast<bool>(Creators()[static_cast<std::size_t>(i)]);
}

IScenePopup* PopupFactory::Create(std::string_view popupName, Engine::GameObject& sceneObject) {
    int i = IndexOf(popupName);
    if (i < 0) return nullptr;
    const Creator& make = Creators()[static_cast<std::size_t>(i)];
    // A known kind without a maker is logged, whereas an unknown name returns null silently above.
    if (!make) {
        Engine::Log::Error(std::string("Not Implemented: ") + kPopupTypes[static_cast<std::size_t>(i)].className);
        return nullptr;
    }
    return make(sceneObject);
}

}  // namespace ZozuVeradi
