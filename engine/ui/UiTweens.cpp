#include "engine/ui/UiTweens.h"

#include <string>

#include "engine/packages/TweenShortcuts.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::tween {

// The getters and setters below are kept in the tween's block (see To): a widget tween allocates nothing.
TweenHandle Fade(CanvasGroup& group, float endAlpha, float duration) {
    Ref<CanvasGroup> ref(&group);
    return detail::Targeting(To<float>([ref] { return ref ? ref->alpha : 0.f; },
                               [ref](float a) {
                                   if (ref) ref->alpha = a;
                               },
                               math::Clamp01(endAlpha), duration),
                     group);
}

TweenHandle Fade(Graphic& graphic, float endAlpha, float duration) {
    Ref<Graphic> ref(&graphic);
    return detail::Targeting(To<float>([ref] { return ref ? ref->color.w : 0.f; },
                               [ref](float a) {
                                   if (ref) ref->color.w = a;
                               },
                               endAlpha, duration),
                     graphic);
}

TweenHandle Color(Graphic& graphic, Vector4 endColor, float duration) {
    Ref<Graphic> ref(&graphic);
    return detail::Targeting(To<Vector4>([ref] { return ref ? ref->color : Vector4(0.f); },
                                 [ref](Vector4 c) {
                                     if (ref) ref->color = c;
                                 },
                                 endColor, duration),
                     graphic);
}

TweenHandle Fill(Image& image, float endFill, float duration) {
    Ref<Image> ref(&image);
    return detail::Targeting(To<float>([ref] { return ref ? ref->fillAmount() : 0.f; },
                               [ref](float f) {
                                   if (ref) ref->setFillAmount(f);
                               },
                               math::Clamp01(endFill), duration),
                     image);
}

TweenHandle Counter(Text& text, int from, int to, float duration) {
    Ref<Text> ref(&text);
    return detail::Targeting(To<int>([from] { return from; },
                             [ref](int v) {
                                 if (ref) ref->text = ThousandsText(v);
                             },
                             to, duration),
                     text);
}

}  // namespace engine::tween
