#pragma once

#include <string>

#include "player/PlayerServices.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct MessageReceiverSettings {
  std::string method;

  static MessageReceiverSettings Read(const MapPtr& data, const BaseAction& owner);
  bool operator==(const MessageReceiverSettings&) const = default;
};

// The book's end of a message from the app: the player's CallMethod runs the first active
// receiver of a method name, which fires its "Complete" exit.
class MessageReceiverAction : public ActionOf<MessageReceiverAction, MessageReceiverSettings>,
                              public IMessageReceiver {
 public:
  // Fires "Start", then the receiver listens.
  void Start() override;
  void Stop() override;
  void ResetAction() override;
  // Fires "Complete" without stopping anything.
  void Run();

  const std::string& Method() const { return method; }
  bool Active() const { return active; }

  IMessageReceiver* AsMessageReceiver() override { return this; }
  const std::string& ReceiverMethod() const override { return method; }
  bool ReceiverActive() const override { return active; }
  void RunReceiver() override { Run(); }

  bool active = false;
};

}  // namespace ZozuVeradi::Actions
