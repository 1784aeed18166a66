#include "player/actions/MessageReceiverAction.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

void MessageReceiverAction::Initialize(const MapPtr& data) {
  BaseAction::Initialize(data);
  method = BookData::String(data, "method");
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
