/*
 * Plays the narration on a node's audio component and completes when the node's karaoke component
 * calls back. Start first stops the karaoke actions listed in the scene, then plays and installs
 * the callback. The `playing` flag, set by Start and cleared by completion or StopPlaying, decides
 * whether pauses and tag changes reach the audio.
 */
#include "player/actions/KaraokeAction.h"

#include <memory>
#include <vector>

#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"
#include "player/components/AudioComponent.h"

namespace ZozuVeradi::Actions {

// Without an audio manager the tag counts as on.
bool KaraokeAction::TagOn() const {
    IAudioManager* manager = Manager();
    return !manager || manager->Get(tag);
}

KaraokeSettings KaraokeSettings::Read(const MapPtr& data, const BaseAction&) {
    KaraokeSettings s;
    // Values other than "word" leave the default, Fill.
    if (BookData::String(data, "highlight_type", "fill") == "word")
        s.highlightType = Components::KaraokeComponent::HighlightType::Word;
    s.tag = BookData::String(data, "tag");
    return s;
}

void KaraokeAction::Subscribe() {
    BaseAction::Subscribe();
    if (auto* changed = Manager() ? Manager()->TagChanged() : nullptr) {
        // The listener holds a weak reference, so the subscription does not keep the action alive.
        std::weak_ptr<BaseAction> self = weak_from_this();
        changed->Add(life(), [self](const std::string& changedTag, bool value) {
            if (auto me = std::static_pointer_cast<KaraokeAction>(self.lock())) me->OnTagStateChange(changedTag, value);
        });
    }
}

void KaraokeAction::StopPlaying() {
    BaseAction::StopPlaying();
    playing = false;
    Node* target = targetNode.Get();
    Components::AudioComponent* audio = target ? target->Get<Components::AudioComponent>() : nullptr;
    Components::KaraokeComponent* karaoke = target ? target->Get<Components::KaraokeComponent>() : nullptr;
    // Removed before the audio stops, so that stopping cannot count as completing.
    if (audio && karaoke) karaoke->onComplete = nullptr;
    if (audio) audio->Stop();
}

void KaraokeAction::Start() {
    if (Scene* s = scene.Get()) {
        // A copy: stopping may change what the scene lists.
        const std::vector<Scene::ActionPtr> all = s->allSceneActions;
        // The loop does not exclude this action, so a restart ends its own earlier run first.
        for (const Scene::ActionPtr& a : all)
            if (auto* other = dynamic_cast<KaraokeAction*>(a.get())) other->StopPlaying();
    }

    Node* target = targetNode.Get();
    Components::AudioComponent* audio = target ? target->Get<Components::AudioComponent>() : nullptr;
    Components::KaraokeComponent* karaoke = target ? target->Get<Components::KaraokeComponent>() : nullptr;
    // If either component is absent nothing plays and Complete is not reached from here, but the
    // Start relations still fire.
    if (audio && karaoke) {
        karaoke->highlightType = highlightType;
        audio->Play(false);
        playing = true;
        std::weak_ptr<BaseAction> self = weak_from_this();
        karaoke->onComplete = [self] {
            auto me = std::static_pointer_cast<KaraokeAction>(self.lock());
            if (!me || !me->playing) return;
            // Cleared before Complete: if that starts the action again, the new run's `playing`
            // must not be overwritten.
            me->playing = false;
            me->Complete();
        };
        Scene* s = scene.Get();
        // Played and then held, so a later UnPause has something to resume.
        if (!TagOn() || (s && s->IsPaused())) audio->Pause();
    }
    InvokeRelations("Start");
}

void KaraokeAction::Pause() {
    BaseAction::Pause();
    if (!playing) return;
    Node* target = targetNode.Get();
    if (Components::AudioComponent* audio = target ? target->Get<Components::AudioComponent>() : nullptr) audio->Pause();
}

void KaraokeAction::Unpause() {
    BaseAction::Unpause();
    // With the tag off the audio stays held after the scene resumes; OnTagStateChange releases it
    // once the tag turns on.
    if (!playing || !TagOn()) return;
    Node* target = targetNode.Get();
    if (Components::AudioComponent* audio = target ? target->Get<Components::AudioComponent>() : nullptr) audio->UnPause();
}

void KaraokeAction::OnTagStateChange(const std::string& changedTag, bool value) {
    if (!playing || changedTag != tag) return;
    Node* target = targetNode.Get();
    Components::AudioComponent* audio = target ? target->Get<Components::AudioComponent>() : nullptr;
    if (!audio) return;
    if (value) audio->UnPause();
    else audio->Pause();
}

}  // namespace ZozuVeradi::Actions
