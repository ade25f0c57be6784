#pragma once
// The screen: size in pixels, orientation and safe area. The headless driver and tests set it; game code reads it
// through the static accessors, which use the current engine's ScreenSystem. Default: 1080 × 1920 portrait, the
// safe area the whole screen.

#include "engine/core/Engine.h"
#include "engine/render/Rect.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// The screen of one engine.
class ScreenSystem : public EngineSystem {
public:
    explicit ScreenSystem(Engine&) {}

    int width() const { return width_; }
    int height() const { return height_; }
    ScreenOrientation orientation() const { return orientation_; }
    Rect safeArea() const { return safeArea_; }

    // Sizes below 1 pixel are refused (a warning, nothing changes). The orientation follows the new shape when
    // it no longer fits (portrait when height >= width), and the safe area becomes the whole screen.
    void SetResolution(int width, int height);
    // A portrait orientation on a wide screen (or the other way round) swaps width and height, as turning a
    // device does; the safe area becomes the whole screen.
    void SetOrientation(ScreenOrientation orientation);
    // Clipped to the screen.
    void SetSafeArea(const Rect& area);

private:
    int width_ = 1080;
    int height_ = 1920;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    Rect safeArea_{0, 0, 1080, 1920};
};

// The current engine's screen.
struct Screen {
    static int width();
    static int height();
    static ScreenOrientation orientation();
    static Rect safeArea();
    static void SetResolution(int width, int height);
    static void SetOrientation(ScreenOrientation orientation);
    static void SetSafeArea(const Rect& area);
};

}  // namespace engine
