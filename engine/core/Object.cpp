#include "engine/core/Object.h"

#include <atomic>
#include <typeinfo>

#include "engine/core/BlockPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

namespace {
int NextInstanceId() {
    static std::atomic<int> next{0};
    return ++next;
}

// Innermost watch of this thread; watches nest with the calls that make them.
thread_local detail::DestroyWatch* t_watches = nullptr;
}  // namespace

namespace detail {

DestroyWatch::DestroyWatch(Object** items, std::size_t count) : items_(items), count_(count), next_(t_watches) {
    t_watches = this;
}

DestroyWatch::~DestroyWatch() { t_watches = next_; }

void DestroyWatch::Forget(const Object* gone) {
    for (DestroyWatch* w = t_watches; w; w = w->next_)
        for (std::size_t i = 0; i < w->count_; ++i)
            if (w->items_[i] == gone) w->items_[i] = nullptr;
}

}  // namespace detail

Object::Object() : Object(std::string()) {}

Object::Object(std::string name) : name_(std::move(name)), instanceId_(NextInstanceId()) {}

Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
    if (token_) token_->object = nullptr;
    detail::DestroyWatch::Forget(this);
}

namespace detail {

TokenPtr TokenPtr::Make() { return TokenPtr(new (PoolFor<ObjectToken>::Allocate()) ObjectToken); }

void TokenPtr::Free(ObjectToken* t) noexcept {
    t->~ObjectToken();
    PoolFor<ObjectToken>::Free(t);
}

}  // namespace detail

void Object::MakeToken() const {
    token_ = detail::TokenPtr::Make();
    // A token first asked for after destruction must read null like every earlier one.
    if (!invalidated_) token_->object = const_cast<Object*>(this);
}

std::string Object::TypeName() const {
    return Demangle(typeid(*this).name());
}

void Object::OnDestroyObject() { Invalidate(); }

namespace {
// Scene objects belong to the world that made them; anything else to the current one.
World& WorldOf(Object* obj) {
    if (auto* go = dynamic_cast<GameObject*>(obj)) return go->world();
    if (auto* c = dynamic_cast<Component*>(obj); c && c->gameObject()) return c->gameObject()->world();
    return World::Current();
}
}  // namespace

void Object::Destroy(Object* obj, float delay) {
    if (obj) WorldOf(obj).ScheduleDestroy(obj, delay);
}

void Object::DestroyImmediate(Object* obj) {
    if (obj) WorldOf(obj).DestroyNow(obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (obj) WorldOf(obj).DontDestroyOnLoad(obj);
}

void Destroy(Object* obj, float delay) { Object::Destroy(obj, delay); }
void DestroyImmediate(Object* obj) { Object::DestroyImmediate(obj); }
void DontDestroyOnLoad(Object* obj) { Object::DontDestroyOnLoad(obj); }

}  // namespace Engine
