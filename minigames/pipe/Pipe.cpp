/*
 * Runs a rotating-tile puzzle from setup to the solved report. Create cuts the picture into
 * upright tiles; enabling the board then waits, scrambles them and finally opens the board to taps
 * through interactable. An accepted tap turns one tile, and the end of its animation tests the
 * angle and, if it is upright, asks the board whether all tiles are. Solving calls onComplete
 * once. Disabling the board stops its tweens, drops the callback and destroys the tiles, so Create
 * has to run again before the next play.
 */
#include "minigames/pipe/Pipe.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tween/Tween.h"
#include "minigames/GameSounds.h"
#include "player/Player.h"
#include "player/audio/AudioManager.h"

namespace ZozuVeradi::Popups::Pipe {

using MiniGames::DestroySound;

// ---- Piece ----

bool Piece::IsUpright(float degrees) {
    // Angles read back from a rotation wander a little around whole values; the tile counts
    // as upright within two degrees either side.
    float z = std::fmod(degrees, 360.0f);
    if (z < 0.0f) z += 360.0f;
    // Adding 2 shifts the accepted angles to 0 to 3, so one comparison covers both sides of zero:
    // -1.6 becomes 358.4, rounds to 358 and gives 0, while 2 gives 4 and fails.
    const long whole = std::lrint(z);  // halves to even
    return (std::labs(whole) + 2) % 360 < 4;
}

bool Piece::IsValid() const { return IsUpright(transform()->localEulerAngles().z); }

void Piece::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    Pipe* owner = pipe.Get();
    // Taps are dropped while the board is closed, while this tile still turns, and for fixed or
    // locked tiles. The lock is set only after a tap, so a tile the scramble left upright can
    // still be turned away.
    if (!owner || !owner->interactable || inAnimate || isStatic || valid) return;
    // Draws the tile above its neighbours, which could otherwise cover its edges while it is
    // scaled up to 1.1.
    if (Engine::RectTransform* parent = owner->board.Get(); parent && transform()->parent() == parent)
        transform()->SetAsLastSibling();
    rotationAudioSource = owner->Play(owner->rotationAudio);
    inAnimate = true;

    Engine::Ref<Piece> self(this);
    // The angle is read when the bump ends, so the quarter turn started below must be over by
    // then; shortening kTurnBumpTime or lengthening kTurnTime can make the test see a part-turned
    // tile.
    Tween::Scale(this, Pipe::kTurnBumpTime)
        ->To(1.1f, 1.1f)
        .PingPong()
        .OnComplete([self] {
            Piece* p = self.Get();
            if (!p) return;
            p->inAnimate = false;
            p->valid = p->IsValid();
            if (!p->valid) return;
            Pipe* board = p->pipe.Get();
            if (!board) return;
            p->matchAudioSource = board->Play(board->matchAudio);
            board->CheckCompletion();
        })
        .Start();
    Tween::Rotate(this, Pipe::kTurnTime)->ToZ(transform()->localEulerAngles().z + 90.0f).Start();
}

void Piece::OnDisable() {
    DestroySound(rotationAudioSource);
    DestroySound(matchAudioSource);
}

// ---- Pipe ----

std::mt19937& Pipe::Random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

void Pipe::SetRandomSeed(std::uint32_t seed) { Random().seed(seed); }

Engine::AudioSource* Pipe::Play(const std::shared_ptr<Engine::AudioClip>& clip, std::function<void()> onEnd) {
    // A caller that depends on onEnd has to handle a null return itself, as CheckCompletion does:
    // without a clip or an audio manager the callback is dropped.
    if (!clip) return nullptr;
    AudioManager* audio = AudioManager::Of(player.Get());
    return audio ? audio->PlaySoundShot(clip, 1.0f, std::move(onEnd)) : nullptr;
}

void Pipe::Create(std::shared_ptr<Engine::Texture> image, int columns, int rows, int width, int height,
                  const std::vector<int>& ignored, std::function<void()> completion) {
    Clear();
    onComplete = std::move(completion);
    interactable = false;
    if (width > kMaxWidth || height > kMaxHeight) {
        width = kMaxWidth;
        height = kMaxHeight;
    }
    if (width < 0 || height < 0) {
        Engine::Log::Error("Pipe: board size " + std::to_string(width) + " x " + std::to_string(height) +
                           " is negative; no tiles made");
        return;
    }
    Engine::RectTransform* parent = board.Get();
    if (parent) parent->SetSizeDelta(Engine::Vector2(static_cast<float>(width), static_cast<float>(height)));
    // Checked before any division or product: zero columns would divide by zero below, and the
    // limit keeps the tile count at 32 x 32 = 1024 or less.
    if (columns < 1 || rows < 1 || columns > kMaxCells || rows > kMaxCells) {
        Engine::Log::Error("Pipe: a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                           " tiles is out of range (1 to " + std::to_string(kMaxCells) + " each); no tiles made");
        return;
    }
    if (!parent) return;

    // Whole-number division: a width of 1000 in 3 columns gives tiles of 333, leaving 1 unit free
    // at the right edge. The first centre then lies at -500 + 166.5 = -333.5.
    const float cw = static_cast<float>(width / columns);
    const float ch = static_cast<float>(height / rows);
    const float halfW = static_cast<float>(width) / 2.0f;
    const float halfH = static_cast<float>(height) / 2.0f;
    const int layer = gameObject()->layer();
    pieces.reserve(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("Piece " + std::to_string(i + 1), parent);
            go->SetLayer(layer);
            auto* rt = static_cast<Engine::RectTransform*>(go->transform());
            rt->SetSizeDelta(Engine::Vector2(cw, ch));
            rt->SetLocalPosition(Engine::Vector3(cw * static_cast<float>(c) - halfW + cw / 2.0f,
                                                 ch * static_cast<float>(r) - halfH + ch / 2.0f, 0.0f));
            rt->SetLocalScale(Engine::Vector3(1.0f, 1.0f, 1.0f));
            rt->SetLocalEulerAngles(Engine::Vector3(0.0f, 0.0f, 0.0f));
            auto* piece = go->AddComponent<Piece>();
            piece->pipe = this;
            piece->isStatic = std::find(ignored.begin(), ignored.end(), i + 1) != ignored.end();
            auto* picture = go->AddComponent<Engine::RawImage>();
            picture->SetTexture(image);
            picture->SetUvRect(Engine::Rect(static_cast<float>(c) / static_cast<float>(columns),
                                            static_cast<float>(r) / static_cast<float>(rows),
                                            1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows)));
            pieces.emplace_back(piece);
        }
    }
}

void Pipe::OnEnable() {
    Engine::Ref<Pipe> self(this);
    // The delay has the board as its target, so Clear's Tween::Stop(this) cancels it when the
    // board goes off before the scramble.
    Tween::Delay(kScrambleDelay, [self] {
        if (Pipe* p = self.Get()) p->Scramble();
    })->Target(this).Start();
}

void Pipe::Scramble() {
    // A uniform shuffle drawn from the seedable generator.
    std::mt19937& random = Random();
    for (std::size_t i = pieces.size(); i > 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i - 1);
        std::swap(pieces[i - 1], pieces[pick(random)]);
    }
    // With 12 movable tiles the step is about 0.042 s, so the last one starts at about 0.46 s and
    // its turn ends near 0.71 s, before kReadyDelay opens the board at 0.75 s. These times have to
    // be changed together.
    const float step = pieces.empty() ? 0.0f : kScrambleSpread / static_cast<float>(pieces.size());
    float delay = 0.0f;
    std::uniform_int_distribution<int> quarter(0, 3);
    for (const Engine::Ref<Piece>& ref : pieces) {
        Piece* piece = ref.Get();
        if (!piece || piece->isStatic) continue;
        Tween::Scale(piece, kScrambleBumpTime, delay)->To(1.1f, 1.1f).PingPong().Start();
        Tween::Rotate(piece, kScrambleTurnTime, delay)->ToZ(static_cast<float>(quarter(random)) * 90.0f).Start();
        delay += step;
    }
    Engine::Ref<Pipe> self(this);
    Tween::Delay(kReadyDelay, [self] {
        if (Pipe* p = self.Get()) p->interactable = true;
    })->Target(this).Start();
}

void Pipe::CheckCompletion() {
    // A board without tiles is never solved.
    if (pieces.empty()) return;
    // Measures the real angles rather than the valid flags, because fixed tiles and untouched
    // tiles that the scramble left upright do not carry the flag.
    for (const Engine::Ref<Piece>& ref : pieces)
        if (Piece* piece = ref.Get(); piece && !piece->IsValid()) return;
    if (!onComplete) return;
    interactable = false;
    Engine::Ref<Pipe> self(this);
    auto finish = [self] {
        Pipe* p = self.Get();
        if (!p || !p->onComplete) return;
        // Moved out before the call because the callback may switch the board off, and OnDisable
        // would then destroy the function while it runs. The emptied member also stops a second
        // report.
        std::function<void()> done = std::move(p->onComplete);
        p->onComplete = nullptr;
        done();
    };
    DestroySound(victoryAudioSource);
    if (Engine::AudioSource* source = Play(victoryAudio, finish)) {
        victoryAudioSource = source;
        return;
    }
    finish();
}

void Pipe::SetSortingOrder(int32_t sortingOrder) {
    if (Engine::Canvas* c = pipeCanvas.Get()) c->SetSortingOrder(sortingOrder);
}

void Pipe::Clear() {
    Tween::Stop(this);
    for (const Engine::Ref<Piece>& ref : pieces)
        if (Piece* piece = ref.Get()) Tween::Stop(piece);
    pieces.clear();
    if (Engine::RectTransform* parent = board.Get()) {
        for (int i = parent->childCount() - 1; i >= 0; --i)
            Engine::Object::Destroy(parent->GetChild(i)->gameObject());
    }
}

void Pipe::OnDisable() {
    // The victory sound's end would report a popup that is gone.
    DestroySound(victoryAudioSource);
    onComplete = nullptr;
    interactable = false;
    Clear();
}

}  // namespace ZozuVeradi::Popups::Pipe
