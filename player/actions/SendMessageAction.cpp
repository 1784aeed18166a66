/*
 * Delivers a method name and a text argument from the book's data to one game object. The receiver
 * is worked out at each start, after the "Start" relations have run, so it reflects the tree as
 * they left it.
 */
#include "player/actions/SendMessageAction.h"

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "player/Player.h"
#include "player/components/EngineObjectComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

namespace {

// Whether the node's mesh is an engine-object host; `hosted` is then the engine-made object
// it placed (null while it placed none).
bool HostedObject(const Node& node, Engine::GameObject*& hosted) {
    // A node without a mesh gives a null cast and so counts as no host.
    auto* host = dynamic_cast<Components::EngineObjectComponent*>(node.Get<Components::MeshComponent>());
    hosted = host ? host->Instance() : nullptr;
    return host != nullptr;
}

}  // namespace

SendMessageSettings SendMessageSettings::Read(const MapPtr& data, const BaseAction&) {
    return SendMessageSettings{BookData::String(data, "method"), BookData::String(data, "argument")};
}

Engine::GameObject* SendMessageAction::Receiver() const {
    Node* node = targetNode.Get();
    if (!node) {
        Player* p = player.Get();
        return p ? p->gameObject() : nullptr;
    }
    Engine::GameObject* hosted = nullptr;
    // An empty host returns null here instead of falling back to the node's own object; Start then
    // sends nothing and still completes.
    if (HostedObject(*node, hosted)) return hosted;
    return node->gameObject();
}

void SendMessageAction::Start() {
    BaseAction::Start();
    if (Engine::GameObject* target = Receiver()) Engine::Messages::SendFromBook(target, method, argument);
    Complete();
}

}  // namespace ZozuVeradi::Actions
