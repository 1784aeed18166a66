/*
 * Carries the app's calls to the store server as JSON-RPC 2.0 batches, encoded as BOR and posted
 * over HTTP. A public call builds its params and passes through SendDataRequest and SendBatch into
 * the Send coroutine, which waits frame by frame and then reports through an answer or a failure
 * callback. Initialize has to run first, because it sets the url that Send waits for. The account
 * lives in UserPreferences: TakeOver writes the user key and ID from an answer, and later requests
 * read the key for their header. Beside this, the SyncEvents routine uploads recorded events one
 * batch at a time and holds a batch's records until its request ends.
 */
#include "store/client/AccountManager.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Localization.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/JSON.h"
#include "foundation/formats/NDebug.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/connectivity/Misc.h"
#include "services/prefs/UserPreferences.h"
#include "store/catalogue/Book.h"
#include "store/client/StoreSettings.h"

namespace VodoZadud {

namespace {

// Clock for the time limits in Send, counted in seconds from start-up, so a change of the device's
// calendar time does not shorten or stretch a wait.
double Now() { return Engine::Time::realtimeSinceStartupAsDouble(); }

bool Online() { return Misc::Misc::InternetAvailable(); }

// The map of a one-element answer, or null.
const ValueMap* ResponseMap(const Value& answer) { return answer.IsMap() ? answer.AsMap().get() : nullptr; }

// Reads a number leniently: a fraction is cut toward zero, so 7.9 gives 7, and a value that is no
// number gives 0 instead of failing.
int32_t IntOf(const Value& v) {
  if (v.IsInteger()) return static_cast<int32_t>(v.ToInt64());
  if (v.IsNumber()) return static_cast<int32_t>(v.ToDouble());
  return 0;
}

// Builds a copy for the log in which the values of the secret keys are replaced, at whatever level
// of maps and lists they stand. New containers are made on the way down because the original is
// the very value that is sent or handed to a callback, and must stay unchanged.
Value Masked(const Value& value, int depth) {
  // Bounds the recursion on deeply nested answers: what lies more than 64 levels down is logged as
  // stars instead of being walked.
  if (depth > 64) return Value("***");
  if (value.IsMap()) {
    auto copy = std::make_shared<ValueMap>();
    for (const auto& [key, v] : *value.AsMap()) {
      // The match is on the exact key name. A new call that carries a secret under another name
      // has to add that name here, or its value reaches the log as it is.
      const bool secret = key == std::string_view("password") || key == std::string_view("new_password") || key == std::string_view("user_key");
      copy->Set(key, secret ? Value("***") : Masked(v, depth + 1));
    }
    return Value(copy);
  }
  if (value.IsList()) {
    auto copy = std::make_shared<ValueList>();
    for (const Value& v : *value.AsList()) copy->push_back(Masked(v, depth + 1));
    return Value(copy);
  }
  return value;
}

bool warnedNoAccessKey = false;

// The flag belongs to the process, not to a client object, so the many calls that can fail for
// this reason leave one line in the log.
void WarnNoAccessKeyOnce() {
  if (warnedNoAccessKey) return;
  warnedNoAccessKey = true;
  Engine::Log::Warning("Store client off: no access key was configured");
}

}  // namespace

// An empty key switches the client off. SendBatch, Initialize and SyncEventsPass ask here before
// they start any work.
bool AccountManager::HasAccessKey() { return !StoreSettings::AccessKey().empty(); }

// -- lifecycle ---------------------------------------------------------------------------------

void AccountManager::Awake() {
  instance_ = this;
  platform = "android";
  if (!userPreferences) userPreferences = UserPreferences::Instance();
  // The catalogue's books send their likes through the client while there is one.
  Structure::Book::setFavorite = [](const std::string& key, bool favorite) {
    // The client is looked up at the time of the like, not captured, so a like set after the
    // client is destroyed is simply not sent.
    if (AccountManager* client = instance()) client->SetFavorite(key, favorite, nullptr);
  };
}

// Starts a fresh upload loop each time the behaviour is enabled. OnDisable has put a pending
// status back, so the loop begins with a full syncInterval of waiting.
void AccountManager::OnEnable() { syncRoutine_ = StartRoutine(SyncEvents()); }

void AccountManager::OnDisable() {
  // The routines stop with the behaviour, so an answer in flight never arrives: its batch is
  // free again for the next pass.
  if (_syncEventsStatus == SyncEventsStatus::WaitingForServerResponse) {
    User().ReleaseSyncEvents();
    // Left at WaitingForServerResponse, the loop started by the next OnEnable would wait for an
    // answer that cannot come, and no further batch would go out.
    _syncEventsStatus = SyncEventsStatus::WaitingForNextRequest;
  }
}

void AccountManager::OnDestroy() {
  // Another client may have put itself in instance_ since this one awoke; only the current holder
  // clears it.
  if (instance_.Get() == this) instance_ = Engine::Ref<AccountManager>();
}

// Fetches the preferences on first use as well, so a call made before Awake still finds them.
UserPreferences& AccountManager::User() {
  if (!userPreferences) userPreferences = UserPreferences::Instance();
  return *userPreferences;
}

// A stored but empty key counts as no key, the same as an absent one.
bool AccountManager::HasUserKey() {
  const std::optional<std::string> key = User().userKey();
  return key && !key->empty();
}

// Text the account and password calls show when their request fails. They use it for every
// transport failure, being offline included, not just for an expired wait.
std::string AccountManager::TimeOutText() const {
  return Engine::Localization::Instance().Translate(kTimeOutTerm);
}

// -- transport ---------------------------------------------------------------------------------

void AccountManager::SendDataRequest(std::vector<std::string> methods, std::vector<Value> params, bool withUser_key,
                                     Answer onComplete, Failure onError) {
  // The wrapper is made only for a real callback. Wrapping an empty one would give a non-empty
  // IdAnswer that passes the check in Send and then throws when called.
  IdAnswer answer;
  if (onComplete) answer = [onComplete](const Value& v, int32_t) { onComplete(v); };
  SendBatch(std::move(methods), std::move(params), withUser_key, std::move(answer), std::move(onError));
}

void AccountManager::SendBatch(std::vector<std::string> methods, std::vector<Value> params, bool withUser_key,
                               IdAnswer onComplete, Failure onError) {
  if (!HasAccessKey()) {
    WarnNoAccessKeyOnce();
    // Here the failure arrives before SendBatch returns, so callers must have their own state
    // ready before they send.
    if (onError) onError(kConnectionError);
    return;
  }
  StartRoutine(Send(std::move(methods), std::move(params), withUser_key, std::move(onComplete), std::move(onError)));
}

// Runs one request from start to end and finishes with either onComplete or onError, unless the
// routine is stopped on the way. The arguments are taken by value because the coroutine outlives
// the caller's statement; references would dangle after the first co_await. An error inside the
// server's answer still counts as an answer here and goes to onComplete, where the caller looks
// for it.
Engine::Routine AccountManager::Send(std::vector<std::string> methods, std::vector<Value> params, bool withUserKey,
                                     IdAnswer onComplete, Failure onError) {
  while (url.empty()) co_await Engine::NextFrame{};
  std::string names;
  for (const std::string& m : methods) names += m + ", ";
  if (!Online()) {
    NDebug::Log(names, " / Error: no network");
    if (onError) onError(kConnectionError);
    co_return;
  }
  // A request that needs the key may be made while registration is still under way, so it waits up
  // to userKeyTimeout for it. Registration itself must be sent with withUserKey false, or it would
  // wait for the key that it is meant to bring.
  if (withUserKey && !HasUserKey()) {
    const double since = Now();
    while (!HasUserKey() && Now() - since < userKeyTimeout) co_await Engine::NextFrame{};
    if (!HasUserKey()) {
      Engine::Log::Warning("Store request " + names + "not sent: no user key after " +
                           std::to_string(static_cast<int>(userKeyTimeout)) +
                           " s (the device has not registered with the store)");
      if (onError) onError(kNoUserKey);
      co_return;
    }
  }

  auto batch = std::make_shared<ValueList>();
  // The ids run on across requests. With id at 4, a batch of two methods gets 5 and 6, and firstId
  // is 5. Nothing suspends between here and the end of the loop, so no other request can take an
  // id in the middle of this batch.
  const int32_t firstId = id + 1;
  for (std::size_t i = 0; i < methods.size(); ++i) {
    auto p = std::make_shared<ValueMap>();
    // Params are matched to methods by position and may be fewer: a method without its own entry,
    // or with one that is no map, is sent with an empty params map. GetAllData relies on this for
    // misc/server_time.
    if (i < params.size() && params[i].IsMap())
      for (const auto& [k, v] : *params[i].AsMap()) p->Set(k, v);
    ++id;
    batch->push_back(Value::Map({"params", Value(p), "jsonrpc", "2.0", "id", id, "method", methods[i]}));
  }
  const Value list(batch);
  NDebug::Log([&] { return "Send: " + MaskedJson(list); });

  std::vector<uint8_t> body;
  // An encoding failure is turned into onError like any other; an exception leaving the coroutine
  // would leave the caller without a callback.
  try {
    body = BOR::Encode(list);
  } catch (const std::exception& e) {
    NDebug::Log(names, " / Error: ", e.what());
    if (onError) onError(kConnectionError);
    co_return;
  }
  // The limit starts here, so time spent waiting for the url or the user key does not count
  // against the transfer.
  const double start = Now();
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Post(url + ".bor", std::move(body));
  request->SetRequestHeader("X-AccessKey", StoreSettings::AccessKey());
  request->SetRequestHeader("X-Accept-Language", User().LanguageCode());
  // The key is read now, not when the call was made, so a request that waited for registration
  // carries the key that registration stored.
  if (withUserKey) request->SetRequestHeader("X-UserKey", User().userKey().value_or(std::string()));
  // The frame clock decides; the transfer's own limit only backs it up.
  request->SetTimeout(timeout);
  request->Send();
  while (!request->isDone() && Now() - start < timeout) co_await Engine::NextFrame{};

  // Collects the reason for a failed transfer; empty means that it has gone well so far. Timeout,
  // HTTP failure and undecodable data all end in the one branch below, and callers see
  // kConnectionError while the detail goes to the log.
  std::string error;
  if (!request->isDone()) {
    // Abandoned: a late answer is never delivered.
    request->Abort();
    error = "no answer within " + std::to_string(static_cast<int>(timeout)) + " s";
  } else if (!request->isSuccess()) {
    error = request->error().empty() ? "HTTP " + std::to_string(request->responseCode()) : request->error();
  }
  Value answer;
  if (error.empty()) {
    // The body comes from the network, so decoding may throw on damaged data; that is reported as
    // a failed request.
    try {
      answer = BOR::Decode(request->data());
    } catch (const std::exception& e) {
      error = std::string("unreadable answer: ") + e.what();
    }
  }
  // The answer is already decoded, so this routine lets go of the transfer before callbacks run,
  // which may well start requests of their own.
  request.reset();
  if (!error.empty()) {
    NDebug::Log(names, " / Error: ", error);
    if (onError) onError(kConnectionError);
    co_return;
  }
  NDebug::Log([&] { return names + " / SendDataRequest_result: " + MaskedJson(answer); });
  if (onComplete) onComplete(answer, firstId);
}

// -- start-up and account ----------------------------------------------------------------------

void AccountManager::Initialize(BoolCallback callback) {
  url = StoreSettings::Url + "/api/vodozadud";
  storeName = StoreSettings::STORE_NAME;
  if (!HasAccessKey()) {
    WarnNoAccessKeyOnce();
    if (callback) callback(false);
    return;
  }
  StartRoutine(InitializeRoutine(std::move(callback)));
}

// Registers until there is both a user key and a user ID, then fetches the data and reports how
// that went. The callback may therefore come very late on a device that stays offline, as there is
// no limit on the number of tries.
Engine::Routine AccountManager::InitializeRoutine(BoolCallback callback) {
  float wait = registerRetryFirst;
  while (!HasUserKey() || User().UserID().empty()) {
    // The flag is on the heap and shared with the callback, so it stays valid even if an answer
    // comes after this pass or this routine has ended.
    auto reported = std::make_shared<bool>(false);
    Mobile_Register([reported] { *reported = true; });
    auto done = [reported] { return *reported; };
    co_await Engine::WaitUntil(done);
    // Mobile_Register reports completion for failures too, so success is judged by what is now
    // stored.
    if (HasUserKey() && !User().UserID().empty()) break;
    // No account yet: try again later, and only while the device is online.
    NDebug::Log("Registration failed; next try in ", static_cast<int>(wait), " s");
    co_await Engine::WaitRealtime{wait};
    // The pause doubles up to registerRetryMax: with a first wait of 5 and a maximum of 60, for
    // example, it would go 5, 10, 20, 40, 60, 60.
    wait = std::min(wait * 2, registerRetryMax);
    while (!Online()) co_await Engine::WaitRealtime{1.0f};
  }
  NDebug::Log("UserID", User().UserID());
  // Three states are needed: no value while the fetch runs, then true or false. A plain bool could
  // not tell a failure from an answer still to come.
  auto outcome = std::make_shared<std::optional<bool>>();
  GetAllData([outcome](bool ok) { *outcome = ok; });
  auto got = [outcome] { return outcome->has_value(); };
  co_await Engine::WaitUntil(got);
  if (callback) callback(**outcome);
  appVersions.LoadVersions(*this);
}

// Stores the account from a registration or sign-in answer. An answer with an error or without a
// result map changes nothing, so the account held so far stays. The form decides which sign-in
// flags and email are written.
void AccountManager::TakeOver(const Value& answer, Form form, const std::string& email) {
  const ValueMap* map = ResponseMap(answer);
  if (!map || map->Contains("error")) return;
  const Value result = map->Get("result");
  if (!result.IsMap()) return;
  const ValueMap& r = *result.AsMap();
  UserPreferences& user = User();
  // A result without a text key clears the stored one, after which HasUserKey is false and
  // requests that need a key wait again.
  const Value key = r.Get("user_key");
  if (key.IsString())
    user.SetuserKey(key.ToStdString());
  else
    user.SetuserKey(std::nullopt);
  const std::string newKey = user.userKey().value_or(std::string());
  // The stored ID is the server's ID, an @ and the first two characters of the key: ID 123 with a
  // key starting xy gives 123@xy. GetAllBonuses cuts the part before the @ out again, so both
  // places must change together.
  user.SetUserID(r.Get("user_id").ToString() + "@" + newKey.substr(0, 2));
  if (form == Form::SignIn) {
    user.SetIsSignedIn(true);
    user.SetUserEmail(email);
  } else if (form == Form::Social) {
    user.SetIsSignedWithSocialNetwork(true);
    user.SetIsSignedIn(true);
  }
  user.SetServerSyncTime(0);
  if (r.Contains("partner_id")) user.SetPartnerID(IntOf(r.Get("partner_id")));
  // Registration can bring back an email. A non-empty one marks the user as signed in, an empty
  // one as not signed in, and an answer without the field leaves both as they were.
  if (form == Form::Registration && r.Contains("email")) {
    const std::string address = r.Get("email").ToString();
    user.SetUserEmail(address);
    user.SetIsSignedIn(!address.empty());
  }
  user.Save();
}

// Asks for an account for this device, without a user key. The callback runs after a failure as
// well and gets no result, so a caller that needs to know has to look at the stored key, as
// InitializeRoutine does.
void AccountManager::Mobile_Register(std::function<void()> callback) {
  UserPreferences& user = User();
  Value params = Value::Map({"store", storeName, "platform", platform, "deviceid", user.GetDeviceID(), "version",
                             std::to_string(AppVersions::app_version()), "bonus", true, "merge", true});
  // Both handlers share one holder for the callback; whichever of them runs calls it.
  auto done = std::make_shared<std::function<void()>>(std::move(callback));
  SendDataRequest(
      {"user/mobile_register"}, {params}, false,
      [this, done](const Value& answer) {
        TakeOver(answer, Form::Registration, std::string());
        if (*done) (*done)();
      },
      [done](const std::string&) {
        if (*done) (*done)();
      });
}

// Refreshes the data under the new account before telling the caller. The outcome of the refresh
// is ignored on purpose of the callback: the sign-in itself stands even if the fetch fails. The
// analytics event does not wait for the refresh.
void AccountManager::AfterSignIn(MessageCallback callback, const std::string& event, MapPtr eventParams) {
  GetAllData([this, callback](bool) {
    if (callback) callback(std::string(), true);
    appVersions.LoadVersions(*this);
  });
  AnalyticsManager::Instance()->SendEvent(event, eventParams);
}

// Common path of the three sign-in calls: send, turn a refusal into text for the callback, or
// store the account and go on to AfterSignIn. The callback gets a text and false, or an empty text
// and true.
void AccountManager::AccountCall(const char* method, Value params, Form form, const std::string& email,
                                 const std::string& event, MapPtr eventParams, MessageCallback callback) {
  SendDataRequest(
      {method}, {params}, true,
      [this, form, email, event, eventParams, callback](const Value& answer) {
        const ValueMap* map = ResponseMap(answer);
        if (!map) {
          if (callback) callback(kConnectionError, false);
          return;
        }
        if (map->Contains("error")) {
          const Value error = map->Get("error");
          const Value data = error.IsMap() ? error.AsMap()->Get("data") : Value();
          // Field messages are in the error's data map. When data is no map there is nothing to
          // parse, so the error's code is shown instead.
          std::string text = ParseErrorHash(data);
          if (!data.IsMap() && error.IsMap()) text = error.AsMap()->Get("code").ToString();
          if (callback) callback(text, false);
          return;
        }
        // The account is stored before AfterSignIn because the GetAllData request started there
        // reads the user key for its header.
        TakeOver(answer, form, email);
        AfterSignIn(callback, event, eventParams);
      },
      [this, callback](const std::string&) {
        if (callback) callback(TimeOutText(), false);
      });
}

void AccountManager::SignIn(const std::string& email, const std::string& password, MessageCallback callback) {
  Value params = Value::Map({"email", email, "password", password, "platform", platform, "store", storeName,
                             "deviceid", User().GetDeviceID(), "bonus", true, "merge", true});
  AccountCall("user/sign_in", params, Form::SignIn, email, "user/signin", nullptr, std::move(callback));
}

void AccountManager::SignUp(const std::string& email, const std::string& password, MessageCallback callback) {
  Value params = Value::Map({"email", email, "password", password, "platform", platform, "store", storeName,
                             "deviceid", User().GetDeviceID(), "bonus", true, "merge", true});
  // Signing up uses Form::SignIn too: the new user counts as signed in at once, and the given
  // email is kept.
  AccountCall("user/register", params, Form::SignIn, email, "user/signup", nullptr, std::move(callback));
}

void AccountManager::SocialSignIn(const std::string& service, const std::string& socialID, const std::string& name,
                                  const std::string& email, MessageCallback callback) {
  auto p = std::make_shared<ValueMap>();
  p->Set("service", service);
  p->Set("socialid", socialID);
  p->Set("platform", platform);
  // Email and name are optional here; they are left out when empty, so the server does not receive
  // blank values.
  if (!email.empty()) p->Set("email", email);
  if (!name.empty()) p->Set("name", name);
  p->Set("store", storeName);
  p->Set("deviceid", User().GetDeviceID());
  p->Set("bonus", true);
  p->Set("merge", true);
  AccountCall("user/mobile_social_sign_in", Value(p), Form::Social, email, "user/social_signin",
              Value::Map({"service", service, "socialid", socialID}).AsMap(), std::move(callback));
}

// Clears the sign-in flags, signs out on the server, then registers the device again and fetches
// the data for that account. The flags are cleared before the request, so they stay cleared when
// it fails and the callback gets false.
void AccountManager::Logout(BoolCallback callback) {
  User().SetIsSignedIn(false);
  User().SetIsSignedWithSocialNetwork(false);
  // Kept as one closure because it runs in the answer handler, long after Logout has returned; it
  // holds its own copy of the callback.
  auto again = [this, callback] {
    Mobile_Register([this, callback] {
      User().SetServerSyncTime(0);
      GetAllData([this, callback](bool ok) {
        if (callback) callback(ok);
        appVersions.LoadVersions(*this);
      });
    });
    AnalyticsManager::Instance()->SendEvent("user/signout");
  };
  SendDataRequest(
      {"user/sign_out"}, {}, true, [again](const Value&) { again(); },
      [callback](const std::string&) {
        if (callback) callback(false);
      });
}

namespace {
// The common shape of the e-mail and password calls.
AccountManager::Answer MessageAnswer(AccountManager::MessageCallback callback, std::function<void()> onSuccess) {
  return [callback, onSuccess](const Value& answer) {
    const ValueMap* map = answer.IsMap() ? answer.AsMap().get() : nullptr;
    if (!map) {
      if (callback) callback(AccountManager::kConnectionError, false);
      return;
    }
    if (map->Contains("error")) {
      const Value error = map->Get("error");
      if (callback) callback(AccountManager::ParseErrorHash(error.IsMap() ? error.AsMap()->Get("data") : Value()), false);
      return;
    }
    // Local changes come before the callback, so a caller that reads the preferences there, after
    // ChangeEmail for instance, sees the new value.
    if (onSuccess) onSuccess();
    if (callback) callback(std::string(), true);
  };
}
}  // namespace

void AccountManager::ForgotPassword(const std::string& email, MessageCallback callback) {
  Value params = Value::Map({"email", email, "store", storeName, "platform", platform, "deviceid", User().GetDeviceID()});
  SendDataRequest({"user/forgot_password"}, {params}, true, MessageAnswer(callback, nullptr),
                  [this, callback](const std::string&) {
                    if (callback) callback(TimeOutText(), false);
                  });
}

// The stored email changes only once an answer without an error is in; until then, and after a
// refusal, the old one stays.
void AccountManager::ChangeEmail(const std::string& new_email, const std::string& password, MessageCallback callback) {
  Value params = Value::Map({"new_email", new_email, "platform", platform, "password", password});
  SendDataRequest({"user/change_email"}, {params}, true,
                  MessageAnswer(callback, [this, new_email] {
                    User().SetUserEmail(new_email);
                    User().Save();
                  }),
                  [this, callback](const std::string&) {
                    if (callback) callback(TimeOutText(), false);
                  });
}

void AccountManager::ChangePassword(const std::string& password, const std::string& new_password,
                                    MessageCallback callback) {
  Value params = Value::Map({"password", password, "platform", platform, "new_password", new_password});
  SendDataRequest({"user/change_password"}, {params}, true, MessageAnswer(callback, nullptr),
                  [this, callback](const std::string&) {
                    if (callback) callback(TimeOutText(), false);
                  });
}

// -- data calls --------------------------------------------------------------------------------

void AccountManager::GetAllData(BoolCallback callback) {
  Value bookAll = Value::Map({"timestamp", User().serverSyncTime()});
  SendBatch(
      {"book/all", "misc/server_time"}, {bookAll}, true,
      [this, callback](const Value& answer, int32_t firstId) {
        if (!answer.IsList()) {
          if (callback) callback(false);
          return;
        }
        // The server-time answer is known by its id, wherever it stands in the list.
        const int32_t timeId = firstId + 1;
        for (const Value& element : *answer.AsList()) {
          if (!element.IsMap()) continue;
          const ValueMap& m = *element.AsMap();
          if (m.Contains("error")) {
            NDebug::Log([&] { return "ID: " + m.Get("id").ToString() + ". Error: " + MaskedJson(m.Get("error")); });
            continue;
          }
          // With a firstId of 5, book/all has id 5 and the server time id 6. The type check
          // matters because IntOf reads a missing id as 0.
          if (m.Get("id").IsInteger() && IntOf(m.Get("id")) == timeId) {
            User().SetserverSyncTime(IntOf(m.Get("result")));
            User().Save();
          }
        }
        if (callback) callback(true);
      },
      [callback](const std::string&) {
        if (callback) callback(false);
      });
}
namespace {
// (JSON text of the result map, true) for an answer without an error; the error text else.
void LinkAnswer(const Value& answer, bool errorMapItself, const AccountManager::MessageCallback& callback) {
  if (!callback) return;
  const ValueMap* map = ResponseMap(answer);
  if (!map) return callback(AccountManager::kConnectionError, false);
  if (map->Contains("error")) {
    const Value error = map->Get("error");
    Value data = error.IsMap() ? error.AsMap()->Get("data") : Value();
    if (errorMapItself && !data.IsMap()) data = error;
    return callback(AccountManager::ParseErrorHash(data), false);
  }
  const Value result = map->Get("result");
  if (!result.IsMap()) return callback(AccountManager::kConnectionError, false);
  callback(NuvoraWerk::Prefs::JSON::JsonEncode(result).value_or(std::string()), true);
}
}  // namespace

void AccountManager::GetBookLink(const std::string& bookId, MessageCallback callback) {
  Value params = Value::Map({"book", bookId, "store", storeName});
  SendDataRequest(
      {"book/get_link"}, {params}, true, [callback](const Value& answer) { LinkAnswer(answer, true, callback); },
      [callback](const std::string&) {
        if (callback) callback(kConnectionError, false);
      });
}

// The callback may be null, as it is for likes sent from the books; LinkAnswer then returns
// without reading the answer.
void AccountManager::SetFavorite(const std::string& bookId, bool favorite, MessageCallback callback) {
  Value params = Value::Map({"book", bookId, "favorite", favorite});
  SendDataRequest(
      {"book/favorite"}, {params}, true, [callback](const Value& answer) { LinkAnswer(answer, false, callback); },
      [callback](const std::string&) {
        if (callback) callback(kConnectionError, false);
      });
}

// The callback gets whether this user is among the bonuses and whether the bonus map is empty.
// False and true thus means an empty map, while false and false also covers a failed request.
void AccountManager::GetAllBonuses(std::function<void(bool, bool)> callback) {
  SendDataRequest(
      {"bonuses/all"}, {Value::Map({"platform", platform})}, true,
      [this, callback](const Value& answer) {
        const ValueMap* map = ResponseMap(answer);
        const Value result = map ? map->Get("result") : Value();
        const Value bonuses = result.IsMap() ? result.AsMap()->Get("user_bonuses") : Value();
        if (!bonuses.IsMap()) {
          NDebug::Log("not contains user_bonuses");
          if (callback) callback(false, false);
          return;
        }
        const std::string userId = User().UserID();
        const std::size_t at = userId.find('@');
        const std::string own = at == std::string::npos ? userId.substr(0, 1) : userId.substr(0, at);
        bool listed = false;
        for (const auto& [key, value] : *bonuses.AsMap()) {
          (void)key;
          if (value.IsString() && value.AsString() == own) listed = true;
        }
        if (callback) callback(listed, bonuses.AsMap()->empty());
      },
      [callback](const std::string&) {
        if (callback) callback(false, false);
      });
}

// Hands over the result list, or a null value for a refusal, a failure or a result of another
// type. It is sent without a user key, so it does not wait for registration.
void AccountManager::GetRateHistory(std::function<void(const Value&)> callback) {
  Value params = Value::Map({"platform", platform, "store", storeName, "deviceid", User().GetDeviceID()});
  SendDataRequest(
      {"rateus/history"}, {params}, false,
      [callback](const Value& answer) {
        const ValueMap* map = ResponseMap(answer);
        const Value result = map ? map->Get("result") : Value();
        if (callback) callback(result.IsList() ? result : Value());
      },
      [callback](const std::string& why) {
        NDebug::Log("rateus/history: ", why);
        if (callback) callback(Value());
      });
}

void AccountManager::CreateRate() {
  Value params = Value::Map({"platform", platform, "store", storeName, "deviceid", User().GetDeviceID()});
  SendDataRequest(
      {"rateus/create"}, {params}, false, [](const Value& answer) { NDebug::Log([&] { return MaskedJson(answer); }); },
      [](const std::string& why) { NDebug::Log(why); });
}

// The data is stored under propertyName, or under private when that is empty. The map is copied
// because the request may be sent after the caller's own map is gone.
void AccountManager::SetPreferences(const ValueMap& data, const std::string& propertyName, BoolCallback callback) {
  auto p = std::make_shared<ValueMap>();
  p->Set(propertyName.empty() ? std::string("private") : propertyName, Value(std::make_shared<ValueMap>(data)));
  SendDataRequest(
      {"user/preferences/private/set"}, {Value(p)}, true,
      [callback](const Value& answer) {
        const ValueMap* map = ResponseMap(answer);
        Engine::Log::Info("SetPreferences:" + (map ? MaskedJson(answer) : std::string("null")));
        if (callback) callback(map && !map->Contains("error"));
      },
      [callback](const std::string&) {
        if (callback) callback(false);
      });
}

// -- events upload -----------------------------------------------------------------------------

bool AccountManager::SyncEventsPass() {
  // One batch at a time: the transport always ends a request (answer, error or time-out), and
  // until then its records stay held for this client.
  if (syncInFlight()) return false;
  UserPreferences& user = User();
  MapPtr pending = user.GetSyncEvents();
  if (!pending || pending->empty() || !Online() || !HasAccessKey()) {
    // GetSyncEvents has already been called at this point, so the records are released before
    // leaving; a later pass can then take them up again.
    user.ReleaseSyncEvents();
    return false;
  }
  // A copy fixes the contents of this batch. The answer handler removes just these entries and
  // counts them, whatever is recorded while the request is under way.
  auto sent = std::make_shared<ValueMap>(*pending);
  auto events = std::make_shared<ValueList>();
  for (const auto& [key, record] : *sent) {
    (void)key;
    events->push_back(record.IsMap() ? record : Value());
  }
  Value params = Value::Map({"timestamp", UserPreferences::UnixTimeNow(), "platform", platform, "events",
                             Value(events), "store", storeName});
  _waitForResponseTimer = 0;
  // The status is set before the request is made, so that a handler which puts it back cannot be
  // overwritten afterwards.
  _syncEventsStatus = SyncEventsStatus::WaitingForServerResponse;
  SendDataRequest(
      {"events/bulk"}, {params}, true,
      [this, sent](const Value& answer) {
        _syncEventsStatus = SyncEventsStatus::WaitingForNextRequest;
        const ValueMap* map = ResponseMap(answer);
        // Only an answer the server did not refuse lets the records go.
        if (map && !map->Contains("error")) {
          User().RemoveSyncedEvents(*sent);
          uploadedEvents += static_cast<int32_t>(sent->size());
        } else {
          NDebug::Log([&] { return "events/bulk refused: " + MaskedJson(answer); });
          User().ReleaseSyncEvents();
        }
      },
      [this](const std::string&) {
        // Release without removal: after a failed transfer the records stay stored and go out with
        // a later batch.
        _syncEventsStatus = SyncEventsStatus::WaitingForNextRequest;
        User().ReleaseSyncEvents();
      });
  return true;
}

// Upload loop that runs as long as the behaviour is enabled. It begins once there is a user key,
// then pauses for syncInterval before a pass and idles frame by frame while an answer is due.
Engine::Routine AccountManager::SyncEvents() {
  while (!HasUserKey()) co_await Engine::NextFrame{};
  while (true) {
    if (_syncEventsStatus == SyncEventsStatus::WaitingForNextRequest) co_await Engine::WaitRealtime{syncInterval};
    // Checked again after the pause, not in an else branch, because a pass started elsewhere
    // during the pause may have a request open by now.
    if (_syncEventsStatus == SyncEventsStatus::WaitingForServerResponse) {
      _waitForResponseTimer += Engine::Time::unscaledDeltaTime();
      co_await Engine::NextFrame{};
      continue;
    }
    SyncEventsPass();
    co_await Engine::NextFrame{};
  }
}

// -- helpers -----------------------------------------------------------------------------------

std::string AccountManager::MaskedJson(const Value& value) {
  return NuvoraWerk::Prefs::JSON::JsonEncode(Masked(value, 0)).value_or(std::string());
}

// Joins the messages for the known fields, one line each, in the order of the list below and not
// of the map. A field's line starts with its name, while message stands without one. Unknown
// fields are skipped, and anything but a map gives an empty text.
std::string AccountManager::ParseErrorHash(const Value& data) {
  if (!data.IsMap()) return std::string();
  const ValueMap& map = *data.AsMap();
  std::string text;
  for (const char* key : {"email", "new_email", "password", "new_password", "locale", "login", "verification_key",
                          "message"}) {
    if (!map.Contains(key)) continue;
    if (std::string_view(key) != "message") text += std::string("\n") + key + " ";
    const Value value = map.Get(key);
    if (value.IsString()) {
      // A message is either plain text or a list of a format and its argument. For email with the
      // list "%s is taken" and "Ann", the line reads "email Ann is taken".
      text += value.ToStdString();
    } else if (value.IsList() && value.AsList()->size() >= 2) {
      const ValueList& parts = *value.AsList();
      const std::string format = parts[0].ToString();
      const std::string with = parts[1].ToString();
      std::string out;
      // Every %s gets the same argument. The text is replaced by hand and not passed to a printf
      // function, since the format comes from the server and could ask for arguments that do not
      // exist.
      for (std::size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, "%s") == 0) {
          out += with;
          i += 2;
        } else {
          out += format[i++];
        }
      }
      text += out;
    }
  }
  // Removes the line break put before the first field; a text of white space alone becomes empty.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The whole text must match. A host name must end in two to four letters, and an IPv4 address is
// accepted in its place. The pattern is static because building a regex is costly, so it is built
// on the first call with a value.
bool AccountManager::IsValidEmail(const std::optional<std::string>& email) {
  if (!email) return false;
  static const std::regex pattern(
      R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)");
  return std::regex_match(*email, pattern);
}

// Percent-encodes byte by byte: letters, digits and - _ . ~ stay, so "a b/c" becomes "a%20b%2Fc".
// A UTF-8 character of two bytes gives two escapes. Absent and empty input both give an empty
// string.
std::string AccountManager::EscapeURL(const std::optional<std::string>& url) {
  if (!url || url->empty()) return std::string();
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type is needed: a byte above 127 in a signed char would be negative, which
  // isalnum does not allow and which would index before the start of hex.
  for (unsigned char c : *url) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Takes the link out of the JSON from GetBookLink and returns it only if it is a path such as
// /book/ab-1/, with a slash at both ends. Any other shape gives nothing, not a repaired link.
std::optional<std::string> AccountManager::LinkToken(const std::string& linkJson) {
  const Value result = NuvoraWerk::Prefs::JSON::Decode(linkJson);
  if (!result.IsMap()) return std::nullopt;
  const Value link = result.AsMap()->Get("link");
  if (!link.IsString()) return std::nullopt;
  const std::string token = link.ToStdString();
  if (token.size() < 2 || token.front() != '/' || token.back() != '/') return std::nullopt;
  // Plain segments only: no way up, no empty segment, nothing a URL would read otherwise.
  std::size_t i = 1;
  while (i < token.size()) {
    // The search always finds a slash, because the last character is known to be one. For /a/ it
    // finds position 2, takes the segment "a", and i becomes 3, the size, which ends the loop.
    const std::size_t end = token.find('/', i);
    const std::string segment = token.substr(i, end - i);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (unsigned char c : segment)
      if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return std::nullopt;
    i = end + 1;
  }
  return token;
}

}  // namespace VodoZadud
