/*
 * Scales a logical rectangle onto a screenshot and hands each pixel inside to a callback, which
 * either sums colours or counts matches. Both measures share this walk, so they treat edges and
 * the vertical flip alike, and both return zero when the rectangle covers no pixels.
 */
#include "display/PictureChecks.h"

#include <algorithm>

namespace test {

namespace {
constexpr float kLogicalWidth = 1080, kLogicalHeight = 1920;

template <class F>
void ForEachPixel(const engine::display::RgbaImage& image, const engine::Rect& r, F&& f) {
    // For a 648 × 1152 picture both scales are 0.6, so logical y from 1820 to 1920 becomes rows 0
    // up to, but not including, 60.
    const float sx = float(image.width) / kLogicalWidth, sy = float(image.height) / kLogicalHeight;
    const int x0 = std::clamp(int(r.x * sx), 0, image.width), x1 = std::clamp(int(r.xMax() * sx), 0, image.width);
    // Picture rows run top down.
    const int y0 = std::clamp(int((kLogicalHeight - r.yMax()) * sy), 0, image.height);
    const int y1 = std::clamp(int((kLogicalHeight - r.y) * sy), 0, image.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Four bytes per pixel, row after row; the fourth is ignored.
            const auto* p = &image.pixels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            f(Pixel(p[0], p[1], p[2]));
        }
}
}  // namespace

Pixel AverageColor(const engine::display::RgbaImage& image, const engine::Rect& logical) {
    Pixel sum(0.f);
    double n = 0;
    ForEachPixel(image, logical, [&](const Pixel& p) {
        sum += p;
        ++n;
    });
    return n > 0 ? sum / float(n) : sum;
}

double ShareOf(const engine::display::RgbaImage& image, const engine::Rect& logical, const PixelTest& test) {
    double hits = 0, n = 0;
    ForEachPixel(image, logical, [&](const Pixel& p) {
        hits += test(p) ? 1 : 0;
        ++n;
    });
    return n > 0 ? hits / n : 0;
}

engine::Rect Grown(const engine::Rect& r, float margin) {
    return engine::Rect{r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin};
}

}  // namespace test
