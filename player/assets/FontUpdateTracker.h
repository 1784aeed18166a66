#pragma once

#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "player/assets/ITextTrack.h"

namespace Engine {
class Font;
}

namespace ZozuVeradi::UI {

// Tells the player's own text elements when the engine rebuilt the glyph atlas of the font
// they draw with. Elements register while they are enabled; the engine's rebuilt event is
// listened to only while at least one element is registered. The registrations are the
// current App's (its Tracked system), so none outlives the App.
class FontUpdateTracker {
public:
    FontUpdateTracker() = delete;

    // Registers t under its current font (once); nothing when it has no font.
    static void TrackText(ITextTrack* t);
    // Unregisters t from its current font; nothing when it is not registered there.
    static void UntrackText(ITextTrack* t);

    // True while the engine event is subscribed.
    static bool IsListening();
    // Elements registered under f.
    static std::size_t TrackedCount(const Engine::Font* f);

private:
    static void RebuildForFont(Engine::Font* f);

    struct Tracked {
        ~Tracked();
        // A font is present only while its list is not empty.
        std::map<const Engine::Font*, std::vector<ITextTrack*>> fonts;
        Engine::EventHandle subscription{};
        bool listening = false;
    };
    static Tracked* State(bool make);
};

}  // namespace ZozuVeradi::UI
