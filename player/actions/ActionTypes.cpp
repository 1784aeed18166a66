#include "player/actions/ActionTypes.h"

#include <memory>
#include <string>

#include "player/tree/ActionFactory.h"
#include "player/actions/AudioAction.h"
#include "player/actions/ConditionAction.h"
#include "player/actions/CounterAction.h"
#include "player/actions/GroupAction.h"
#include "player/actions/HideShowAction.h"
#include "player/actions/KaraokeAction.h"
#include "player/actions/MessageReceiverAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/actions/RandomAction.h"
#include "player/actions/SequenceAction.h"
#include "player/actions/SetParentAction.h"
#include "player/actions/TapAction.h"
#include "player/actions/TimerAction.h"
#include "player/actions/TransformAction.h"
#include "player/actions/TunnelAction.h"
#include "player/actions/VolumeAction.h"
#include "player/components/ComponentTypes.h"

namespace ZozuVeradi::Actions {

void ActionTypes::RegisterAll() {
    Components::ComponentTypes::RegisterAll();
    if (!ActionFactory::IsRegistered("ReceiverMessage"))
        ActionFactory::RegisterClass<MessageReceiverAction>("ReceiverMessage");
    if (!ActionFactory::IsRegistered("Group")) ActionFactory::RegisterClass<GroupAction>("Group");
    if (!ActionFactory::IsRegistered("Sequence")) ActionFactory::RegisterClass<SequenceAction>("Sequence");
    if (!ActionFactory::IsRegistered("Random")) ActionFactory::RegisterClass<RandomAction>("Random");
    if (!ActionFactory::IsRegistered("Counter")) ActionFactory::RegisterClass<CounterAction>("Counter");
    if (!ActionFactory::IsRegistered("Timer")) ActionFactory::RegisterClass<TimerAction>("Timer");
    if (!ActionFactory::IsRegistered("Tunnel")) ActionFactory::RegisterClass<TunnelAction>("Tunnel");
    if (!ActionFactory::IsRegistered("Condition")) ActionFactory::RegisterClass<ConditionAction>("Condition");
    if (!ActionFactory::IsRegistered("HideShow")) ActionFactory::RegisterClass<HideShowAction>("HideShow");
    if (!ActionFactory::IsRegistered("SetParent")) ActionFactory::RegisterClass<SetParentAction>("SetParent");
    if (!ActionFactory::IsRegistered("TapTween")) ActionFactory::RegisterClass<TapAction>("TapTween");
    if (!ActionFactory::IsRegistered("Transform")) ActionFactory::RegisterClass<TransformAction>("Transform");
    if (!ActionFactory::IsRegistered("Audio")) ActionFactory::RegisterClass<AudioAction>("Audio");
    if (!ActionFactory::IsRegistered("Volume")) ActionFactory::RegisterClass<VolumeAction>("Volume");
    if (!ActionFactory::IsRegistered("Karaoke")) ActionFactory::RegisterClass<KaraokeAction>("Karaoke");
    for (const ActionFactory::TypeInfo& type : ActionFactory::Types()) {
        if (ActionFactory::IsRegistered(type.typeName)) continue;
        std::string className = type.className;
        ActionFactory::Register(type.typeName, [className] {
            return std::shared_ptr<BaseAction>(std::make_shared<PlaceholderAction>(className));
        });
    }
}

}  // namespace ZozuVeradi::Actions
