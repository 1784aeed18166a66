/*
 * Checks book data against what the program reads from it. Walk first records each map it reaches
 * with its path, keys and parent; while an Audit is active, a hook in the table readers and direct
 * calls note reads, wrong kinds and missing assets against those records. CollectUnread then turns
 * what was not read into warnings, and Findings returns the results in the order of the walk. Walk
 * has to come before the reads, since reading a map it has not recorded leaves no note, and
 * CollectUnread after them.
 */
#include "player/tree/BookAudit.h"

#include <algorithm>
#include <utility>

#include "foundation/formats/HashtableExtensions.h"

namespace ZozuVeradi::BookData {

namespace {

std::string KeyText(const Value& key) { return key.IsString() ? key.ToStdString() : key.ToString(); }

// Cut by bytes: a text of 50 becomes its first 40 and three dots, so a finding stays on a readable
// line.
std::string Quoted(std::string text) {
  constexpr std::size_t kLongest = 40;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return "\"" + text + "\"";
}

// Starts with a space because it is appended to a list index, as in nodes[2] "Door"; an entry
// without a text name adds nothing.
std::string EntryName(const Value& v) {
  if (!v.IsMap() || !v.AsMap()) return {};
  const Value* name = v.AsMap()->Find("name");
  return name && name->IsString() ? " " + Quoted(name->ToStdString()) : std::string();
}

// The read is noted even when the kind is wrong, so a mistyped value yields an error and not also
// an unread warning. A key that is absent yields no kind error.
void FromHashtable(const ValueMap& map, std::string_view key, const char* wantedKind) {
  Audit* audit = Audit::Active();
  if (!audit) return;
  audit->Read(map, key);
  if (!wantedKind) return;
  const Value* v = map.Find(key);
  if (v) audit->WrongKind(map, key, (std::string("a ") + wantedKind).c_str(), *v);
}

}  // namespace

std::string Audit::Finding::Line() const {
  return std::string(severity == Severity::Error ? "error: " : "warning: ") + path + ": " + message;
}

Audit::Audit() {
  active_ = this;
  hashtable_detail::readHook = &FromHashtable;
}

Audit::~Audit() {
  // A newer audit may have taken over since; then its pointer and hook stay as they are.
  if (active_ != this) return;
  active_ = nullptr;
  hashtable_detail::readHook = nullptr;
}

std::string Audit::Describe(const Value& v) {
  if (v.IsNull()) return "nothing";
  if (v.kind() == ValueKind::Bool) return std::string("a true/false (") + (v.AsBool() ? "true" : "false") + ")";
  if (v.IsNumber()) return "a number (" + v.ToString() + ")";
  if (v.IsString()) return "text " + Quoted(v.ToStdString());
  if (v.IsMap()) return "a map";
  if (v.IsList()) return "a list";
  return std::string("a ") + ValueKindName(v.kind());
}

// Uses its own stack, so deep nesting cannot exhaust the call stack. The position of a map in
// maps_ follows the order of the walk and later serves as the sort order.
void Audit::Walk(const MapPtr& root) {
  if (!root) return;
  struct Pending {
    Value value;
    int parent;
    std::string path;
    bool entry;
  };
  std::vector<Pending> stack;
  stack.push_back({Value(root), -1, std::string(), false});
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    if (p.value.IsMap()) {
      const MapPtr& map = p.value.AsMap();
      // A map reached twice keeps the path of the first visit, and this also ends a cycle through
      // maps.
      if (!map || index_.count(map.get())) continue;
      const std::size_t at = maps_.size();
      index_[map.get()] = at;
      MapInfo info;
      info.map = map.get();
      // This reference keeps the map alive, so its address, the key in index_, cannot be reused by
      // another map.
      info.keep = map;
      info.path = p.path;
      info.entry = p.entry;
      info.parent = p.parent;
      for (const auto& [key, value] : *map) info.keys.push_back(KeyText(key));
      maps_.push_back(std::move(info));
      // Pushed in reverse so that the walk meets them in the map's order.
      for (auto it = map->end(); it != map->begin();) {
        --it;
        if (it->second.IsMap() || it->second.IsList())
          stack.push_back({it->second, static_cast<int>(at), JoinKey(maps_[at], KeyText(it->first)), false});
      }
    } else if (p.value.IsList()) {
      const ListPtr& list = p.value.AsList();
      if (!list) continue;
      // A list gets no record; its maps take the nearest enclosing map as parent. Pushed from the
      // back, entry 0 is popped first.
      for (std::size_t i = list->size(); i-- > 0;) {
        const Value& e = (*list)[i];
        if (e.IsMap() || e.IsList())
          stack.push_back({e, p.parent, p.path + "[" + std::to_string(i) + "]" + EntryName(e), true});
      }
    }
  }
}

// The pointer leads into maps_ and holds only until Walk adds more.
Audit::MapInfo* Audit::InfoOf(const ValueMap& map) {
  auto it = index_.find(&map);
  return it == index_.end() ? nullptr : &maps_[it->second];
}

const Audit::MapInfo* Audit::InfoOf(const ValueMap& map) const {
  auto it = index_.find(&map);
  return it == index_.end() ? nullptr : &maps_[it->second];
}

const std::string* Audit::PathOf(const ValueMap& map) const {
  const MapInfo* info = InfoOf(map);
  return info ? &info->path : nullptr;
}

// For the entry nodes[2] "Door" the key components gives nodes[2] "Door" / components, and below
// that map the key mesh is joined with a dot.
std::string Audit::JoinKey(const MapInfo& info, std::string_view key) const {
  if (info.path.empty()) return std::string(key);
  return info.path + (info.entry ? " / " : ".") + std::string(key);
}

std::string Audit::KeyPath(const ValueMap& map, std::string_view key) const {
  const MapInfo* info = InfoOf(map);
  return info ? JoinKey(*info, key) : std::string(key);
}

void Audit::Read(const ValueMap& map, std::string_view key) {
  if (!OnOwnThread()) return;
  if (MapInfo* info = InfoOf(map)) info->read.emplace(key);
}

void Audit::ReadAll(const ValueMap& map) {
  if (!OnOwnThread()) return;
  if (MapInfo* info = InfoOf(map)) info->readAll = true;
}

void Audit::LeftOut(const ValueMap& map) {
  if (!OnOwnThread()) return;
  if (MapInfo* info = InfoOf(map)) info->leftOut = true;
}

void Audit::WrongKind(const ValueMap& map, std::string_view key, const char* expected, const Value& found) {
  if (!OnOwnThread()) return;
  if (!InfoOf(map)) return;
  Add(Severity::Error, &map, key, std::string("expected ") + expected + ", found " + Describe(found));
}

void Audit::WrongEntry(const ValueMap& map, std::string_view key, std::size_t index, const char* expected,
                       const Value& found) {
  if (!OnOwnThread() || !InfoOf(map)) return;
  Add(Severity::Error, &map, std::string(key) + "[" + std::to_string(index) + "]",
      std::string("expected ") + expected + ", found " + Describe(found) + " (left out)");
}

void Audit::ReadText(const ValueMap& map, std::string_view key, const std::string& text) {
  if (!OnOwnThread()) return;
  auto it = index_.find(&map);
  if (it == index_.end() || text.empty()) return;
  // Remembers which key supplied a text so that MissingAsset can point to it; if two keys hold the
  // same text, the later read replaces the earlier.
  texts_[text] = TextRead{it->second, std::string(key)};
}

void Audit::UnknownComponent(const ValueMap& table, std::string_view name) {
  Add(Severity::Error, &table, name, "unknown component \"" + std::string(name) + "\"");
}

void Audit::MissingAsset(const std::string& key) {
  if (!OnOwnThread()) return;
  const std::string message = "names \"" + key + "\", which is not in the book folder";
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    AddAt(Severity::Error, "(book)", message);
    return;
  }
  Add(Severity::Error, maps_[it->second.map].map, it->second.key, message);
}

void Audit::NotBuilt(const ValueMap& settings, const std::string& className) {
  if (!OnOwnThread()) return;
  MapInfo* info = InfoOf(settings);
  if (!info) return;
  // Silences the unread warnings for this map and everything below it in CollectUnread.
  info->leftOut = true;
  const std::size_t dot = className.rfind('.');
  Finding f;
  f.severity = Severity::Warning;
  f.path = info->path.empty() ? std::string("(book)") : info->path;
  f.message = "not built yet (" + (dot == std::string::npos ? className : className.substr(dot + 1)) +
              "), the player leaves it out";
  f.order = static_cast<std::size_t>(info - maps_.data());
  if (seen_.insert(f.Line()).second) findings_.push_back(std::move(f));
}

void Audit::Add(Severity severity, const ValueMap* map, std::string_view key, std::string message) {
  Finding f;
  f.severity = severity;
  f.message = std::move(message);
  const MapInfo* info = map ? InfoOf(*map) : nullptr;
  if (info) {
    f.path = JoinKey(*info, key);
    f.order = static_cast<std::size_t>(info - maps_.data());
    // A name that is not a key, such as nodes[3] from WrongEntry, gives keys.size() and so sorts
    // behind the map's real keys.
    const auto k = std::find(info->keys.begin(), info->keys.end(), key);
    f.keyIndex = static_cast<std::size_t>(k - info->keys.begin());
  } else {
    f.path = key.empty() ? std::string("(book)") : std::string(key);
    // One past the last map, so findings without a known place come last.
    f.order = maps_.size();
  }
  if (seen_.insert(f.Line()).second) findings_.push_back(std::move(f));
}

void Audit::AddAt(Severity severity, std::string path, std::string message) {
  Finding f;
  f.severity = severity;
  f.path = std::move(path);
  f.message = std::move(message);
  f.order = maps_.size();
  if (seen_.insert(f.Line()).second) findings_.push_back(std::move(f));
}

// Call this once the reads are over, as a key read later would already have its warning.
void Audit::CollectUnread() {
  std::vector<bool> untouched(maps_.size(), false);
  std::vector<bool> leftOut(maps_.size(), false);
  for (std::size_t i = 0; i < maps_.size(); ++i) {
    const MapInfo& m = maps_[i];
    // Parents come before their children in the walk.
    leftOut[i] = m.leftOut || (m.parent >= 0 && leftOut[static_cast<std::size_t>(m.parent)]);
    // A map read as a whole gets no warning for its keys, but its child maps are still judged one
    // by one.
    if (m.readAll || leftOut[i]) continue;
    // An empty map has nothing to miss, so it does not count as untouched.
    untouched[i] = m.read.empty() && !m.keys.empty();
    if (untouched[i]) {
      // Told once, at the outermost map of which nothing was read.
      if (m.parent >= 0 && untouched[static_cast<std::size_t>(m.parent)]) continue;
      Finding f;
      f.severity = Severity::Warning;
      f.path = m.path.empty() ? std::string("(book)") : m.path;
      f.message = "not read by the player (" + std::to_string(m.keys.size()) +
                  (m.keys.size() == 1 ? " key)" : " keys)");
      f.order = i;
      if (seen_.insert(f.Line()).second) findings_.push_back(std::move(f));
      continue;
    }
    for (std::size_t k = 0; k < m.keys.size(); ++k) {
      if (m.read.count(m.keys[k])) continue;
      Finding f;
      f.severity = Severity::Warning;
      f.path = JoinKey(m, m.keys[k]);
      f.message = "not read by the player (a misspelt key?)";
      f.order = i;
      f.keyIndex = k;
      if (seen_.insert(f.Line()).second) findings_.push_back(std::move(f));
    }
  }
}

std::vector<Audit::Finding> Audit::Findings() const {
  std::vector<Finding> out = findings_;
  // Sorted in a copy by map and then by key; equal places keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.keyIndex < b.keyIndex;
  });
  return out;
}

std::size_t Audit::Errors() const {
  return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                [](const Finding& f) { return f.severity == Severity::Error; }));
}

}  // namespace ZozuVeradi::BookData
