// A book's own send-message action, with no target, reaches the bridge on the player's object.

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/platform/SignalHub.h"
#include "player/Player.h"
#include "player/actions/SendMessageAction.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "store/ads/AdSignals.h"
#include "tests/player/actions/FlowTestSupport.h"

namespace {

using namespace flowtest;
using AdButton = VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal;
using ZozuVeradi::Actions::SendMessageAction;

// Covers the whole path from a book's action table to the bridge. The bridge sits on the same
// object as the player, and each action is given that player by hand before Start sends its
// message.
class BookToBridgeTest : public FlowTest {};

TEST_F(BookToBridgeTest, TheSendMessageActionOfABookRunsTheCommand) {
  Engine::GameObject* playerObject = Engine::GameObject::Create("Player");
  auto* player = playerObject->AddComponent<ZozuVeradi::Player>();
  playerObject->AddComponent<BookEditorAPIHandler>();

  // The numbers 1 and 2 are the ids by which Get finds the two actions below.
  Scene* s = Build1({Table("SendMessage", 1, {}, {"method", "RecieveMessage", "argument", "method=veruEntered"}),
                     Table("SendMessage", 2, {}, {"method", "RecieveMessage", "argument", "method=OnHideBanner"})});
  ASSERT_NE(s, nullptr);
  s->gameObject()->SetActive(true);
  auto* entered = Get<SendMessageAction>(1);
  auto* banner = Get<SendMessageAction>(2);
  ASSERT_NE(entered, nullptr);
  ASSERT_NE(banner, nullptr);
  entered->player = player;
  banner->player = player;

  int raised = 0;
  auto handle = BookEditorAPIHandler::VeruSceneEntered().Add([&raised] { ++raised; });
  std::vector<bool> got;
  auto signal = Engine::SignalHub::Get<AdButton>().AddListener([&got](bool show) { got.push_back(show); });
  entered->Start();
  banner->Start();
  // Both handlers refer to local variables, so they are removed before those go out of scope.
  BookEditorAPIHandler::VeruSceneEntered().Remove(handle);
  Engine::SignalHub::Get<AdButton>().RemoveListener(signal);

  EXPECT_EQ(raised, 1);
  // Exactly one false: the hide command dispatched once, and "veruEntered" sent nothing through
  // this signal.
  EXPECT_EQ(got, std::vector<bool>{false});
  // The bridge logs an error for a refused or unknown message, so zero errors means both texts
  // were accepted.
  EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

}  // namespace
