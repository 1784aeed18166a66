/*
 * Slides and fades a tooltip in at the top or bottom edge, and out again on Hide or when its time
 * is up. SetOptions has to come before Show, because the resting place at the bottom depends on
 * the height it computes. The fades and the hide timer are targeted at the tooltip, so Show and
 * Hide can cancel whatever is still running before they start their own. The object is deactivated
 * only when the fade out completes.
 */
#include "player/hud/Hint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/core/CloneMap.h"
#include "engine/core/GameObject.h"
#include "engine/text/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"

namespace ZozuVeradi {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// onHide is left out, because the callback belongs to one showing of the original.
Hint::Hint(const Hint& other)
    : Engine::Behaviour(other),
      text(other.text),
      fonts(other.fonts),
      border(other.border),
      position(other.position),
      width(other.width),
      height(other.height) {}

void Hint::RemapReferences(const Engine::CloneMap& map) {
    map.Remap(text);
    map.Remap(border);
}

Engine::RectTransform* Hint::rectTransform() const { return dynamic_cast<Engine::RectTransform*>(transform()); }

Engine::CanvasGroup* Hint::canvasGroup() const { return GetComponent<Engine::CanvasGroup>(); }

bool Hint::IsShown() const { return gameObject() && gameObject()->activeSelf(); }

int Hint::ScaledFontSize(int fontSize) {
    // Ties go to the even neighbour whatever the floating-point rounding mode is.
    const double x = static_cast<double>(fontSize) * 2.25;
    // Size 10 gives 22.5 and becomes 22, the even neighbour; size 14 gives 31.5 and becomes 32.
    // Multiples of 2.25 are exact in binary at these sizes, so comparing the fraction with 0.5 is
    // reliable.
    const double lower = std::floor(x);
    const double frac = x - lower;
    double r = lower;
    if (frac > 0.5) {
        r = lower + 1.0;
    } else if (frac == 0.5) {
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    return static_cast<int>(r);
}

void Hint::SetOptions(int w, int h, Engine::Color32 color, const std::string& font, int fontSize, bool hasBorder) {
    w = std::clamp(w, 0, 100);
    h = std::clamp(h, 0, 100);

    if (Engine::Text* t = text.Get()) {
        t->SetColor(Engine::Color(color));
        const int size = ScaledFontSize(fontSize);
        t->SetFontSize(size);
        t->SetResizeTextMaxSize(size);
        if (!font.empty()) {
            const std::string wanted = Lower(font);
            std::shared_ptr<Engine::Font> match;
            for (const auto& f : fonts) {
                if (f && Lower(f->name()) == wanted) {
                    match = f;
                    break;
                }
            }
            // With no match this passes a null font instead of keeping the previous one. The check
            // below then picks the first listed font if the text has none.
            t->SetFont(match);
        }
        if (!t->font() && !fonts.empty()) t->SetFont(fonts.front());
    }

    if (Engine::GameObject* b = border.Get()) b->SetActive(hasBorder);

    Engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    // Stays 0 without a parent rect, and the tooltip then gets size 0. The world height can stand
    // for canvas units because one canvas unit is one world unit in the HUD camera's view.
    float parentHeight = 0.0f;
    if (Engine::RectTransform* parent = rt->parentRectTransform()) {
        const auto corners = parent->GetWorldCorners();
        parentHeight = corners[1].y - corners[0].y;
    }
    // The percentages count double, and 0 selects the default. w = 50 gives 100 % of the 16:9
    // width, as 0 does; h = 20 gives 40 % of the parent's height, while 0 gives 20 %.
    width = parentHeight * 16.0f / 9.0f * (w > 0 ? 2.0f * static_cast<float>(w) : 100.0f) / 100.0f;
    height = parentHeight * (h > 0 ? 2.0f * static_cast<float>(h) : 20.0f) / 100.0f;
    rt->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width);
    rt->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, height);
}

void Hint::FadeTo(float alpha, float time, std::function<void()> done) {
    Engine::CanvasGroup* group = canvasGroup();
    if (!group) {
        // Still runs the callback when there is nothing to fade, so Hide can deactivate an object
        // that has no canvas group.
        if (done) done();
        return;
    }
    Engine::Ref<Engine::CanvasGroup> g(group);
    auto tween = Tween::Value(time);
    tween->From(group->alpha()).To(alpha).Target(this).OnUpdate([g](float a) {
        if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
    });
    if (done) tween->OnComplete(std::move(done));
    tween->Start();
}

void Hint::Show(Position where, const std::string& message, float time, std::function<void()> hidden) {
    // The earlier tooltip's callback is taken out before it runs, so it runs exactly once even
    // when it hides or shows a tooltip itself.
    if (onHide) {
        auto previous = std::exchange(onHide, nullptr);
        previous();
    }

    position = where;
    if (Engine::Text* t = text.Get()) t->SetText(message);
    onHide = std::move(hidden);

    // A fade out still running would end by deactivating the tooltip now being shown, and an old
    // timer would hide it early. This follows the callback, which may have started tweens of its
    // own.
    Tween::Stop(Tween::Key(this));
    Engine::GameObject* go = gameObject();
    if (!go->activeSelf()) {
        // Only a hidden tooltip starts from 0; one already on screen keeps its opacity and fades
        // on from there.
        if (Engine::CanvasGroup* group = canvasGroup()) group->SetAlpha(0.0f);
        go->SetActive(true);
    }

    if (Engine::RectTransform* rt = rectTransform()) {
        const bool top = where == Position::Top;
        rt->SetAnchoredPosition(Engine::Vector2(0.0f, top ? kTopStartY : kBottomStartY));
        Tween::Move(this, kSlideTime)
            ->Anchored()
            .ToY(top ? kTopShownY : height + kBottomShownOffset)
            .Ease(Tween::EaseType::easeOutQuart)
            .Start();
    }

    Engine::Ref<Hint> self(this);
    FadeTo(1.0f, kFadeInTime, [self, time] {
        Hint* h = self.Get();
        // The display time counts from the end of the fade in. With a time of 0 or less no timer
        // starts, and the tooltip stays until Hide or the next Show.
        if (!h || time <= 0.0f) return;
        Tween::Delay(time, [self] {
            if (Hint* me = self.Get()) me->Hide();
        })->Target(h).Start();
    });
}

void Hint::Hide() {
    // The callback runs as the hiding begins, not when the tooltip is gone. Emptying onHide first
    // keeps a callback that calls Hide from running itself again.
    if (onHide) {
        auto callback = std::exchange(onHide, nullptr);
        callback();
    }

    // Also cancels the pending timer, which would otherwise hide the tooltip a second time.
    Tween::Stop(Tween::Key(this));

    if (rectTransform()) {
        Tween::Move(this, kSlideTime)
            ->Anchored()
            .ToY(position == Position::Top ? kTopHiddenY : kBottomHiddenY)
            .Ease(Tween::EaseType::easeOutQuart)
            .Start();
    }

    Engine::Ref<Hint> self(this);
    FadeTo(0.0f, kFadeOutTime, [self] {
        if (Hint* h = self.Get()) h->gameObject()->SetActive(false);
    });
}

void Hint::DemoAfterDelay(std::function<void(Hint&)> step) {
    // A tween timer rather than a routine: the tooltip's object is inactive until shown. It is
    // not targeted at the tooltip, so a Show or Hide meanwhile does not cancel it.
    Engine::Ref<Hint> self(this);
    // The step is moved into the timer because it runs a second after this call has returned.
    Tween::Delay(1.0f, [self, step = std::move(step)] {
        if (Hint* h = self.Get()) step(*h);
    })->Start();
}

void Hint::ShowTop() {
    DemoAfterDelay([](Hint& h) {
        // Gives the full 16:9 width, 40 % of the parent's height and a font size of 40 * 2.25 =
        // 90.
        h.SetOptions(50, 20, Engine::Color32(0, 0, 255, 255), std::string(), 40, true);
        h.Show(Position::Top, "Text", 30.0f, nullptr);
    });
}

void Hint::ShowBottom() {
    DemoAfterDelay([](Hint& h) {
        h.SetOptions(50, 20, Engine::Color32(0, 0, 255, 255), std::string(), 40, true);
        h.Show(Position::Bottom, "Text", 30.0f, nullptr);
    });
}

void Hint::HideHint() {
    // Starts hiding after the same one-second delay, whereas Hide starts at once.
    DemoAfterDelay([](Hint& h) { h.Hide(); });
}

}  // namespace ZozuVeradi
