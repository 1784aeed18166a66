/*
 * Changes an Event while it is being raised and checks which handlers still run: handlers are
 * removed, added, raised again from inside, made to throw, or lose the object they are bound to.
 * Lambdas capture the event and the handles by reference, so a handle assigned after Add is still
 * seen when the event fires.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {
class Listener : public Behaviour {
public:
    std::vector<int> got;
    void OnValue(int v) { got.push_back(v); }
};
}  // namespace

TEST(Event, HandlersRemovedWhileRaisedAreNotCalled) {
    Event<int> ev;
    std::vector<std::string> calls;
    EventHandle second = 0, third = 0;
    ev.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        ev.Remove(second);
        third = ev.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = ev.Add([&](int) { calls.push_back("second"); });
    // The first handler removes the second before its turn, and the handler it adds has to wait
    // for a later raise.
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    EXPECT_EQ(ev.count(), 2u);  // first and the one it added
    calls.clear();
    EXPECT_TRUE(ev.Remove(third));
    // This raise adds one more handler, which again is not called during it.
    ev.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2"}));
    EXPECT_FALSE(ev.Remove(second));
}

TEST(Event, HandlerMayRemoveItselfAndRaiseAgain) {
    Event<> ev;
    int count = 0;
    EventHandle self = 0;
    self = ev.Add([&] {
        ++count;
        // The lambda goes on using its captures after this, so the event must keep the handler
        // alive until the call returns.
        ev.Remove(self);
        ev.Raise();  // nested raise: the removed handler is not called again
    });
    int other = 0;
    ev.Add([&] { ++other; });
    ev.Raise();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(other, 2);  // once from the nested raise, once from the outer one
    ev.Raise();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(other, 3);
}

TEST(Event, HandlersOfDestroyedObjectsAreDropped) {
    App app;
    Event<int> ev;
    Listener* l = GameObject::Create("l")->AddComponent<Listener>();
    int plain = 0;
    ev.Add(l, &Listener::OnValue);
    // Covers both ways of binding, a member function of a component and a lambda tied to a
    // GameObject; destroying the object drops both.
    ev.Add(l->gameObject(), [&](int) { ++plain; });
    ev.Raise(7);
    EXPECT_EQ(l->got, (std::vector<int>{7}));
    EXPECT_EQ(plain, 1);
    DestroyImmediate(l->gameObject());
    EXPECT_EQ(ev.count(), 0u);
    ev.Raise(8);  // must not touch the destroyed listener
    EXPECT_EQ(plain, 1);
}

TEST(Event, ExceptionPropagatesAndLeavesTheEventUsable) {
    Event<> ev;
    int calls = 0;
    ev.Add([] { throw std::runtime_error("x"); });
    ev.Add([&] { ++calls; });
    EXPECT_THROW(ev.Raise(), std::runtime_error);
    EXPECT_EQ(ev.count(), 2u);
    ev.Clear();
    EXPECT_TRUE(ev.empty());
    // An empty handler is not stored and yields 0, the value the tests use for a handle not yet
    // set.
    EXPECT_EQ(ev.Add(nullptr), 0u);
}
