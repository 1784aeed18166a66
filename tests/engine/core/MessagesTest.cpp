/*
 * Registers behaviour methods under string names and checks which objects of a scene get a message
 * sent to such a name. Registration happens in the file-scope constants, so the table is filled
 * before a test body runs and is shared by the tests, while objects are made afresh in each. The
 * receivers note what they get in got; a Send returns whether a receiver was found, and LogCapture
 * counts the errors left by those that found none. The second half adds sends from a book, which
 * reach a method only where its class opened it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

class Receiver : public Behaviour {
public:
    std::vector<std::string> got;
    void OnText(const std::string& s) { got.push_back(s); }
    void Ping() { got.push_back("ping"); }
    void Fail(const std::string&) { throw std::runtime_error("receiver failed"); }
};

class DerivedReceiver : public Receiver {};

class Bystander : public Behaviour {};

// The && chain makes the constant true only if each registration returned true, and the first test
// asserts that. A handler may take a string or, like Ping, nothing.
const bool g_registered = Messages::Register<Receiver>("OnText", &Receiver::OnText) &&
                          Messages::Register<Receiver>("Ping", &Receiver::Ping) &&
                          Messages::Register<Receiver>("Fail", &Receiver::Fail);

}  // namespace

TEST(Messages, DeliversToEveryRegisteredBehaviourOfTheObject) {
    ASSERT_TRUE(g_registered);
    App app;
    GameObject* go = GameObject::Create("target");
    Receiver* a = go->AddComponent<Receiver>();
    // Registers nothing itself; it is reached through the registration of its base class.
    DerivedReceiver* b = go->AddComponent<DerivedReceiver>();
    // Has no handler at all, which must not stop delivery to the others or make Send return false.
    go->AddComponent<Bystander>();
    EXPECT_TRUE(Messages::Send(go, "OnText", "dir|50"));
    EXPECT_TRUE(Messages::Send("target", "Ping"));
    EXPECT_TRUE(go->SendMessage("OnText", "x"));
    EXPECT_EQ(a->got, (std::vector<std::string>{"dir|50", "ping", "x"}));
    EXPECT_EQ(b->got, (std::vector<std::string>{"dir|50", "ping", "x"}));
}

TEST(Messages, UnknownNamesLogAndDoNothing) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("target");
    Receiver* r = go->AddComponent<Receiver>();
    EXPECT_FALSE(Messages::Send(go, "NoSuchMethod", "a"));
    EXPECT_FALSE(Messages::Send("nobody", "OnText", "a"));
    // The method name is known here, but the object has no behaviour to take it, which is the
    // third logged error.
    EXPECT_FALSE(Messages::Send(GameObject::Create("plain"), "OnText", "a"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 3u);
    // DontRequireReceiver only silences the log; the result is still false, so the count stays at
    // 3.
    EXPECT_FALSE(Messages::Send(go, "NoSuchMethod", "a", SendMessageOptions::DontRequireReceiver));
    EXPECT_EQ(cap.Count(LogLevel::Error), 3u);
    // An inactive object counts as having no receiver, even for a method that it does register.
    go->SetActive(false);
    EXPECT_FALSE(Messages::Send(go, "OnText", "hidden", SendMessageOptions::DontRequireReceiver));
    EXPECT_TRUE(r->got.empty());
}

TEST(Messages, ReceiverExceptionIsLogged) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("target");
    go->AddComponent<Receiver>();
    // The exception does not leave Send. The result is still true because a receiver was found,
    // whatever became of the call.
    EXPECT_TRUE(Messages::Send(go, "Fail", "a"));
    EXPECT_TRUE(cap.Contains("receiver failed", LogLevel::Exception));
}

namespace {

// A class that takes one method from books and keeps another for the app's own callbacks.
class BookFacing : public Behaviour {
public:
    std::vector<std::string> got;
    void Greet(const std::string& s) { got.push_back("greet " + s); }
    void Hook(const std::string& s) { got.push_back("hook " + s); }
};

// Answers "Greet" too, but only as an internal callback.
class InternalOnly : public Behaviour {
public:
    std::vector<std::string> got;
    void Greet(const std::string& s) { got.push_back("greet " + s); }
};

// Derives from the book-facing class and registers its own, internal, "Greet".
class DerivedInternal : public BookFacing {
public:
    void Greet(const std::string& s) { got.push_back("derived " + s); }
};

// Greet is held by three classes but opened for one. The last call repeats BookFacing without
// opening it, so its place after the opening call matters.
const bool g_bookRegistered = Messages::RegisterOpenToBooks<BookFacing>("Greet", &BookFacing::Greet) &&
                              Messages::Register<BookFacing>("Hook", &BookFacing::Hook) &&
                              Messages::Register<InternalOnly>("Greet", &InternalOnly::Greet) &&
                              Messages::Register<DerivedInternal>("Greet", &DerivedInternal::Greet) &&
                              // Registering again without opening leaves the method open.
                              Messages::Register<BookFacing>("Greet", &BookFacing::Greet);

}  // namespace

TEST(Messages, BookReachesOnlyOpenedMethods) {
    ASSERT_TRUE(g_bookRegistered);
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("host");
    BookFacing* r = go->AddComponent<BookFacing>();
    // Asks by name alone, so one class that opened Greet is enough, although two others registered
    // it closed.
    EXPECT_TRUE(Messages::IsOpenToBooks("Greet"));
    EXPECT_FALSE(Messages::IsOpenToBooks("Hook"));
    EXPECT_FALSE(Messages::IsOpenToBooks("NoSuchMethod"));

    EXPECT_TRUE(Messages::SendFromBook(go, "Greet", "a"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
    // An internal callback and an unknown name: refused, logged, not delivered.
    for (const char* refused : {"Hook", "NoSuchMethod", ""}) {
        EXPECT_FALSE(Messages::SendFromBook(go, refused, "b")) << refused;
        EXPECT_TRUE(cap.Contains(std::string("SendMessage ") + refused + " refused", LogLevel::Error)) << refused;
    }
    // One error for each of the three refused names; the successful send before them logged
    // nothing.
    EXPECT_EQ(cap.Count(LogLevel::Error), 3u);
    EXPECT_EQ(r->got, (std::vector<std::string>{"greet a"}));
    // The app itself still reaches the internal one.
    EXPECT_TRUE(Messages::Send(go, "Hook", "c"));
    EXPECT_EQ(r->got.back(), "hook c");
}

TEST(Messages, OpeningIsPerClassNotPerName) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("host");
    BookFacing* open = go->AddComponent<BookFacing>();
    InternalOnly* internal = go->AddComponent<InternalOnly>();
    DerivedInternal* derived = go->AddComponent<DerivedInternal>();

    // DerivedInternal is a BookFacing too, but its own closed registration takes precedence over
    // the open one of its base, so the book reaches neither version of Greet on it.
    EXPECT_TRUE(Messages::SendFromBook(go, "Greet", "book"));
    EXPECT_EQ(open->got, (std::vector<std::string>{"greet book"}));
    EXPECT_TRUE(internal->got.empty());
    EXPECT_TRUE(derived->got.empty());

    EXPECT_TRUE(Messages::Send(go, "Greet", "app"));
    EXPECT_EQ(open->got.back(), "greet app");
    EXPECT_EQ(internal->got, (std::vector<std::string>{"greet app"}));
    // Exactly one entry: the most derived registration is called and the base handler is not run
    // as well.
    EXPECT_EQ(derived->got, (std::vector<std::string>{"derived app"}));
}

TEST(Messages, OpenedMethodWithoutReceiverOnTheTargetIsLogged) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("bare");
    InternalOnly* internal = go->AddComponent<InternalOnly>();
    // Greet is open as a name, yet the only behaviour here holds it closed, so the send ends
    // without a receiver. The null target below ends the same way, with a false result and one
    // error.
    EXPECT_FALSE(Messages::SendFromBook(go, "Greet", "x"));
    EXPECT_FALSE(Messages::SendFromBook(nullptr, "Greet", "x"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(internal->got.empty());
}
