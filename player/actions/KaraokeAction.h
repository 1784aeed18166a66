#pragma once

#include <string>

#include "player/actions/BaseAction.h"
#include "player/components/KaraokeComponent.h"

namespace ZozuVeradi {
class AudioManager;
}

namespace ZozuVeradi::Actions {

// Reads a text aloud: plays the narration of the target node's audio component while the
// node's karaoke component highlights the words. One karaoke action of a scene narrates at a
// time; the narration is held while the scene is paused or its tag is off.
class KaraokeAction : public BaseAction {
public:
    using HighlightType = Components::KaraokeComponent::HighlightType;

    void Initialize(const MapPtr& data) override;
    void StopPlaying() override;
    void Start() override;
    void Pause() override;
    void Unpause() override;

    void OnTagStateChange(const std::string& changedTag, bool value);

    std::string tag;
    bool playing = false;
    HighlightType highlightType = HighlightType::Fill;

private:
    AudioManager* Manager() const;
    bool TagOn() const;
};

}  // namespace ZozuVeradi::Actions
