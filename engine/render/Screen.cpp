#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/services/Log.h"

namespace engine {
namespace {
bool IsPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}
}  // namespace

void ScreenSystem::SetResolution(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Warning("Screen: refused the resolution " + std::to_string(width) + " x " + std::to_string(height));
        return;
    }
    width_ = width;
    height_ = height;
    bool portraitShape = height >= width;
    if (IsPortrait(orientation_) != portraitShape)
        orientation_ = portraitShape ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
    safeArea_ = {0, 0, float(width_), float(height_)};
}

void ScreenSystem::SetOrientation(ScreenOrientation orientation) {
    bool portraitShape = height_ >= width_;
    if (IsPortrait(orientation) != portraitShape && width_ != height_) std::swap(width_, height_);
    orientation_ = orientation;
    safeArea_ = {0, 0, float(width_), float(height_)};
}

void ScreenSystem::SetSafeArea(const Rect& area) {
    auto finite = [](float v) { return std::isnan(v) ? 0.f : v; };  // infinities clamp to the edges
    float x0 = std::clamp(finite(area.x), 0.f, float(width_));
    float y0 = std::clamp(finite(area.y), 0.f, float(height_));
    float x1 = std::clamp(finite(area.x + area.width), x0, float(width_));
    float y1 = std::clamp(finite(area.y + area.height), y0, float(height_));
    safeArea_ = {x0, y0, x1 - x0, y1 - y0};
}

int Screen::width() { return Engine::Current().system<ScreenSystem>().width(); }
int Screen::height() { return Engine::Current().system<ScreenSystem>().height(); }
ScreenOrientation Screen::orientation() { return Engine::Current().system<ScreenSystem>().orientation(); }
Rect Screen::safeArea() { return Engine::Current().system<ScreenSystem>().safeArea(); }
void Screen::SetResolution(int width, int height) {
    Engine::Current().system<ScreenSystem>().SetResolution(width, height);
}
void Screen::SetOrientation(ScreenOrientation orientation) {
    Engine::Current().system<ScreenSystem>().SetOrientation(orientation);
}
void Screen::SetSafeArea(const Rect& area) { Engine::Current().system<ScreenSystem>().SetSafeArea(area); }

}  // namespace engine
