#pragma once

namespace Engine {
class GameObject;
}

namespace ZozuVeradi {
class Node;
}

namespace ZozuVeradi::Components {

// What a scrolled text needs of the scroll thumb linked to it: placing the thumb on its
// track and showing or hiding it.
class IScrollThumb {
public:
    virtual ~IScrollThumb() = default;
    // Places the thumb for a scroll progress (0 = start, 1 = end; outside while
    // rubber-banding).
    virtual void SetProgress(float value) = 0;
    // The thumb's own scene object; its parent object is shown only while there is
    // something to scroll.
    virtual Engine::GameObject* ThumbObject() const = 0;
    // The node of the thumb's track, or null when it has none.
    virtual Node* TrackNode() const = 0;
};

}  // namespace ZozuVeradi::Components
