/*
 * Hands pending records to several uploaders in batches and keeps one store object per file path.
 * Claim notes the owner of each record in held_ while the record itself stays in the store. A
 * batch ends with Remove, which deletes records, with Release, which only frees them, or with the
 * owner's next Claim. The queue opens its store through SharedStores, so direct users of that
 * store work on the same object.
 */
#include "services/prefs/SyncQueue.h"

#include <atomic>

#include "engine/core/Log.h"
#include "foundation/formats/BinMsg.h"

namespace VodoZadud {

namespace {

// Expects UTF-8: "aя1" is four bytes long and becomes "a?1".
std::string Ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // One "?" per character: skip the continuation bytes of the sequence.
    out.push_back('?');
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

struct Registry {
  std::map<std::string, std::shared_ptr<Prefs::Data>> stores;
  std::map<std::string, std::shared_ptr<SyncQueue>> queues;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

SyncQueue::Owner SyncQueue::NewOwner() {
  static std::atomic<Owner> next{1};
  return next++;
}

MapPtr SyncQueue::Claim(Owner owner, std::size_t max, bool asciiTexts) {
  // Frees the earlier batch first, so its records can be picked again now.
  Release(owner);
  auto batch = std::make_shared<ValueMap>();
  for (const auto& [key, value] : *store_->GetData()) {
    if (batch->size() >= max) break;
    const std::string k = key.ToString();
    // Records held by others do not count towards max: with A held elsewhere and max 2, the queue
    // A, B, C, D gives B and C.
    if (held_.count(k)) continue;
    held_[k] = owner;
    batch->Set(key, asciiTexts && value.IsString() ? Value(Ascii(value.AsString())) : value);
  }
  return batch;
}

void SyncQueue::Release(Owner owner) {
  // erase returns the next iterator, which keeps the walk valid while entries are removed.
  for (auto it = held_.begin(); it != held_.end();) it = it->second == owner ? held_.erase(it) : std::next(it);
}

void SyncQueue::Remove(Owner owner, const ValueMap& keys) {
  for (const auto& [key, value] : keys) {
    (void)value;
    auto it = held_.find(key.ToString());
    // A key that nobody holds is deleted too; only another owner's hold protects it.
    if (it != held_.end() && it->second != owner) continue;
    store_->DeleteKey(key.ToString());
  }
  // Also frees claimed records that were not in keys, so they can be claimed again.
  Release(owner);
}

std::size_t SyncQueue::HeldBy(Owner owner) const {
  std::size_t n = 0;
  for (const auto& [key, who] : held_) n += who == owner;
  return n;
}

void SyncQueue::Save() { SharedStores::SaveLogged(*store_); }

std::shared_ptr<Prefs::Data> SharedStores::Open(const std::string& id, bool temporary) {
  const std::string path = Prefs::GetPath(id, temporary);
  // The first use of a path creates an empty slot, filled on the next line; later calls share that
  // object.
  auto& slot = registry().stores[path];
  if (!slot) slot = Prefs::Load(id, temporary);
  return slot;
}

std::shared_ptr<SyncQueue> SharedStores::Queue() {
  const std::string path = Prefs::GetPath("user-prefs-sync", false);
  auto& slot = registry().queues[path];
  if (!slot) slot = std::make_shared<SyncQueue>(Open("user-prefs-sync", false));
  return slot;
}

void SharedStores::Forget() {
  // Objects still referenced elsewhere live on, but the next Open loads a separate one.
  registry().stores.clear();
  registry().queues.clear();
}

void SharedStores::SaveLogged(Prefs::Data& store) {
  try {
    store.Save();
  } catch (const std::exception& e) {
    Engine::Log::Error("cannot save the store " + store.id() + ": " + e.what());
  }
}

}  // namespace VodoZadud
