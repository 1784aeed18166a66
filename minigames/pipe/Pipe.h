#pragma once
// The tile-rotation board: a picture cut into a grid of tiles that are turned by random
// quarter turns when the board is switched on; each tap turns a tile a further quarter, an
// upright tile locks, and the puzzle is solved when every tile is upright. One board on the
// popup canvas serves every tile-rotation popup of the book.
//
// Randomness: the scramble draws from one generator shared by all boards; tests and scripted
// runs make it repeatable with Pipe::SetRandomSeed.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"

namespace Engine {
class AudioClip;
class AudioSource;
class Canvas;
class RectTransform;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {
class Player;
}

namespace ZozuVeradi::Popups::Pipe {

class Pipe;

// One tile; turns by a quarter on a click.
class Piece : public Engine::Behaviour, public Engine::IPointerClickHandler {
public:
    Engine::Ref<Pipe> pipe;
    bool isStatic = false;
    bool inAnimate = false;
    bool valid = false;
    Engine::Ref<Engine::AudioSource> rotationAudioSource;
    Engine::Ref<Engine::AudioSource> matchAudioSource;

    // The tile stands upright (its angle reads 358, 359, 0 or 1 degrees once rounded).
    bool IsValid() const;
    // The same test on an angle in degrees.
    static bool IsUpright(float degrees);

    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnDisable() override;
};

class Pipe : public Engine::Behaviour {
public:
    // Larger boards are shrunk to this size.
    static constexpr int kMaxWidth = 1024;
    static constexpr int kMaxHeight = 768;
    // Grids beyond this many columns or rows are refused.
    static constexpr int kMaxCells = 32;
    // Timing of the scramble and of a turn, in seconds.
    static constexpr float kScrambleDelay = 1.5f;
    static constexpr float kScrambleSpread = 0.5f;
    static constexpr float kScrambleTurnTime = 0.25f;
    static constexpr float kScrambleBumpTime = 0.12f;
    static constexpr float kReadyDelay = 0.75f;
    static constexpr float kTurnTime = 0.25f;
    static constexpr float kTurnBumpTime = 0.13f;

    Engine::Ref<Player> player;
    Engine::Ref<Engine::RectTransform> board;
    Engine::Ref<Engine::Canvas> pipeCanvas;
    std::shared_ptr<Engine::AudioClip> victoryAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    bool interactable = false;
    std::function<void()> onComplete;
    std::vector<Engine::Ref<Piece>> pieces;
    Engine::Ref<Engine::AudioSource> victoryAudioSource;

    // Builds the tiles of a columns x rows grid over a width x height board; `ignored` lists
    // the fixed cells, counted from 1 along rows from the bottom. A grid outside 1..kMaxCells
    // either way, or a negative size, makes no tiles (logged as an error).
    void Create(std::shared_ptr<Engine::Texture> image, int columns, int rows, int width, int height,
                const std::vector<int>& ignored, std::function<void()> onComplete);
    // Solved when every tile is upright: reports once, after the victory sound when there is one.
    void CheckCompletion();
    void SetSortingOrder(int32_t sortingOrder);

    // Plays a clip through the player's audio manager; null without one or without a clip.
    Engine::AudioSource* Play(const std::shared_ptr<Engine::AudioClip>& clip, std::function<void()> onEnd = {});

    static void SetRandomSeed(std::uint32_t seed);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Scramble();
    void Clear();
    static std::mt19937& Random();
};

}  // namespace ZozuVeradi::Popups::Pipe
