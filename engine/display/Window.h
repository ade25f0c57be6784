#pragma once
// The desktop display: an SDL2 window with an OpenGL 3.3 core context, portrait 9:16, showing the engine's
// logical screen scaled to it. It feeds the mouse as the touch pointer and key presses into Input, draws the
// scene and the interface each frame, writes screenshots, and shows a debug overlay (F3).
//
// Window events are kept for the driver (WindowEvent): closing is a quit request, losing focus or minimising
// means the application is paused and unfocused, regaining it the reverse.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Display.h"
#include "engine/core/Math.h"
#include "engine/display/PngFile.h"
#include "engine/display/SceneRenderer.h"

namespace engine::display {

class UiRenderer;
class DebugOverlay;

struct WindowOptions {
    int height = 0;     // window height in pixels; 0: 90% of the desktop's height, at most the logical height
    bool vsync = true;  // wait for the display's refresh on each picture
    bool visible = true;
};

enum class WindowEvent { Close, FocusLost, FocusGained, Minimised, Restored };

class Window final : public DisplayBackend {
public:
    static constexpr const char* kTitle = "Packhunt";
    static constexpr const char* kOverlayKey = "F3";

    // Throws FatalError when no window can be opened (no display, no OpenGL 3.3).
    explicit Window(WindowOptions options = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a display is there to open a window on ($DISPLAY or $WAYLAND_DISPLAY set).
    static bool DisplayAvailable();

    void PollInput(Engine& engine) override;
    void Draw(Engine& engine) override;

    // The window events since the last call, oldest first.
    std::vector<WindowEvent> TakeEvents();
    // The next drawn picture is written to `path`; its error, if any, comes from TakeScreenshotError.
    void RequestScreenshot(std::filesystem::path path);
    bool screenshotPending() const { return screenshot_.has_value(); }
    std::optional<std::string> TakeScreenshotError();
    // The last drawn picture (read back only when a screenshot was taken or CapturePicture is on).
    void setCapturePicture(bool on) { capture_ = on; }
    const RgbaImage& picture() const { return picture_; }

    // A logical screen point (origin lower left) as a window coordinate (origin upper left), for tests that
    // send pointer events.
    Vector2 LogicalToWindow(Vector2 logical) const;
    Vector2 WindowToLogical(Vector2 window) const;
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    void* sdlWindow() const { return window_; }

    // Lines the overlay shows below the frame time (the game's view of the frame); may be empty.
    using OverlayLines = std::function<void(Engine&, std::vector<std::string>&)>;
    void setOverlayLines(OverlayLines lines);
    bool overlayVisible() const;
    void setOverlayVisible(bool on);
    void setGroundTint(SceneRenderer::GroundTint tint);

private:
    void readPicture();

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    int windowWidth_ = 0, windowHeight_ = 0, pixelWidth_ = 0, pixelHeight_ = 0;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<DebugOverlay> overlay_;
    std::vector<WindowEvent> events_;
    std::optional<std::filesystem::path> screenshot_;
    std::optional<std::string> screenshotError_;
    bool capture_ = false;
    bool pointerDown_ = false;
    RgbaImage picture_;
};

}  // namespace engine::display
