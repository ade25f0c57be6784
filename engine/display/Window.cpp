/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs the scene, interface and overlay
 * renderers in it. PollInput turns SDL events into pointer and key calls on the engine's Input and
 * queues window events until TakeEvents collects them; Draw paints one frame, saves a requested
 * picture and swaps the buffers. The window's size serves pointer positions and the drawable's
 * pixel size serves drawing, as the two differ on high-density displays. The renderers need the
 * context, so they are made after it and destroyed before it.
 */
#include "engine/display/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Errors.h"
#include "engine/display/DebugOverlay.h"
#include "engine/display/UiRenderer.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/services/Log.h"

namespace engine::display {

namespace {

constexpr double kDesktopShare = 0.9;  // of the desktop's height the default window takes
constexpr int kAspectWidth = 9, kAspectHeight = 16;
constexpr int kLogicalHeight = 1920;

SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }

// Adds SDL's last error text to the message. The constructor's callers of this must first release
// what they made, as the destructor doesn't run after a throwing constructor.
[[noreturn]] void Fail(const std::string& what) {
    throw FatalError("cannot open the window: " + what + " (" + SDL_GetError() + ")");
}

}  // namespace

// Looks only at the environment, for X11 or Wayland, and opens nothing; a variable that is set but
// empty counts as absent.
bool Window::DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

Window::Window(WindowOptions options) {
    // The game handles SIGINT and SIGTERM itself, with an orderly quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("no video");
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. The interface's shaders are written for version 330 core.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    int height = options.height;
    // A height of zero or less asks for a default: a desktop 1080 high gives 972 and a width of
    // 972 * 9 / 16 = 546, while one 2160 high gives 1944, capped to 1920. If the desktop can't be
    // read, it is 960.
    if (height <= 0) {
        SDL_DisplayMode mode{};
        height = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? int(mode.h * kDesktopShare) : kLogicalHeight / 2;
        height = std::min(height, kLogicalHeight);
    }
    // With at least 16 rows the integer division below gives a width of at least 9, never 0.
    height = std::max(height, kAspectHeight);
    const int width = height * kAspectWidth / kAspectHeight;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Fail("no window");
    }
    context_ = SDL_GL_CreateContext(Sdl(window_));
    if (!context_) {
        SDL_DestroyWindow(Sdl(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Fail("no OpenGL 3.3 core context");
    }
    SDL_GL_MakeCurrent(Sdl(window_), context_);
    // A refusal isn't fatal: the window goes on without vertical sync.
    if (options.vsync && SDL_GL_SetSwapInterval(1) != 0)
        Log::Warning(std::string("display: no vertical sync (") + SDL_GetError() + "); frames are paced by the clock");
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    SDL_GetWindowSize(Sdl(window_), &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(Sdl(window_), &pixelWidth_, &pixelHeight_);
    try {
        scene_ = std::make_unique<SceneRenderer>();
        ui_ = std::make_unique<UiRenderer>();
        overlay_ = std::make_unique<DebugOverlay>(window_, context_);
    } catch (...) {
        // The renderers go before the context they hold objects in; left to the members' own
        // clean-up, they would be destroyed after it. overlay_ needs no reset, as it is made last
        // and is still empty whenever this runs.
        scene_.reset();
        ui_.reset();
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(Sdl(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    Log::Info("display: window " + std::to_string(pixelWidth_) + " x " + std::to_string(pixelHeight_) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

Window::~Window() {
    overlay_.reset();
    ui_.reset();
    scene_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(Sdl(window_));
    // SDL's video stays up until the process ends: shutting it down unloads the OpenGL driver, whose
    // allocations kept until exit then show as leaks of an unknown library, past any suppression.
}

// Window points have y down from the top, logical ones y up from the bottom. In a 540 by 960
// window with a 1080 by 1920 screen, (135, 240) becomes (270, 1440). The minimum of 1 avoids
// dividing by zero.
Vector2 Window::WindowToLogical(Vector2 p) const {
    const float w = float(std::max(1, windowWidth_)), h = float(std::max(1, windowHeight_));
    return {p.x / w * float(Screen::width()), (1.f - p.y / h) * float(Screen::height())};
}

// The inverse of WindowToLogical for a window of positive size; the logical screen must not be
// zero in either direction.
Vector2 Window::LogicalToWindow(Vector2 p) const {
    return {p.x / float(Screen::width()) * float(windowWidth_), (1.f - p.y / float(Screen::height())) * float(windowHeight_)};
}

void Window::PollInput(Engine& engine) {
    Input& input = engine.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The overlay sees every event first, but that doesn't stop the handling below.
        overlay_->Event(&e);
        switch (e.type) {
            // SDL also sends a quit event when the last window is closed, so one click on the
            // close button can queue Close twice.
            case SDL_QUIT: events_.push_back(WindowEvent::Close); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: events_.push_back(WindowEvent::Close); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: events_.push_back(WindowEvent::FocusLost); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: events_.push_back(WindowEvent::FocusGained); break;
                    case SDL_WINDOWEVENT_MINIMIZED: events_.push_back(WindowEvent::Minimised); break;
                    case SDL_WINDOWEVENT_RESTORED: events_.push_back(WindowEvent::Restored); break;
                    // Both sizes are read again together, so pointer mapping and drawing change in
                    // step.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        SDL_GetWindowSize(Sdl(window_), &windowWidth_, &windowHeight_);
                        SDL_GL_GetDrawableSize(Sdl(window_), &pixelWidth_, &pixelHeight_);
                        break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report touches as mouse events with this id. They are skipped here
                // because the finger cases handle them, and one touch would otherwise count twice.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    input.PointerDown(WindowToLogical({float(e.button.x), float(e.button.y)}));
                    pointerDown_ = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && pointerDown_) {
                    // Moves first, so that the release happens where the button was let go, even
                    // if no motion event came before it.
                    input.PointerMove(WindowToLogical({float(e.button.x), float(e.button.y)}));
                    input.PointerUp();
                    pointerDown_ = false;
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.PointerMove(WindowToLogical({float(e.motion.x), float(e.motion.y)}));
                break;
            // A touch screen: the first finger is the pointer (fingers come in 0 to 1 of the window).
            case SDL_FINGERDOWN:
                // pointerDown_ is shared by mouse and touch, so a second press while one is held
                // is ignored. Finger positions are scaled to window points first, because
                // WindowToLogical expects those.
                if (!pointerDown_) {
                    input.PointerDown(WindowToLogical({e.tfinger.x * float(windowWidth_), e.tfinger.y * float(windowHeight_)}));
                    pointerDown_ = true;
                }
                break;
            case SDL_FINGERMOTION:
                input.PointerMove(WindowToLogical({e.tfinger.x * float(windowWidth_), e.tfinger.y * float(windowHeight_)}));
                break;
            case SDL_FINGERUP:
                if (pointerDown_) {
                    input.PointerUp();
                    pointerDown_ = false;
                }
                break;
            case SDL_KEYDOWN:
                // A held key reaches the game as one press.
                if (e.key.repeat) break;
                // The overlay's key is used up here, so the game doesn't see it.
                if (std::strcmp(SDL_GetKeyName(e.key.keysym.sym), kOverlayKey) == 0) {
                    overlay_->visible = !overlay_->visible;
                    break;
                }
                input.KeyPress(SDL_GetKeyName(e.key.keysym.sym));
                break;
            default: break;
        }
    }
}

// The interface is painted over the scene and the overlay over both, so a picture contains all
// three. It has to be read before the swap, after which the back buffer's contents are undefined.
void Window::Draw(Engine& engine) {
    scene_->Draw(engine, pixelWidth_, pixelHeight_);
    ui_->Draw(engine, pixelWidth_, pixelHeight_);
    overlay_->Draw(engine);
    if (screenshot_ || capture_) readPicture();
    if (screenshot_) {
        screenshotError_ = WritePng(*screenshot_, picture_);
        screenshot_.reset();
    }
    SDL_GL_SwapWindow(Sdl(window_));
}

// Fills picture_ with four bytes per pixel; 540 by 960 takes rows of 2160 bytes, 2,073,600 in all.
// The buffer is resized first because glReadPixels writes straight into it. With an odd height the
// middle row stays in place during the flip.
void Window::readPicture() {
    picture_.width = pixelWidth_;
    picture_.height = pixelHeight_;
    const std::size_t row = std::size_t(pixelWidth_) * 4;
    picture_.pixels.resize(row * std::size_t(pixelHeight_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, pixelWidth_, pixelHeight_, GL_RGBA, GL_UNSIGNED_BYTE, picture_.pixels.data());
    // OpenGL reads bottom row first; pictures keep the top row first.
    for (int y = 0; y < pixelHeight_ / 2; ++y)
        std::swap_ranges(picture_.pixels.begin() + std::ptrdiff_t(std::size_t(y) * row),
                         picture_.pixels.begin() + std::ptrdiff_t(std::size_t(y + 1) * row),
                         picture_.pixels.begin() + std::ptrdiff_t(std::size_t(pixelHeight_ - 1 - y) * row));
    // Blending leaves arbitrary alpha in the framebuffer; without this, parts of the picture could
    // show as see-through.
    for (std::size_t i = 3; i < picture_.pixels.size(); i += 4) picture_.pixels[i] = 255;
}

// Swapping empties the queue, so each event is handed out once.
std::vector<WindowEvent> Window::TakeEvents() {
    std::vector<WindowEvent> out;
    out.swap(events_);
    return out;
}

// Only stores the path; the next Draw writes the file. A second request before then replaces the
// first.
void Window::RequestScreenshot(std::filesystem::path path) { screenshot_ = std::move(path); }

std::optional<std::string> Window::TakeScreenshotError() {
    auto out = std::move(screenshotError_);
    // A moved-from optional still holds a value, so without the reset the next call would report
    // an error again.
    screenshotError_.reset();
    return out;
}

// These forward without null checks, because a constructed window has all its renderers: the
// constructor throws otherwise.
void Window::setOverlayLines(OverlayLines lines) { overlay_->lines = std::move(lines); }
bool Window::overlayVisible() const { return overlay_->visible; }
void Window::setOverlayVisible(bool on) { overlay_->visible = on; }
void Window::setGroundTint(SceneRenderer::GroundTint tint) { scene_->setGroundTint(std::move(tint)); }

}  // namespace engine::display
