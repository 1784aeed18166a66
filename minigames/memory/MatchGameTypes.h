#pragma once

namespace ZozuVeradi::Popups::MatchGame {

// Registers the memory-card popup kind and the maker of its board on the popup canvas.
class MatchGameTypes {
public:
    static void Register();
};

}  // namespace ZozuVeradi::Popups::MatchGame
