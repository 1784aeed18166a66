#pragma once
// The store side of the program's start-up, in one call: the store client (registration,
// server time, events upload) when an access key is configured, and the store's asset manager
// with the catalogue (fresh, saved or packaged) and the covers of its books through the
// versioned resource cache. Nothing of it holds up the book: it all runs in routines beside it,
// and one line tells what it did once both sides have settled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Routine.h"

namespace Engine {
class App;
}

namespace VodoZadud {

class AccountManager;
class AssetsManager;

class StoreStartUp {
 public:
  struct Settings {
    std::string url;         // the store's base address; empty: nothing starts
    std::string storeName;   // the store identifier
    std::string accessKey;   // empty: the one already configured, if any
    std::string timeService; // empty: the store's address
    // Locale whose books' covers are fetched.
    std::string locale = "en";
    // Language name of the covers while the user has no interface language yet.
    std::string coverLanguage = "English";
    // Real seconds the report waits for covers that have not answered; they go on loading.
    double coverWait = 30.0;
  };

  enum class Source { None, Server, Saved, Packaged };

  // Where the catalogue came from and what became of its covers.
  struct Catalogue {
    Source source = Source::None;
    int32_t books = 0;
    int32_t covers = 0;        // covers asked for
    int32_t coversCached = 0;  // of those, in the cache when the report was made
  };

  // What the client did; `started` false when there was no access key.
  struct Client {
    bool started = false;
    bool registered = false;
    bool hadAccount = false;
    bool clockSynced = false;
    int32_t uploadedEvents = 0;
  };

  struct Outcome {
    Client client;
    Catalogue catalogue;
  };

  using OnDone = std::function<void(const Outcome&)>;

  // Starts both sides on `app`'s routines; `onDone` runs once, after the catalogue and its
  // covers are in and the client's first exchange is over. Returns false when `settings.url`
  // is empty (nothing started). Call once per process: the managers it makes live for the
  // rest of the run.
  static bool Start(Engine::App& app, const Settings& settings, OnDone onDone);

  // The catalogue and the covers of its books in `locale`; ends when every cover has answered
  // or `coverWait` real seconds after they were asked for.
  static Engine::Routine LoadCatalogue(AssetsManager* assets, std::string locale, std::string coverLanguage,
                                       double coverWait, std::shared_ptr<Catalogue> out);

  // "store: registered, synced the clock, uploaded 0 events; catalogue from the server,
  // 2 books, 2 covers cached"
  static std::string Describe(const Outcome& outcome);
};

}  // namespace VodoZadud
