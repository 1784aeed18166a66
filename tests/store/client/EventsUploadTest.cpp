/*
 * Checks how the store client uploads the shared event queue in events/bulk batches. Records are
 * put in the queue, the registered client picks them up by itself while frames are stepped, and
 * they leave the queue once the server has accepted them. The queue is shared with other
 * uploaders, so a batch claims its records under an owner, and a failed or stopped batch has to
 * give them back. The tests compare the queue in memory, its saved copy and the events the server
 * received, which together show that nothing is lost or sent twice.
 */
#include <gtest/gtest.h>

#include "tests/store/client/StoreClientFixture.h"

namespace StoreTest {
namespace {

using VodoZadud::AccountManager;
using VodoZadud::SyncEventsStatus;

// No upload is asked for: records queued before the client exists go out by themselves after
// registration, all five in one call.
TEST_F(StoreClientFixture, AnAcceptedBatchRemovesItsRecords) {
  QueueRecords(5);
  AccountManager* client = RegisteredClient();
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
  const auto calls = server_->callsOf("events/bulk");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].knownUserKey);
  const ValueMap& p = *calls[0].params.AsMap();
  EXPECT_EQ(p.Get("platform").ToString(), "android");
  EXPECT_EQ(p.Get("store").ToString(), VodoZadud::StoreSettings::STORE_NAME);
  EXPECT_EQ(p.Get("timestamp").AsInt(), 1700000000);
  EXPECT_EQ(server_->events().size(), 5u);
  EXPECT_EQ(client->_syncEventsStatus, SyncEventsStatus::WaitingForNextRequest);
  // Saved: a new run finds the queue empty.
  EXPECT_TRUE(QueueOnDisk()->empty());
}

// Idle, unlike WaitingForNextRequest, is the state of a client that has had nothing to send, here
// after three seconds of frames.
TEST_F(StoreClientFixture, AnEmptyQueueSendsNothingAndStaysIdle) {
  AccountManager* client = RegisteredClient();
  Frames(30, 0.1f);
  EXPECT_TRUE(server_->callsOf("events/bulk").empty());
  EXPECT_EQ(client->_syncEventsStatus, SyncEventsStatus::Idle);
}

TEST_F(StoreClientFixture, RefusedOrFailedBatchesKeepTheirRecordsForTheNextPass) {
  struct Case {
    TestStore::Fault fault;
  } cases[] = {{TestStore::Fault::ErrorAnswer}, {TestStore::Fault::HttpError}, {TestStore::Fault::Drop},
               {TestStore::Fault::Garbage}, {TestStore::Fault::Stall}};
  // One client goes through all five faults, so each round also shows that the upload recovered
  // from the one before.
  AccountManager* client = RegisteredClient();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(TestStore::NameOf(c.fault));
    QueueRecords(3);
    const std::size_t before = server_->callsOf("events/bulk").size();
    server_->SetFault(c.fault, 1, "events/bulk");
    // Either a newly recorded call or a last log line naming events/bulk ends this wait.
    ASSERT_TRUE(StepUntil([&] { return server_->callsOf("events/bulk").size() > before ||
                                       server_->log().back().find("events/bulk") != std::string::npos; },
                          0.1f, 300));
    // Its answer has come back (the client waits for the next pass) and nothing was lost.
    ASSERT_TRUE(StepUntil([&] { return client->_syncEventsStatus == SyncEventsStatus::WaitingForNextRequest; },
                          0.1f, 300));
    // Checked in memory and in the saved copy, since a record dropped from either one could be
    // lost at the next start.
    EXPECT_EQ(Queued(), 3u);
    EXPECT_EQ(QueueOnDisk()->size(), 3u);
    // The next pass sends them again and they go.
    ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
    ++round;
  }
  // Five rounds of three records make 15 events: the failed attempts added none, and the repeats
  // brought each record over once.
  EXPECT_EQ(server_->events().size(), 3u * round);
}

TEST_F(StoreClientFixture, NoSecondBatchWhileOneIsInFlight) {
  AccountManager* client = RegisteredClient();
  // A long time-out, so that the spell below is longer than any resend window.
  client->timeout = 40;
  // Set before the records are queued, so the very first batch is the one that hangs.
  server_->SetFault(TestStore::Fault::Stall, -1, "events/bulk");
  QueueRecords(4);
  ASSERT_TRUE(StepUntil([&] { return client->syncInFlight(); }, 0.1f, 100));
  Frames(60, 0.5f);  // 30 s on the frame clock
  EXPECT_TRUE(client->syncInFlight());
  // A pass asked for directly is refused as well, not just the ones the client starts on its own.
  EXPECT_FALSE(client->SyncEventsPass());
  int stalled = 0;
  for (const std::string& line : server_->log()) stalled += line.find("events/bulk -> stalled") != std::string::npos;
  EXPECT_EQ(stalled, 1);
  EXPECT_EQ(Queued(), 4u);
  // Once it ends (here: fails), the records are free again and go in one new batch.
  server_->SetFault(TestStore::Fault::None);
  // About 10 s of the 40 s time-out are left here, and 300 frames of 0.1 s cover that plus the new
  // batch.
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
  EXPECT_EQ(server_->events().size(), 4u);
  EXPECT_EQ(server_->maxConcurrent("events/bulk"), 1);
}

// Switching the object off in the middle of a request must end the claim too, or the three records
// would stay blocked for other uploaders.
TEST_F(StoreClientFixture, DisablingTheClientWithABatchInFlightFreesItsRecords) {
  AccountManager* client = RegisteredClient();
  server_->SetFault(TestStore::Fault::Stall, -1, "events/bulk");
  QueueRecords(3);
  ASSERT_TRUE(StepUntil([&] { return client->syncInFlight(); }, 0.1f, 100));
  client->gameObject()->SetActive(false);
  Frames(2, 0.1f);
  EXPECT_FALSE(client->syncInFlight());
  // Nobody holds them now: another uploader can take all three.
  const auto other = VodoZadud::SyncQueue::NewOwner();
  // A claim hands out records that nobody holds, so getting three with a limit of ten proves that
  // the client let go of all of them.
  EXPECT_EQ(VodoZadud::SharedStores::Queue()->Claim(other, 10, false)->size(), 3u);
  VodoZadud::SharedStores::Queue()->Release(other);
  // Enabled again, the upload goes on and sends them.
  server_->SetFault(TestStore::Fault::None);
  client->gameObject()->SetActive(true);
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
  EXPECT_EQ(server_->events().size(), 3u);
}

TEST_F(StoreClientFixture, RecordsHeldByTheAnalyticsUploadAreNotSentHereMeanwhile) {
  QueueRecords(6);
  auto queue = VodoZadud::SharedStores::Queue();
  const auto other = VodoZadud::SyncQueue::NewOwner();
  // Claimed before the client exists; otherwise its first pass could take all six.
  MapPtr held = queue->Claim(other, 4, false);
  ASSERT_EQ(held->size(), 4u);
  RegisteredClient();
  // Held records still count in the queue's size: of six, the two free ones are sent and four
  // remain.
  ASSERT_TRUE(StepUntil([&] { return Queued() == 4; }, 0.1f, 300));
  EXPECT_EQ(server_->events().size(), 2u);
  for (const Value& e : server_->events()) {
    // QueueRecords stores the same number in "n" and in the key, so an event with n 2 leads back
    // to "rec-2".
    const int n = e.AsMap()->Get("n").AsInt();
    EXPECT_FALSE(held->Contains("rec-" + std::to_string(n))) << n;
  }
  // Released by the other uploader, they come here.
  queue->Release(other);
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
  EXPECT_EQ(server_->events().size(), 6u);
}

// A batch holds at most 901 records, so 1000 go as 901 and then 99.
TEST_F(StoreClientFixture, ALargeQueueDrainsIn901RecordBatches) {
  QueueRecords(1000);
  RegisteredClient();
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 400));
  const auto calls = server_->callsOf("events/bulk");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].params.AsMap()->Get("events").AsList()->size(), 901u);
  EXPECT_EQ(calls[1].params.AsMap()->Get("events").AsList()->size(), 99u);
}

TEST_F(StoreClientFixture, OfflineRecordsWaitAndGoWhenTheNetworkReturns) {
  RegisteredClient();
  // Cut after registration, which needs the network, and before anything is queued, so that no
  // pass can send the records first.
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  QueueRecords(2);
  Frames(30, 0.1f);
  EXPECT_TRUE(server_->callsOf("events/bulk").empty());
  EXPECT_EQ(Queued(), 2u);
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 300));
}

}  // namespace
}  // namespace StoreTest
