/*
 * Keeps one flag, `active`, which Start raises and Stop and a reset lower once the base has done
 * its part; Run fires "Complete" whatever the flag says, so a caller has to test it first.
 */
#include "player/actions/MessageReceiverAction.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

MessageReceiverSettings MessageReceiverSettings::Read(const MapPtr& data, const BaseAction&) {
  return MessageReceiverSettings{BookData::String(data, "method")};
}

void MessageReceiverAction::Start() {
  BaseAction::Start();
  active = true;
}

void MessageReceiverAction::Stop() {
  BaseAction::Stop();
  active = false;
}

void MessageReceiverAction::ResetAction() {
  BaseAction::ResetAction();
  active = false;
}

void MessageReceiverAction::Run() { InvokeRelations("Complete"); }

}  // namespace ZozuVeradi::Actions
