#pragma once

namespace ZozuVeradi::Components {

// Fills the component factory with the classes of this library; type names whose class
// is not built yet get a PlaceholderComponent. Calling it again changes nothing, and
// makers registered earlier for a type are kept.
class ComponentTypes {
public:
    static void RegisterAll();
};

}  // namespace ZozuVeradi::Components
