#pragma once
// The tooltip box of a HUD: a text in a box, with an optional frame, that slides in at the top
// or bottom of the screen and fades out again, on its own after a given time or when told.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Color32.h"

namespace Engine {
class CanvasGroup;
class Font;
class GameObject;
class RectTransform;
class Text;
}  // namespace Engine

namespace ZozuVeradi {

// Lives on a rect transform that also carries a canvas group; inactive until the first Show.
class Hint : public Engine::Behaviour {
public:
    enum class Position : int32_t { Top = 0, Bottom = 1 };

    // Slide and fade timings.
    static constexpr float kSlideTime = 0.5f;
    static constexpr float kFadeInTime = 0.25f;
    static constexpr float kFadeOutTime = 0.1f;
    // Anchored positions (the box hangs from the top centre of its parent).
    static constexpr float kTopStartY = 1250.0f;
    static constexpr float kTopShownY = -100.0f;
    static constexpr float kTopHiddenY = 150.0f;
    static constexpr float kBottomStartY = -1600.0f;
    static constexpr float kBottomShownOffset = -1436.0f;
    static constexpr float kBottomHiddenY = -2000.0f;

    Hint() = default;
    Hint(const Hint& other);
    ENGINE_CLONEABLE(Hint)
    void RemapReferences(const Engine::CloneMap& map) override;

    // Width and height are in steps of 2 % of the parent's 16:9 width and of its height (0:
    // the full 16:9 width, 20 % of the height); the font size is in the book's units (x 2.25).
    // An empty font name keeps the text's font.
    void SetOptions(int width, int height, Engine::Color32 color, const std::string& font, int fontSize,
                    bool border);
    // Any earlier tooltip's callback runs first. time 0 keeps the tooltip until Hide.
    void Show(Position where, const std::string& message, float time, std::function<void()> hidden);
    void Hide();

    // Demonstration hooks for binding to controls: each waits 1 s first.
    void ShowTop();
    void ShowBottom();
    void HideHint();

    // The tooltip is on screen (or sliding in or out).
    bool IsShown() const;

    Engine::RectTransform* rectTransform() const;
    Engine::CanvasGroup* canvasGroup() const;

    // Font size for a size in book units: x 2.25, halves rounded to the even neighbour.
    static int ScaledFontSize(int fontSize);

    Engine::Ref<Engine::Text> text;
    std::vector<std::shared_ptr<Engine::Font>> fonts;
    Engine::Ref<Engine::GameObject> border;
    Position position = Position::Top;
    std::function<void()> onHide;
    float width = 0.0f;
    float height = 0.0f;

private:
    void DemoAfterDelay(std::function<void(Hint&)> step);
    void FadeTo(float alpha, float time, std::function<void()> done);
};

}  // namespace ZozuVeradi
