#pragma once
// The store client against the local test store on the loopback: a fresh app over a private
// folder (see ServicesFixture), a test access key, the debug log on and captured.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "foundation/formats/NDebug.h"
#include "store/client/AccountManager.h"
#include "store/client/StoreSettings.h"
#include "tests/services/ServicesFixture.h"
#include "tools/teststore/TestStore.h"

namespace StoreTest {

class StoreClientFixture : public ServicesTest::ServicesFixture {
 protected:
  // Not a real key: the tests only check that it travels and is never logged.
  static constexpr const char* kAccessKey = "T3stAccessKey0x9";

  void SetUp() override {
    ServicesFixture::SetUp();
    VodoZadud::AppSettings::appVersion = "1.6.0";
    NDebug::debugMode = true;
    capture_ = std::make_unique<Engine::LogCapture>();
    server_ = std::make_unique<TestStore::Server>();
    ASSERT_GT(server_->Start(0), 0);
    server_->SetAccessKey(kAccessKey);
    savedUrl_ = VodoZadud::StoreSettings::Url;
    VodoZadud::StoreSettings::Url = server_->base();
    VodoZadud::StoreSettings::SetAccessKey(kAccessKey);
  }

  void TearDown() override {
    ServicesFixture::TearDown();
    server_->Stop();
    capture_.reset();
    NDebug::debugMode = false;
    VodoZadud::StoreSettings::Url = savedUrl_;
    VodoZadud::StoreSettings::SetAccessKey(VodoZadud::StoreSettings::BuiltInAccessKey());
  }

  // The client on its own object, as the main scene has it.
  VodoZadud::AccountManager* StartClient() {
    Engine::GameObject* go = Engine::GameObject::Create("store-client");
    auto* client = go->AddComponent<VodoZadud::AccountManager>();
    return client;
  }

  // A client set up and registered; fails the test when it does not get there.
  VodoZadud::AccountManager* RegisteredClient() {
    VodoZadud::AccountManager* client = StartClient();
    bool done = false, ok = false;
    client->Initialize([&](bool success) {
      done = true;
      ok = success;
    });
    EXPECT_TRUE(StepUntil([&] { return done; }, 0.1f, 600));
    EXPECT_TRUE(ok);
    return client;
  }

  VodoZadud::UserPreferences& User() { return *VodoZadud::UserPreferences::Instance(); }

  // Puts records in the shared queue as the analytics client would.
  void QueueRecords(int n) {
    auto queue = VodoZadud::SharedStores::Queue();
    for (int i = 0; i < n; ++i)
      queue->Add("rec-" + std::to_string(i), Value::Map({"event", "test_event", "n", i}));
    queue->Save();
  }
  std::size_t Queued() { return VodoZadud::SharedStores::Queue()->size(); }

  std::unique_ptr<TestStore::Server> server_;
  std::unique_ptr<Engine::LogCapture> capture_;
  std::string savedUrl_;
};

}  // namespace StoreTest
