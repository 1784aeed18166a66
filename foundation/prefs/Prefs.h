#pragma once
// Named preference stores: a map from string keys to values kept in one BinMsg file per store
// ("prefs-" + id + ".txt" in the persistent-data folder, or in the temporary-cache folder),
// loaded whole, changed in memory and written back whole by Save when something changed.
//
// Store ids are made of letters, digits, '.', '_' and '-'; any other id is refused with a
// logged error (such a store never reads or writes a file, like one with an empty id).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/formats/HashtableExtensions.h"
#include "foundation/formats/Value.h"

class Prefs {
 public:
  // A store file that exists but cannot be read, or cannot be written.
  class FileError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  class Data {
   public:
    // Reads the store's file. A missing, too short or non-map file gives an empty store; a
    // file that fails to decode is moved aside to its path + ".bad" (with a logged warning)
    // and the store starts empty. FileError when the file exists but cannot be read.
    Data(std::string id, bool temporary);

    const std::string& id() const noexcept { return id_; }
    bool temporary() const noexcept { return temporary_; }
    bool dirty() const noexcept { return dirty_; }
    int32_t initialSize() const noexcept { return initialSize_; }

    // The indexer: reads give the value or null; assignment marks the store dirty, then
    // stores the value.
    class Entry {
     public:
      operator Value() const { return data_.GetData()->Get(key_); }
      Entry& operator=(Value value) {
        data_.dirty_ = true;
        data_.data_->Set(Value(key_), std::move(value));
        return *this;
      }

     private:
      friend class Data;
      Entry(Data& data, std::string_view key) : data_(data), key_(key) {}
      Data& data_;
      std::string key_;
    };
    Entry operator[](std::string_view key) { return Entry(*this, key); }
    Value operator[](std::string_view key) const { return data_->Get(key); }

    // Stores the value (replacing), then marks the store dirty.
    void Set(std::string_view key, Value value);

    // The typed reads of HashtableExtensions over the store's map.
    template <class T>
    T Get(std::string_view key) const {
      return HashtableExtensions::Get<T>(*data_, key);
    }
    template <class T>
    T Get(std::string_view key, const T& defaultValue) const {
      return HashtableExtensions::Get<T>(*data_, key, defaultValue);
    }

    bool HasKey(std::string_view key) const { return data_->Contains(key); }
    // On a non-empty map: removes the key (present or not) and marks the store dirty.
    void DeleteKey(std::string_view key);
    // On a non-empty map: clears it and marks the store dirty.
    void DeleteAll();
    // When the current map or the given one is not empty, the given map (an empty one for
    // null) replaces the content and the store is marked dirty.
    void SetData(MapPtr data);
    // The map itself; changes made through it do not mark the store dirty.
    const MapPtr& GetData() const noexcept { return data_; }

    // When dirty: writes the whole map to the file (a temporary file renamed into place) and
    // clears dirty. FileError or BinMsg::EncodeError leave the store dirty.
    void Save();

    ValueMap::const_iterator begin() const noexcept { return data_->begin(); }
    ValueMap::const_iterator end() const noexcept { return data_->end(); }

   private:
    friend class Prefs;
    bool dirty_ = false;
    std::string id_;
    bool temporary_ = false;
    MapPtr data_;
    int32_t initialSize_ = 256;
  };

  // The default store "defaults", opened on first use and kept for the process.
  static Data& defaultPrefs();

  // Opens the store: a new, independent copy of the file's content on every call.
  static std::shared_ptr<Data> Load(const std::string& id, bool temporary);

  // Reads and decodes the file without opening a store: T{} when there is no file or it is
  // too short; the value when it is a T; InvalidCastError otherwise.
  template <class T>
  static T Load(const std::string& id, bool temporary) {
    Value v = ReadValue(id, temporary);
    if (v.IsNull()) return T{};
    if (!hashtable_detail::Kind<T>::Match(v))
      throw InvalidCastError(std::string("Prefs: store ") + id + " holds a " +
                             ValueKindName(v.kind()));
    return hashtable_detail::Kind<T>::Take(v);
  }

  // Marks the default store dirty when `force` is set, then saves it.
  static void Save(bool force);
  // Encodes o and writes it as the file of `id`, replacing any previous file.
  static void Save(const std::string& id, const Value& o, bool temporary);

  // Folder + "/prefs" + "-" + id + ".txt"; an empty id leaves out "-" + id.
  static std::string GetPath(std::string_view id, bool temporary);
  // Deletes the file when the id is not empty and the file exists.
  static void Remove(const std::string& id, bool temporary);

  // The same operations on the default store.
  static void DeleteAll() { defaultPrefs().DeleteAll(); }
  static void DeleteKey(std::string_view key) { defaultPrefs().DeleteKey(key); }
  static bool HasKey(std::string_view key) { return defaultPrefs().HasKey(key); }
  static void Set(std::string_view key, Value value) { defaultPrefs().Set(key, std::move(value)); }
  static Value Get(std::string_view key) { return defaultPrefs().GetData()->Get(key); }
  template <class T>
  static T Get(std::string_view key) {
    return defaultPrefs().Get<T>(key);
  }
  template <class T>
  static T Get(std::string_view key, const T& defaultValue) {
    return defaultPrefs().Get<T>(key, defaultValue);
  }

  // Whether an id may name a store file: letters, digits, '.', '_' and '-' only.
  static bool IsValidId(std::string_view id);

 private:
  // The file's bytes; nullptr when the id is empty or refused or the file does not exist.
  static std::unique_ptr<std::vector<uint8_t>> Read(const std::string& id, bool temporary);
  // Writes the bytes as the whole file; nothing for an empty or refused id.
  static void Write(const std::string& id, const std::vector<uint8_t>& bytes, bool temporary);
  static Value ReadValue(const std::string& id, bool temporary);
  static std::string Folder(bool temporary);

  static std::shared_ptr<Data> _defaultPrefs;
};
