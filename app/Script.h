#pragma once
// A headless run's timed steps, one per line:
//   frame N next | frame N previous | frame N tap X Y | frame N screenshot FILE
// Frames count from 0, the first frame after the book has opened. X and Y are pixels of the
// screenshot image (x right, y down from the top left). Blank lines and lines starting with
// '#' are skipped. The parser needs nothing but the standard library (the tests use it alone).

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class App;
}
namespace ZozuVeradi {
class Player;
}

class Script {
 public:
  enum class Kind { Next, Previous, Tap, Screenshot };
  struct Step {
    int frame = 0;
    Kind kind = Kind::Next;
    int x = 0;
    int y = 0;
    std::string file;  // screenshot only
  };

  // Parses the text; the steps come out ordered by frame, steps of one frame in file order.
  // On a bad line returns "line L: ..." and leaves out untouched.
  static std::optional<std::string> Parse(std::string_view text, std::vector<Step>& out) {
    std::vector<Step> steps;
    std::size_t start = 0;
    for (int lineNumber = 1; start <= text.size(); ++lineNumber) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      std::optional<Step> step;
      if (auto error = ParseLine(line, step)) return "line " + std::to_string(lineNumber) + ": " + *error;
      if (step) steps.push_back(std::move(*step));
      if (end == text.size()) break;
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
    out = std::move(steps);
    return std::nullopt;
  }

  // The number of frames the steps need: through the last step, and the release after a tap.
  static int FramesNeeded(const std::vector<Step>& steps) {
    int frames = 0;
    for (const Step& s : steps) frames = std::max(frames, s.frame + (s.kind == Kind::Tap ? 2 : 1));
    return frames;
  }

  // Reads and parses a file; an error text when it cannot be read or has a bad line.
  static std::optional<std::string> Load(const std::string& path, std::vector<Step>& out);

  // Runs `frames` frames of the app (at least FramesNeeded), carrying the steps out: page
  // turns before their frame, taps through scripted input, screenshots after their frame.
  // False when a screenshot could not be written.
  static bool Run(Engine::App& app, ZozuVeradi::Player& player, const std::vector<Step>& steps, int frames,
                  int screenHeight);

 private:
  static bool ParseInt(std::string_view text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
  }

  static std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    return words;
  }

  static std::optional<std::string> ParseLine(std::string_view line, std::optional<Step>& out) {
    const std::vector<std::string_view> w = Words(line);
    if (w.empty() || w[0].front() == '#') return std::nullopt;
    const std::string quoted = "\"" + std::string(line) + "\"";
    if (w[0] != "frame" || w.size() < 3) return "unknown step " + quoted;
    Step step;
    if (!ParseInt(w[1], step.frame)) return "the frame must be a whole number of at least 0 in " + quoted;
    if (w[2] == "next" && w.size() == 3) {
      step.kind = Kind::Next;
    } else if (w[2] == "previous" && w.size() == 3) {
      step.kind = Kind::Previous;
    } else if (w[2] == "tap" && w.size() == 5) {
      step.kind = Kind::Tap;
      if (!ParseInt(w[3], step.x) || !ParseInt(w[4], step.y))
        return "tap needs two pixel positions of at least 0 in " + quoted;
    } else if (w[2] == "screenshot" && w.size() >= 4) {
      step.kind = Kind::Screenshot;
      // The rest of the line, so that a file name may hold spaces.
      const std::size_t at = static_cast<std::size_t>(w[3].data() - line.data());
      std::string_view file = line.substr(at);
      while (!file.empty() && (file.back() == ' ' || file.back() == '\t')) file.remove_suffix(1);
      step.file = std::string(file);
    } else {
      return "unknown step " + quoted;
    }
    out = std::move(step);
    return std::nullopt;
  }
};
