#pragma once
// The audit of book reads. While an audit is active, the lenient readers of BookData tell it
// which keys of the book's maps they asked for and which values they had to replace with a
// default because the kind was wrong. Every map of the book gets its path when the project is
// built ("scenes[3] \"Page 2\" / nodes[2] \"Kite\" / components.ui_text"), so a finding names
// the value the way a book maker finds it in the source.
// The book is built on the thread that made the audit; reads on other threads (decoders) are
// not book reads and are left alone. With no audit active, a read costs one test of a
// global pointer.

#include <cstddef>
#include <string>
#include <thread>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/formats/Value.h"

namespace ZozuVeradi::BookData {

class Audit {
 public:
  enum class Severity { Error, Warning };

  struct Finding {
    Severity severity = Severity::Error;
    std::string path;
    std::string message;
    // Where in the walk of the book the value sits, so findings come out in book order.
    std::size_t order = 0;
    std::size_t keyIndex = 0;

    // "error: PATH: MESSAGE"
    std::string Line() const;
  };

  // Becomes the active audit; only one may be active at a time.
  Audit();
  ~Audit();
  Audit(const Audit&) = delete;
  Audit& operator=(const Audit&) = delete;

  static Audit* Active() noexcept { return active_; }

  // Gives every map and list below root its path. Reads of maps not walked are not book reads
  // and are left alone.
  void Walk(const MapPtr& root);

  // ---- called by the readers ----
  void Read(const ValueMap& map, std::string_view key);
  void ReadAll(const ValueMap& map);
  // A map the player leaves out as a whole (its finding is told elsewhere): nothing in it or
  // below it counts as unread.
  void LeftOut(const ValueMap& map);
  void WrongKind(const ValueMap& map, std::string_view key, const char* expected, const Value& found);
  // A list entry of the wrong kind (the reader skips it).
  void WrongEntry(const ValueMap& map, std::string_view key, std::size_t index, const char* expected,
                  const Value& found);
  // A text value that was read; a missing file of that name is traced back to it.
  void ReadText(const ValueMap& map, std::string_view key, const std::string& text);

  // ---- called by the builders ----
  void UnknownComponent(const ValueMap& table, std::string_view name);
  void MissingAsset(const std::string& key);
  // The settings of a component or action whose class is not built yet: one warning, and what
  // they hold is left out.
  void NotBuilt(const ValueMap& settings, const std::string& className);

  // An error or warning at an explicit place (the check's own findings).
  void Add(Severity severity, const ValueMap* map, std::string_view key, std::string message);
  void AddAt(Severity severity, std::string path, std::string message);

  // Keys of walked maps that no reader asked for; a map of which nothing was read is one finding
  // (and nothing below it is told). Call once, after the reads.
  void CollectUnread();

  // The findings in book order, each once.
  std::vector<Finding> Findings() const;
  std::size_t Errors() const;

  // What the walk knows about a map: its path, or "" for the root; nullptr when not walked.
  const std::string* PathOf(const ValueMap& map) const;
  std::string KeyPath(const ValueMap& map, std::string_view key) const;

  // A short description of a value's kind: "a number", "text \"12\"", "a map" ...
  static std::string Describe(const Value& v);

 private:
  struct MapInfo {
    const ValueMap* map = nullptr;
    MapPtr keep;  // held so that no other map can take its address during the audit
    std::string path;
    bool entry = false;    // reached as a list entry (its keys start a new segment)
    int parent = -1;       // index of the map that holds it, through lists
    std::vector<std::string> keys;
    std::unordered_set<std::string> read;
    bool readAll = false;
    bool leftOut = false;
  };

  MapInfo* InfoOf(const ValueMap& map);
  const MapInfo* InfoOf(const ValueMap& map) const;
  std::string JoinKey(const MapInfo& info, std::string_view key) const;

  bool OnOwnThread() const { return std::this_thread::get_id() == owner_; }

  static inline Audit* active_ = nullptr;

  std::thread::id owner_ = std::this_thread::get_id();

  std::vector<MapInfo> maps_;
  std::unordered_map<const ValueMap*, std::size_t> index_;
  std::vector<Finding> findings_;
  std::unordered_set<std::string> seen_;
  struct TextRead {
    std::size_t map;
    std::string key;
  };
  std::unordered_map<std::string, TextRead> texts_;
};

}  // namespace ZozuVeradi::BookData
