#pragma once
// The pending-events queue: records keyed by GUID text in the store "user-prefs-sync", shared
// by every uploader of the process. An uploader takes a batch with Claim; until it removes or
// releases the batch, no other uploader is handed those records, so a record is never in two
// uploads at once and each uploader deletes only what its own server accepted. Holds are kept
// in memory only: after a restart every saved record is free again.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/prefs/Prefs.h"

namespace VodoZadud {

class SyncQueue {
 public:
  using Owner = int;
  // A new uploader's identity.
  static Owner NewOwner();

  explicit SyncQueue(std::shared_ptr<Prefs::Data> store) : store_(std::move(store)) {}

  Prefs::Data& store() { return *store_; }
  const std::shared_ptr<Prefs::Data>& storePtr() const { return store_; }
  std::size_t size() const { return store_->GetData()->size(); }

  void Add(const std::string& key, Value record) { store_->Set(key, std::move(record)); }

  // Ends the owner's earlier batch, then holds up to `max` records that no other owner holds,
  // in queue order, and returns them (the same value objects). With asciiTexts, a text value
  // is copied with every non-ASCII character as "?".
  MapPtr Claim(Owner owner, std::size_t max, bool asciiTexts);
  // Ends the owner's batch without deleting anything.
  void Release(Owner owner);
  // Deletes the given keys, except those another owner holds, and ends the owner's batch.
  void Remove(Owner owner, const ValueMap& keys);
  // How many records the owner holds.
  std::size_t HeldBy(Owner owner) const;

  // Writes the store when it changed; a failed write is logged and leaves it unsaved.
  void Save();

 private:
  std::shared_ptr<Prefs::Data> store_;
  std::map<std::string, Owner> held_;
};

// One store object per store file for the whole process, so that no owner's save can drop
// another owner's changes.
class SharedStores {
 public:
  static std::shared_ptr<Prefs::Data> Open(const std::string& id, bool temporary);
  // The queue over "user-prefs-sync" of the current persistent folder.
  static std::shared_ptr<SyncQueue> Queue();
  // Drops every shared object (a new process over the same folders, in tests); unsaved
  // changes are lost as they would be when the process ends.
  static void Forget();
  // Saves a store, logging a failed write instead of passing it on.
  static void SaveLogged(Prefs::Data& store);
};

}  // namespace VodoZadud
