#pragma once

#include <string>

#include "player/actions/BaseAction.h"
#include "player/components/KaraokeComponent.h"

namespace ZozuVeradi::Actions {

struct KaraokeSettings {
    std::string tag;
    Components::KaraokeComponent::HighlightType highlightType = Components::KaraokeComponent::HighlightType::Fill;

    static KaraokeSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const KaraokeSettings&) const = default;
};

// Reads a text aloud: plays the narration of the target node's audio component while the
// node's karaoke component highlights the words. One karaoke action of a scene narrates at a
// time; the narration is held while the scene is paused or its tag is off.
class KaraokeAction : public ActionOf<KaraokeAction, KaraokeSettings> {
public:
    using HighlightType = Components::KaraokeComponent::HighlightType;

    void StopPlaying() override;
    void Start() override;
    void Pause() override;
    void Unpause() override;

    void OnTagStateChange(const std::string& changedTag, bool value);

    bool playing = false;

protected:
    // Subscribes to the audio tags.
    void Subscribe() override;

private:
    IAudioManager* Manager() const { return context->audio.Get(); }
    bool TagOn() const;
};

}  // namespace ZozuVeradi::Actions
