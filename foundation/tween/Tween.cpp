/*
 * Builds tweens, keeps the started ones in a list owned by the App and advances them from a single
 * updater behaviour. The factories only fill in a tween; Listed later appends it to the list.
 * Group operations and queries go through the list up to its count, and Walk steps the entries and
 * closes the gaps left by stopped ones. Callbacks can append tweens in the middle of a pass, so
 * passes that run callbacks use indexes and reread the count instead of holding iterators.
 */
#include "foundation/tween/Tween.h"

#include <algorithm>
#include <exception>

#include <stdexcept>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace {

// A frame that took 2 s counts as 0.1 s for realDeltaTime, so a stall does not make it jump; the
// scaled time is not capped here.
constexpr float kMaxRealDeltaTime = 0.1f;

// NaN fails the comparison and becomes 0 as well.
float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }

// Visits every listed tween, reading the list length afresh at every step so
// that tweens started by callbacks during the visit are seen too. Slots emptied
// by a running walk are skipped.
template <class Fn>
void ForEachListed(Fn&& fn) {
    Tween::State* s = Tween::current();
    if (!s) return;
    for (int k = 0; k < s->count; ++k) {
        const Tween::TweenPtr& slot = s->tweens[static_cast<std::size_t>(k)];
        if (!slot) continue;
        // Keep the tween alive while its callbacks run.
        Tween::TweenPtr t = slot;
        // The slot reference must not be used after this call: a callback may list a tween and
        // make the vector reallocate.
        fn(t);
    }
}

}  // namespace

// ---- state ----

Tween::State& Tween::state() {
    Engine::App* app = Engine::App::Current();
    if (!app) throw std::logic_error("Tween: there is no App");
    return app->Get<State>();
}

Tween::State* Tween::current() {
    Engine::App* app = Engine::App::Current();
    return app ? app->Find<State>() : nullptr;
}

// ---- Key ----

bool Tween::Key::isComponentOrGameObject() const {
    Engine::Object* o = object_.Get();
    // A destroyed object reads as null, and dynamic_cast of null gives null, so the answer is then
    // false.
    return dynamic_cast<Engine::Component*>(o) != nullptr || dynamic_cast<Engine::GameObject*>(o) != nullptr;
}

Engine::Transform* Tween::Key::transform() const {
    Engine::Object* o = object_.Get();
    if (!o) return nullptr;
    if (auto* c = dynamic_cast<Engine::Component*>(o)) return c->transform();
    if (auto* g = dynamic_cast<Engine::GameObject*>(o)) return g->transform();
    return nullptr;
}

// ---- factories ----

std::shared_ptr<Tween::TweenValue> Tween::Value(float time, float delay) {
    auto t = std::make_shared<TweenValue>();
    t->time = NonNegative(time);
    // The delay is stored as negative running time: a delay of 0.5 starts the clock at -0.5. Move,
    // Rotate and Scale do the same.
    t->runningTime = -delay;
    return t;
}

std::shared_ptr<Tween::TweenMove> Tween::Move(Key target, float time, float delay) {
    auto t = std::make_shared<TweenMove>();
    t->target = std::move(target);
    t->time = NonNegative(time);
    t->runningTime = -delay;
    return t;
}

std::shared_ptr<Tween::TweenRotate> Tween::Rotate(Key target, float time, float delay) {
    auto t = std::make_shared<TweenRotate>();
    t->target = std::move(target);
    t->time = NonNegative(time);
    t->runningTime = -delay;
    return t;
}

std::shared_ptr<Tween::TweenScale> Tween::Scale(Key target, float time, float delay) {
    // A null target is only logged; the tween is still built and returned.
    if (!target) Engine::Log::Info("NUUULLL");
    auto t = std::make_shared<TweenScale>();
    t->target = std::move(target);
    t->time = NonNegative(time);
    t->runningTime = -delay;
    return t;
}

std::shared_ptr<Tween::TweenDelay> Tween::Delay(float time, Action action) {
    auto t = std::make_shared<TweenDelay>();
    t->time = NonNegative(time);
    // The wait is the tween's own length, so the action is simply its completion callback.
    t->onComplete = std::move(action);
    return t;
}

std::shared_ptr<Tween::TweenNextFrame> Tween::NextFrame(Action action) {
    auto t = std::make_shared<TweenNextFrame>();
    // Not zero: a zero-length tween runs its first step inside Start.
    t->time = 1.0f;
    t->onComplete = std::move(action);
    return t;
}

Tween::EaseFunction Tween::GetEaseFunction(EaseType easeType) { return EaseFunction(Ease::Get(easeType)); }

// ---- group operations ----

void Tween::Stop(const Key& target) {
    // Null keys compare equal, and Value and Delay set no target. Without this check a null target
    // would match such tweens; the other group operations return early for the same reason.
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target) t->Stop();
    });
}

void Tween::Stop(const Key& target, const std::string& tag) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target && t->HasTag(tag)) t->Stop();
    });
}

void Tween::Stop(const TagList& tags) {
    for (const std::string& tag : tags) {
        // One pass for each tag. The stop test keeps a tween that carries two of the tags from
        // being stopped twice.
        ForEachListed([&](const TweenPtr& t) {
            if (!t->stop && t->HasTag(tag)) t->Stop();
        });
    }
}

void Tween::StopAll() {
    ForEachListed([](const TweenPtr& t) { t->Stop(); });
}

void Tween::Finish(const Key& target) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target) t->Finish();
    });
}

void Tween::Finish(const Key& target, const std::string& tag) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target && t->HasTag(tag)) t->Finish();
    });
}

void Tween::Iterate(const Key& target, const std::function<void(const TweenPtr&)>& callback) {
    if (!callback) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && (!target || t->target == target)) callback(t);
    });
}

void Tween::Pause(const Key& target) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (t->target == target) t->Pause();
    });
}

void Tween::Pause(const Key& target, const std::string& tag) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target && t->HasTag(tag)) t->Pause();
    });
}

void Tween::Pause(const TagList& tags) {
    for (const std::string& tag : tags) {
        // One pass for each tag, so a tween carrying two of them can get Pause twice.
        ForEachListed([&](const TweenPtr& t) {
            if (!t->stop && t->HasTag(tag)) t->Pause();
        });
    }
}

void Tween::Unpause(const Key& target) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (t->target == target) t->Unpause();
    });
}

void Tween::Unpause(const Key& target, const std::string& tag) {
    if (!target) return;
    ForEachListed([&](const TweenPtr& t) {
        if (!t->stop && t->target == target && t->HasTag(tag)) t->Unpause();
    });
}

void Tween::Unpause(const TagList& tags) {
    for (const std::string& tag : tags) {
        ForEachListed([&](const TweenPtr& t) {
            if (!t->stop && t->HasTag(tag)) t->Unpause();
        });
    }
}

namespace {

// Stopped tweens are not running, even while they wait in the list for the
// next walk to drop them.
bool RunningOn(const Engine::Transform* tr, const std::string* tag) {
    const Tween::State* s = Tween::current();
    if (!s) return false;
    for (int k = 0; k < s->count; ++k) {
        const Tween::Base* t = s->tweens[static_cast<std::size_t>(k)].get();
        // Compares transforms rather than targets, so a component and its scene object give the
        // same answer here, unlike in Stop.
        if (!t || t->stop || t->transform.Get() != tr) continue;
        if (!tag || t->HasTag(*tag)) return true;
    }
    return false;
}

}  // namespace

bool Tween::IsRunning(const Key& target) {
    Engine::Transform* tr = target.transform();
    // The null test matters: a dead target has no transform, and a null one would match tweens
    // that have none either.
    return tr && RunningOn(tr, nullptr);
}

bool Tween::IsRunning(const Key& target, const std::string& tag) {
    Engine::Transform* tr = target.transform();
    return tr && RunningOn(tr, &tag);
}

bool Tween::IsRunning(const TagList& tags) {
    const State* s = current();
    if (tags.empty() || !s) return false;
    for (int k = 0; k < s->count; ++k) {
        const Base* t = s->tweens[static_cast<std::size_t>(k)].get();
        if (!t || t->stop) continue;
        for (const std::string& tag : tags)
            if (t->HasTag(tag)) return true;
    }
    return false;
}

const std::vector<Tween::TweenPtr>& Tween::GetTweens(int& outCount) {
    State& s = state();
    // The vector is longer than this count, and slots below it can be empty while a walk runs. The
    // returned reference is the live list, so starting a tween may reallocate it.
    outCount = s.count;
    return s.tweens;
}

// ---- the list and its walk ----

void Tween::Listed(const TweenPtr& tween) {
    // A second entry would get the tween stepped twice in one walk.
    if (tween->listed_) return;
    State& s = state();
    auto& tweens = s.tweens;
    // Grows 100, 200, 400; the 100 for an empty vector is needed because doubling 0 stays 0.
    if (s.count == static_cast<int>(tweens.size())) tweens.resize(tweens.empty() ? 100 : tweens.size() * 2);
    tweens[static_cast<std::size_t>(s.count)] = tween;
    ++s.count;
    tween->listed_ = true;
}

void Tween::Walk() {
    // A walk started from a callback of the running walk would undo its compaction.
    State* s = current();
    if (!s || s->walking || s->count < 1) return;
    s->deltaTime = Engine::Time::deltaTime();
    s->realDeltaTime = std::min(Engine::Time::unscaledDeltaTime(), kMaxRealDeltaTime);

    auto& tweens = s->tweens;
    // A reference, so tweens listed by callbacks extend the loop below and are compacted with the
    // rest.
    int& count = s->count;
    const std::uint64_t serial = ++s->walkSerial;
    s->walking = true;
    const int m = count;
    // i is the next slot to fill and j the one being read. With A, stopped B and C, A stays in
    // slot 0, B is released, C moves to slot 1 and the count becomes 2.
    int i = 0;
    for (int j = 0; j < count; ++j) {
        Base* t = tweens[static_cast<std::size_t>(j)].get();
        if (!t) continue;
        if (t->stop) {
            // Must be cleared before the reset, which may destroy the tween. If someone still
            // holds it, the cleared flag lets it be listed again.
            t->listed_ = false;
            tweens[static_cast<std::size_t>(j)].reset();
            continue;
        }
        // The index test leaves out tweens appended during this walk; the serial test leaves out
        // one started in this walk that sits in an older slot.
        if (j < m && t->startedInWalk_ != serial) {
            try {
                t->Update();
            } catch (...) {
                // A failing step is logged and ends that tween; the walk goes on.
                Engine::Log::Exception(std::current_exception(), "Tween");
                // Stop can throw too; catching that here lets the compaction carry on.
                try {
                    t->Stop();
                } catch (...) {
                    Engine::Log::Exception(std::current_exception(), "Tween");
                }
            }
        }
        // A tween that stopped during its own step is still kept here; the next walk drops it.
        if (i != j) tweens[static_cast<std::size_t>(i)] = std::move(tweens[static_cast<std::size_t>(j)]);
        ++i;
    }
    // Keeps the rule that slots from count on are empty.
    for (int k = i; k < count; ++k) tweens[static_cast<std::size_t>(k)].reset();
    count = i;
    // Exceptions from a step are caught above, so they cannot leave this set, which would block
    // every later walk.
    s->walking = false;
}

// ---- the updater ----

void Tween::EnsureUpdater() {
    State& s = state();
    auto& instance = s.instance;
    // The reference reads as null once the updater is destroyed, so the next call makes a new one
    // even though initialized is set.
    if (s.initialized && instance) return;
    Engine::GameObject* go = Engine::GameObject::Find("Tween");
    if (!go) go = Engine::GameObject::Create("Tween");
    if (!instance) {
        // Keeps the updater through scene changes, so listed tweens go on being stepped.
        Engine::DontDestroyOnLoad(go);
        instance = go->AddComponent<Tween>();
    }
    s.initialized = true;
}

void Tween::Update() {
    // Only the registered updater walks, so a copied one cannot step tweens twice.
    const State* s = current();
    if (s && s->instance.Get() == this) Walk();
}
