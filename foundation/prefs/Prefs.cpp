/*
 * Moves preference stores whole between memory and their files. An id is checked, turned into a
 * path, and the bytes found there are decoded into a map, which later calls change in memory only.
 * Save encodes that map and replaces the file, guided by a dirty flag. The static functions work
 * either on one lazily opened default store or directly on a file, bypassing stores that are
 * already open.
 */
#include "foundation/prefs/Prefs.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BinMsg.h"

namespace {

constexpr size_t kNewStoreCapacity = 16;
constexpr int32_t kNoFileSize = 256;

// True means the caller must give up. An empty id passes IsValidId, so callers test for it
// separately and leave without logging.
bool Refused(const std::string& id) {
  if (Prefs::IsValidId(id)) return false;
  Engine::Log::Error("Prefs: refused store id \"" + id +
                     "\" (only letters, digits, '.', '_' and '-' are allowed)");
  return true;
}

}  // namespace

std::shared_ptr<Prefs::Data> Prefs::_defaultPrefs;

// ===========================================================================
// Files

bool Prefs::IsValidId(std::string_view id) {
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string Prefs::Folder(bool temporary) {
  return temporary ? Engine::Folders::temporaryCachePath() : Engine::Folders::persistentDataPath();
}

std::string Prefs::GetPath(std::string_view id, bool temporary) {
  // The id "defaults" gives "<folder>/prefs-defaults.txt", an empty one "<folder>/prefs.txt".
  std::string path = Folder(temporary) + "/prefs";
  if (!id.empty()) {
    path += '-';
    path += id;
  }
  return path + ".txt";
}

std::unique_ptr<std::vector<uint8_t>> Prefs::Read(const std::string& id, bool temporary) {
  if (id.empty() || Refused(id)) return nullptr;
  std::string path = GetPath(id, temporary);
  if (!Engine::Files::Exists(path)) return nullptr;
  std::string error;
  auto bytes = Engine::Files::ReadAll(path, &error);
  if (!bytes) throw FileError("Prefs: cannot read " + path + ": " + error);
  return std::make_unique<std::vector<uint8_t>>(std::move(*bytes));
}

void Prefs::Write(const std::string& id, const std::vector<uint8_t>& bytes, bool temporary) {
  if (id.empty() || Refused(id)) return;
  std::string path = GetPath(id, temporary);
  std::string error;
  if (!Engine::Files::WriteAtomic(path, bytes, &error))
    throw FileError("Prefs: cannot write " + path + ": " + error);
}

Value Prefs::ReadValue(const std::string& id, bool temporary) {
  auto bytes = Read(id, temporary);
  // A decoding error passes to the caller here; only the Data constructor moves a damaged file
  // aside.
  if (!bytes) return Value();
  return BinMsg::Decode(*bytes);
}

// ===========================================================================
// Static entry points

Prefs::Data& Prefs::defaultPrefs() {
  // If Load throws, the pointer stays empty and the next call tries again.
  if (!_defaultPrefs) _defaultPrefs = Load("defaults", false);
  return *_defaultPrefs;
}

std::shared_ptr<Prefs::Data> Prefs::Load(const std::string& id, bool temporary) {
  // Two stores opened with the same id do not see each other's changes; the last one saved
  // replaces the whole file.
  return std::make_shared<Data>(id, temporary);
}

void Prefs::Save(bool force) {
  Data& store = defaultPrefs();
  if (force) store.dirty_ = true;
  store.Save();
}

void Prefs::Save(const std::string& id, const Value& o, bool temporary) {
  Write(id, BinMsg::Encode(o), temporary);
}

void Prefs::Remove(const std::string& id, bool temporary) {
  if (id.empty() || Refused(id)) return;
  std::string path = GetPath(id, temporary);
  // Only the file goes. An open store keeps its map and writes the file again on its next dirty
  // Save.
  if (!Engine::Files::FileExists(path)) return;
  std::string error;
  if (!Engine::Files::Delete(path, &error)) throw FileError("Prefs: " + error);
}

// ===========================================================================
// One store

Prefs::Data::Data(std::string id, bool temporary) : id_(std::move(id)), temporary_(temporary) {
  auto bytes = Read(id_, temporary_);
  if (bytes) {
    // Capped 32 below the int32_t maximum so that adding 32 in Save cannot overflow.
    initialSize_ = static_cast<int32_t>(
        std::min<size_t>(bytes->size(), std::numeric_limits<int32_t>::max() - 32));
    try {
      Value v = BinMsg::Decode(*bytes);
      // Any other kind leaves data_ null, and the store starts empty with the file left in place.
      if (v.IsMap()) data_ = v.AsMap();
    } catch (const std::exception& e) {
      // A damaged file must not block later starts: keep it aside and start empty.
      std::string path = GetPath(id_, temporary_);
      std::string error;
      if (Engine::Files::Move(path, path + ".bad", &error))
        Engine::Log::Warning("Prefs: store file " + path + " could not be read (" + e.what() +
                             "); kept as " + path + ".bad, the store starts empty");
      else
        Engine::Log::Warning("Prefs: store file " + path + " could not be read (" + e.what() +
                             ") nor kept aside (" + error + "); the store starts empty");
    }
  }
  // From here on data_ is never null; the other methods dereference it unchecked.
  if (!data_) data_ = std::make_shared<ValueMap>(kNewStoreCapacity);
}

void Prefs::Data::Set(std::string_view key, Value value) {
  data_->Set(Value(key), std::move(value));
  dirty_ = true;
}

void Prefs::Data::DeleteKey(std::string_view key) {
  if (data_->empty()) return;
  data_->Remove(key);
  dirty_ = true;
}

void Prefs::Data::DeleteAll() {
  if (data_->empty()) return;
  data_->Clear();
  dirty_ = true;
}

void Prefs::Data::SetData(MapPtr data) {
  if (!data) data = std::make_shared<ValueMap>(kNewStoreCapacity);
  // Here the given map is not adopted, so later changes to it do not reach the store.
  if (data_->empty() && data->empty()) return;
  // The store now shares the caller's map: changes made through the caller's pointer show up here
  // without setting dirty.
  data_ = std::move(data);
  dirty_ = true;
}

void Prefs::Data::Save() {
  if (!dirty_) return;
  // Passes the loaded file's size plus 32: 100 bytes give 132, and a store without a file gives
  // 256 + 32 = 288.
  std::vector<uint8_t> bytes = BinMsg::Encode(Value(data_), initialSize_ + 32);
  Write(id_, bytes, temporary_);
  // Cleared last, since encoding and writing can throw. An empty or refused id also gets here,
  // with nothing written.
  dirty_ = false;
}
