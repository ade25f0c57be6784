#pragma once
// A horizontal slider (left = minValue, right = maxValue). The value is kept within [minValue, maxValue] and
// rounded to a whole number when wholeNumbers is set; onValueChanged(value) fires only on a real change. While
// interactable, a press or drag over it sets the value from the pointer's x across the slider's own rect. When
// fillRect is set, its anchorMax.x follows the normalized value.

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;
    Ref<RectTransform> fillRect;

    static void DescribeFields(FieldBinder<Slider>& b) {
        b.Base<Selectable>();
        b("minValue", &Slider::min_)("maxValue", &Slider::max_)("wholeNumbers", &Slider::wholeNumbers_)(
            "value", &Slider::value_)("fillRect", &Slider::fillRect);
    }

    float value() const { return value_; }
    void setValue(float v) { set(v, true); }
    void SetValueWithoutNotify(float v) { set(v, false); }
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // A maximum below the minimum is raised to it; the value is clamped again (and notifies when it moves).
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void setWholeNumbers(bool on);
    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void Awake() override;
    void OnPointerDown(const PointerEventData& e) override { fromPointer(e); }
    void OnPointerDrag(const PointerEventData& e) override { fromPointer(e); }

private:
    void set(float v, bool notify);
    void fromPointer(const PointerEventData& e);
    float min_ = 0.f;
    float max_ = 1.f;
    bool wholeNumbers_ = false;
    float value_ = 0.f;
};

}  // namespace engine
