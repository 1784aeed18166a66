#include "engine/core/Object.h"

#include <atomic>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

namespace {
int NextInstanceId() {
    static std::atomic<int> next{0};
    return ++next;
}
}  // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)), instanceId_(NextInstanceId()), token_(std::make_shared<detail::ObjectToken>()) {
    token_->object = this;
}

Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() { token_->object = nullptr; }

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
