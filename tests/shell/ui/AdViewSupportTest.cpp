// The promotion views' handlers on the shell's moments: removed per event, all at once, or
// with their holder.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Event.h"
#include "shell/ui/AdViewSupport.h"

namespace ShellTest {
namespace {

using Scripts::Advertising::AdMoments;

// Exercises AdMoments, which puts handlers on engine events and takes them off again, through
// plain counters and the events' own handler counts. One test takes the handlers off by event and
// then by destroying the holder, the other from inside a running handler. Each step raises the
// events again, so a handler that stayed behind would show up as a higher count.
TEST(AdMomentsTest, HandlersGoPerEventAllAtOnceOrWithTheirHolder) {
  Engine::Event<> menu;
  Engine::Event<> change;
  int menus = 0, changes = 0;
  auto moments = std::make_unique<AdMoments>();
  moments->Add(menu, nullptr, [&menus] { ++menus; });
  moments->Add(change, nullptr, [&changes] { ++changes; });
  // Adds 10 rather than 1 so the sum tells the two handlers apart: 1 + 10 = 11 after one raise, 22
  // after two.
  moments->Add(change, nullptr, [&changes] { changes += 10; });
  menu.Raise();
  change.Raise();
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(changes, 11);

  moments->Remove(menu);
  menu.Raise();
  change.Raise();
  EXPECT_EQ(menus, 1) << "removed";
  EXPECT_EQ(changes, 22) << "the other event keeps its handlers";
  EXPECT_EQ(menu.count(), 0u);

  // Put back after the removal, so the holder has a handler on both events when it is destroyed.
  moments->Add(menu, nullptr, [&menus] { ++menus; });
  moments.reset();
  menu.Raise();
  change.Raise();
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(changes, 22);
  EXPECT_EQ(menu.count() + change.count(), 0u) << "nothing is left behind by a destroyed holder";
}

TEST(AdMomentsTest, AHandlerMayRemoveItsOwnEventWhileItIsRaised) {
  Engine::Event<> menu;
  AdMoments moments;
  int runs = 0;
  moments.Add(menu, nullptr, [&] {
    ++runs;
    // The handler takes itself off in the middle of Raise, so the event has to survive losing the
    // entry it is calling.
    moments.Remove(menu);
  });
  menu.Raise();
  menu.Raise();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace ShellTest
