// picturebook's start as main() puts it together: the render system, the player from its
// factory, the book loaded by BookReport::Load, the window named after the book. On the
// offscreen GL backend, so that what the window would show can be read back frame by frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/WindowTitle.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "player/BookReport.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr int kWidth = 128;
constexpr int kHeight = 96;

bool Near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

std::string Text(const Rgb& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// One frame as the screen showed it, reduced to the colour most of it has.
struct Frame {
  Rgb main{};
  double share = 0.0;  // of the pixels within a few steps of `main`
};

Frame Summarise(const std::vector<std::uint8_t>& rgba) {
  std::map<Rgb, int> counts;
  const size_t pixels = rgba.size() / 4;
  for (size_t i = 0; i < pixels; ++i) ++counts[{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]}];
  Frame f;
  int best = -1;
  for (const auto& [colour, n] : counts)
    if (n > best) best = n, f.main = colour;
  int near = 0;
  for (const auto& [colour, n] : counts)
    if (Near(colour, f.main)) near += n;
  f.share = pixels ? double(near) / double(pixels) : 0.0;
  return f;
}

Rgb Bytes(const Engine::Color& c) {
  auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

class StartTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, kWidth, kHeight)); }

  // Every frame drawn from now on, read back after the render system has drawn it.
  void RecordFrames() {
    app_->AddFrameHook(
        Engine::FramePhase::Render,
        [this] {
          std::vector<std::uint8_t> rgba;
          ASSERT_TRUE(rs_->device().ReadPixels(nullptr, 0, 0, kWidth, kHeight, rgba));
          frames_.push_back(Summarise(rgba));
        },
        1000);
  }

  std::vector<Frame> frames_;
};

// The screen behind the book while it loads is the clear colour of the player's main camera;
// the HUD's loading bar lies on it. The cover is whatever the cover scene shows once it is in.
TEST_F(StartTest, TheFirstFramesShowOnlyTheLoadingScreenAndTheCover) {
  Engine::GameObject* mainCamera = Engine::GameObject::Find("Main Camera");
  ASSERT_NE(mainCamera, nullptr);
  const Rgb loading = Bytes(mainCamera->GetComponent<Engine::Camera>()->backgroundColor());

  RecordFrames();
  const auto result = ZozuVeradi::BookReport::Load(*app_, *player_, PackagedBook());
  ASSERT_TRUE(result.loaded);
  ASSERT_NE(player_->GetCurrentScene(), nullptr);
  ASSERT_EQ(player_->GetCurrentScene()->type, ZozuVeradi::Scene::Type::MainMenu);
  const size_t loadFrames = frames_.size();
  Step(90);
  ASSERT_GT(loadFrames, 0u);

  // The cover settled: the last frame. Its main colour (if one colour fills most of it) is
  // the only other full-screen colour allowed.
  const Frame cover = frames_.back();
  EXPECT_FALSE(cover.share > 0.5 && Near(cover.main, loading)) << "the cover never came in";

  EXPECT_TRUE(Near(frames_.front().main, loading) && frames_.front().share > 0.9)
      << "first frame: " << Text(frames_.front().main) << " over " << frames_.front().share;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Frame& f = frames_[i];
    if (f.share < 0.5) continue;
    const bool allowed = Near(f.main, loading) || (cover.share > 0.5 && Near(f.main, cover.main));
    EXPECT_TRUE(allowed) << "frame " << i << (i < loadFrames ? " (loading)" : "") << " is mostly "
                         << Text(f.main) << " (" << f.share << "); loading screen " << Text(loading)
                         << ", cover " << Text(cover.main);
  }
}

struct TitleCase {
  const char* what;
  const char* book;   // a fixture, or "" for a book without a name written by the test
  const char* title;  // expected
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.what; }

class WindowTitleTest : public StartTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitleTest, IsTheOpenBooksName) {
  const TitleCase& c = GetParam();
  std::string folder = booktest::FixtureDir(c.book);
  if (!*c.book) {
    Value scenes = Value::List({booktest::SceneTable(1, "mainmenu"), booktest::SceneTable(3, "scene2d")});
    folder = WriteBook("nameless", Value::Map({"converter_version", 2, "type", "2d", "scenes", scenes}));
  }
  ASSERT_EQ(rs_->display().title(), "picturebook");
  ZozuVeradi::BookReport::Load(*app_, *player_, folder);
  NameWindowAfterBook(rs_->display(), *player_);
  EXPECT_EQ(rs_->display().title(), c.title);
  ASSERT_NE(rs_->display().window(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(rs_->display().window()), c.title);
}

INSTANTIATE_TEST_SUITE_P(Books, WindowTitleTest,
                         ::testing::Values(TitleCase{"named", "minimal", "Minimal"},
                                           TitleCase{"without a name", "", "picturebook"},
                                           TitleCase{"not opened", "no-index", "picturebook"}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
