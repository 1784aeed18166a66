#pragma once

namespace Engine {

// A component that reports the size it wants to the layout groups above it. Values of -1
// mean "no opinion"; the component with the highest priority on an object that gives a value
// decides.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Called from the leaves up before the values are read (horizontal first).
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1.0f; }
    virtual float preferredWidth() const { return -1.0f; }
    virtual float flexibleWidth() const { return -1.0f; }
    virtual float minHeight() const { return -1.0f; }
    virtual float preferredHeight() const { return -1.0f; }
    virtual float flexibleHeight() const { return -1.0f; }
    virtual int layoutPriority() const { return 0; }
};

// A component that places or sizes rect transforms (its children or its own), called from
// the root down after the inputs were gathered.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// An object whose ignoreLayout() is true is left out by the layout groups above it.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace Engine
