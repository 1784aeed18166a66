/*
 * Runs a single fade that carries an audio action's volume from its present value to the
 * configured one. Start replaces a fade already under way, and completion clears the stored tween
 * before relations run.
 */
#include "player/actions/VolumeAction.h"

#include <algorithm>
#include <functional>

#include "foundation/tween/TweenValue.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/actions/AudioAction.h"

namespace ZozuVeradi::Actions {

VolumeSettings VolumeSettings::Read(const MapPtr& data, const BaseAction&) {
    // A missing "action" becomes -1, which Start rejects before any lookup.
    return VolumeSettings{BookData::Int(data, "action", -1), BookData::Float(data, "volume", 1.0f)};
}

void VolumeAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (std::shared_ptr<Tween::Base> running = std::move(tween)) running->Stop();
    tween = nullptr;
}

void VolumeAction::Start() {
    StopPlaying();
    BaseAction::Start();

    Project* proj = project.Get();
    if (soundActionId < 0 || !proj) return;
    auto audio = std::dynamic_pointer_cast<AudioAction>(proj->GetAction(soundActionId));
    if (!audio) return;

    // The fade keeps neither action alive; if the sound goes, its updates do nothing.
    std::weak_ptr<AudioAction> sound = audio;
    std::weak_ptr<BaseAction> self = weak_from_this();
    auto fade = Tween::Value(std::max(time, 0.0f));
    fade->From(audio->Volume()).To(volume);
    fade->OnUpdate(std::function<void(float)>([sound](float v) {
        if (auto a = sound.lock()) a->SetVolume(v);
    }));
    Scene* s = scene.Get();
    if (s) fade->Tags({s->tweenSceneTag});
    fade->Target(Tween::Key(audio.get()));
    fade->OnComplete([self] {
        auto me = std::static_pointer_cast<VolumeAction>(self.lock());
        if (!me) return;
        me->tween = nullptr;
        me->Complete();
    });
    // Stored before Start because a zero-length fade can complete inside it and clear the member;
    // the comparison below then skips the pause.
    tween = fade;
    fade->Start();
    if (tween == fade && s && s->IsPaused()) fade->Pause();
}

}  // namespace ZozuVeradi::Actions
