/*
 * Draws a card as one quad and turns it over with a chain of tweens: lift, turn to the edge, turn
 * away from the edge with the other picture, lowering. The tweens write the rotation and the
 * distance, and a change of either marks the vertices dirty so that OnPopulateMesh builds the quad
 * again. A tap is only passed to the board, which decides and calls back into FlipTo.
 */
#include "minigames/memory/Card.h"

#include <cmath>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"
#include "foundation/tween/Tween.h"
#include "minigames/memory/MatchGame.h"

namespace ZozuVeradi::Popups::MatchGame {

std::shared_ptr<Engine::Texture> Card::mainTexture() const { return showFrontImage ? frontImage : backImage; }

void Card::SetRotation(float value) {
    if (value == rotation_) return;
    rotation_ = value;
    SetVerticesDirty();
}

void Card::SetDistance(float value) {
    if (value == distance_) return;
    distance_ = value;
    SetVerticesDirty();
}

void Card::FlipTo(bool front, std::function<void()> onComplete) {
    if (animationPlaying || frontSide == front) return;
    // The logical side changes when the turn starts, while showFrontImage follows at the edge;
    // IsFrontSide therefore tells where a turning card will end.
    frontSide = front;
    Flip(std::move(onComplete));
}

void Card::Flip(std::function<void()> onComplete) {
    if (animationPlaying) return;
    // The last sibling draws on top, so the lifted card overlaps its neighbours instead of sliding
    // under them.
    transform()->SetAsLastSibling();
    animationPlaying = true;
    Engine::Ref<Card> self(this);
    // The stages are lambdas copied into one another; the shared pointer lets all copies use a
    // single callback.
    auto done = std::make_shared<std::function<void()>>(std::move(onComplete));

    auto lower = [self, done] {
        Card* c = self.Get();
        if (!c) return;
        c->SetRotation(std::fmod(c->rotation_, 360.0f));
        Tween::Value(kLiftTime)
            ->From(c->distance_)
            .To(0.0f)
            .Ease(Tween::EaseType::easeInQuad)
            .OnUpdate([self](float v) {
                if (Card* card = self.Get()) card->SetDistance(v);
            })
            .OnComplete([self, done] {
                Card* card = self.Get();
                if (!card) return;
                // Cleared before the callback runs, so that the callback may start another turn of
                // this card.
                card->animationPlaying = false;
                if (*done) (*done)();
            })
            .Target(c)
            .Start();
    };
    auto secondHalf = [self, lower](float edge) {
        Card* c = self.Get();
        if (!c) return;
        // At the edge the cosine is 0 and the quad has no width, so the picture can change here
        // without a visible jump.
        c->showFrontImage = c->frontSide;
        c->SetMaterialDirty();
        Tween::Value(kHalfTurnTime)
            ->From(c->rotation_)
            .To(edge + 90.0f)
            .Ease(Tween::EaseType::linear)
            .OnUpdate([self](float v) {
                if (Card* card = self.Get()) card->SetRotation(v);
            })
            .OnComplete(lower)
            .Target(c)
            .Start();
    };
    auto firstHalf = [self, secondHalf] {
        Card* c = self.Get();
        if (!c) return;
        const float r = c->rotation_;
        const float edge = std::fmod(r, 180.0f) + 90.0f;
        Tween::Value(kHalfTurnTime)
            ->From(r)
            .To(edge)
            .Ease(Tween::EaseType::linear)
            .OnUpdate([self](float v) {
                if (Card* card = self.Get()) card->SetRotation(v);
            })
            .OnComplete([secondHalf, edge] { secondHalf(edge); })
            .Target(c)
            .Start();
    };
    // Each stage starts the next on completion and has the card as its target, so the Tween::Stop
    // in OnDisable reaches whichever stage is running.
    Tween::Value(kLiftTime)
        ->From(distance_)
        .To(kLift)
        .Ease(Tween::EaseType::easeOutQuad)
        .OnUpdate([self](float v) {
            if (Card* card = self.Get()) card->SetDistance(v);
        })
        .OnComplete(firstHalf)
        .Target(this)
        .Start();
}

void Card::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    MatchGame* board = matchGame.Get();
    if (board && board->interactable && !animationPlaying) board->FlipCard(this);
}

void Card::OnDisable() {
    Engine::Graphic::OnDisable();
    Tween::Stop(this);
}

void Card::OnPopulateMesh(Engine::VertexHelper& vh) {
    vh.Clear();
    const Engine::Rect r = GetPixelAdjustedRect();
    const float xs[4] = {r.xMin(), r.xMin(), r.xMax(), r.xMax()};
    const float ys[4] = {r.yMin(), r.yMax(), r.yMax(), r.yMin()};
    const Engine::Vector2 uvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // Degrees to radians, pi / 180.
    const float a = rotation_ * 0.017453292f;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    const Engine::Color32 tint(color());
    for (int i = 0; i < 4; ++i) {
        // A slight perspective about the vertical axis: the edge turning away shrinks.
        const float s = distance_ + 1.0f + xs[i] * sinA / -1000.0f;
        // Depth is faked by scale alone, z stays 0. At rotation 90 and distance 0.05 a corner at x
        // = 100 gets s = 1.05 - 0.1 = 0.95, and one at x = -100 gets 1.15.
        vh.AddVert(Engine::Vector3(xs[i] * cosA * s, ys[i] * s, 0.0f), tint, uvs[i]);
    }
    vh.AddTriangle(0, 2, 1);
    vh.AddTriangle(0, 3, 2);
}

}  // namespace ZozuVeradi::Popups::MatchGame
