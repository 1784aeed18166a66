#include "player/actions/TimerAction.h"

#include <algorithm>

#include "foundation/tween/TweenDelay.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

void TimerAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (std::shared_ptr<Tween::Base> pending = std::move(tween)) pending->Stop();
    tween = nullptr;
}

void TimerAction::Start() {
    StopPlaying();
    BaseAction::Start();
    // A "Start" relation may have restarted or stopped us meanwhile; the latest start wins.
    StopPlaying();

    std::weak_ptr<BaseAction> self = weak_from_this();
    auto delay = Tween::Delay(std::max(time, 0.0f), [self] {
        auto me = std::static_pointer_cast<TimerAction>(self.lock());
        if (!me) return;
        me->tween = nullptr;
        me->Complete();
    });
    Scene* s = scene.Get();
    if (s) delay->Tags({s->tweenSceneTag});
    // Stored first: a zero delay completes inside Start and clears it again.
    tween = delay;
    delay->Start();
    if (tween == delay && s && s->IsPaused()) delay->Pause();
}

}  // namespace ZozuVeradi::Actions
