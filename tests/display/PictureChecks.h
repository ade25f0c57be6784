#pragma once
// Measures on screenshots: average colours and the share of pixels of a kind inside a rectangle given in
// logical screen pixels (origin lower left, 1080 × 1920), mapped onto the picture.

#include <functional>

#include "engine/core/Math.h"
#include "engine/display/PngFile.h"
#include "engine/render/Rect.h"

namespace test {

using Pixel = engine::Vector3;  // 0 to 255 per channel
using PixelTest = std::function<bool(const Pixel&)>;

Pixel AverageColor(const engine::display::RgbaImage& image, const engine::Rect& logical);
double ShareOf(const engine::display::RgbaImage& image, const engine::Rect& logical, const PixelTest& test);
// The rectangle grown (or shrunk, for a negative margin) by `margin` logical pixels on every side.
engine::Rect Grown(const engine::Rect& r, float margin);

inline bool NearWhite(const Pixel& p) { return p.r > 215 && p.g > 215 && p.b > 215; }

}  // namespace test
