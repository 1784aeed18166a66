#pragma once

namespace ZozuVeradi::Actions {

// Fills the action factory (and, through Components::ComponentTypes, the component
// factory) with the classes of this library. Type names whose class is not built yet get
// a PlaceholderAction. Call once at start-up before a book is loaded; calling it again
// changes nothing, and makers registered earlier for a type are kept.
class ActionTypes {
public:
    static void RegisterAll();
};

}  // namespace ZozuVeradi::Actions
