/*
 * Runs the memory game from deal to win. Create lays out shuffled, face-down cards; enabling the
 * object shows them for a moment and then opens the board to taps. FlipCard takes the two cards of
 * a turn and Resolve judges them once the second lies face up. The turn's state is in
 * interactable, openCard and won. Create has to come before the object is enabled, since OnEnable
 * turns the cards it finds and OnDisable destroys them.
 */
#include "minigames/memory/MatchGame.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tween/Tween.h"
#include "minigames/GameSounds.h"
#include "minigames/memory/Card.h"
#include "player/Player.h"
#include "player/audio/AudioManager.h"

namespace ZozuVeradi::Popups::MatchGame {

using MiniGames::DestroySound;

std::mt19937& MatchGame::Random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

void MatchGame::SetRandomSeed(std::uint32_t seed) { Random().seed(seed); }

std::vector<int32_t> MatchGame::DealOrder(int32_t cells, int32_t kinds) {
    // Also keeps the modulo below from dividing by zero. For 6 cells and 2 kinds the loop gives 0
    // 0 1 1 0 0: the third pair starts again at kind 0.
    if (cells <= 0 || kinds <= 0) return {};
    std::vector<int32_t> values(static_cast<std::size_t>(cells), 0);
    for (int32_t i = 0; i < cells / 2; ++i) {
        values[static_cast<std::size_t>(2 * i)] = i % kinds;
        values[static_cast<std::size_t>(2 * i + 1)] = i % kinds;
    }
    return values;
}

// Returns null when there is no clip or no audio manager; callers just store the result, so a
// silent game needs no special case.
Engine::AudioSource* MatchGame::Play(const std::shared_ptr<Engine::AudioClip>& clip) {
    if (!clip) return nullptr;
    AudioManager* audio = AudioManager::Of(player.Get());
    return audio ? audio->PlaySoundShot(clip, 1.0f) : nullptr;
}

void MatchGame::Create(const std::vector<std::shared_ptr<MatchGamePopup::Card>>& kinds,
                       std::function<void()> completion) {
    Clear();
    onComplete = std::move(completion);
    if (Engine::RawImage* picture = background.Get()) picture->SetTexture(backgroundTexture);
    openCard = nullptr;
    interactable = false;
    won = false;

    // Besides bounding the deal to 144 cards, this keeps zero out of the divisions by columns and
    // rows below.
    if (columns < 1 || rows < 1 || columns > kMaxCells || rows > kMaxCells) {
        Engine::Log::Error("MatchGame: a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                           " cards is out of range (1 to " + std::to_string(kMaxCells) + " each); no cards dealt");
        return;
    }
    // Without card kinds there is nothing to show on a face.
    std::vector<int32_t> values = DealOrder(columns * rows, static_cast<int32_t>(kinds.size()));
    Engine::Canvas* parentCanvas = board.Get();
    if (values.empty() || !parentCanvas) return;

    std::mt19937& random = Random();
    // Fisher-Yates shuffle from the end: the pick includes position i - 1 itself, so a card may
    // also stay where it is.
    for (std::size_t i = values.size(); i > 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i - 1);
        std::swap(values[i - 1], values[pick(random)]);
    }

    const float cw = kBoardWidth / static_cast<float>(columns);
    const float ch = kBoardHeight / static_cast<float>(rows);
    float w = cw - static_cast<float>(padding) * kPaddingStep;
    float h = ch - static_cast<float>(padding) * kPaddingStep;
    // Shrinks one side to keep the card's proportions. A 4 x 3 grid with padding 1 leaves 308.4 x
    // 308.4 per cell; a 200 x 300 card is narrower than that, so w becomes 200 * 308.4 / 300 =
    // 205.6. With both card sizes at 0 the ratio is 0 / 0, both comparisons fail and the card
    // fills the space.
    if (h / w > cardHeight / cardWidth) h = cardHeight * w / cardWidth;
    else if (w / h > cardWidth / cardHeight) w = cardWidth * h / cardHeight;
    // A gap wider than the cell leaves nothing to draw rather than a turned-out quad.
    w = std::max(w, 0.0f);
    h = std::max(h, 0.0f);

    const int layer = gameObject()->layer();
    cards.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int32_t cell = static_cast<int32_t>(i);
        Engine::GameObject* go =
            Engine::GameObject::Create<Engine::RectTransform>("Card " + std::to_string(cell), parentCanvas->transform());
        go->SetLayer(layer);
        auto* rt = static_cast<Engine::RectTransform*>(go->transform());
        rt->SetLocalScale(Engine::Vector3(1.0f, 1.0f, 1.0f));
        rt->SetSizeDelta(Engine::Vector2(w, h));
        // Centres the grid on the canvas origin: with 4 columns of 358.4 the x positions are
        // -537.6, -179.2, 179.2 and 537.6.
        rt->SetLocalPosition(Engine::Vector3(
            cw * static_cast<float>(cell % columns) - cw * static_cast<float>(columns - 1) * 0.5f,
            ch * static_cast<float>(cell / columns) - ch * static_cast<float>(rows - 1) * 0.5f, 0.0f));
        auto* card = go->AddComponent<Card>();
        // The index is in range because DealOrder reduces it modulo the number of kinds. A null
        // kind still gets its card, only without face and sounds.
        const MatchGamePopup::Card* kind = kinds[static_cast<std::size_t>(values[i])].get();
        card->matchGame = this;
        card->cardIndex = values[i];
        card->backImage = backside;
        if (kind) {
            card->frontImage = kind->image;
            card->audio1 = kind->audio1;
            card->audio2 = kind->audio2;
            card->matchAudio = kind->matchAudio;
            card->winning = kind->winning;
        }
        cards.emplace_back(card);
    }
}

void MatchGame::OnEnable() {
    interactable = false;
    for (const Engine::Ref<Card>& ref : cards)
        if (Card* card = ref.Get()) card->FlipTo(true);
    Engine::Ref<MatchGame> self(this);
    // The preview must outlast a card's 0.44 s turn, because FlipTo ignores a request that arrives
    // while the card is still turning and the card would stay face up.
    Tween::Delay(kPreviewTime, [self] {
        MatchGame* game = self.Get();
        if (!game) return;
        for (const Engine::Ref<Card>& ref : game->cards)
            if (Card* card = ref.Get()) card->FlipTo(false);
        // Taps wait 0.5 s more, just longer than the turn back takes.
        Tween::Delay(kReadyDelay, [self] {
            if (MatchGame* g = self.Get()) g->interactable = true;
        })->Target(game).Start();
    })->Target(this).Start();
}

void MatchGame::FlipCard(Card* card) {
    // Covers a second tap on the open card as well as taps on pairs already found.
    if (!card || card->IsFrontSide()) return;
    Card* first = openCard.Get();
    if (!first) {
        flip1audioSource = Play(card->audio1 ? card->audio1 : rotationAudio);
        // The board stays open to taps here, so the second card may be chosen while the first is
        // still turning.
        openCard = card;
        card->FlipTo(true);
        return;
    }
    flip2audioSource = Play(card->audio2 ? card->audio2 : rotationAudio);
    // Shut until Resolve has dealt with the pair; otherwise a third card could join the turn.
    interactable = false;
    Engine::Ref<MatchGame> self(this);
    Engine::Ref<Card> second(card);
    card->FlipTo(true, [self, second] {
        MatchGame* game = self.Get();
        if (game && second) game->Resolve(second.Get());
    });
}

void MatchGame::Resolve(Card* card) {
    Card* first = openCard.Get();
    Engine::Ref<MatchGame> self(this);
    if (first && first->cardIndex == card->cardIndex) {
        // The win is settled first, because both the sounds and the step after them depend on it.
        CheckWinCondition(card);
        if (won) victoryAudioSource = Play(victoryAudio);
        openCard = nullptr;
        const std::shared_ptr<Engine::AudioClip>& pairSound = card->matchAudio ? card->matchAudio : matchAudio;
        if (!pairSound) {
            if (won) GameComplete();
            else interactable = true;
            return;
        }
        matchAudioSource = Play(pairSound);
        float wait = pairSound->length();
        // Waits for the longer sound: a 1 s pair sound with a 3 s victory sound delays the
        // completion by 3 s, while a pair that does not win waits 1 s.
        if (won && victoryAudio && victoryAudio->length() > wait) wait = victoryAudio->length();
        Tween::Delay(wait, [self] {
            MatchGame* game = self.Get();
            if (!game) return;
            if (game->won) game->GameComplete();
            else game->interactable = true;
        })->Target(this).Start();
        return;
    }
    Engine::Ref<Card> second(card);
    Tween::Delay(kMismatchDelay, [self, second] {
        MatchGame* game = self.Get();
        Card* c = second.Get();
        if (!game || !c) return;
        // The first card is still in openCard, which is kept through the delay for this purpose
        // and emptied only when the second card has turned back.
        if (Card* open = game->openCard.Get()) open->FlipTo(false);
        c->FlipTo(false, [self] {
            MatchGame* g = self.Get();
            if (!g) return;
            g->interactable = true;
            g->openCard = nullptr;
        });
    })->Target(this).Start();
}

void MatchGame::CheckWinCondition(Card* card) {
    // Under One a matched pair of a winning kind ends the game at once; other pairs fall through
    // to the test for a full board, which wins under either rule.
    if (winCondition == MatchGamePopup::WinCondition::One && card->winning) {
        won = true;
        return;
    }
    won = std::all_of(cards.begin(), cards.end(), [](const Engine::Ref<Card>& ref) {
        const Card* c = ref.Get();
        return c && c->IsFrontSide();
    });
}

void MatchGame::GameComplete() {
    if (onComplete) onComplete();
}

void MatchGame::SetSortingOrder(int32_t sortingOrder) {
    if (Engine::Canvas* c = board.Get()) c->SetSortingOrder(sortingOrder);
}

void MatchGame::Clear() {
    for (const Engine::Ref<Card>& ref : cards)
        if (Card* card = ref.Get()) Engine::Object::Destroy(card->gameObject());
    cards.clear();
    openCard = nullptr;
}

void MatchGame::OnDisable() {
    // Stops the pending delays first, as they target this board and would otherwise act on a game
    // whose cards are about to be destroyed.
    Tween::Stop(this);
    DestroySound(flip1audioSource);
    DestroySound(flip2audioSource);
    DestroySound(matchAudioSource);
    DestroySound(victoryAudioSource);
    interactable = false;
    Clear();
}

}  // namespace ZozuVeradi::Popups::MatchGame
