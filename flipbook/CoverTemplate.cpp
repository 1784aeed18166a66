#include "flipbook/CoverTemplate.h"

#include "flipbook/Cover.h"

namespace FlipBook {

Cover* CreateCover(Engine::Transform* parent) {
    Engine::GameObject* go = Engine::GameObject::Create("Cover", parent);
    return go->AddComponent<Cover>();
}

}  // namespace FlipBook
