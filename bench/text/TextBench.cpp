// A page text of 120 words in a box that shows a third of it: what a frame of scrolling costs
// (the glyphs are moved, the text is not laid out again) against a full rebuild of its mesh (a
// font-size step), and what one frame of the page costs while the text scrolls.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/BenchBook.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/components/UITextComponent.h"

namespace {

using namespace ZozuVeradi;
using bench::CameraNode;

std::string LongText() {
  std::string text;
  for (int i = 0; i < 120; ++i) text += (i % 9 == 8) ? "windy. " : "kite ";
  return text;
}

Value MakeBook() {
  Value text = Value::Map({"id", 20, "name", "Text", "components",
                           Value::Map({"ui_text", Value::Map({"content", LongText(), "font_size", 12, "size",
                                                              Engine::Vector2(300, 120), "font_size_max", 40})})});
  Value scenes = Value::List({
      Value::Map({"id", 1, "name", "Cover", "type", "mainmenu", "nodes", Value::List({CameraNode(2)})}),
      Value::Map({"id", 3, "name", "Page", "type", "scene2d", "nodes", Value::List({CameraNode(10, 0.31f), text})}),
  });
  return Value::Map({"converter_version", 2, "uuid", "bench-text", "name", "Text", "type", "2d", "files",
                     Value::NewList(), "groups", Value::NewMap(), "scenes", scenes});
}

struct World : bench::BenchBook {
  World() : BenchBook(Engine::RenderBackend::Null, MakeBook()) {
    if (!rs || !loaded()) return;
    player->SwitchToPage(0);
    for (int i = 0; i < 600 && (player->loading || player->GetCurrentPageIndex() != 0); ++i) app->Step(1.0f / 60.0f);
    for (int i = 0; i < 120; ++i) app->Step(1.0f / 60.0f);
    Node* node = player->project() ? player->project()->GetNode(20) : nullptr;
    text = node ? dynamic_cast<Components::UITextComponent*>(node->Get<ZozuVeradi::Components::MeshComponent>()) : nullptr;
    if (!text) error = "the text was not built";
  }
  Components::UITextComponent* text = nullptr;
};

// One scroll step: the kept glyph positions shifted, the clip fades re-picked.
void BM_TextScrollStep(benchmark::State& state) {
  World w;
  if (!w.text) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  float p = 0.0f;
  for (auto _ : state) {
    p = p >= 1.0f ? 0.0f : p + 0.01f;
    w.text->SetProgress(p, true);
  }
  state.counters["vertices"] = double(w.text->initialVertices.size());
}

// One rebuild: the text laid out again at another size and the whole mesh refilled.
void BM_TextRebuild(benchmark::State& state) {
  World w;
  if (!w.text) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  bool up = true;
  for (auto _ : state) {
    if (up) w.text->IncreaseTextSize();
    else w.text->DecreaseTextSize();
    up = !up;
  }
  state.counters["vertices"] = double(w.text->initialVertices.size());
}

// A whole frame of the page while the text is dragged along.
void BM_PageFrameWhileScrolling(benchmark::State& state) {
  World w;
  if (!w.text) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  float p = 0.0f;
  for (auto _ : state) {
    p = p >= 1.0f ? 0.0f : p + 0.01f;
    w.text->SetProgress(p, false);
    w.app->Step(1.0f / 60.0f);
  }
}

}  // namespace

BENCHMARK(BM_TextScrollStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageFrameWhileScrolling)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
