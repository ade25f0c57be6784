#include "engine/ui/UiTweens.h"

#include <string>

#include "engine/packages/TweenShortcuts.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::tween {

namespace {
TweenHandle Targeting(TweenHandle h, Object& target) {
    h.SetTarget(Ref<Object>(&target));
    return h;
}
}  // namespace

TweenHandle Fade(CanvasGroup& group, float endAlpha, float duration) {
    Ref<CanvasGroup> ref(&group);
    return Targeting(Fade([ref] { return ref ? ref->alpha : 0.f; },
                          [ref](float a) {
                              if (ref) ref->alpha = a;
                          },
                          endAlpha, duration),
                     group);
}

TweenHandle Fade(Graphic& graphic, float endAlpha, float duration) {
    Ref<Graphic> ref(&graphic);
    return Targeting(FadeColor([ref] { return ref ? ref->color : Vector4(0.f); },
                               [ref](Vector4 c) {
                                   if (ref) ref->color = c;
                               },
                               endAlpha, duration),
                     graphic);
}

TweenHandle Color(Graphic& graphic, Vector4 endColor, float duration) {
    Ref<Graphic> ref(&graphic);
    return Targeting(Color([ref] { return ref ? ref->color : Vector4(0.f); },
                           [ref](Vector4 c) {
                               if (ref) ref->color = c;
                           },
                           endColor, duration),
                     graphic);
}

TweenHandle Fill(Image& image, float endFill, float duration) {
    Ref<Image> ref(&image);
    return Targeting(Fill([ref] { return ref ? ref->fillAmount() : 0.f; },
                          [ref](float f) {
                              if (ref) ref->setFillAmount(f);
                          },
                          endFill, duration),
                     image);
}

TweenHandle Counter(Text& text, int from, int to, float duration) {
    Ref<Text> ref(&text);
    return Targeting(Counter(from, to, duration,
                             [ref](const std::string& s) {
                                 if (ref) ref->text = s;
                             }),
                     text);
}

}  // namespace engine::tween
