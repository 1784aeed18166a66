/*
 * Turns events into records in a disk queue and uploads them from a repeating routine. SetEvent
 * merges the user's main properties, the optional user properties and the event's parameters into
 * one record and saves it at once. UploadPass claims a batch for this client, flattens the
 * parameters into columns and posts it through SendDataRequest. The request's end decides the
 * claim: an accepted batch is removed from the queue, a failed one is released for a later pass.
 * Awake has to publish the instance before it touches the user preferences, because their start-up
 * sends events.
 */
#include "services/analytics/NuvoraAnalytics.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/EngineAnalytics.h"
#include "foundation/formats/JSON.h"
#include "foundation/formats/NDebug.h"
#include "services/analytics/ConstantsVeru.h"
#include "services/connectivity/Misc.h"
#include "services/locale/CountryName.h"
#include "services/locale/LanguageUtils.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UnixClock.h"
#include "services/prefs/UserPreferences.h"

using VodoZadud::UserPreferences;

namespace {
constexpr const char* kTmpPrefs = "user-prefs-tmp";

// The separator goes before each item but the first, so {"1.0", "1.1"} with ", " gives "1.0, 1.1"
// and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// A JSON-RPC answer that reports success: an object with "result" and without "error".
bool IsAcceptedAnswer(const std::string& text) {
  Value answer = NuvoraWerk::Prefs::JSON::Decode(text);
  // A 2xx status alone is not enough: an answer that does not decode to an object, such as a bare
  // list, leaves the batch in the queue.
  if (!answer.IsMap()) return false;
  const ValueMap& map = *answer.AsMap();
  return map.Contains("result") && !map.Contains("error");
}
}  // namespace

void NuvoraAnalytics::Awake() {
  instance_ = this;
  // A platform or address set before Awake wins over the application settings.
  if (platform.empty()) platform = VodoZadud::AppSettings::platform;
  if (url_.empty()) url_ = VodoZadud::AppSettings::analyticsUrl;
  DisableAnalyticsCompletely();
  // Making the user preferences runs their start-up, which already reports through us.
  userPreferences_ = UserPreferences::Instance();
}

void NuvoraAnalytics::OnEnable() { StartRoutine(UploadLoop()); }

// With the default timeout of 30 seconds the wait is cut to kExitWait, 5 seconds. An exception is
// logged here so that it does not interrupt the teardown.
void NuvoraAnalytics::OnDestroy() {
  // Give an upload that is under way a bounded moment to end, so that its batch is either
  // deleted (accepted) or free again, rather than sent once more by the next run.
  if (!uploadInFlight()) return;
  try {
    if (Engine::App::Current())
      Engine::WebRequestManager::Instance().Wait(*inFlight_, std::min(uploadTimeout, kExitWait));
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("analytics upload at exit: ") + e.what());
  }
}

UserPreferences& NuvoraAnalytics::UserPrefs() {
  // While the user preferences are being made (their start-up sends events) this finds the
  // one under construction.
  if (!userPreferences_) return *UserPreferences::Instance();
  return *userPreferences_;
}

std::string NuvoraAnalytics::Url() const { return url_; }

int32_t NuvoraAnalytics::UnixTimeNow() { return VodoZadud::UnixClock::Now(); }

// Concerns the engine's built-in reporting only; this client's own switch and queue are left as
// they are.
void NuvoraAnalytics::DisableAnalyticsCompletely() {
  Engine::EngineAnalytics::SetAnalyticsEnabled(false);
  Engine::EngineAnalytics::SetDeviceStatsEnabled(false);
  Engine::EngineAnalytics::SetPerformanceReportingEnabled(false);
}

void NuvoraAnalytics::DisableAnalytics() {
  Engine::EngineAnalytics::SetAnalyticsEnabled(false);
  Engine::EngineAnalytics::SetDeviceStatsEnabled(false);
}

std::string NuvoraAnalytics::GetDeviceID() { return UserPrefs().GetDeviceID(); }

// Built once and then reused for the life of this object, so a later change of language or version
// does not show in its records. The cached map is shared: callers that add to it must copy it
// first, as SetEvent does.
MapPtr NuvoraAnalytics::MainProperties() {
  if (_userMainProperty) return _userMainProperty;
  UserPreferences& user = UserPrefs();
  std::string language = user.Language();
  if (language.empty()) language = LanguageUtils::ConvertLanguageToName(LanguageUtils::GetSystemLanguageName());
  _userMainProperty =
      Value::Map({"app_language", language, "country", CountryName::GetCountry(), "device_model",
                  Engine::DeviceInfo::deviceModel(), "device_type", "Desktop", "os_version",
                  Engine::DeviceInfo::operatingSystem(), "first_launch_date", user.launch_first_time(),
                  "min_app_version", user.MinAppVersion(), "current_app_version", user.lastAppVersion(),
                  "all_app_versions", Join(user.appAllVersions(), ", ")})
          .AsMap();
  return _userMainProperty;
}

// The switch guards only new records; the upload loop does not look at it, so records queued
// earlier still go out.
void NuvoraAnalytics::SetEvent(const std::string& eventName, MapPtr eventParams) {
  if (!enableAnalytics) return;
  UserPreferences& user = UserPrefs();
  auto record = std::make_shared<ValueMap>(*MainProperties());
  record->Set(Value("event"), Value(eventName));
  record->Set(Value("session"), Value(user.SessionWithIncrement()));
  record->Set(Value("timestamp"), Value(UnixTimeNow()));
  MapPtr params = eventParams ? eventParams : std::make_shared<ValueMap>();
  const auto keys = user.UserOptionalProperty_Keys();
  const ListPtr values = user.UserOptionalProperty_Values();
  // Keys and values are parallel lists, read up to the shorter one. A property cannot replace a
  // field already set, so one named "session" is ignored.
  for (std::size_t i = 0; i < keys.size() && i < values->size(); ++i)
    if (!record->Contains(keys[i])) record->Set(Value(keys[i]), (*values)[i]);
  // Counting up first gives the run's first event index 1. The index is written into the map that
  // was passed in, replacing an "index" already there.
  ++id;
  params->Set(Value("index"), Value(id));
  record->Set(Value("params"), Value(params));
  if (!_prefsToSync) _prefsToSync = VodoZadud::SharedStores::Queue();
  // A fresh GUID as key keeps two identical events apart and lets an upload remove exactly the
  // records it carried.
  _prefsToSync->Add(UserPreferences::NewGuid(), Value(record));
  _prefsToSync->Save();
}

void NuvoraAnalytics::PrepareToSync() {
  if (!_prefsToSync) _prefsToSync = VodoZadud::SharedStores::Queue();
  if (!_tmpPrefs) _tmpPrefs = Prefs::Load(kTmpPrefs, true);
  _tmpPrefs->SetData(_prefsToSync->Claim(owner_, kBatchSize, true));
}

MapPtr NuvoraAnalytics::GetSyncEvents() {
  PrepareToSync();
  return _tmpPrefs->GetData();
}

// The upload's own success handler does the same directly on the queue, so that it does not depend
// on this object.
void NuvoraAnalytics::RemoveSyncedEvents(const ValueMap& syncedData) {
  if (!_prefsToSync) _prefsToSync = VodoZadud::SharedStores::Queue();
  _prefsToSync->Remove(owner_, syncedData);
  Save();
}

void NuvoraAnalytics::Save() {
  if (!_prefsToSync) _prefsToSync = VodoZadud::SharedStores::Queue();
  _prefsToSync->Save();
}

void NuvoraAnalytics::SendDataRequest(const Value& param, std::function<void(const std::string&)> onComplete,
                                      std::function<void(const std::string&)> onError) {
  // Holds onError by reference, so it may be used only before onError is moved into the completion
  // handler. These early failures run the callback before SendDataRequest returns.
  auto fail = [&onError](const std::string& why) {
    if (onError) onError(why);
  };
  if (!VodoZadud::Misc::Misc::InternetAvailable()) return fail("connection_error");
  Value envelope = Value::Map({"params", param.IsMap() ? Value(std::make_shared<ValueMap>(*param.AsMap())) : param,
                               "jsonrpc", "2.0", "id", UnixTimeNow()});
  const std::string text = NuvoraWerk::Prefs::JSON::JsonEncode(envelope).value_or(std::string());
  NDebug::Log([&] { return "\t *** SendDataRequest: " + text; });
  if (text.empty()) return fail("json_error");
  if (url_.empty()) return fail("connection_error");

  auto request = Engine::WebRequest::Post(url_ + "events", std::string_view(text));
  request->SetRequestHeader("Content-Type", "application/json; charset=utf8");
  request->SetTimeout(uploadTimeout);
  request->SetOnComplete([onComplete = std::move(onComplete), onError = std::move(onError)](Engine::WebRequest& r) {
    // Transport and HTTP failures reach the caller as the fixed text "connection_error", with the
    // details only in the log; a refused 2xx answer is passed on as it came.
    if (!r.isSuccess() || r.responseCode() < 200 || r.responseCode() > 299) {
      const std::string why = r.error().empty() ? "HTTP " + std::to_string(r.responseCode()) : r.error();
      NDebug::LogError("\t *** error: ", why);
      if (onError) onError("connection_error");
      return;
    }
    const std::string answer = Utf16::Sanitize(r.text());
    if (!IsAcceptedAnswer(answer)) {
      NDebug::LogError("\t *** error: ", answer);
      if (onError) onError(answer);
      return;
    }
    NDebug::Log("SendDataRequest_Result: ", answer);
    if (onComplete) onComplete(answer);
  });
  // Stored before sending, so that uploadInFlight covers the request from its start.
  inFlight_ = request;
  request->Send();
}

void NuvoraAnalytics::UploadPass() {
  // A batch still on its way is not sent again; its records stay held until it ends.
  if (uploadInFlight()) return;
  inFlight_.reset();
  // Checked before anything is claimed, so that no records are held without a request that would
  // release them.
  if (url_.empty()) return;
  MapPtr batch = GetSyncEvents();
  if (!batch || batch->empty()) {
    _prefsToSync->Release(owner_);
    return;
  }
  // Names the whole batch for removal. Entries skipped below for lacking a map or an event name
  // are included, so they leave the queue with the accepted batch instead of coming back in every
  // pass.
  auto keys = std::make_shared<ValueMap>(*batch);
  auto events = std::make_shared<ValueList>();
  for (const auto& [key, entry] : *batch) {
    (void)key;
    if (!entry.IsMap()) continue;
    const MapPtr& record = entry.AsMap();
    Value eventName = record->Get("event");
    if (eventName.IsNull()) continue;
    Value params = record->Get("params");
    if (params.IsMap()) {
      const std::string name = eventName.ToString();
      for (const auto& [param, value] : *params.AsMap()) {
        // A "rate_show" record with params {"times": 3, "index": 7} ends up with "param_int_0" 3
        // and "index" 7 at its top level. Fields already present win: an event without a row
        // cannot overwrite the record's "timestamp" with a parameter of that name.
        const std::string column = ConstantsVeru::GetColumnsNameFromEventParams(name, param.ToString());
        if (!column.empty()) {
          if (!record->Contains(column)) record->Set(Value(column), value);
        } else if (!record->Contains(param)) {
          record->Set(param, value);
        }
      }
    }
    record->Remove(Value("params"));
    events->push_back(entry);
  }
  UserPreferences& user = UserPrefs();
  Value param = Value::Map({"timestamp", UnixTimeNow(), "platform", platform, "deviceid", GetDeviceID(), "session",
                            user.SessionWithIncrement(), "application", VodoZadud::AppSettings::applicationId,
                            "version", user.lastAppVersion(), "events", Value(events)});
  // The callbacks hold the queue and the owner themselves, not this object, so a request that ends
  // after the client is gone can still settle its batch.
  auto queue = _prefsToSync;
  const auto owner = owner_;
  SendDataRequest(
      param,
      [queue, owner, keys](const std::string&) {
        queue->Remove(owner, *keys);
        queue->Save();
      },
      [queue, owner](const std::string&) { queue->Release(owner); });
}

// The shorter first wait applies only when starting offline. Each pass takes one batch, so 250
// waiting records need three passes: 101, 101 and 48. An upload that outlasts the interval makes
// the next pass return without sending.
Engine::Routine NuvoraAnalytics::UploadLoop() {
  if (!VodoZadud::Misc::Misc::InternetAvailable()) co_await Engine::WaitRealtime{kOfflineFirstWait};
  while (true) {
    UploadPass();
    co_await Engine::WaitRealtime{kUploadInterval};
  }
}
