#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class AudioClip;
class AudioSource;
class BaseEventData;
class Font;
class GameObject;
}  // namespace Engine

namespace ZozuVeradi::Actions {

struct TapSettings {
    bool animate = false;
    // In the book's language when the data has one for it.
    std::string text;
    std::string fontName;
    float textSize = 10.0f;
    float strokeSize = 0.0f;
    Engine::Color32 textColor{255, 255, 255, 255};
    Engine::Color32 strokeColor{255, 255, 255, 255};
    Engine::Vector2 scale{0.9f, 1.1f};
    std::string audioTag;
    float volume = 1.0f;
    // The tap sound's asset key; empty for none.
    std::string audioKey;

    static TapSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const TapSettings&) const = default;
};

// Makes its target nodes tappable while armed. A press on a target fires "MouseDown"; each
// accepted tap plays the tap sound, floats a short outlined text from the touch point,
// bounces the node when asked to, and fires "Start" and "Complete" (with a bounce,
// "Complete" comes when it has ended).
class TapAction : public ActionOf<TapAction, TapSettings> {
public:
    // A release nearer than this to its press (in square screen pixels) is a tap.
    static constexpr float kMaxTapDistanceSquared = 600.0f;

    // The current App's random source of the floating texts' placement and flight; tests
    // seed it.
    static std::mt19937& Source();
    static void Seed(uint32_t seed);

    TapAction();
    ~TapAction() override;

    void StopPlaying() override;
    void Start() override;
    void Stop() override;
    void Pause() override;
    void Unpause() override;

    // The effects of one accepted tap on `node` at the world point `position`.
    void Tap(Node* node, const Engine::Vector3& position);
    // Pointer handlers registered on the targets' mesh components.
    void DownEvent(Engine::BaseEventData& eventData);
    void TapEvent(Engine::BaseEventData& eventData);
    // Follows the audio manager's category switches while the tap sound plays.
    void OnTagStateChange(const std::string& tag, bool value);

    Engine::Ref<Engine::AudioSource> audioSource;
    std::shared_ptr<Engine::AudioClip> audioClip;
    bool eventAssigned = false;
    bool audioIsPlaying = false;
    // The player's font named fontName; null when there is none.
    std::shared_ptr<Engine::Font> font;
    // The sound holder and the floating texts; destroyed when the action stops.
    std::vector<Engine::Ref<Engine::GameObject>> tempObjects;

protected:
    // Finds the font, subscribes to the tap sound's clip and to the audio tags.
    void Subscribe() override;

private:
    void RemoveListeners();
    void PlaySound();
    void ShowText(Node* node, const Engine::Vector3& position);
    void Bounce(Node* node);
    IAudioManager* Audio() const { return context->audio.Get(); }
    bool SoundCategoryOn() const;
    std::string BounceTag() const;
};

}  // namespace ZozuVeradi::Actions
