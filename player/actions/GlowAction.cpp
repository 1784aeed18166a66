/*
 * Drives four shader floats of a glow mesh through one tween per pass. Start calls Play, which
 * builds the pass from a copy of the settings; its completion reaches PassEnded, which completes
 * the action or, for a loop, plays again at once or after a wait. The member tween holds whichever
 * of pass or wait is current, so pausing and stopping act on both alike, and code that follows a
 * tween's Start must check that it is still the current one.
 */
#include "player/actions/GlowAction.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "player/actions/EaseNames.h"
#include "player/components/GlowMeshComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// A Vector3 gives its x and y; a value of another kind falls back to def, as a missing key does.
Engine::Vector2 ReadPair(const MapPtr& data, std::string_view key, Engine::Vector2 def) {
    const Value* v = BookData::Find(data, key);
    if (!v) return def;
    if (v->kind() == ValueKind::Vector2) return v->AsVector2();
    if (v->kind() == ValueKind::Vector3) return {v->AsVector3().x, v->AsVector3().y};
    return def;
}

float Lerp(const Engine::Vector2& pair, float f) { return pair.x + (pair.y - pair.x) * f; }

}  // namespace

GlowSettings GlowSettings::Read(const MapPtr& data, const BaseAction&) {
    GlowSettings s;
    const EaseNames::Result ease = EaseNames::Read(data);
    s.easeType = ease.ease;
    // The struct defaults stay from here on, among them opacity (0, 0), while a missing "opacity"
    // key read below gives (1, 1).
    if (!ease.readOn) return s;
    s.size = ReadPair(data, "size", {0.0f, 0.0f});
    s.opacity = ReadPair(data, "opacity", {1.0f, 1.0f});
    s.center = ReadPair(data, "center", {0.0f, 0.0f});
    s.power = ReadPair(data, "power", {0.0f, 0.0f});
    // NaN goes to the lower end as well.
    auto clampPower = [](float v) { return v > kMinPower ? std::min(v, kMaxPower) : kMinPower; };
    // A missing "power" is (0, 0) and becomes (0.0001, 0.0001); 5000 becomes 1000.
    s.power = {clampPower(s.power.x), clampPower(s.power.y)};
    s.interval = BookData::Float(data, "interval", 0.0f);
    s.loop = BookData::Bool(data, "loop", false);
    s.pingPong = BookData::Bool(data, "ping_pong", false);
    return s;
}

Components::GlowMeshComponent* GlowAction::Glow() const {
    Node* n = targetNode.Get();
    return n ? dynamic_cast<Components::GlowMeshComponent*>(n->nodeMesh.Get()) : nullptr;
}

void GlowAction::Start() {
    BaseAction::Start();
    Play();
}

void GlowAction::Play() {
    Components::GlowMeshComponent* glow = Glow();
    if (!glow) return;
    // Looping passes clear tween before they call Play, so this branch is for a Play that cuts in
    // on a pass or wait, and the glow is not hidden between passes.
    if (std::shared_ptr<Tween::Base> old = std::move(tween)) {
        const bool running = !old->stop && !old->paused;
        old->Stop();
        if (running) glow->Hide();
    }

    Engine::Ref<Components::GlowMeshComponent> target(glow);
    // A copy, so the pass keeps the values it began with and its update needs no access to the
    // action.
    const GlowSettings values = settings();
    auto pass = Tween::Value(time);
    pass->Ease(easeType).SetPingPong(pingPong).Target(Tween::Key(targetNode.Get()));
    Scene* s = scene.Get();
    if (s) pass->Tags({s->tweenSceneTag});
    pass->OnUpdate([target, values](float f) {
        Components::GlowMeshComponent* g = target.Get();
        if (!g) return;
        for (const auto& m : g->MaterialsClone()) {
            if (!m) continue;
            m->SetFloat("_Opacity", Lerp(values.opacity, f));
            m->SetFloat("_Center", Lerp(values.center, f));
            m->SetFloat("_Size", Lerp(values.size, f));
            m->SetFloat("_Pow", Lerp(values.power, f));
        }
    });
    // Weak, since the action owns the tween and the tween its callback: a strong pointer would
    // keep both alive.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    pass->OnComplete([weak] {
        if (auto me = std::static_pointer_cast<GlowAction>(weak.lock())) me->PassEnded();
    });
    // Kept first: a pass of no time ends inside its own Start.
    tween = pass;
    pass->Start();
    // If the pass ended inside Start, PassEnded has already run and tween is null or the next
    // wait, which is paused there.
    if (tween == pass && s && s->IsPaused()) pass->Pause();
}

void GlowAction::PassEnded() {
    tween = nullptr;
    if (!loop) {
        Complete();
        return;
    }
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto again = [weak] {
        auto me = std::static_pointer_cast<GlowAction>(weak.lock());
        if (!me) return;
        me->tween = nullptr;
        me->Play();
    };
    std::shared_ptr<Tween::Base> wait;
    if (interval > 0.0f) {
        wait = Tween::Delay(interval, again);
    } else if (time > 0.0f) {
        // The pass ended in the tween walk: the next one starts there and is first stepped in
        // the next frame.
        Play();
        return;
    } else {
        // A pass of no time ends inside its own Start: the next one waits a frame.
        wait = Tween::NextFrame(again);
    }
    Scene* s = scene.Get();
    if (s) wait->Tags({s->tweenSceneTag});
    tween = wait;
    wait->Start();
    if (tween == wait && s && s->IsPaused()) wait->Pause();
}

void GlowAction::Pause() {
    BaseAction::Pause();
    if (tween) tween->Pause();
}

void GlowAction::Unpause() {
    BaseAction::Unpause();
    if (tween) tween->Unpause();
}

void GlowAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (Components::GlowMeshComponent* glow = Glow()) glow->Hide();
    // Moved out first, so tween is already null while Stop runs.
    if (std::shared_ptr<Tween::Base> pending = std::move(tween)) pending->Stop();
    tween = nullptr;
}

}  // namespace ZozuVeradi::Actions
