/*
 * Opens a book while blocking the caller, then turns the outcome into readable text. Load listens
 * to the log, starts the player and steps the app frame by frame until a callback reports success
 * or failure or the frames run out. Recognised log lines are counted in a shared Result, of which
 * Load returns a copy. Describe combines that copy with the player's current project, so it needs
 * the same player that Load was given.
 */
#include "player/BookReport.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

// The part of a builder's log line that names the kind of problem.
std::optional<std::string> ProblemOf(std::string_view line) {
  // These lines are kept whole, so two different unknown components give two entries; the action
  // lines below drop the name and add up under one entry.
  for (std::string_view prefix : {"Unknown component: ", "Not Implemented: "})
    if (line.rfind(prefix, 0) == 0) return std::string(line);
  if (line.rfind("Action not found: ", 0) == 0) return std::string("Action not found");
  if (line.rfind("Book data nested too deeply", 0) == 0) return std::string("Book data nested too deeply");
  if (line.rfind("Refused ", 0) == 0) return std::string(line);
  return std::nullopt;
}

struct Counts {
  int nodes = 0;
  int components = 0;
};

Counts CountTree(const Scene& scene) {
  Counts c;
  // The scene's own components are added first; children that are not nodes still add their
  // components.
  c.components += static_cast<int>(scene.components.size());
  for (BaseBehaviour* b : scene.ChildrenEnumerator()) {
    if (!b) continue;
    if (dynamic_cast<Node*>(b)) ++c.nodes;
    c.components += static_cast<int>(b->components.size());
  }
  return c;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* BookReport::ErrorName(Player::Error error) {
  switch (error) {
    case Player::Error::FailedToLoad:
      return "FailedToLoad (the book's index could not be read or decoded)";
    case Player::Error::InvalidProject:
      return "InvalidProject (the book has no page)";
    case Player::Error::UnsupportedVersion:
      return "UnsupportedVersion (the book's converter_version is not 0, 1 or 2)";
  }
  // Reached only by a value outside the cases above; having no default case lets the compiler warn
  // about a new enumerator.
  return "unknown error";
}

BookReport::Result BookReport::Load(Engine::App& app, Player& player, const std::string& folder, const std::string& id,
                                    int maxFrames, MapPtr state) {
  auto result = std::make_shared<Result>();
  auto mutex = std::make_shared<std::mutex>();
  // Added before the load starts so that lines logged during player.Load itself count too. The
  // lock covers lines logged from other threads.
  const Engine::Log::SinkHandle sink = Engine::Log::AddSink([result, mutex](Engine::LogLevel, std::string_view line) {
    if (auto p = ProblemOf(line)) {
      std::lock_guard<std::mutex> lock(*mutex);
      result->problems[*p] += 1;
    }
  });
  std::error_code ec;
  std::string path = folder;
  // A location with a scheme is passed on untouched, because path normalising would merge its
  // double slash. With /data as the working directory, books/../demo/ becomes /data/demo.
  if (!folder.empty() && folder.find("://") == std::string::npos) {
    const auto absolute = std::filesystem::absolute(folder, ec);
    if (!ec) path = absolute.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
  }
  // The callbacks may outlive this call when the load does not end in time: they hold only
  // the shared result.
  player.Load(
      id, path, [result] { result->loaded = true; }, [result](Player::Error e) { result->error = e; },
      std::move(state));
  // Each step advances the app by 1/60 s, so 600 frames allow about ten seconds of app time.
  // Running out leaves both loaded and error unset, which Describe reports as unfinished.
  for (int i = 0; i < maxFrames && !result->loaded && !result->error; ++i) app.Step(1.0f / 60.0f);
  Engine::Log::RemoveSink(sink);
  std::lock_guard<std::mutex> lock(*mutex);
  // The copy is taken under the lock; callbacks that arrive later change only the shared object.
  return *result;
}

std::string BookReport::Describe(const Player& player, const Result& result) {
  std::ostringstream out;
  if (result.error) {
    out << "The book in " << player.path() << " could not be opened: " << ErrorName(*result.error) << ".\n";
  } else if (!result.loaded) {
    out << "The book in " << player.path() << " did not finish loading.\n";
  }
  const Project* project = player.project();
  if (project) {
    const MapPtr& root = project->data;
    const std::string name = BookData::String(root, "name");
    out << "Book \"" << (name.empty() ? std::string("(no name)") : name) << "\"";
    if (!project->uuid.empty()) out << ", uuid " << project->uuid;
    out << ", converter version " << BookData::Int(root, "converter_version", 0) << ", "
        << (project->Is3D() ? "3D" : "2D") << ".\n";

    // The component total starts with the project's own, so it can exceed the sum of the scene
    // lines: 2 in the project plus 5 and 3 in scenes give 10.
    int nodes = 0, components = static_cast<int>(project->components.size()), actions = 0;
    std::ostringstream scenes;
    for (const auto& ref : project->scenes) {
      const Scene* s = ref.Get();
      if (!s) continue;
      Counts c = CountTree(*s);
      nodes += c.nodes;
      components += c.components;
      actions += static_cast<int>(s->allSceneActions.size());
      int pageNumber = 0;
      // Page numbers count from 1, and 0 marks a scene that is not a page.
      for (size_t i = 0; i < project->pages.size(); ++i)
        if (project->pages[i].Get() == s) pageNumber = static_cast<int>(i) + 1;
      const std::string sceneName = BookData::String(s->data, "name");
      scenes << "  scene " << s->id << " " << (sceneName.empty() ? std::string("(no name)") : sceneName) << " ("
             << Scene::TypeName(s->type);
      if (pageNumber > 0) scenes << ", page " << pageNumber;
      scenes << "): " << Plural(c.nodes, "node", "nodes") << ", " << Plural(c.components, "component", "components")
             << ", " << Plural(static_cast<int>(s->allSceneActions.size()), "action", "actions") << "\n";
    }
    out << "Built " << Plural(static_cast<int>(project->scenes.size()), "scene", "scenes") << " ("
        << Plural(static_cast<int>(project->pages.size()), "page", "pages") << "), "
        << Plural(nodes, "node", "nodes") << ", " << Plural(components, "component", "components") << " and "
        << Plural(actions, "action", "actions") << ".\n";
    out << scenes.str();
    if (const Scene* current = player.GetCurrentScene()) {
      const std::string n = BookData::String(current->data, "name");
      out << "Showing: " << (n.empty() ? std::string("(no name)") : n) << " (" << Scene::TypeName(current->type)
          << ").\n";
    }
  } else if (!result.error) {
    // Printed only without an error, whose own line has already said that the book could not be
    // opened.
    out << "No book is open.\n";
  }
  if (!result.problems.empty()) {
    out << "Logged while building:\n";
    for (const auto& [what, count] : result.problems) {
      out << "  " << what;
      if (count > 1) out << " (" << count << " times)";
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace ZozuVeradi
