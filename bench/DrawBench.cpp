// A drawn frame of the world scene in the window at its default size, under whatever OpenGL the display
// gives (Mesa's software renderer under Xvfb): run as `xvfb-run -a -s "-screen 0 720x1280x24"
// build/release/packhunt_bench --benchmark_filter=Draw`. Vertical sync is off so the frame's own cost shows.

#include <benchmark/benchmark.h>

#include "BenchWorld.h"
#include "engine/display/Window.h"

namespace {

// The whole frame: the game's steps and the drawing.
void BM_DrawnWorldFrame(benchmark::State& state) {
    if (!engine::display::Window::DisplayAvailable()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto engine = bench::LoadWorld();
    engine::display::Window window(engine::display::WindowOptions{.vsync = false});
    engine->SetDisplay(&window);
    engine->RunFrames(60);
    for (auto _ : state) engine->Step();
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

}  // namespace
