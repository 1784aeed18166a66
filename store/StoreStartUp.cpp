/*
 * Brings up the store at program start and reports how it went. Start publishes the settings,
 * creates the two managers and launches three routines: the client's exchange, the catalogue load
 * and RunAll. The first two run side by side and write into shared Client and Catalogue records;
 * Flagged raises a flag when each ends. RunAll waits for both flags, copies the records into the
 * Outcome and calls onDone, whose result Describe can put into words.
 */
#include "store/StoreStartUp.h"

#include <optional>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "services/connectivity/Misc.h"
#include "services/prefs/UserPreferences.h"
#include "store/assets/AssetsManager.h"
#include "store/catalogue/Data.h"
#include "store/client/AccountManager.h"
#include "store/client/StoreSettings.h"

namespace VodoZadud {

namespace {

// The client's first exchange: registration when the device has no account yet, the server
// time, then the first events batch (or a few seconds without an answer to it).
Engine::Routine RunClient(AccountManager* client, std::shared_ptr<StoreStartUp::Client> out) {
  while (!Misc::Misc::InternetAvailable()) co_await Engine::WaitRealtime{1.0f};
  // Taken before Initialize, because a key found afterwards could be the old one or a newly
  // registered one.
  const auto key = UserPreferences::Instance()->userKey();
  out->hadAccount = key && !key->empty();
  // The optional separates "no answer yet" from an answer of false, and sharing it keeps it alive
  // for the callback.
  auto answer = std::make_shared<std::optional<bool>>();
  client->Initialize([answer](bool ok) { *answer = ok; });
  auto answered = [answer] { return answer->has_value(); };
  co_await Engine::WaitUntil(answered);
  const double since = Engine::Time::realtimeSinceStartupAsDouble();
  Engine::Ref<AccountManager> ref(client);
  // Ends when the manager is gone, when its events status is waiting for the next request, or when
  // more than 3 seconds have passed with no sync in flight. A sync still running at 3 seconds and
  // finished at 5 holds the wait until 5, unless the status settles it sooner.
  auto settled = [ref, since] {
    AccountManager* c = ref.Get();
    return !c || c->_syncEventsStatus == SyncEventsStatus::WaitingForNextRequest ||
           (!c->syncInFlight() && Engine::Time::realtimeSinceStartupAsDouble() - since > 3.0);
  };
  co_await Engine::WaitUntil(settled);
  const auto now = UserPreferences::Instance()->userKey();
  out->registered = !out->hadAccount && now && !now->empty();
  // The first wait ended only once the optional held a value, so it can be read here.
  out->clockSynced = **answer;
  if (AccountManager* c = ref.Get()) out->uploadedEvents = c->uploadedEvents;
}

// Only the saved copy tells a saved catalogue from the packaged one: the manager hands both
// over the same way.
bool SavedCopyParses(const AssetsManager& assets) {
  // A missing or unparsable file gives false, which LoadCatalogue reports as the packaged
  // catalogue.
  auto bytes = Engine::Files::ReadAll(assets.dataPath + "/data.bor");
  return bytes && Structure::Data::Parse(*bytes) != nullptr;
}

Engine::Routine RunAll(std::shared_ptr<StoreStartUp::Outcome> outcome, std::shared_ptr<StoreStartUp::Client> client,
                       std::shared_ptr<StoreStartUp::Catalogue> catalogue, std::shared_ptr<bool> clientDone,
                       std::shared_ptr<bool> catalogueDone, StoreStartUp::OnDone onDone) {
  // A started client first waits for a connection without a time limit, so on an offline device
  // onDone is held back as well, even if the catalogue is ready.
  auto bothDone = [clientDone, catalogueDone] { return *clientDone && *catalogueDone; };
  co_await Engine::WaitUntil(bothDone);
  outcome->client = *client;
  outcome->catalogue = *catalogue;
  if (onDone) onDone(*outcome);
}

// Turns the end of a routine into a flag that RunAll can poll. The early exits of LoadCatalogue
// come back here too, so they raise the flag like a full run.
Engine::Routine Flagged(Engine::Routine inner, std::shared_ptr<bool> done) {
  co_await std::move(inner);
  *done = true;
}

}  // namespace

// Fills the record step by step: source, number of books, then covers. An early exit leaves the
// later fields as they were, so a catalogue without books for the language still reports its
// source.
Engine::Routine StoreStartUp::LoadCatalogue(AssetsManager* assets, std::string locale, std::string coverLanguage,
                                            double coverWait, std::shared_ptr<Catalogue> out) {
  Engine::Ref<AssetsManager> ref(assets);
  struct Arrival {
    bool arrived = false;
    std::shared_ptr<Structure::Data> data;
    bool updated = false;
  };
  // Shared with the callback, which may run during LoadData or in a later frame.
  auto arrival = std::make_shared<Arrival>();
  assets->LoadData([arrival](std::shared_ptr<Structure::Data> data, bool updated) {
    arrival->arrived = true;
    arrival->data = std::move(data);
    arrival->updated = updated;
  });
  auto arrived = [arrival] { return arrival->arrived; };
  co_await Engine::WaitUntil(arrived);
  AssetsManager* m = ref.Get();
  if (!arrival->data || !m) co_return;
  out->source = arrival->updated ? Source::Server : (SavedCopyParses(*m) ? Source::Saved : Source::Packaged);
  // Must come before CurrentLanguageData, which picks the books for the language set here.
  arrival->data->SetLanguageSuffix(locale);
  auto language = arrival->data->CurrentLanguageData();
  if (!language || !language->books) co_return;
  // Counts the list's entries, including null ones that the loop below skips, so it can exceed the
  // number of covers requested.
  out->books = static_cast<int32_t>(language->books->size());

  const std::string interfaceLanguage = UserPreferences::Instance()->Language();
  // Shared because covers can still answer after coverWait has ended this routine.
  auto pending = std::make_shared<int32_t>(0);
  for (const auto& book : *language->books) {
    if (!book) continue;
    // Before an interface language is chosen the covers of the fallback language serve.
    const std::string file = !interfaceLanguage.empty()
                                 ? book->CoverPath()
                                 : "/covers/" + coverLanguage + "/" + book->key + Structure::Data::RetinaSuffix() + ".jpg";
    ++out->covers;
    // Raised before the request, so a callback that runs at once cannot take the counter below
    // zero.
    ++*pending;
    m->LoadWWW(file, book->imagesVersion, [ref, out, pending, file](AssetsManager::Request request) {
      // Lowered before the checks, so a failed request counts as answered and does not hold up the
      // wait.
      --*pending;
      AssetsManager* self = ref.Get();
      if (!request || !self) return;
      // A cover found in the package is used from there and never lands in the cache.
      const auto cached = self->CacheFile(file);
      if (cached && Engine::Files::FileExists(*cached)) ++out->coversCached;
    });
  }
  // A cover the server cannot give is retried for minutes; the report does not wait for it.
  const double since = Engine::Time::realtimeSinceStartupAsDouble();
  // With ten covers, eight answered and a coverWait of 30, the wait ends at 30 seconds with two
  // still pending. Their late answers can raise coversCached only until RunAll copies the record.
  auto allInOrLate = [pending, since, coverWait] {
    return *pending == 0 || Engine::Time::realtimeSinceStartupAsDouble() - since >= coverWait;
  };
  co_await Engine::WaitUntil(allInOrLate);
}

bool StoreStartUp::Start(Engine::App& app, const Settings& settings, OnDone onDone) {
  // The one case that returns false: no setting is touched, no routine starts and onDone is not
  // called.
  if (settings.url.empty()) return false;
  // The static settings are filled before the managers below are created, so these find them in
  // place from the start.
  StoreSettings::Url = settings.url;
  StoreSettings::STORE_NAME = settings.storeName;
  // An empty key leaves one that was set earlier in force.
  if (!settings.accessKey.empty()) StoreSettings::SetAccessKey(settings.accessKey);
  AssetsManager::storeUrl = settings.url;
  AssetsManager::timeServiceUrl = settings.timeService;
  // The store's files live under its identifier, as its other addresses do; an edition
  // controller that knows better sets its own base first.
  if (!AssetsManager::baseUrl) {
    // Reads the settings at each call, so a later change of Url or STORE_NAME takes effect. A Url
    // ending in "root//" with the name "shop" ends in "root/shop".
    AssetsManager::baseUrl = [] {
      std::string base = StoreSettings::Url;
      while (!base.empty() && base.back() == '/') base.pop_back();
      return StoreSettings::STORE_NAME.empty() ? base : base + "/" + StoreSettings::STORE_NAME;
    };
  }

  auto client = std::make_shared<Client>();
  // Starts as true so that RunAll waits for the catalogue alone when no client is started.
  auto clientDone = std::make_shared<bool>(true);
  if (AccountManager::HasAccessKey()) {
    Engine::GameObject* go = Engine::GameObject::Create("store-client");
    // Keeps the object through scene changes, since the exchange may outlast the first scene.
    Engine::Object::DontDestroyOnLoad(go);
    auto* manager = go->AddComponent<AccountManager>();
    client->started = true;
    *clientDone = false;
    app.StartRoutine(Flagged(RunClient(manager, client), clientDone));
  } else {
    Engine::Log::Warning("Store client off: no access key was configured");
  }

  Engine::GameObject* go = Engine::GameObject::Create("store-assets");
  Engine::Object::DontDestroyOnLoad(go);
  auto* assets = go->AddComponent<AssetsManager>();
  auto catalogue = std::make_shared<Catalogue>();
  auto catalogueDone = std::make_shared<bool>(false);
  app.StartRoutine(Flagged(LoadCatalogue(assets, settings.locale, settings.coverLanguage, settings.coverWait, catalogue), catalogueDone));

  // Client and catalogue are the same objects the other two routines write to, so RunAll sees
  // their final values once both flags are up.
  app.StartRoutine(RunAll(std::make_shared<Outcome>(), client, catalogue, clientDone, catalogueDone,
                          std::move(onDone)));
  return true;
}

// Gives one line such as "store: registered, synced the clock, uploaded 3 events; catalogue from
// the server, 1 book, 12 covers cached".
std::string StoreStartUp::Describe(const Outcome& outcome) {
  std::string text = "store: ";
  const Client& c = outcome.client;
  if (!c.started) {
    text += "off (no access key)";
  } else {
    text += c.registered ? "registered" : (c.hadAccount ? "signed in with the saved account" : "not registered");
    text += c.clockSynced ? ", synced the clock" : ", clock not synced";
    text += ", uploaded " + std::to_string(c.uploadedEvents) + " events";
  }
  const Catalogue& k = outcome.catalogue;
  switch (k.source) {
    // Leaves at once, since without a catalogue there are no books or covers to count.
    case Source::None: return text + "; no catalogue";
    case Source::Server: text += "; catalogue from the server"; break;
    case Source::Saved: text += "; catalogue from the saved copy"; break;
    case Source::Packaged: text += "; packaged catalogue"; break;
  }
  text += ", " + std::to_string(k.books) + (k.books == 1 ? " book, " : " books, ");
  text += std::to_string(k.coversCached) + (k.coversCached == 1 ? " cover cached" : " covers cached");
  return text;
}

}  // namespace VodoZadud
