#pragma once
// Tween shortcuts for widgets, over the generic colour, fade, fill and counter tweens. Each tween targets the
// widget component it changes, so it ends with it (and `tween::Kill(widget)` / `tween::IsTweening(widget)` find
// it). Start values are read when the tween starts.
//
//     tween::Fade(group, 0.f, 0.3f).OnComplete([&] { panel.SetActive(false); });
//     tween::Counter(label, 0, meat, 1.f);   // "0" … "12,345"

#include "engine/core/Math.h"
#include "engine/packages/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class Text;

namespace tween {

// The group's alpha, end clamped to [0, 1].
TweenHandle Fade(CanvasGroup& group, float endAlpha, float duration);
// The alpha of an image's or text's colour; r, g and b are left as they are.
TweenHandle Fade(Graphic& graphic, float endAlpha, float duration);
TweenHandle Color(Graphic& graphic, Vector4 endColor, float duration);
// The image's fill amount, end clamped to [0, 1].
TweenHandle Fill(Image& image, float endFill, float duration);
// Writes from … to into the text, thousands separated by ",".
TweenHandle Counter(Text& text, int from, int to, float duration);

}  // namespace tween
}  // namespace engine
