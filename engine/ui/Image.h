#pragma once
// A sprite widget with a fill amount (the drawn fraction, 0 to 1, for bars and wheels) and an optional material
// of the material table it is drawn with (a greyscale look, for example).

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    std::string sprite;    // sprite table id; empty: a plain rectangle of the colour
    std::string material;  // material table name; empty: the default widget look

    static void DescribeFields(FieldBinder<Image>& b) {
        b.Base<Graphic>();
        b("sprite", &Image::sprite)("material", &Image::material)("fillAmount", &Image::fillAmount_);
    }

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);  // clamped to [0, 1]; NaN gives 0

    void Awake() override { setFillAmount(fillAmount_); }

private:
    float fillAmount_ = 1.f;
};

}  // namespace engine
