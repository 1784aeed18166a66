#pragma once
// Book moments the cross-promotion views listen to. The book-to-app bridge raises them once it
// lands; until then the shell (and the tests) raise them directly.

#include <functional>
#include <string>

#include "engine/core/Event.h"

namespace Scripts::Advertising {

struct AdBookHooks {
    // The book reached its main menu.
    static Engine::Event<>& MainMenuLoaded() {
        static Engine::Event<> e;
        return e;
    }
    // A dinosaur scene was entered.
    static Engine::Event<>& VeruSceneEntered() {
        static Engine::Event<> e;
        return e;
    }
    // The name of the current book scene's object; empty without a player or scene.
    static std::string CurrentSceneName();
};

} // namespace Scripts::Advertising
