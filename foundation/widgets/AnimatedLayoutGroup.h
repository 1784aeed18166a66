#pragma once

#include <map>
#include <memory>
#include <utility>

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "foundation/tween/Tween.h"

// A row or column layout whose children glide to their new places over `time` seconds
// instead of jumping there.
class AnimatedHorizontalOrVerticalLayoutGroup : public Engine::HorizontalOrVerticalLayoutGroup {
public:
    float time = 0.25f;
    bool animate = true;

    // Places one child (nothing for a missing one); with `animate` the child stays where it
    // was and a move tween takes it to its new place on the axis.
    virtual void SetChildAlongAxisAnimated(int index, Engine::RectTransform* rect, int axis, float pos, float size);

protected:
    AnimatedHorizontalOrVerticalLayoutGroup() = default;
    AnimatedHorizontalOrVerticalLayoutGroup(const AnimatedHorizontalOrVerticalLayoutGroup& other)
        : HorizontalOrVerticalLayoutGroup(other), time(other.time), animate(other.animate) {}

    void PlaceChildAlongAxis(Engine::RectTransform* rect, int axis, float pos, float size) override;

private:
    struct Glide {
        float to = 0.0f;
        std::weak_ptr<Tween::Base> tween;
    };
    // Layout runs every update: a child already gliding to the same place keeps its tween
    // rather than being restarted each pass.
    std::map<std::pair<const Engine::RectTransform*, int>, Glide> glides_;
};

class AnimatedHorizontalLayoutGroup : public AnimatedHorizontalOrVerticalLayoutGroup {
public:
    AnimatedHorizontalLayoutGroup() = default;
    AnimatedHorizontalLayoutGroup(const AnimatedHorizontalLayoutGroup& other) = default;
    ENGINE_CLONEABLE(AnimatedHorizontalLayoutGroup)

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};
