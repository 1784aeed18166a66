/*
 * Drives the analytics client through its upload cycle: events are queued in a file, go out in
 * batches to a loopback server, and leave the file once the server accepts them. Tests step the
 * app by hand and read both ends, the server's accepted events and the queue on disk. Step length
 * matters: frames of 10 s bring on new upload passes, while frames of 0.01 s let a running upload
 * finish without starting another. Accepted events can show up before the client has handled the
 * answer, so waits for delivery also ask for uploadInFlight() to be false.
 */
#include "services/analytics/NuvoraAnalytics.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/EngineAnalytics.h"
#include "tests/services/ServicesFixture.h"
#include "tests/services/analytics/AnalyticsServer.h"

namespace ServicesTest {
namespace {

// A missing member and one that is not a string both read as empty, so the caller's comparison
// fails instead of the conversion.
std::string Text(const Value& record, const char* key) {
  Value v = record.AsMap()->Get(key);
  return v.IsString() ? v.ToStdString() : std::string();
}
double Number(const Value& record, const char* key) {
  Value v = record.AsMap()->Get(key);
  return v.IsNumber() ? v.ToDouble() : -1;
}
std::vector<std::string> Names(const std::vector<Value>& events) {
  std::vector<std::string> out;
  for (const Value& e : events) out.push_back(Text(e, "event"));
  return out;
}
// Each event once: (session, index) identifies one queued record.
bool NoneTwice(const std::vector<Value>& events) {
  // Number gives -1 for a missing member, so records that lack both would become (-1, -1) and the
  // second one counts as a repeat.
  std::set<std::pair<int, int>> seen;
  for (const Value& e : events)
    if (!seen.insert({static_cast<int>(Number(e, "session")), static_cast<int>(Number(e, "index"))}).second)
      return false;
  return true;
}
std::vector<std::string> QueuedNames(const MapPtr& queue) {
  std::vector<std::string> out;
  // Entries keep the map's own order, so comparing with kFirstRun checks the stored order too; an
  // entry that is not a map shows as "?".
  for (const auto& [k, v] : *queue) out.push_back(v.IsMap() ? Text(v, "event") : "?");
  return out;
}

// A loopback listener that reads the start of each request and closes the connection
// without an answer.
class DroppingServer {
 public:
  DroppingServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("cannot listen on the loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop look at stop_ again when nobody connects, so the
        // destructor's join can finish.
        if (::poll(&p, 1, 20) <= 0) continue;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        char buf[256];
        pollfd q{c, POLLIN, 0};
        // Counted only when request bytes arrived, so dropped() stands for requests that were
        // begun and not for bare connections.
        if (::poll(&q, 1, 500) > 0 && ::read(c, buf, sizeof buf) > 0) ++dropped_;
        ::close(c);
      }
    });
  }
  ~DroppingServer() {
    stop_ = true;
    // The thread still polls fd_, so it must end before the socket is closed.
    thread_.join();
    ::close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }
  int dropped() const { return dropped_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> dropped_{0};
  std::thread thread_;
};

// What a first run queues, in order. The counts in the tests build on these five: the next record
// has index 6.
const std::vector<std::string> kFirstRun = {"app_install", "cohort", "Start_Version", "launch_first_time",
                                            "start_session"};

class NuvoraAnalyticsTest : public ServicesFixture {
 protected:
  AnalyticsServer server_;
};

TEST_F(NuvoraAnalyticsTest, FirstRunQueuesTheFirstRunEventsInOrderAndTheServerGetsEachOnce) {
  // Stalling keeps the first upload unanswered, so the queue can be read while all five records
  // must still be in it.
  server_.SetMode(AnalyticsServer::Mode::Stall);
  server_.Start();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  // Queued and saved at once, before any upload answered.
  EXPECT_EQ(QueuedNames(QueueOnDisk()), kFirstRun);
  server_.SetMode(AnalyticsServer::Mode::Ok);
  // Leaving Stall refuses the held request with 503, so the events arrive through a later attempt.
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }));
  auto got = server_.accepted();
  EXPECT_EQ(Names(got), kFirstRun);
  EXPECT_TRUE(NoneTwice(got));
  EXPECT_EQ(Number(got[4], "param_int_0"), 1) << "start_session carries session 1 in its column";
  EXPECT_EQ(Text(got[2], "param_str_0"), "1.2.0");
  EXPECT_EQ(Text(got[0], "param_str_1"), "Test Board");
  EXPECT_EQ(Number(got[0], "param_int_0"), 800);
  for (const Value& e : got) {
    EXPECT_FALSE(e.AsMap()->Contains("params"));
    EXPECT_EQ(Text(e, "device_model"), "Test Board");
    EXPECT_EQ(Text(e, "all_app_versions"), "1.2.0");
    EXPECT_EQ(Text(e, "app_language"), "German");
    EXPECT_EQ(Number(e, "session"), 1);
  }
  EXPECT_EQ(Number(got[2], "index"), 3);
  EXPECT_EQ(QueueOnDisk()->size(), 0u);
  Value envelope = server_.lastEnvelope();
  ASSERT_TRUE(envelope.IsMap());
  EXPECT_EQ(Text(envelope, "jsonrpc"), "2.0");
  Value params = envelope.AsMap()->Get("params");
  ASSERT_TRUE(params.IsMap());
  EXPECT_EQ(Text(params, "platform"), "android");
  EXPECT_EQ(Text(params, "version"), "1.2.0");
  EXPECT_EQ(Text(params, "deviceid").size(), 36u);
  EXPECT_EQ(server_.lastContentType(), "application/json; charset=utf8");
  // More passes send nothing again.
  Frames(3, 10.0f);
  EXPECT_EQ(server_.accepted().size(), 5u);
}

TEST_F(NuvoraAnalyticsTest, ASecondRunSendsSessionTwoAndNoFirstRunEvents) {
  server_.Start();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }));
  Restart();
  client = StartAnalytics(server_.base());
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 6 && !client->uploadInFlight(); }));
  // Time for further passes, in which a repeated record or first-run event would show up as a
  // seventh.
  Frames(2, 10.0f);
  auto got = server_.accepted();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(Text(got[5], "event"), "start_session");
  EXPECT_EQ(Number(got[5], "param_int_0"), 2);
  EXPECT_TRUE(NoneTwice(got));
}

TEST_F(NuvoraAnalyticsTest, WithTheServerDownRecordsPileUpSurviveARestartAndAllArriveOnce) {
  // Starting and stopping once yields a port that was free and now refuses connections, and that
  // can be bound again later.
  server_.Start();
  const int port = server_.port();
  server_.Stop();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  client->SendEvent("book/open");
  Frames(4, 10.0f);
  EXPECT_EQ(QueueOnDisk()->size(), 6u);
  Restart();
  client = StartAnalytics("http://127.0.0.1:" + std::to_string(port) + "/api/");
  client->SendEvent("book/open");
  Frames(3, 10.0f);
  // The first run left its five records and book/open; the second adds start_session and
  // book/open: 6 + 2 = 8.
  EXPECT_EQ(QueueOnDisk()->size(), 8u) << "nothing is lost while the server is down";
  server_.Start(port);
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 8 && !client->uploadInFlight(); }, 10.0f, 50));
  Frames(3, 10.0f);
  auto got = server_.accepted();
  EXPECT_EQ(got.size(), 8u);
  EXPECT_TRUE(NoneTwice(got));
  EXPECT_EQ(QueueOnDisk()->size(), 0u);
}

TEST_F(NuvoraAnalyticsTest, AnswersThatAreNotAcceptedKeepTheBatch) {
  for (auto mode : {AnalyticsServer::Mode::ErrorMember, AnalyticsServer::Mode::Html, AnalyticsServer::Mode::Http500,
                    AnalyticsServer::Mode::PlainOk}) {
    SCOPED_TRACE(static_cast<int>(mode));
    AnalyticsServer server;
    server.SetMode(mode);
    server.Start();
    NuvoraAnalytics* client = StartAnalytics(server.base());
    // A second request shows the batch was tried again after the first refusal, not merely left in
    // the file.
    ASSERT_TRUE(StepUntil([&] { return server.requests() >= 2; }, 10.0f, 40));
    ASSERT_TRUE(StepUntil([&] { return !client->uploadInFlight(); }, 0.01f, 300));
    EXPECT_EQ(QueueOnDisk()->size(), 5u);
    server.SetMode(AnalyticsServer::Mode::Ok);
    ASSERT_TRUE(StepUntil([&] { return server.accepted().size() >= 5 && !client->uploadInFlight(); }, 10.0f, 40));
    EXPECT_EQ(server.accepted().size(), 5u);
    EXPECT_EQ(QueueOnDisk()->size(), 0u);
    server.Stop();
    // Restart comes before the folder is emptied: the old client and loaded stores must be gone,
    // or they would bring their session and records into the next case.
    Restart();
    // Each case starts as a first run.
    std::filesystem::remove_all(dir_ + "/data");
    std::filesystem::create_directories(dir_ + "/data");
  }
}

TEST_F(NuvoraAnalyticsTest, ADroppedConnectionKeepsTheBatch) {
  DroppingServer dropping;
  NuvoraAnalytics* client = StartAnalytics(dropping.base());
  ASSERT_TRUE(StepUntil([&] { return dropping.dropped() >= 2; }, 10.0f, 40));
  // Short frames: the refusal ends the upload long before the next pass.
  ASSERT_TRUE(StepUntil([&] { return !client->uploadInFlight(); }, 0.01f, 300));
  EXPECT_EQ(QueueOnDisk()->size(), 5u);
  server_.Start();
  client->SetUrl(server_.base());
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }, 10.0f, 40));
  EXPECT_EQ(Names(server_.accepted()), kFirstRun);
}

TEST_F(NuvoraAnalyticsTest, StartingOfflineTheFirstBatchWaitsFiveSeconds) {
  server_.Start();
  // Offline only while the client starts; the network is back before the first frame, so what
  // delays the batch is the wait chosen at the start.
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  StartAnalytics(server_.base());
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  // 4 frames of 1 s stay below the 5 s wait; the 12 frames of 0.25 s that follow end at 4 + 3 = 7
  // s.
  Frames(4, 1.0f);
  EXPECT_EQ(server_.requests(), 0);
  ASSERT_TRUE(StepUntil([&] { return server_.requests() >= 1; }, 0.25f, 12)) << "sent between 5 and 7 s";
}

TEST_F(NuvoraAnalyticsTest, ResumingTheAppQueuesAppResume) {
  StartAnalytics("");
  app_->SetPaused(true);
  EXPECT_EQ(QueueOnDisk()->size(), 5u) << "pausing saves and sends nothing";
  // No frame is stepped after this, so app_resume has to be queued and saved by the resume itself.
  app_->SetPaused(false);
  auto names = QueuedNames(QueueOnDisk());
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names.back(), "app_resume");
}

TEST_F(NuvoraAnalyticsTest, ABatchInFlightIsNotSentAgainAndAStalledUploadEndsWithinItsTimeOut) {
  server_.SetMode(AnalyticsServer::Mode::Stall);
  server_.Start();
  AnalyticsManager::Instance()->enableAnalytics = true;
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  // Set up by hand so that the short time-out is in place before SetActive(true) starts the
  // client.
  go->SetActive(false);
  auto* client = go->AddComponent<NuvoraAnalytics>();
  client->enableAnalytics = true;
  client->uploadTimeout = 1.0;
  client->SetUrl(server_.base());
  go->SetActive(true);
  ASSERT_TRUE(StepUntil([&] { return server_.requests() >= 1; }, 0.1f, 200));
  // Several ticks pass while the server holds the request: nothing is sent again.
  for (int i = 0; i < 3; ++i) app_->Step(10.0f);
  EXPECT_EQ(server_.requests(), 1);
  // The server would hold on for up to 10 s, so the client's own limit of 1 s must be what ends
  // this.
  ASSERT_TRUE(StepUntil([&] { return !client->uploadInFlight(); }, 0.01f, 300)) << "the time-out ends the upload";
  EXPECT_EQ(QueueOnDisk()->size(), 5u);
  // The server's held handler now ends without recording anything, so the five events come from
  // the new upload alone.
  server_.SetMode(AnalyticsServer::Mode::Ok);
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }, 10.0f, 40));
  EXPECT_EQ(server_.accepted().size(), 5u);
  EXPECT_TRUE(NoneTwice(server_.accepted()));
}

TEST_F(NuvoraAnalyticsTest, ParametersGoToTheirColumnsOrKeepTheirNames) {
  server_.Start();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }));
  AnalyticsManager::Instance()->SendEvent("Current_Version",
                                          Value::Map({"version", "1.3.0", "Min_version", "1.2.0"}).AsMap());
  // book has no column under book/rate and keeps its name; session = 77 clashes with the record's
  // own session, which stays 1.
  auto caller = Value::Map({"book", "bear", "session", 77});
  AnalyticsManager::Instance()->SendEvent("book/rate", caller.AsMap());
  EXPECT_EQ(caller.AsMap()->size(), 2u) << "the caller's map is not changed";
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 7 && !client->uploadInFlight(); }, 10.0f, 40));
  auto got = server_.accepted();
  EXPECT_EQ(Text(got[5], "param_str_0"), "1.3.0");
  EXPECT_EQ(Text(got[5], "param_str_1"), "1.2.0");
  EXPECT_FALSE(got[5].AsMap()->Contains("Min_version"));
  EXPECT_EQ(Text(got[6], "book"), "bear");
  EXPECT_EQ(Number(got[6], "session"), 1) << "a parameter named like a record member is dropped";
  // Five first-run records, Current_Version as 6, then book/rate as 7.
  EXPECT_EQ(Number(got[6], "index"), 7);
}

TEST_F(NuvoraAnalyticsTest, ABigQueueGoesOutInBatchesOf101) {
  server_.SetMode(AnalyticsServer::Mode::Stall);
  server_.Start();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  // The first-run batch is held by the stalled server while the queue grows; its refusal
  // frees it again.
  ASSERT_TRUE(StepUntil([&] { return server_.requests() >= 1; }, 0.1f, 200));
  // Queued while the first batch is held, so they can only pile up: 5 + 145 = 150 records.
  for (int i = 0; i < 145; ++i) client->SendEvent("tick");
  server_.SetMode(AnalyticsServer::Mode::Ok);
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 150 && !client->uploadInFlight(); }, 10.0f, 60));
  EXPECT_EQ(server_.accepted().size(), 150u);
  // The refused first batch of 5 is not listed, as sizes are noted in Ok mode only. Its records go
  // out with the rest, and 150 splits into 101 + 49.
  EXPECT_EQ(server_.batchSizes(), (std::vector<std::size_t>{101, 49}));
  EXPECT_TRUE(NoneTwice(server_.accepted()));
}

TEST_F(NuvoraAnalyticsTest, WithTheFacadeOffNothingIsQueuedOrWritten) {
  // Switched on first, so the checks at the end prove that the client turned them off.
  Engine::EngineAnalytics::SetAnalyticsEnabled(true);
  Engine::EngineAnalytics::SetDeviceStatsEnabled(true);
  Engine::EngineAnalytics::SetPerformanceReportingEnabled(true);
  // StartAnalytics would switch the facade on, so the client is set up here without it.
  Engine::GameObject* go = Engine::GameObject::Create("analytics");
  go->SetActive(false);
  auto* client = go->AddComponent<NuvoraAnalytics>();
  client->enableAnalytics = true;
  go->SetActive(true);
  AnalyticsManager::Instance()->SendEvent("book/open");
  Frames(2, 10.0f);
  EXPECT_FALSE(std::filesystem::exists(Prefs::GetPath("user-prefs-sync", false)));
  // The engine's own reporting is switched off by the client in any case.
  EXPECT_FALSE(Engine::EngineAnalytics::analyticsEnabled());
  EXPECT_FALSE(Engine::EngineAnalytics::deviceStatsEnabled());
  EXPECT_FALSE(Engine::EngineAnalytics::performanceReportingEnabled());
}

TEST_F(NuvoraAnalyticsTest, TheStoreServerSideNeverGetsRecordsThatAnUploadHolds) {
  server_.SetMode(AnalyticsServer::Mode::Stall);
  server_.Start();
  NuvoraAnalytics* client = StartAnalytics(server_.base());
  client->uploadTimeout = 5.0;
  ASSERT_TRUE(StepUntil([&] { return server_.requests() >= 1; }, 0.1f, 200));
  auto* user = VodoZadud::UserPreferences::Instance();
  client->SendEvent("late");
  // Six records are queued, five of them in the stalled upload, so one is free for the second
  // uploader.
  MapPtr other = user->GetSyncEvents();
  ASSERT_EQ(other->size(), 1u) << "only the record no upload holds";
  EXPECT_EQ(Text(other->EntryAt(0).second, "event"), "late");
  user->RemoveSyncedEvents(*other);
  EXPECT_EQ(QueuedNames(QueueOnDisk()), kFirstRun) << "the other uploader deleted only its own record";
  // The held batch is refused and sent again; late must not be among what arrives, since it was
  // removed above.
  server_.SetMode(AnalyticsServer::Mode::Ok);
  ASSERT_TRUE(StepUntil([&] { return server_.accepted().size() >= 5 && !client->uploadInFlight(); }, 0.5f, 400));
  EXPECT_EQ(Names(server_.accepted()), kFirstRun);
}

}  // namespace
}  // namespace ServicesTest
