#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {

void Slider::set(float v, bool notify) {
    if (std::isnan(v)) v = min_;
    v = math::Clamp(v, min_, max_);
    if (wholeNumbers_) v = std::round(v);
    v = math::Clamp(v, min_, max_);  // rounding may leave a fractional range
    if (fillRect) fillRect->anchorMax.x = (max_ > min_) ? (v - min_) / (max_ - min_) : 0.f;
    if (v == value_) return;
    value_ = v;
    if (notify) onValueChanged.Invoke(v);
}

void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    if (max_ < min_) max_ = min_;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v < min_ ? min_ : v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    set(value_, true);
}

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f; }

void Slider::setNormalizedValue(float t) {
    if (std::isnan(t)) return;
    setValue(min_ + (max_ - min_) * math::Clamp01(t));
}

void Slider::Awake() {
    if (std::isnan(min_)) min_ = 0.f;
    if (std::isnan(max_) || max_ < min_) max_ = min_;
    set(value_, false);
}

void Slider::fromPointer(const PointerEventData& e) {
    if (!IsInteractable()) return;
    auto rt = GetComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->rect();
    if (!(r.width > 0.f)) return;
    setNormalizedValue((e.position.x - r.x) / r.width);
}

}  // namespace engine
