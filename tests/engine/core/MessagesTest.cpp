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

const bool g_registered = Messages::Register<Receiver>("OnText", &Receiver::OnText) &&
                          Messages::Register<Receiver>("Ping", &Receiver::Ping) &&
                          Messages::Register<Receiver>("Fail", &Receiver::Fail);

}  // namespace

TEST(Messages, DeliversToEveryRegisteredBehaviourOfTheObject) {
    ASSERT_TRUE(g_registered);
    App app;
    GameObject* go = GameObject::Create("target");
    Receiver* a = go->AddComponent<Receiver>();
    DerivedReceiver* b = go->AddComponent<DerivedReceiver>();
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
    EXPECT_FALSE(Messages::Send(GameObject::Create("plain"), "OnText", "a"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 3u);
    EXPECT_FALSE(Messages::Send(go, "NoSuchMethod", "a", SendMessageOptions::DontRequireReceiver));
    EXPECT_EQ(cap.Count(LogLevel::Error), 3u);
    go->SetActive(false);
    EXPECT_FALSE(Messages::Send(go, "OnText", "hidden", SendMessageOptions::DontRequireReceiver));
    EXPECT_TRUE(r->got.empty());
}

TEST(Messages, ReceiverExceptionIsLogged) {
    App app;
    LogCapture cap;
    GameObject* go = GameObject::Create("target");
    go->AddComponent<Receiver>();
    EXPECT_TRUE(Messages::Send(go, "Fail", "a"));
    EXPECT_TRUE(cap.Contains("receiver failed", LogLevel::Exception));
}
