// Drawn frames of the world scene in the window at its default size, under whatever OpenGL the display gives
// (Mesa's software renderer under Xvfb): run as `xvfb-run -a -s "-screen 0 720x1280x24"
// build/release/packhunt_bench --benchmark_filter=Draw`. Vertical sync is off so the frame's own cost shows.
// The CPU column is the game's thread; `all_threads_ms` adds the renderer's own threads (the software
// renderer fills the pixels on its threads), both per frame.

#include <benchmark/benchmark.h>

#include <ctime>

#include "BenchWorld.h"
#include "engine/display/Window.h"
#include "engine/render/Camera.h"

namespace {

// CPU seconds used by every thread of the process.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Per-frame figures of the timed loop, reported as counters.
class FrameCounters {
public:
    explicit FrameCounters(benchmark::State& state) : state_(state) {}
    ~FrameCounters() {
        state_.counters["all_threads_ms"] =
            benchmark::Counter((ProcessCpuSeconds() - cpu_) * 1e3, benchmark::Counter::kAvgIterations);
        state_.counters["allocations"] =
            benchmark::Counter(double(bench::HeapAllocations() - allocations_), benchmark::Counter::kAvgIterations);
    }
    FrameCounters(const FrameCounters&) = delete;
    FrameCounters& operator=(const FrameCounters&) = delete;

private:
    benchmark::State& state_;
    double cpu_ = ProcessCpuSeconds();
    std::uint64_t allocations_ = bench::HeapAllocations();
};

bool NeedsDisplay(benchmark::State& state) {
    if (engine::display::Window::DisplayAvailable()) return false;
    state.SkipWithError("no display: run under xvfb-run");
    return true;
}

// The whole frame: the game's steps and the drawing, the pack at the home cave as the game starts.
void BM_DrawnWorldFrame(benchmark::State& state) {
    if (NeedsDisplay(state)) return;
    auto engine = bench::LoadWorld();
    engine::display::Window window(engine::display::WindowOptions{.vsync = false});
    engine->SetDisplay(&window);
    engine->RunFrames(60);
    {
        FrameCounters counters(state);
        for (auto _ : state) engine->Step();
    }
    engine->SetDisplay(nullptr);
    state.counters["pixels"] = double(window.pixelWidth()) * window.pixelHeight();
}
BENCHMARK(BM_DrawnWorldFrame)->Unit(benchmark::kMillisecond);

// The same frames without a display, for the drawing's share.
void BM_UndrawnWorldFrame(benchmark::State& state) {
    auto engine = bench::LoadWorld();
    engine->RunFrames(60);
    for (auto _ : state) engine->Step();
}
BENCHMARK(BM_UndrawnWorldFrame)->Unit(benchmark::kMillisecond);

// The drawing alone, from a fixed camera: 0, where the game starts it; 1, high over the first region's corner
// looking across the whole world (the most terrain and trees a view takes in); 2, the same from the far
// corner looking back.
void BM_DrawnView(benchmark::State& state) {
    if (NeedsDisplay(state)) return;
    auto engine = bench::LoadWorld();
    engine::display::Window window(engine::display::WindowOptions{.vsync = false});
    engine->RunFrames(60);
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        state.SkipWithError("the world scene has no main camera");
        return;
    }
    if (state.range(0) == 1)
        camera->transform().SetPositionAndRotation({20.f, 45.f, 20.f}, engine::math::Euler(12.f, 45.f, 0.f));
    if (state.range(0) == 2)
        camera->transform().SetPositionAndRotation({492.f, 70.f, 492.f}, engine::math::Euler(12.f, 225.f, 0.f));
    window.Draw(*engine);  // builds the terrain's mesh
    FrameCounters counters(state);
    for (auto _ : state) window.Draw(*engine);
}
BENCHMARK(BM_DrawnView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
