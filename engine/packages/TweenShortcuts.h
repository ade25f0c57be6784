#pragma once
// Shortcut tweens: moves, rotations, look-at, scales and scale punches of a transform, colours and fades through a getter and
// setter, fills and integer counters written as text.
//
// Every transform tween targets the transform it moves (so it ends with its object, and
// `tween::Kill(transform)` / `tween::IsTweening(transform)` find it). World tweens write the world pose, local
// tweens the local one. Start values are read when the tween starts (after its delay); `SetRelative(true)` on the
// handle, before the start, makes the end value an offset from the start value. Loops, eases, delays and callbacks
// come from the handle as for any tween.
//
//     tween::Move(t, {0, 2, 0}, 0.5f).SetRelative().SetEase(Ease::OutBack);
//     tween::LocalRotate(t, {0, 720, 0}, 2.f, RotateMode::LocalAxisAdd);   // two full turns
//     tween::LookAt(t, prey.position(), 0.25f, true);                      // turns about up only
//     tween::Counter(0, coins, 1.f, [label](const std::string& s) { label->text = s; });

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/packages/Tween.h"

namespace engine {

class Transform;

enum class RotateMode {
    Fast,           // the shortest way to the end rotation (never more than 180°)
    FastBeyond360,  // Euler angles interpolated as numbers: (0, 720, 0) from (0, 0, 0) turns twice
    WorldAxisAdd,   // the end value is a turn added about the world axes (always relative)
    LocalAxisAdd,   // the end value is a turn added about the object's own axes (always relative)
};

namespace tween {

// Moves.
TweenHandle Move(Transform& t, Vector3 end, float duration);
TweenHandle MoveX(Transform& t, float end, float duration);
TweenHandle MoveY(Transform& t, float end, float duration);
TweenHandle MoveZ(Transform& t, float end, float duration);
TweenHandle LocalMove(Transform& t, Vector3 end, float duration);
TweenHandle LocalMoveX(Transform& t, float end, float duration);
TweenHandle LocalMoveY(Transform& t, float end, float duration);
TweenHandle LocalMoveZ(Transform& t, float end, float duration);

// Rotations to Euler angles (degrees). With SetRelative the end is added to the start angles (Fast and
// FastBeyond360); the axis-add modes are relative anyway.
TweenHandle Rotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle LocalRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
// Turns the transform to face a world point (read when the tween starts), the shortest way. With yAxisOnly only
// the turn about the vertical axis changes: pitch and roll keep their start values. A point straight above or
// below (or at the position) keeps the start rotation.
TweenHandle LookAt(Transform& t, Vector3 point, float duration, bool yAxisOnly = false);

// Scales (the local scale).
TweenHandle Scale(Transform& t, Vector3 end, float duration);
TweenHandle Scale(Transform& t, float end, float duration);
TweenHandle ScaleX(Transform& t, float end, float duration);
TweenHandle ScaleY(Transform& t, float end, float duration);
TweenHandle ScaleZ(Transform& t, float end, float duration);
// A punch of the local scale: it swings out by up to `punch` from the start scale and back, `vibrato` times over
// the duration with a linearly falling amplitude, and ends on the start scale. `elasticity` (0 to 1) is how far
// each swing goes past the start scale the other way (0: never below it).
TweenHandle PunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.f);

// Colours are (r, g, b, a) in a Vector4. Graphics and canvas groups plug in their own getter and setter, and
// should SetTarget to the widget so the tween ends with it.
TweenHandle Color(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 end,
                  float duration);
// The alpha of a colour only; r, g and b are left as they are at each update.
TweenHandle FadeColor(std::function<Vector4()> getter, std::function<void(Vector4)> setter, float endAlpha,
                      float duration);
// A plain alpha (a canvas group's), end value clamped to [0, 1].
TweenHandle Fade(std::function<float()> getter, std::function<void(float)> setter, float endAlpha, float duration);
// An image fill amount, end value clamped to [0, 1].
TweenHandle Fill(std::function<float()> getter, std::function<void(float)> setter, float endFill, float duration);

// Counts from `from` to `to`, writing each value as text with thousands separated by ",".
TweenHandle Counter(int from, int to, float duration, std::function<void(const std::string&)> setText);
// 1234567 → "1,234,567"; -1234 → "-1,234"; any 64-bit value, the smallest too.
std::string ThousandsText(std::int64_t value);

}  // namespace tween
}  // namespace engine
