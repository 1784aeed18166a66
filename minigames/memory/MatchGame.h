#pragma once
// The memory-card board: deals the cards in pairs, shows them all for a moment, then runs the
// turns (two cards a turn; a pair stays face up, a mismatch turns back) and reports the win.
// One board on the popup canvas serves every memory-card popup of the book.
//
// Randomness: the deal draws from one generator shared by all boards; tests and scripted runs
// make it repeatable with MatchGame::SetRandomSeed.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "minigames/memory/MatchGamePopup.h"

namespace Engine {
class AudioClip;
class AudioSource;
class Canvas;
class RawImage;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {
class Player;
}

namespace ZozuVeradi::Popups::MatchGame {

class Card;

class MatchGame : public Engine::Behaviour {
public:
    // The card area, in units.
    static constexpr float kBoardWidth = 1433.6f;
    static constexpr float kBoardHeight = 1075.2f;
    static constexpr float kPaddingStep = 50.0f;
    // Grids beyond this many columns or rows are refused.
    static constexpr int kMaxCells = 12;
    static constexpr float kPreviewTime = 2.0f;
    static constexpr float kReadyDelay = 0.5f;
    static constexpr float kMismatchDelay = 0.5f;

    Engine::Ref<Player> player;
    Engine::Ref<Engine::RawImage> background;
    Engine::Ref<Engine::Canvas> board;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t padding = 1;
    float cardWidth = 0.0f;
    float cardHeight = 0.0f;
    MatchGamePopup::WinCondition winCondition = MatchGamePopup::WinCondition::All;
    std::shared_ptr<Engine::AudioClip> victoryAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    std::shared_ptr<Engine::Texture> backgroundTexture;
    std::shared_ptr<Engine::Texture> backside;
    bool interactable = false;
    std::vector<Engine::Ref<Card>> cards;
    Engine::Ref<Card> openCard;
    bool won = false;
    Engine::Ref<Engine::AudioSource> flip1audioSource;
    Engine::Ref<Engine::AudioSource> flip2audioSource;
    Engine::Ref<Engine::AudioSource> matchAudioSource;
    Engine::Ref<Engine::AudioSource> victoryAudioSource;
    std::function<void()> onComplete;

    // Deals columns x rows cards, pair p showing kind p mod (number of kinds). No kinds, or a
    // grid outside 1..kMaxCells either way, deals nothing (the grid is logged as an error).
    void Create(const std::vector<std::shared_ptr<MatchGamePopup::Card>>& kinds, std::function<void()> onComplete);
    // A tap on a card (the card asks only while the board takes taps and it is not turning).
    void FlipCard(Card* card);
    void SetSortingOrder(int32_t sortingOrder);

    // The kind of each cell before the shuffle: pairs in order, an odd last cell of kind 0.
    static std::vector<int32_t> DealOrder(int32_t cells, int32_t kinds);

    static void SetRandomSeed(std::uint32_t seed);

    void OnEnable() override;
    void OnDisable() override;

private:
    void CheckWinCondition(Card* card);
    void GameComplete();
    void Resolve(Card* card);
    void Clear();
    Engine::AudioSource* Play(const std::shared_ptr<Engine::AudioClip>& clip);
    static std::mt19937& Random();
};

}  // namespace ZozuVeradi::Popups::MatchGame
