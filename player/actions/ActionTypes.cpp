#include "player/actions/ActionTypes.h"

#include <memory>
#include <string>

#include "player/ActionFactory.h"
#include "player/actions/MessageReceiverAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/components/ComponentTypes.h"

namespace ZozuVeradi::Actions {

void ActionTypes::RegisterAll() {
    Components::ComponentTypes::RegisterAll();
    if (!ActionFactory::IsRegistered("ReceiverMessage"))
        ActionFactory::RegisterClass<MessageReceiverAction>("ReceiverMessage");
    for (const ActionFactory::TypeInfo& type : ActionFactory::Types()) {
        if (ActionFactory::IsRegistered(type.typeName)) continue;
        std::string className = type.className;
        ActionFactory::Register(type.typeName, [className] {
            return std::shared_ptr<BaseAction>(std::make_shared<PlaceholderAction>(className));
        });
    }
}

}  // namespace ZozuVeradi::Actions
