/*
 * Times the gap between successive draws and, while shown, prints the smoothed result, the engine
 * clock and the game's own lines in a small ImGui window. Timing goes on while the window is
 * hidden, so the number has already settled when it is switched on. The constructor ties ImGui to
 * the SDL window and OpenGL context, and the events and draws that follow rely on that.
 */
#include "engine/display/DebugOverlay.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

namespace engine::display {

namespace {
constexpr double kSmoothing = 0.1;  // weight of the newest frame in the shown frame time
constexpr const char* kGlslVersion = "#version 330 core";
}  // namespace

DebugOverlay::DebugOverlay(void* sdlWindow, void* glContext) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(sdlWindow), glContext);
    ImGui_ImplOpenGL3_Init(kGlslVersion);
}

DebugOverlay::~DebugOverlay() {
    // Teardown runs opposite to setup: both backends keep their data in the ImGui context, so it
    // must outlive them.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void DebugOverlay::Event(const void* sdlEvent) {
    if (visible) ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

void DebugOverlay::Draw(Engine& engine) {
    const auto now = std::chrono::steady_clock::now();
    // A zero time point marks the first call, which has no interval to measure.
    if (last_.time_since_epoch().count() != 0) {
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        // The first interval is taken whole; later ones move the value a tenth of the way, so 16
        // ms shown and a 26 ms frame give 17 ms.
        frameMilliseconds_ = frameMilliseconds_ == 0 ? ms : frameMilliseconds_ + (ms - frameMilliseconds_) * kSmoothing;
    }
    last_ = now;
    if (!visible) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Frame", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::Text("frame %.2f ms (%.0f fps)", frameMilliseconds_, frameMilliseconds_ > 0 ? 1000.0 / frameMilliseconds_ : 0.0);
    ImGui::Text("frame %lld, time %.2f s, scale %.2f", static_cast<long long>(engine.clock().frameCount),
                engine.clock().time, engine.clock().timeScale);
    if (lines) {
        scratch_.clear();
        lines(engine, scratch_);
        if (!scratch_.empty()) ImGui::Separator();
        for (const std::string& line : scratch_) ImGui::TextUnformatted(line.c_str());
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine::display
