/*
 * Answers for a component's name, tag, transform and messages through the game object it is
 * attached to, and takes component memory from the size-class pools.
 */
#include "engine/core/Component.h"

#include "engine/core/BlockPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Transform.h"

namespace Engine {

Component::~Component() = default;

void* Component::operator new(std::size_t size) { return detail::AllocateSized(size); }

// The virtual destructor makes delete through a base pointer pass the full object's size, so the
// block rejoins its own pool: 40 bytes use the 48-byte class both ways.
void Component::operator delete(void* p, std::size_t size) noexcept { detail::FreeSized(p, size); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    return gameObject_ ? gameObject_->name() : Object::name();
}

void Component::SetName(std::string name) {
    if (gameObject_) gameObject_->SetName(std::move(name));
    else Object::SetName(std::move(name));
}

const std::string& Component::tag() const {
    // Static because the caller gets a reference that must outlive this call.
    static const std::string untagged = "Untagged";
    return gameObject_ ? gameObject_->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return this->tag() == tag; }

bool Component::SendMessage(std::string_view method, const std::string& argument, SendMessageOptions options) const {
    return Messages::Send(gameObject_, method, argument, options);
}

std::unique_ptr<Component> Component::Clone() const { return nullptr; }

}  // namespace Engine
