#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Chooses the pages of the book: the scenes listed in "objects" are enabled and every other
// scene (but the rating scenes) is disabled, then the page list is rebuilt. Fires "Start".
class ScenarioAction : public ActionOf<ScenarioAction> {
public:
    // A list in which no id names a scene is refused with a logged error: it would leave the
    // book without pages.
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
