#pragma once

namespace ZozuVeradi::Popups {

// Registers the popup kinds built so far with the scene's popup factory; a kind that already
// has a maker keeps it.
class PopupTypes {
public:
    static void RegisterAll();
};

}  // namespace ZozuVeradi::Popups
