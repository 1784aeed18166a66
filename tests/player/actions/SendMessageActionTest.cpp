/*
 * The tests start a send-message action and check which object got the message, in what order it
 * came between the exits, and what was logged. Sinks sit on the player's object, on a page node
 * and on an engine-made object, so a message that goes astray is seen at the wrong one. Page or
 * HostPage builds the page, shows it and gives the action its player, and only then can it be
 * started. In the cases started here "Complete" fires even if nothing could be delivered.
 */
#include "player/actions/SendMessageAction.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "player/EngineObjectRegistry.h"
#include "player/Player.h"
#include "player/components/EngineObjectComponent.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::LogLevel;
using ZozuVeradi::EngineObjectRegistry;
using ZozuVeradi::EngineObjectTemplate;
using ZozuVeradi::Actions::SendMessageAction;
using ZozuVeradi::Components::EngineObjectComponent;

namespace {

// A behaviour that takes "PageGreeting" from books and keeps "PageHook" for the app.
class PageSink : public Engine::Behaviour {
public:
    // What this one sink received, oldest first. The prefix tells which of the two methods was
    // called.
    std::vector<std::string> got;
    // Also writes to the journal the probes use, so a test can see the message between "start 10"
    // and "start 11". The pointer is checked because the sink can be called when no journal is
    // set.
    void PageGreeting(const std::string& s) {
        got.push_back("greeting " + s);
        if (ProbeAction::journal) ProbeAction::journal->push_back("message " + s);
    }
    void PageHook(const std::string& s) { got.push_back("hook " + s); }
};

// Runs while the program's static objects are set up, before the tests. Only the first name is
// opened to books; the second is registered for the app's own calls. The && skips the second
// registration if the first fails, and SetUp then reports it.
const bool g_sinkRegistered = Engine::Messages::RegisterOpenToBooks<PageSink>("PageGreeting", &PageSink::PageGreeting) &&
                              Engine::Messages::Register<PageSink>("PageHook", &PageSink::PageHook);

class SendMessageActionTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_TRUE(g_sinkRegistered);
        // An engine-made object that takes book messages.
        EngineObjectRegistry::Register(kSinkPath, [] {
            // Two steps: the outer function makes the template for the path, and the inner one
            // builds a new object with a sink below the parent it is given, once for each
            // placement.
            return std::make_shared<EngineObjectTemplate>(kSinkPath, [](Engine::Transform* parent) {
                Engine::GameObject* root = Engine::GameObject::Create("MessageSink", parent);
                root->AddComponent<PageSink>();
                return root;
            });
        });
        playerObject = Engine::GameObject::Create("Player");
        player = playerObject->AddComponent<ZozuVeradi::Player>();
        playerSink = playerObject->AddComponent<PageSink>();
    }

    // Send-message 1 fires "Start" into probe 10 and "Complete" into probe 11; node 50 carries
    // a sink of its own.
    SendMessageAction* Page(const std::vector<Value>& keys) {
        Value send = Table("SendMessage", 1, {Rel(10, "Start", "Start"), Rel(11, "Start", "Complete")});
        // The list holds key, value, key, value. An odd last entry would be ignored.
        for (std::size_t i = 0; i + 1 < keys.size(); i += 2) send.AsMap()->Set(keys[i], keys[i + 1]);
        Scene* s = Build1({send, ProbeTable(10), ProbeTable(11)},
                          {NodeTable(50)});
        // Returns null when some part of the page is missing, so callers assert the result before
        // using it.
        if (!s) return nullptr;
        // Shown: messages reach only active objects.
        s->gameObject()->SetActive(true);
        Node* node = project->GetNode(50);
        if (!node) return nullptr;
        // Node 50 has a sink even where it is not the target, so that tests can prove it got
        // nothing.
        nodeSink = node->gameObject()->AddComponent<PageSink>();
        auto* a = Get<SendMessageAction>(1);
        if (a) a->player = player;
        return a;
    }

    // The registry is shared by the whole program, so the path is taken out again before the base
    // class cleans up.
    void TearDown() override {
        EngineObjectRegistry::Unregister(kSinkPath);
        FlowTest::TearDown();
    }

    // Node 60 hosts the engine-made object at `path` (below the registry's folder).
    SendMessageAction* HostPage(const std::string& path, std::vector<Value> keys) {
        // The action targets node 60, the host. The host's own object gets a sink too, which must
        // stay empty when the placed object is the receiver.
        Value send = Table("SendMessage", 1, {Rel(10, "Start", "Start"), Rel(11, "Start", "Complete")}, {"object", 60});
        for (std::size_t i = 0; i + 1 < keys.size(); i += 2) send.AsMap()->Set(keys[i], keys[i + 1]);
        Value host = NodeTable(60, {"components", Value::Map({"engine_object", Value::Map({"path", path})})});
        Scene* s = Build1({send, ProbeTable(10), ProbeTable(11)}, {host});
        if (!s) return nullptr;
        s->gameObject()->SetActive(true);
        Node* node = project->GetNode(60);
        if (!node) return nullptr;
        nodeSink = node->gameObject()->AddComponent<PageSink>();
        auto* a = Get<SendMessageAction>(1);
        if (a) a->player = player;
        return a;
    }
    // The host is looked up as the node's mesh component and then narrowed, so a mesh component of
    // another kind gives null. Node 60 itself must exist, so use this only after HostPage.
    EngineObjectComponent* Host() const {
        return dynamic_cast<EngineObjectComponent*>(project->GetNode(60)->Get<ZozuVeradi::Components::MeshComponent>());
    }

    // Book tables give only the part below the registry's folder, "Test/MessageSink", and the
    // registry is asked for the full path.
    static inline const std::string kSinkPath = "ZozuVeradi/EngineObjects/Test/MessageSink";
    Engine::GameObject* playerObject = nullptr;
    ZozuVeradi::Player* player = nullptr;
    PageSink* playerSink = nullptr;
    PageSink* nodeSink = nullptr;
};

}  // namespace

TEST_F(SendMessageActionTest, OpenedMethodReachesThePlayersObjectThenCompletes) {
    // The argument looks like a list of settings but is passed on as one unchanged text.
    SendMessageAction* a = Page({"method", "PageGreeting", "argument", "method=analytics event=open"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Receiver(), playerObject);
    a->Start();
    EXPECT_EQ(playerSink->got, (std::vector<std::string>{"greeting method=analytics event=open"}));
    EXPECT_TRUE(nodeSink->got.empty());
    // "Start" fires before the message goes, "Complete" after it.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "message method=analytics event=open", "start 11"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(SendMessageActionTest, NamesNotOpenToBooksAreRefusedLoggedAndStillComplete) {
    struct Case {
        std::vector<Value> keys;
        const char* logged;
    };
    // An internal callback of a class on the object, a name nobody registered, and no name.
    const Case cases[] = {
        {{"method", "PageHook", "argument", "x"}, "SendMessage PageHook refused"},
        {{"method", "UnzipProgressCallback", "argument", "x|50"}, "SendMessage UnzipProgressCallback refused"},
        {{"argument", "x"}, "SendMessage  refused"},
    };
    for (const Case& c : cases) {
        SendMessageAction* a = Page(c.keys);
        ASSERT_NE(a, nullptr);
        // The log keeps growing through the loop, so each case compares with the count just before
        // its own start. One refusal must add exactly one error.
        const std::size_t before = log.Count(LogLevel::Error);
        a->Start();
        EXPECT_TRUE(playerSink->got.empty()) << c.logged;
        EXPECT_EQ(log.Count(LogLevel::Error), before + 1) << c.logged;
        EXPECT_TRUE(log.Contains(c.logged, LogLevel::Error)) << c.logged;
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 11"})) << c.logged;
    }
    // The app's own code still reaches the internal callback.
    EXPECT_TRUE(Engine::Messages::Send(playerObject, "PageHook", "app"));
    EXPECT_EQ(playerSink->got, (std::vector<std::string>{"hook app"}));
}

TEST_F(SendMessageActionTest, TargetNodeGetsItInsteadOfThePlayer) {
    SendMessageAction* a = Page({"method", "PageGreeting", "argument", "hi", "object", 50});
    ASSERT_NE(a, nullptr);
    // An "object" key in the table replaces the player's object as the receiver.
    EXPECT_EQ(a->Receiver(), project->GetNode(50)->gameObject());
    a->Start();
    EXPECT_EQ(nodeSink->got, (std::vector<std::string>{"greeting hi"}));
    EXPECT_TRUE(playerSink->got.empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "message hi", "start 11"}));
}

TEST_F(SendMessageActionTest, MissingArgumentSendsAnEmptyText) {
    SendMessageAction* a = Page({"method", "PageGreeting"});
    ASSERT_NE(a, nullptr);
    // Entered through InvokeMethod instead of Start, which must send the message as well. The
    // missing argument arrives as empty text, hence the trailing space in "greeting ".
    a->InvokeMethod("On");
    EXPECT_EQ(playerSink->got, (std::vector<std::string>{"greeting "}));
}

TEST_F(SendMessageActionTest, WithoutPlayerNothingIsSentButItCompletes) {
    SendMessageAction* a = Page({"method", "PageGreeting", "argument", "x"});
    ASSERT_NE(a, nullptr);
    // Page has set the player, so it is taken away afterwards. Without a target node and without a
    // player there is no receiver at all.
    a->player = nullptr;
    EXPECT_EQ(a->Receiver(), nullptr);
    a->Start();
    EXPECT_TRUE(playerSink->got.empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 11"}));
}

TEST_F(SendMessageActionTest, EngineObjectHostPassesItToTheObjectItPlaced) {
    SendMessageAction* a = HostPage("Test/MessageSink", {"method", "PageGreeting", "argument", "to the copy"});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Host(), nullptr);
    // The object the host made from the template. Its sink was added by the template, so it is a
    // different one from the sink on the host node.
    Engine::GameObject* copy = Host()->Instance();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(a->Receiver(), copy);
    a->Start();
    auto* copySink = copy->GetComponent<PageSink>();
    ASSERT_NE(copySink, nullptr);
    EXPECT_EQ(copySink->got, (std::vector<std::string>{"greeting to the copy"}));
    // Neither the host node's own object nor the player's.
    EXPECT_TRUE(nodeSink->got.empty());
    EXPECT_TRUE(playerSink->got.empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "message to the copy", "start 11"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(SendMessageActionTest, EngineObjectHostWithoutObjectSendsNothingButCompletes) {
    // A path without a template, and a host switched off (its copy goes with the disable).
    for (bool hidden : {false, true}) {
        SendMessageAction* a = HostPage(hidden ? "Test/MessageSink" : "Test/Nothing", {"method", "PageGreeting"});
        ASSERT_NE(a, nullptr);
        ASSERT_NE(Host(), nullptr);
        // The path has a template here, so an object was placed and disappears with the disable.
        // In the other round there was never one to begin with.
        if (hidden) Host()->SetEnabled(false);
        EXPECT_EQ(Host()->Instance(), nullptr) << hidden;
        EXPECT_EQ(a->Receiver(), nullptr) << hidden;
        a->Start();
        EXPECT_TRUE(nodeSink->got.empty()) << hidden;
        EXPECT_TRUE(playerSink->got.empty()) << hidden;
        EXPECT_EQ(Take(), (std::vector<std::string>{"start 10", "start 11"})) << hidden;
    }
    // Checked once for both rounds: a missing receiver is passed over silently, unlike a refused
    // method name, which logs an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
