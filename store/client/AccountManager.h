#pragma once
// The app's only client of the store server. Every call is a batch of JSON-RPC 2.0 requests
// encoded in BOR and posted to {store}/api/vodozadud.bor; the answer is BOR too. Calls run as
// routines of this behaviour and report through callbacks on the main thread. The client also
// gives the device an anonymous account, reads the server time, and uploads the shared queue
// of analytics records with "events/bulk".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "foundation/formats/Value.h"
#include "store/client/AppVersions.h"

namespace VodoZadud {

class UserPreferences;

enum class SyncEventsStatus { Idle = 0, WaitingForServerResponse = 1, WaitingForNextRequest = 2 };

class AccountManager : public Engine::Behaviour {
 public:
  using Answer = std::function<void(const Value&)>;
  using Failure = std::function<void(const std::string&)>;
  using MessageCallback = std::function<void(const std::string&, bool)>;
  using BoolCallback = std::function<void(bool)>;

  // What onError gets for a failed or unanswered request.
  static constexpr const char* kConnectionError = "connection_error";
  // What onError gets when a call that needs the user key gave up waiting for it.
  static constexpr const char* kNoUserKey = "no_user_key";
  // The localised term that account calls report for a failed request.
  static constexpr const char* kTimeOutTerm = "error_request_time_out";

  static AccountManager* instance() { return instance_.Get(); }

  std::string url;
  std::string storeName;
  std::string platform = "android";
  UserPreferences* userPreferences = nullptr;
  AppVersions appVersions;
  SyncEventsStatus _syncEventsStatus = SyncEventsStatus::Idle;
  float _waitForResponseTimer = 0;
  // Request-id counter of every batch; never reset while the client lives.
  int32_t id = 0;
  // Seconds a request may take before it counts as failed.
  float timeout = 10;
  // Seconds a call that needs the user key waits for it before it fails with kNoUserKey.
  float userKeyTimeout = 30;
  // Waits between failed registrations: the first, doubled each time up to the longest.
  float registerRetryFirst = 2;
  float registerRetryMax = 60;
  // Pause between answered "events/bulk" batches.
  float syncInterval = 2;
  // Records the server has accepted in this run.
  int32_t uploadedEvents = 0;

  // Whether a key to send exists; without one the client stays off (the start-up says so).
  static bool HasAccessKey();

  // Sets the address and store name, registers the device when it has no account (retrying
  // with backoff while it fails), then reads the server time; callback(success).
  void Initialize(BoolCallback callback);

  void Mobile_Register(std::function<void()> callback);
  void SignIn(const std::string& email, const std::string& password, MessageCallback callback);
  void SignUp(const std::string& email, const std::string& password, MessageCallback callback);
  void SocialSignIn(const std::string& service, const std::string& socialID, const std::string& name,
                    const std::string& email, MessageCallback callback);
  void Logout(BoolCallback callback);
  void ForgotPassword(const std::string& email, MessageCallback callback);
  void ChangeEmail(const std::string& new_email, const std::string& password, MessageCallback callback);
  void ChangePassword(const std::string& password, const std::string& new_password, MessageCallback callback);
  void GetAllData(BoolCallback callback);
  // On success the text is the JSON of the result map. The result map's "link" holds the
  // path fragment of the book's download address (see LinkToken).
  void GetBookLink(const std::string& bookId, MessageCallback callback);
  void SetFavorite(const std::string& bookId, bool favorite, MessageCallback callback);
  void GetAllBonuses(std::function<void(bool listed, bool listEmpty)> callback);
  void GetRateHistory(std::function<void(const Value&)> callback);
  void CreateRate();
  void SetPreferences(const ValueMap& data, const std::string& propertyName, BoolCallback callback);
  void SetPreferences(const ValueMap& data, BoolCallback callback) {
    SetPreferences(data, "private", std::move(callback));
  }

  // The transport of every call: one batch of `methods`, params[i] for method i (missing or
  // non-map entries send an empty map). Exactly one of the callbacks runs, unless the client
  // goes first: onComplete with the decoded answer (a map, a list, or null for an empty body),
  // or onError with kConnectionError or kNoUserKey.
  void SendDataRequest(std::vector<std::string> methods, std::vector<Value> params, bool withUser_key,
                       Answer onComplete, Failure onError);
  void SendDataRequestToServer(std::vector<std::string> methods, std::vector<Value> params, bool withUser_key,
                               Answer onComplete, Failure onError) {
    SendDataRequest(std::move(methods), std::move(params), withUser_key, std::move(onComplete),
                    std::move(onError));
  }

  static bool IsValidEmail(const std::optional<std::string>& email);
  static std::string EscapeURL(const std::optional<std::string>& url);
  // The error text of an error's "data" map (empty for a non-map).
  static std::string ParseErrorHash(const Value& data);
  // The JSON text of a value with the values of "password", "new_password" and "user_key"
  // masked, for the log.
  static std::string MaskedJson(const Value& value);
  // The download-path fragment of a GetBookLink text: its "link" text when that is a relative
  // path of plain segments ("/books/abc/"), else nullopt (a server name never leaves the
  // store's folder or names another host).
  static std::optional<std::string> LinkToken(const std::string& linkJson);

  // One pass of the events upload: sends the next batch unless one is in flight. Returns
  // whether a batch went out.
  bool SyncEventsPass();
  bool syncInFlight() const { return _syncEventsStatus == SyncEventsStatus::WaitingForServerResponse; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  enum class Form { Registration, SignIn, Social };
  // An answer with the id of the batch's first request.
  using IdAnswer = std::function<void(const Value&, int32_t)>;
  void SendBatch(std::vector<std::string> methods, std::vector<Value> params, bool withUser_key, IdAnswer onComplete,
                 Failure onError);
  Engine::Routine Send(std::vector<std::string> methods, std::vector<Value> params, bool withUserKey,
                       IdAnswer onComplete, Failure onError);
  Engine::Routine InitializeRoutine(BoolCallback callback);
  Engine::Routine SyncEvents();
  UserPreferences& User();
  bool HasUserKey();
  void TakeOver(const Value& answer, Form form, const std::string& email);
  void AfterSignIn(MessageCallback callback, const std::string& event, MapPtr eventParams);
  void AccountCall(const char* method, Value params, Form form, const std::string& email, const std::string& event,
                   MapPtr eventParams, MessageCallback callback);
  std::string TimeOutText() const;

  Engine::RoutineHandle syncRoutine_;
  static inline Engine::Ref<AccountManager> instance_;
};

}  // namespace VodoZadud
