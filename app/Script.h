#pragma once
// A headless run's timed steps, one per line:
//   frame N next | frame N previous | frame N tap X Y | frame N screenshot FILE
//   frame N drag X1 Y1 X2 Y2 FRAMES | frame N key escape
// Frames count from 0, the first frame after the book has opened. X and Y are pixels of the
// screenshot image (x right, y down from the top left). A drag presses at X1 Y1 on frame N,
// moves in a straight line in FRAMES equal steps, one a frame, and releases at X2 Y2 on the
// frame after the last move. A key goes down on frame N and up on the next. Blank lines and lines starting with
// '#' are skipped. The parser needs nothing but the standard library (the tests use it alone).

#include <algorithm>
#include <charconv>
#include <limits>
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
  static constexpr int kMaxDragFrames = 3600;

  enum class Kind { Next, Previous, Tap, Drag, Screenshot, Key };
  // The keys a script may press.
  enum class KeyName { Escape };
  struct Step {
    int frame = 0;
    Kind kind = Kind::Next;
    int x = 0;
    int y = 0;
    int toX = 0;     // drag only: where it ends
    int toY = 0;
    int frames = 0;  // drag only: the number of moves
    std::string file;  // screenshot only
    KeyName key = KeyName::Escape;  // key only
  };

  // One mouse event the steps inject, in the engine's screen pixels (y up from the bottom).
  enum class PointerKind { Press, Move, Release };
  struct Pointer {
    int frame = 0;
    PointerKind kind = PointerKind::Press;
    float x = 0.0f;
    float y = 0.0f;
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

  // The number of frames the steps need: through the last step, and the release after a tap
  // or a drag.
  static int FramesNeeded(const std::vector<Step>& steps) {
    int frames = 0;
    for (const Step& s : steps) {
      int last = s.frame;
      if (s.kind == Kind::Tap || s.kind == Kind::Key) last = s.frame + 1;
      else if (s.kind == Kind::Drag) last = s.frame + s.frames + 1;
      frames = std::max(frames, last + 1);
    }
    return frames;
  }

  // The mouse events of the taps and drags, ordered by frame. Screenshot rows run down from
  // the top; the engine's screen y runs up from the bottom of a screen `screenHeight` high.
  static std::vector<Pointer> PointerEvents(const std::vector<Step>& steps, int screenHeight) {
    std::vector<Pointer> events;
    auto add = [&](int frame, PointerKind kind, double x, double y) {
      events.push_back({frame, kind, static_cast<float>(x), static_cast<float>(screenHeight - 1 - y)});
    };
    for (const Step& s : steps) {
      if (s.kind == Kind::Tap) {
        add(s.frame, PointerKind::Press, s.x, s.y);
        add(s.frame + 1, PointerKind::Release, s.x, s.y);
      } else if (s.kind == Kind::Drag) {
        add(s.frame, PointerKind::Press, s.x, s.y);
        for (int i = 1; i <= s.frames; ++i) {
          const double t = static_cast<double>(i) / s.frames;
          add(s.frame + i, PointerKind::Move, s.x + (s.toX - s.x) * t, s.y + (s.toY - s.y) * t);
        }
        add(s.frame + s.frames + 1, PointerKind::Release, s.toX, s.toY);
      }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Pointer& a, const Pointer& b) { return a.frame < b.frame; });
    return events;
  }

  // Reads and parses a file; an error text when it cannot be read or has a bad line.
  static std::optional<std::string> Load(const std::string& path, std::vector<Step>& out);

  // Runs `frames` frames of the app (at least FramesNeeded), carrying the steps out: page
  // turns before their frame, taps and drags through scripted input, screenshots after their
  // frame.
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
    } else if (w[2] == "drag") {
      step.kind = Kind::Drag;
      if (w.size() != 8 || !ParseInt(w[3], step.x) || !ParseInt(w[4], step.y) || !ParseInt(w[5], step.toX) ||
          !ParseInt(w[6], step.toY))
        return "drag needs X1 Y1 X2 Y2 (pixel positions of at least 0) and FRAMES in " + quoted;
      // Every move is held in memory before the run starts, hence the upper bound.
      if (!ParseInt(w[7], step.frames) || step.frames < 1 || step.frames > kMaxDragFrames)
        return "drag needs FRAMES, a whole number from 1 to " + std::to_string(kMaxDragFrames) + ", in " + quoted;
    } else if (w[2] == "key") {
      step.kind = Kind::Key;
      if (w.size() != 4 || w[3] != "escape") return "key needs a key name (escape) in " + quoted;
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
    // The frame of the release must still be a frame number.
    const long long last = static_cast<long long>(step.frame) + (step.kind == Kind::Tap || step.kind == Kind::Key ? 1 : 0) +
                           (step.kind == Kind::Drag ? step.frames + 1 : 0);
    if (last >= std::numeric_limits<int>::max()) return "the step ends too late in " + quoted;
    out = std::move(step);
    return std::nullopt;
  }
};
