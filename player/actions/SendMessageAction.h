#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace Engine {
class GameObject;
}

namespace ZozuVeradi::Actions {

struct SendMessageSettings {
    // Empty when the data has none.
    std::string method;
    std::string argument;

    static SendMessageSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SendMessageSettings&) const = default;
};

// Sends a method name with a text argument to a scene object by name, then completes. Only
// methods that a class opened to books are delivered (Engine::Messages::SendFromBook); any
// other name is refused with a logged error and the action still completes. Without a target
// the message goes to the player's object, where the app's book-to-app bridge takes
// "RecieveMessage" (spelled so by the books).
class SendMessageAction : public ActionOf<SendMessageAction, SendMessageSettings> {
public:
    // Fires "Start", sends, then Complete.
    void Start() override;

    // Who gets the message: the player's object without a target node; the engine-made
    // object a target node hosts, or none while it hosts nothing; else the node's own object.
    Engine::GameObject* Receiver() const;
};

}  // namespace ZozuVeradi::Actions
