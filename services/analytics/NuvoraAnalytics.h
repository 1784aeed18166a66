#pragma once
// The app's own analytics client: turns each event into a record with the user's main
// properties, queues it on disk under a GUID, and uploads the queue in batches to the
// analytics server as JSON-RPC requests, deleting only what the server accepted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"
#include "foundation/prefs/Prefs.h"
#include "services/prefs/SyncQueue.h"

namespace VodoZadud {
class UserPreferences;
}

class NuvoraAnalytics : public Engine::Behaviour {
 public:
  static constexpr std::size_t kBatchSize = 101;
  static constexpr float kUploadInterval = 10.0f;
  static constexpr float kOfflineFirstWait = 5.0f;
  // The longest an upload under way may hold up the end of the process.
  static constexpr double kExitWait = 5.0;

  // Records are queued only while on. Set before the object becomes active.
  bool enableAnalytics = false;
  std::string platform;
  // The run's event counter.
  int32_t id = 0;
  // Seconds an upload may take before it counts as failed and its batch is free again.
  double uploadTimeout = 30.0;

  static NuvoraAnalytics* Instance() { return instance_.Get(); }

  void SendEvent(const std::string& eventName) { SetEvent(eventName, nullptr); }
  void SendEvent(const std::string& eventName, const ValueMap& map) {
    SetEvent(eventName, std::make_shared<ValueMap>(map));
  }
  void SendEvent(const std::string& eventName, const MapPtr& table) { SetEvent(eventName, table); }
  void SetEvent(const std::string& eventName, MapPtr eventParams);

  // Holds up to 101 free records of the queue for this client and copies them into the batch.
  void PrepareToSync();
  MapPtr GetSyncEvents();
  void RemoveSyncedEvents(const ValueMap& syncedData);
  void Save();
  std::string GetDeviceID();

  // The analytics server's base address (path ending in "/api/").
  std::string Url() const;
  void SetUrl(std::string url) { url_ = std::move(url); }

  void DisableAnalyticsCompletely();
  void DisableAnalytics();
  static int32_t UnixTimeNow();

  // Posts one request; exactly one of the callbacks runs when it ends (unless the client's
  // process ends first). Success: a 2xx answer that is a JSON-RPC result without "error".
  void SendDataRequest(const Value& param, std::function<void(const std::string&)> onComplete,
                       std::function<void(const std::string&)> onError);

  // One pass of the upload loop: builds and sends the next batch unless one is in flight.
  void UploadPass();
  bool uploadInFlight() const { return inFlight_ && !inFlight_->isDone(); }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  Engine::Routine UploadLoop();
  VodoZadud::UserPreferences& UserPrefs();
  MapPtr MainProperties();

  VodoZadud::UserPreferences* userPreferences_ = nullptr;
  std::shared_ptr<VodoZadud::SyncQueue> _prefsToSync;
  std::shared_ptr<Prefs::Data> _tmpPrefs;
  MapPtr _userMainProperty;
  std::string url_;
  std::shared_ptr<Engine::WebRequest> inFlight_;
  VodoZadud::SyncQueue::Owner owner_ = VodoZadud::SyncQueue::NewOwner();
  static inline Engine::Ref<NuvoraAnalytics> instance_;
};
