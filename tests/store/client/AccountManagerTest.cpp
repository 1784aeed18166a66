/*
 * Drives the store client against the loopback test store, from the first registration to error
 * texts, time-outs and retries. A test gets its client from RegisteredClient, or from StartClient
 * when it has to act before or during Initialize, then steps frames until a callback or the
 * server's call list shows the result. Outcomes are read from the callback's arguments, the calls
 * the server recorded and the stored user preferences. Faults are armed on the server before the
 * call they should hit. Callbacks write to locals by reference, so those locals must outlive the
 * wait.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/platform/Localization.h"
#include "store/catalogue/Book.h"
#include "tests/store/client/StoreClientFixture.h"

namespace StoreTest {
namespace {

using VodoZadud::AccountManager;

// Follows a first start and then a restart over the same server object. The server's recorded
// calls of both runs add up, which is why the second half can count registrations across them.
TEST_F(StoreClientFixture, RegistrationStoresTheUserKeyAndIdThenReadsTheServerTime) {
  server_->SetServerTime(1234567);
  AccountManager* client = RegisteredClient();
  ASSERT_NE(client, nullptr);

  const auto registrations = server_->callsOf("user/mobile_register");
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].id, 1);
  EXPECT_FALSE(registrations[0].sentUserKey);
  EXPECT_TRUE(registrations[0].rightAccessKey);
  // A reference into the recorded call, valid while registrations is in scope.
  const ValueMap& p = *registrations[0].params.AsMap();
  EXPECT_EQ(p.Get("store").ToString(), VodoZadud::StoreSettings::STORE_NAME);
  EXPECT_EQ(p.Get("platform").ToString(), "android");
  // The fixture's app version 1.6.0 with its dots dropped, sent as text.
  EXPECT_EQ(p.Get("version").ToString(), "160");
  EXPECT_EQ(p.Get("deviceid").ToString(), User().GetDeviceID());
  EXPECT_TRUE(p.Get("bonus").AsBool());
  EXPECT_TRUE(p.Get("merge").AsBool());

  // A missing key becomes an empty string, so the size check stops the test before substr is
  // reached. The user id is the account number, an @ and the first two characters of the key: a
  // key starting with "ab" gives "1@ab".
  const std::string key = User().userKey().value_or("");
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(User().UserID(), "1@" + key.substr(0, 2));

  // One batch of two consecutive ids, with the user key, and the time it carried back.
  const auto all = server_->callsOf("book/all");
  const auto time = server_->callsOf("misc/server_time");
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(time.size(), 1u);
  EXPECT_EQ(all[0].id, 2);
  EXPECT_EQ(time[0].id, 3);
  EXPECT_TRUE(all[0].knownUserKey);
  EXPECT_EQ(User().serverSyncTime(), 1234567);

  // A new run keeps the account: no second registration.
  Restart();
  // A time different from the first run's, so that finding it stored proves the restarted client
  // asked again instead of keeping the saved value.
  server_->SetServerTime(2222222);
  AccountManager* again = RegisteredClient();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(server_->callsOf("user/mobile_register").size(), 1u);
  EXPECT_EQ(User().userKey().value_or(""), key);
  EXPECT_EQ(User().serverSyncTime(), 2222222);
  // The counter starts again with the new run.
  EXPECT_EQ(server_->callsOf("book/all").back().id, 1);
}

// A request made before Initialize has to be held by the client, not refused: nothing reaches the
// server for half a second of frames, and the callback fires after registration has supplied the
// key.
TEST_F(StoreClientFixture, ACallMadeBeforeRegistrationGoesOutOnceTheKeyArrives) {
  AccountManager* client = StartClient();
  std::optional<bool> favorite;
  client->SetFavorite("dino01", true, [&](const std::string&, bool ok) { favorite = ok; });
  Frames(5, 0.1f);
  EXPECT_TRUE(server_->calls().empty());  // no address yet
  client->Initialize([](bool) {});
  ASSERT_TRUE(StepUntil([&] { return favorite.has_value(); }, 0.1f, 300));
  EXPECT_TRUE(*favorite);
  const auto calls = server_->callsOf("book/favorite");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].knownUserKey);
  // Numbered when it was built, after the registration's id 1.
  EXPECT_GT(calls[0].id, 1);
  EXPECT_EQ(server_->callsOf("user/mobile_register")[0].id, 1);
}

// The test never asks the client to send anything. Liking the book is enough for the running
// client to pass the change on, with the book's "key" value as the "book" parameter.
TEST_F(StoreClientFixture, ALikedBookOfTheCatalogueIsSentAsAFavourite) {
  AccountManager* client = StartClient();
  bool done = false;
  client->Initialize([&](bool) { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }, 0.1f, 300));
  ValueMap data;
  data.Set(Value("key"), Value("dino01"));
  VodoZadud::Structure::Book book(data);
  book.SetIsLiked(true);
  // There is no callback to wait for on this path, so the server's call list is the signal.
  ASSERT_TRUE(StepUntil([&] { return !server_->callsOf("book/favorite").empty(); }, 0.1f, 300));
  const auto calls = server_->callsOf("book/favorite");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].knownUserKey);
  ASSERT_TRUE(calls[0].params.IsMap());
  EXPECT_EQ(calls[0].params.AsMap()->Find("book")->ToStdString(), "dino01");
  EXPECT_TRUE(calls[0].params.AsMap()->Find("favorite")->AsBool());
}

// Reversed, the book/all answer comes before the server time although it was asked for first.
// Taking answers by position would read the wrong one as the time; the request id is what pairs
// them.
TEST_F(StoreClientFixture, MatchesTheServerTimeByIdWhenTheAnswersComeInAnotherOrder) {
  server_->SetReverseBatches(true);
  server_->SetServerTime(7654321);
  RegisteredClient();
  EXPECT_EQ(User().serverSyncTime(), 7654321);
}

TEST_F(StoreClientFixture, AServerTimeBatchThatFailsReportsFalseAndStoresNothing) {
  RegisteredClient();
  const int32_t before = User().serverSyncTime();
  // A value unlike the one already stored, so a failed batch that still saved its time would show
  // up in the comparison below.
  server_->SetServerTime(99);
  struct Case {
    TestStore::Fault fault;
  } cases[] = {{TestStore::Fault::HttpError}, {TestStore::Fault::Drop}, {TestStore::Fault::Garbage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(TestStore::NameOf(c.fault));
    // Armed for one call to this method, so each round sets its own fault and the next starts from
    // a working server.
    server_->SetFault(c.fault, 1, "misc/server_time");
    std::optional<bool> outcome;
    AccountManager::instance()->GetAllData([&](bool ok) { outcome = ok; });
    ASSERT_TRUE(StepUntil([&] { return outcome.has_value(); }, 0.1f, 300));
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(User().serverSyncTime(), before);
  }
}

// Checks refusals made by the store itself, as opposed to transport failures. The callback gets
// false together with a readable text, in the field-then-message form that ParseErrorHash builds,
// such as "password" followed by "is wrong".
TEST_F(StoreClientFixture, ErrorMapsReachTheCallbackWithTheirMessage) {
  AccountManager* client = RegisteredClient();
  struct Case {
    const char* what;
    std::function<void(AccountManager::MessageCallback)> call;
    const char* message;
  } cases[] = {
      {"sign-up of a short password",
       [&](auto cb) { client->SignUp("other@example.org", "abc", cb); }, "password too short"},
      {"sign-up of a taken address",
       [&](auto cb) { client->SignUp("kid@example.org", "longenough", cb); }, "email is taken"},
      {"sign-in with a wrong password",
       [&](auto cb) { client->SignIn("kid@example.org", "wrongpass", cb); }, "password is wrong"},
      {"forgotten password of an unknown address",
       [&](auto cb) { client->ForgotPassword("nobody@example.org", cb); }, "email nobody@example.org is unknown"},
  };
  // The address the second case finds taken.
  bool registered = false;
  // Has to finish before the loop: the second case relies on this address being registered, and
  // the third on the account existing with another password. It also shows the success side, where
  // the client ends up signed in under the given address.
  client->SignUp("kid@example.org", "longenough", [&](const std::string& m, bool ok) {
    EXPECT_TRUE(ok) << m;
    registered = true;
  });
  ASSERT_TRUE(StepUntil([&] { return registered; }, 0.1f, 300));
  EXPECT_TRUE(User().isSignedIn());
  EXPECT_EQ(User().UserEmail(), "kid@example.org");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::pair<std::string, bool>> got;
    c.call([&](const std::string& m, bool ok) { got = std::make_pair(m, ok); });
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); }, 0.1f, 300));
    EXPECT_FALSE(got->second);
    EXPECT_EQ(got->first, c.message);
  }
}

// The take-over is reached here through SignUp, which replaces the device's anonymous account with
// a new one under its own key. Logging out then leads back through registration to the key the
// device had at the start.
TEST_F(StoreClientFixture, SignInTakesTheAccountOverAndSignOutRegistersAgain) {
  AccountManager* client = RegisteredClient();
  // Kept from before the sign-up, because the stored key is overwritten and the last check needs
  // the old one.
  const std::string deviceKey = User().userKey().value_or("");
  bool created = false;
  client->SignUp("mum@example.org", "longenough", [&](const std::string&, bool ok) { created = ok; });
  ASSERT_TRUE(StepUntil([&] { return created; }, 0.1f, 300));
  const std::string accountKey = User().userKey().value_or("");
  EXPECT_NE(accountKey, deviceKey);
  // The second account the server has created, hence the number 2 in front of the @.
  EXPECT_EQ(User().UserID(), "2@" + accountKey.substr(0, 2));
  EXPECT_TRUE(User().isSignedIn());
  // The take-over reads the server time again and asks for the versions, with the new key.
  ASSERT_TRUE(StepUntil([&] { return server_->callsOf("misc/server_time").size() == 2; }, 0.1f, 300));
  ASSERT_TRUE(StepUntil([&] { return server_->callsOf("user/get_versions").size() == 2; }, 0.1f, 300));
  EXPECT_TRUE(server_->callsOf("user/get_versions").back().knownUserKey);

  std::optional<bool> out;
  client->Logout([&](bool ok) { out = ok; });
  // Checked before a single frame is stepped: the signed-in state is dropped inside the Logout
  // call itself, while its callback waits for the server.
  EXPECT_FALSE(User().isSignedIn());
  ASSERT_TRUE(StepUntil([&] { return out.has_value(); }, 0.1f, 300));
  EXPECT_TRUE(*out);
  EXPECT_EQ(server_->callsOf("user/sign_out").size(), 1u);
  // One registration from the start of the test and one made as part of the logout, finished by
  // the time the callback reports.
  EXPECT_EQ(server_->callsOf("user/mobile_register").size(), 2u);
  // The device's own anonymous account again.
  EXPECT_EQ(User().userKey().value_or(""), deviceKey);
}

// The address was never registered, but the HTTP error comes first, so the user sees the
// translated time-out text and not a message about the account.
TEST_F(StoreClientFixture, ATransportFailureGivesAccountCallsTheTimeOutTerm) {
  AccountManager* client = RegisteredClient();
  server_->SetFault(TestStore::Fault::HttpError, 1, "user/sign_in");
  std::optional<std::pair<std::string, bool>> got;
  client->SignIn("a@example.org", "whatever1", [&](const std::string& m, bool ok) { got = std::make_pair(m, ok); });
  ASSERT_TRUE(StepUntil([&] { return got.has_value(); }, 0.1f, 300));
  EXPECT_FALSE(got->second);
  EXPECT_EQ(got->first, Engine::Localization::Instance().Translate(AccountManager::kTimeOutTerm));
}

TEST_F(StoreClientFixture, OnlyTheCallsThatNeedItSendTheUserKey) {
  AccountManager* client = RegisteredClient();
  // Four calls are counted, but CreateRate takes no callback, so its share is taken off by hand: 4
  // becomes 3, and the three callbacks bring it to 0. The lambda takes whatever arguments a
  // callback passes and ignores them, so a failed call counts as finished too.
  int pending = 4;
  auto done = [&](auto&&...) { --pending; };
  client->GetRateHistory(done);
  client->CreateRate();
  --pending;
  client->SetFavorite("dino01", true, done);
  client->SetPreferences(*Value::Map({"theme", "dark"}).AsMap(), done);
  // The counter says nothing about CreateRate, so its arrival is looked up on the server as a
  // second condition.
  ASSERT_TRUE(StepUntil([&] {
    return pending == 0 && server_->callsOf("rateus/create").size() == 1;
  }, 0.1f, 300));
  struct Case {
    const char* method;
    bool key;
  } cases[] = {{"rateus/history", false}, {"rateus/create", false}, {"book/favorite", true},
               {"user/preferences/private/set", true}};
  for (const Case& c : cases) {
    const auto calls = server_->callsOf(c.method);
    ASSERT_EQ(calls.size(), 1u) << c.method;
    EXPECT_EQ(calls[0].sentUserKey, c.key) << c.method;
    EXPECT_TRUE(calls[0].rightAccessKey) << c.method;
    EXPECT_EQ(calls[0].language, User().LanguageCode()) << c.method;
  }
  // Held as a Value of its own so that the map pointers taken from it below stay valid. The client
  // wraps the preferences in a "private" map before sending them.
  const Value prefs = server_->callsOf("user/preferences/private/set")[0].params;
  ASSERT_TRUE(prefs.AsMap()->Get("private").IsMap());
  EXPECT_EQ(prefs.AsMap()->Get("private").AsMap()->Get("theme").ToString(), "dark");
}

// GetBookLink hands over the answer as JSON text, and LinkToken takes the path out of it or
// returns nothing.
TEST_F(StoreClientFixture, TheBookLinkGivesAPlainPathFragment) {
  AccountManager* client = RegisteredClient();
  std::optional<std::pair<std::string, bool>> got;
  client->GetBookLink("dino01", [&](const std::string& m, bool ok) { got = std::make_pair(m, ok); });
  ASSERT_TRUE(StepUntil([&] { return got.has_value(); }, 0.1f, 300));
  ASSERT_TRUE(got->second) << got->first;
  // The "?" stands in for a missing path, so a rejected link shows as a plain mismatch.
  EXPECT_EQ(AccountManager::LinkToken(got->first).value_or("?"), "/books/dino01/");

  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"link":"/books/a-b_c.1/"})", true}, {R"({"link":"/../secret/"})", false},
      {R"({"link":"//evil.example/"})", false}, {R"({"link":"http://evil.example/"})", false},
      {R"({"link":"/books/a b/"})", false},     {R"({"link":"/books/%2e%2e/"})", false},
      {R"({"link":"books/"})", false},          {R"({"nolink":1})", false},
      {"not json", false},
  };
  // Accepted is a path that starts with one slash and uses letters, digits, dash, underscore and
  // single dots. The refused cases are a ".." step, a double slash, a full address, a space, a
  // percent escape, a missing leading slash, an absent link field and text that is not JSON.
  for (const Case& c : cases) EXPECT_EQ(AccountManager::LinkToken(c.json).has_value(), c.ok) << c.json;
}

// A list value is a format followed by its argument: "is %s" with "taken" gives "is taken", put
// after the field name. With a single argument it fills both %s places, and {0} stays as written.
// Separate fields are joined by a newline, "message" is added without a name or separator, an
// unlisted field such as "other" is dropped, and a number leaves the bare field name.
TEST_F(StoreClientFixture, ParseErrorHashJoinsTheFieldMessages) {
  struct Case {
    Value data;
    const char* text;
  } cases[] = {
      {Value::Map({"email", Value::List({"is %s", "taken"}), "password", "too short"}),
       "email is taken\npassword too short"},
      {Value::Map({"email", "wrong", "message", "Invalid"}), "email wrongInvalid"},
      {Value::Map({"login", Value::List({"{0} %s {1} %s", "x"})}), "login {0} x {1} x"},
      {Value::Map({"other", "ignored", "locale", 5}), "locale"},
      {Value(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AccountManager::ParseErrorHash(c.data), c.text);
}

// Both helpers take an optional string: no value is an invalid address, and it escapes to empty
// text. A numeric host is accepted, a host without a dot is not.
TEST_F(StoreClientFixture, EmailCheckAndUrlEscaping) {
  EXPECT_TRUE(AccountManager::IsValidEmail(std::string("kid.name@example.org")));
  EXPECT_TRUE(AccountManager::IsValidEmail(std::string("ab@10.0.0.1")));
  EXPECT_FALSE(AccountManager::IsValidEmail(std::string("no-at.example.org")));
  EXPECT_FALSE(AccountManager::IsValidEmail(std::string("a@b")));
  EXPECT_FALSE(AccountManager::IsValidEmail(std::nullopt));
  // Escaped as one component, so the slash is encoded as well and cannot split a path.
  EXPECT_EQ(AccountManager::EscapeURL(std::string("a b&c/d")), "a%20b%26c%2Fd");
  EXPECT_EQ(AccountManager::EscapeURL(std::nullopt), "");
}

TEST_F(StoreClientFixture, NeverLogsTheAccessKeyOrTheUserKey) {
  // Queued before the client starts, so that the lines logged by the event upload are among those
  // searched below.
  QueueRecords(3);
  AccountManager* client = RegisteredClient();
  ASSERT_TRUE(StepUntil([&] { return Queued() == 0; }, 0.1f, 400));
  bool signedUp = false;
  client->SignUp("log@example.org", "secretpass1", [&](const std::string&, bool) { signedUp = true; });
  ASSERT_TRUE(StepUntil([&] { return signedUp; }, 0.1f, 300));
  const std::string userKey = User().userKey().value_or("");
  // Searching for an empty string succeeds at position 0, so without this check a missing key
  // would fail on each line with a misleading message.
  ASSERT_FALSE(userKey.empty());

  // The log was written (the switch is on), and none of it holds a secret.
  EXPECT_TRUE(capture_->Contains("Send: "));
  EXPECT_TRUE(capture_->Contains("SendDataRequest_result"));
  for (const auto& line : capture_->lines()) {
    EXPECT_EQ(line.text.find(kAccessKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(userKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("secretpass1"), std::string::npos) << line.text;
  }
  for (const std::string& line : server_->log()) {
    EXPECT_EQ(line.find(kAccessKey), std::string::npos) << line;
    EXPECT_EQ(line.find(userKey), std::string::npos) << line;
  }
}

// The key has to be taken away before the client starts. Both Initialize calls must still answer,
// with false, while the log gets one line for the two of them.
TEST_F(StoreClientFixture, WithoutAnAccessKeyTheClientStaysOffAndSaysSoOnce) {
  VodoZadud::StoreSettings::SetAccessKey("");
  AccountManager* client = StartClient();
  std::optional<bool> first, second;
  client->Initialize([&](bool ok) { first = ok; });
  client->Initialize([&](bool ok) { second = ok; });
  Frames(20, 0.1f);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(*first);
  // Defaults to true so that a second callback that never came fails the test as well.
  EXPECT_FALSE(second.value_or(true));
  EXPECT_TRUE(server_->calls().empty());
  EXPECT_EQ(capture_->Count("no access key"), 1u);
}

TEST_F(StoreClientFixture, AFailingRegistrationIsRetriedWithGrowingWaits) {
  // Three failures, so the fourth attempt is the one that succeeds.
  server_->SetFault(TestStore::Fault::HttpError, 3, "user/mobile_register");
  AccountManager* client = StartClient();
  bool done = false, ok = false;
  client->Initialize([&](bool success) {
    done = true;
    ok = success;
  });
  // The frame clock at each registration the server saw.
  std::vector<double> at;
  // Stepped by hand instead of with StepUntil, because the clock has to be read in the same frame
  // in which a registration shows up. The loop allows 200 frames of 0.25 s, which is 50 s on the
  // frame clock against 14 s of expected waits.
  const float dt = 0.25f;
  for (int i = 0; i < 200 && !done; ++i) {
    app_->Step(dt);
    Engine::WebRequestManager::Instance().Poll(10);
    const std::size_t n = server_->callsOf("user/mobile_register").size();
    while (at.size() < n) at.push_back(Engine::Time::realtimeSinceStartupAsDouble());
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(ok);
  ASSERT_EQ(at.size(), 4u);
  // Waits of 2, 4 and 8 s (a frame or two of slack for the answer).
  EXPECT_GE(at[1] - at[0], 2.0);
  EXPECT_GE(at[2] - at[1], 4.0);
  EXPECT_GE(at[3] - at[2], 8.0);
  // Stays below the next doubling, so a wait that grew faster than by two would be noticed.
  EXPECT_LT(at[3] - at[2], 16.0);
  EXPECT_FALSE(User().userKey().value_or("").empty());
}

// The request is held while the key is missing, then given up with kNoUserKey and never sent. An
// unexpected answer would set the text "answered" and so fail the comparison.
TEST_F(StoreClientFixture, ACallNeedingTheUserKeyFailsClearlyAfterItsTimeOut) {
  // Registration never succeeds.
  server_->SetFault(TestStore::Fault::ErrorAnswer, -1, "user/mobile_register");
  AccountManager* client = StartClient();
  // Shortened before the request is made, and well inside the 50 s of frames that the wait below
  // allows.
  client->userKeyTimeout = 5;
  client->Initialize([](bool) {});
  std::optional<std::string> error;
  double askedAt = Engine::Time::realtimeSinceStartupAsDouble();
  client->SendDataRequest({"book/favorite"}, {}, true, [&](const Value&) { error = "answered"; },
                          [&](const std::string& why) { error = why; });
  ASSERT_TRUE(StepUntil([&] { return error.has_value(); }, 0.25f, 200));
  EXPECT_EQ(*error, AccountManager::kNoUserKey);
  EXPECT_GE(Engine::Time::realtimeSinceStartupAsDouble() - askedAt, 5.0);
  EXPECT_TRUE(capture_->Contains("no user key after 5 s"));
  EXPECT_TRUE(server_->callsOf("book/favorite").empty());
}

TEST_F(StoreClientFixture, ARequestWithoutAnswerFailsAfterTheTimeOutAndIsNotDeliveredLate) {
  AccountManager* client = RegisteredClient();
  server_->SetFault(TestStore::Fault::Stall, -1, "book/favorite");
  // Counters rather than flags, so that a callback fired twice is caught.
  int answered = 0, failed = 0;
  client->SendDataRequest({"book/favorite"}, {}, true, [&](const Value&) { ++answered; },
                          [&](const std::string&) { ++failed; });
  ASSERT_TRUE(StepUntil([&] { return failed > 0; }, 0.5f, 100));
  // With the fault lifted, two more seconds of frames give a late answer the chance to arrive; the
  // counts must stay at one failure and no answer.
  server_->SetFault(TestStore::Fault::None);
  Frames(20, 0.1f);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(answered, 0);
}

// The network is cut after registration, so the key is already there and the error can be put down
// to reachability. The server keeps running; the override changes what the device reports. Two
// frames, 0.2 s, are enough for the failure to arrive, so no time-out is involved.
TEST_F(StoreClientFixture, WithoutNetworkACallFailsAtOnce) {
  AccountManager* client = RegisteredClient();
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  std::optional<std::string> error;
  client->SendDataRequest({"misc/server_time"}, {}, true, nullptr, [&](const std::string& why) { error = why; });
  Frames(2, 0.1f);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, AccountManager::kConnectionError);
}

}  // namespace
}  // namespace StoreTest
