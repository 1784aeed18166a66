/*
 * Checks a book by opening it and gathers every problem into one list of findings. After a
 * successful load it compares the index with the files on disk, runs each scene for one frame,
 * then checks ids and relations across all scenes. Unread data is collected last, after everything
 * here that reads the book. If the load fails, that failure is reported and the other checks are
 * skipped.
 */
#include "player/check/BookCheck.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/assets/BookIndex.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

using Audit = BookData::Audit;
using Severity = Audit::Severity;

constexpr float kFrame = 1.0f / 60.0f;

// Every file the index lists must be in the folder; the bundles of its groups too.
void CheckFiles(Audit& audit, const MapPtr& root, const std::string& folder) {
  // With an error code, is_regular_file returns false instead of throwing, so a path that cannot
  // be examined is reported as not in the folder.
  std::error_code ec;
  if (ListPtr files = BookData::List(root, "files")) {
    for (std::size_t i = 0; i < files->size(); ++i) {
      const Value& f = (*files)[i];
      if (!f.IsString()) {
        audit.Add(Severity::Error, root.get(), "files[" + std::to_string(i) + "]",
                  "expected a file name, found " + Audit::Describe(f));
        continue;
      }
      const std::string name = f.ToStdString();
      // Checked before the name is joined to the folder, so the disk is never queried for a name
      // that fails the test.
      if (!BookIndex::IsSafeFileName(name)) {
        audit.Add(Severity::Error, root.get(), "files[" + std::to_string(i) + "]",
                  "\"" + name + "\" is not a plain name inside the book folder");
        continue;
      }
      if (!std::filesystem::is_regular_file(folder + "/" + name, ec))
        audit.Add(Severity::Error, root.get(), "files[" + std::to_string(i) + "]",
                  "\"" + name + "\" is not in the book folder");
    }
  }
  if (MapPtr groups = BookData::Map(root, "groups")) {
    BookData::NoteReadAll(groups);
    for (const auto& [key, value] : *groups) {
      if (!key.IsString()) continue;
      // A group with the key "intro" needs the file "intro.bundle".
      const std::string bundle = key.ToStdString() + ".bundle";
      if (!BookIndex::IsSafeFileName(bundle))
        audit.Add(Severity::Error, groups.get(), key.ToStdString(),
                  "\"" + bundle + "\" is not a plain name inside the book folder");
      else if (!std::filesystem::is_regular_file(folder + "/" + bundle, ec))
        audit.Add(Severity::Error, groups.get(), key.ToStdString(), "\"" + bundle + "\" is not in the book folder");
    }
  }
}

// Ids of scenes, nodes and actions share the project's one table of references.
class IdCheck {
 public:
  explicit IdCheck(Audit& audit) : audit_(audit) {}

  void Scenes(const MapPtr& root) {
    ListPtr scenes = BookData::List(root, "scenes");
    if (!scenes) return;
    for (const Value& s : *scenes) {
      if (!s.IsMap()) continue;
      Object(s.AsMap());
      Nodes(s.AsMap(), 0);
      Actions(s.AsMap(), 0);
    }
    // Relations are judged only after all scenes are walked, because an action in the first scene
    // may name one in the last. The target is looked up among action ids alone, so a relation that
    // names a node's id is reported as well.
    for (const auto& [map, target] : relations_) {
      if (actions_.count(target)) continue;
      audit_.Add(Severity::Error, map.get(), "action",
                 "relation names action " + std::to_string(target) + ", which does not exist");
    }
  }

 private:
  // Bounds the recursion on deeply nested data. A scene's own list is depth 0, so depths 0 to 256
  // are read and a call at 257 returns at once.
  static constexpr int kDeepest = 256;

  void Object(const MapPtr& map) {
    const Value* id = map->Find("id");
    if (!id || !id->IsNumber()) return;
    const int32_t value = BookData::ToInt(*id, 0);
    // emplace keeps the first owner of an id. If three objects use id 7, the second and the third
    // are each reported, both naming the first.
    auto [it, added] = ids_.emplace(value, map);
    if (!added)
      audit_.Add(Severity::Error, map.get(), "id",
                 "id " + std::to_string(value) + " is already used by " + audit_.KeyPath(*it->second, "id"));
  }

  void Nodes(const MapPtr& parent, int depth) {
    if (depth > kDeepest) return;
    const Value* nodes = parent->Find("nodes");
    if (!nodes || !nodes->IsList()) return;
    for (const Value& n : *nodes->AsList()) {
      if (!n.IsMap()) continue;
      Object(n.AsMap());
      Nodes(n.AsMap(), depth + 1);
    }
  }

  void Actions(const MapPtr& parent, int depth) {
    if (depth > kDeepest) return;
    const Value* actions = parent->Find("actions");
    if (!actions || !actions->IsList()) return;
    for (const Value& a : *actions->AsList()) {
      if (!a.IsMap()) continue;
      const MapPtr& action = a.AsMap();
      Object(action);
      // Kept apart from ids_, which also holds scenes and nodes and could not tell whether an id
      // belongs to an action.
      if (const Value* id = action->Find("id"); id && id->IsNumber()) actions_.insert(BookData::ToInt(*id, 0));
      if (const Value* rels = action->Find("relations"); rels && rels->IsList())
        for (const Value& r : *rels->AsList())
          if (r.IsMap())
            if (const Value* target = r.AsMap()->Find("action"); target && target->IsNumber())
              relations_.emplace_back(r.AsMap(), BookData::ToInt(*target, 0));
      Actions(action, depth + 1);
    }
  }

  Audit& audit_;
  std::map<int32_t, MapPtr> ids_;
  std::set<int32_t> actions_;
  // The map holding each relation, for locating the finding, and the action id it names.
  std::vector<std::pair<MapPtr, int32_t>> relations_;
};

// Builds the scene as opening it would, runs one frame of it and puts it away again.
void Visit(Engine::App& app, Player& player, Scene& scene) {
  const bool shown = scene.gameObject()->activeSelf();
  // A scene that is already active is neither set up again nor closed; it just gets one more
  // frame.
  if (shown) {
    app.Step(kFrame);
    return;
  }
  // The children are built before the object becomes active, and the actions awake before play
  // starts. Afterwards play stops before the object is hidden, so the next scene runs without this
  // one.
  scene.InitChildren();
  scene.PreparePlaying();
  scene.gameObject()->SetActive(true);
  scene.AwakeActions();
  scene.StartPlaying();
  app.Step(kFrame);
  scene.StopPlaying();
  scene.gameObject()->SetActive(false);
  (void)player;
}

}  // namespace

std::string BookCheck::Result::Text() const {
  std::ostringstream out;
  for (const auto& f : findings) out << f.Line() << "\n";
  // One error and two warnings end the text with "1 error, 2 warnings"; the summary is written
  // even when there are no findings.
  out << errors << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning" : " warnings")
      << "\n";
  return out.str();
}

BookCheck::Result BookCheck::Run(Engine::App& app, Player& player, const std::string& folder) {
  Result result;
  Audit audit;
  const BookReport::Result load = BookReport::Load(app, player, folder);
  result.loaded = load.loaded;
  Project* project = player.project();
  if (!load.loaded || !project) {
    // Covers both a load that gave an error, which is named, and one that ended without an error
    // but left no usable project.
    audit.AddAt(Severity::Error, "(book)",
                load.error ? std::string("cannot be opened: ") + BookReport::ErrorName(*load.error)
                           : std::string("did not finish loading"));
  } else {
    const MapPtr root = project->data;
    // Files are looked up under the player's own path, not under the folder argument.
    CheckFiles(audit, root, player.path());
    // A copy: a scene's actions may change the player's list while it runs.
    std::vector<Engine::Ref<Scene>> scenes = project->scenes;
    // A scene may be gone by the time its turn comes, so each ref is tested before the visit.
    for (const auto& ref : scenes)
      if (Scene* s = ref.Get()) Visit(app, player, *s);
    IdCheck(audit).Scenes(root);
    audit.CollectUnread();
  }
  result.findings = audit.Findings();
  // Whatever is not an Error counts as a warning: three findings with one Error give 1 and 2.
  for (const auto& f : result.findings) (f.severity == Severity::Error ? result.errors : result.warnings) += 1;
  return result;
}

}  // namespace ZozuVeradi
