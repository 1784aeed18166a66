// 10,000 running tweens of mixed kinds, advanced frame by frame.
// Reports the time per tween per frame and the heap allocations per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "foundation/tween/Tween.h"

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// Five kinds in equal shares, each three-axis tween on an object of its own
// (tweens sharing axes on one transform would take each other over).
std::vector<Tween::TweenPtr> MakeTweens(float* sink) {
    std::vector<Tween::TweenPtr> made;
    made.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        const float len = 0.5f + static_cast<float>(i % 7) * 0.25f;
        switch (i % 5) {
            case 0:
                made.push_back(Tween::Value(len)->From(0).To(10).OnUpdate([sink](float v) { *sink += v; })
                                   .PingPong().Loop().Start());
                break;
            case 1: {
                auto* go = Engine::GameObject::Create("move");
                made.push_back(Tween::Move(go, len)->To(5, 3, 1).Ease(Tween::EaseType::easeOutQuart)
                                   .PingPong().Loop().Start());
                break;
            }
            case 2: {
                auto* go = Engine::GameObject::Create("rotate");
                made.push_back(Tween::Rotate(go, len)->ToZ(350).Loop().Start());
                break;
            }
            case 3: {
                auto* go = Engine::GameObject::Create("scale");
                made.push_back(Tween::Scale(go, len)->To(2, 2, 1).Ease(Tween::EaseType::easeOutBack)
                                   .PingPong().Loop().Tags({"bench"}).Start());
                break;
            }
            default:
                made.push_back(Tween::Delay(1e9f, [] {})->Start());
                break;
        }
    }
    return made;
}

void StopAndDrop() {
    Tween::StopAll();
    Tween::Walk();
}

// Whole engine frames (the walk runs in the updater's Update).
void BM_TweenFrame(benchmark::State& state) {
    Engine::App app;
    float sink = 0.0f;
    auto made = MakeTweens(&sink);
    for (int i = 0; i < 3; ++i) app.Step(kFrame);  // updater started, every tween stepped once
    const long long before = AllocationCount();
    for (auto _ : state) {
        app.Step(kFrame);
    }
    const long long allocs = AllocationCount() - before;
    benchmark::DoNotOptimize(sink);
    int count = 0;
    Tween::GetTweens(count);
    state.counters["tweens"] = static_cast<double>(count);
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTweens,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    StopAndDrop();
}
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);

// The walk alone, without the rest of the engine frame.
void BM_TweenWalk(benchmark::State& state) {
    Engine::App app;
    float sink = 0.0f;
    auto made = MakeTweens(&sink);
    for (int i = 0; i < 3; ++i) app.Step(kFrame);
    const long long before = AllocationCount();
    for (auto _ : state) {
        Tween::Walk();
    }
    const long long allocs = AllocationCount() - before;
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTweens,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    StopAndDrop();
}
BENCHMARK(BM_TweenWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
