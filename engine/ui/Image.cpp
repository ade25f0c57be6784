#include "engine/ui/Image.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.f : math::Clamp01(amount); }

}  // namespace engine
