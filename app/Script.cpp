/*
 * Loads a script file and plays its steps against the running app, one fixed 1/60 second step per
 * frame. Pointer and key steps are all queued before the first frame, while page turns and
 * screenshots are carried out inside the loop. Run relies on the frame order that Parse gives the
 * steps.
 */
#include "app/Script.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/App.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/ScreenCapture.h"
#include "player/Player.h"

std::optional<std::string> Script::Load(const std::string& path, std::vector<Step>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "cannot read " + path;
  if (auto error = Parse(text, out)) return path + ": " + *error;
  return std::nullopt;
}

bool Script::Run(Engine::App& app, ZozuVeradi::Player& player, const std::vector<Step>& steps, int frames,
                 int screenHeight) {
  // A negative count, meaning none was asked for, simply loses to the steps' own need.
  frames = std::max(frames, FramesNeeded(steps));
  Engine::ScriptedInput input;
  for (const Pointer& p : PointerEvents(steps, screenHeight)) {
    const Engine::Vector2 at(p.x, p.y);
    if (p.kind == PointerKind::Press) input.Press(p.frame, at);
    else if (p.kind == PointerKind::Move) input.Move(p.frame, at);
    else input.Release(p.frame, at);
  }
  for (const Step& s : steps)
    if (s.kind == Kind::Key) input.KeyPress(s.frame, Engine::KeyCode::Escape);
  input.Start();
  bool ok = true;
  std::size_t next = 0;
  for (int frame = 0; frame < frames && !app.quitRequested(); ++frame) {
    // One frame's steps are walked twice: after runs ahead to turn pages before app.Step, then
    // next catches up to take screenshots. A page turn and a screenshot on frame 5 thus show the
    // frame drawn after the turn.
    std::size_t after = next;
    for (; after < steps.size() && steps[after].frame == frame; ++after) {
      if (steps[after].kind == Kind::Next) player.NextPage();
      else if (steps[after].kind == Kind::Previous) player.PreviousPage();
    }
    app.Step(1.0f / 60.0f);
    for (; next < after; ++next) {
      const Step& s = steps[next];
      if (s.kind != Kind::Screenshot) continue;
      if (Engine::ScreenCapture::CaptureScreenshot(s.file)) {
        std::printf("picturebook: frame %d: wrote %s\n", frame, s.file.c_str());
      } else {
        std::fprintf(stderr, "picturebook: frame %d: cannot write %s\n", frame, s.file.c_str());
        ok = false;
      }
    }
  }
  std::fflush(stdout);
  return ok;
}
