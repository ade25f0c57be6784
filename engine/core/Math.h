#pragma once

// Engine math: GLM types behind engine names, and helpers in the engine's conventions.
//
// Conventions: Y up, left-handed, angles in degrees (unless a name says radians). A positive turn about an
// axis follows glm::angleAxis, so a positive turn about up takes +z (forward) toward +x (right).
//
// No helper returns NaN for finite input: the helpers compute in double, and a result beyond the float
// range comes back as an infinity of the right sign (only sums and products of huge inputs get there). A direction vector shorter
// than Epsilon counts as zero; a quaternion of (near) zero length counts as the identity.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

namespace math {

inline constexpr float Epsilon = 1e-5f;
inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = 3.14159265358979323846f / 180.f;
inline constexpr float Rad2Deg = 180.f / 3.14159265358979323846f;

namespace detail {
// A double as a float; values beyond the float range become infinities instead of undefined behaviour.
inline float ToFloat(double value) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
} // namespace detail

inline Vector3 Up() { return {0.f, 1.f, 0.f}; }
inline Vector3 Down() { return {0.f, -1.f, 0.f}; }
inline Vector3 Forward() { return {0.f, 0.f, 1.f}; }
inline Vector3 Back() { return {0.f, 0.f, -1.f}; }
inline Vector3 Right() { return {1.f, 0.f, 0.f}; }
inline Vector3 Left() { return {-1.f, 0.f, 0.f}; }
inline Quaternion Identity() { return {1.f, 0.f, 0.f, 0.f}; } // glm order: w, x, y, z

// Rotations. Euler angles are applied z, then x, then y: q = qy * qx * qz.
Quaternion Euler(float x, float y, float z);
Quaternion Euler(Vector3 degrees);
Vector3 EulerAngles(Quaternion q); // inverse of Euler, each angle in [0, 360); at x = ±90 the z angle is 0
Quaternion AngleAxis(float degrees, Vector3 axis); // zero axis → identity
// A rotation whose z axis is `forward` and whose y axis lies in the plane of forward and up. A zero forward
// keeps `current`. When up is zero or parallel to forward, the result is the smallest turn of `current`
// that brings its forward onto `forward`.
Quaternion LookRotation(Vector3 forward, Vector3 up, Quaternion current);
Quaternion LookRotation(Vector3 forward, Vector3 up = Up()); // zero forward → identity
// The smallest turn taking `from` onto `to`; identity when either is zero. Opposite vectors turn 180°
// about an axis perpendicular to `from`, preferring up.
Quaternion FromToRotation(Vector3 from, Vector3 to);
Vector3 Rotate(Quaternion q, Vector3 v); // q * v

// Angles in degrees.
float Angle(Vector3 a, Vector3 b);     // in [0, 180]; 0 when either is zero
float Angle(Quaternion a, Quaternion b); // in [0, 180]
// Angle(from, to) with the sign of dot(axis, cross(from, to)): from +z to +x about +y is +90.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

// Vectors.
Vector3 ProjectOnPlane(Vector3 v, Vector3 normal); // zero normal → v
Vector3 Project(Vector3 v, Vector3 onNormal);      // zero normal → zero vector
Vector3 Normalized(Vector3 v);                     // zero → zero vector
float Magnitude(Vector3 v);
float SqrMagnitude(Vector3 v);
float Distance(Vector3 a, Vector3 b);
Vector3 ClampMagnitude(Vector3 v, float maxLength); // maxLength <= 0 → zero vector
Vector3 Cross(Vector3 a, Vector3 b);
float Dot(Vector3 a, Vector3 b);

// Scalars. Clamp returns lo below lo and hi above hi (checked in that order).
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }

// Interpolation; t = 1 gives exactly b.
inline float LerpUnclamped(float a, float b, float t) {
    if (t == 1.f) return b;
    return detail::ToFloat(static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t);
}
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); } // t clamped to [0, 1]
// Where v lies from a (0) to b (1), clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.f;
    const double t = (static_cast<double>(v) - a) / (static_cast<double>(b) - a);
    return t < 0.0 ? 0.f : (t > 1.0 ? 1.f : static_cast<float>(t));
}
inline Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t), LerpUnclamped(a.z, b.z, t)};
}
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
// Quaternion interpolation along the shorter arc, t clamped to [0, 1], result normalized.
Quaternion Slerp(Quaternion a, Quaternion b, float t);
Quaternion Nlerp(Quaternion a, Quaternion b, float t);
inline Quaternion Lerp(Quaternion a, Quaternion b, float t) { return Nlerp(a, b, t); }

// Stepping toward a goal. A negative step moves nothing.
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
// Turns the direction of `current` toward that of `target` by at most maxRadiansDelta and moves its length
// toward the target's by at most maxMagnitudeDelta; with a zero vector on either side it is MoveTowards.
Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);

// Angles on the circle.
float DeltaAngle(float current, float target);                 // shortest difference, in (-180, 180]
float MoveTowardsAngle(float current, float target, float maxDelta); // returns target once within reach
float LerpAngle(float a, float b, float t);                     // along the shorter way, t clamped

// A critically damped spring toward target (the usual game-engine smooth damp): omega = 2 / smoothTime,
// x = omega * dt, decay = 1 / (1 + x + 0.48 x² + 0.235 x³). The distance considered is limited to
// maxSpeed * smoothTime, and the result never passes the target (it then stops there, velocity 0).
// deltaTime <= 0 returns current and leaves velocity; smoothTime is clamped to >= 0.0001; a negative
// maxSpeed counts as 0.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime);

float PingPong(float t, float length); // back and forth over [0, length]; length <= 0 → 0
float Repeat(float t, float length);   // t wrapped into [0, length); length <= 0 → 0
// Equal up to a relative 1e-6 (or 8 float epsilons near zero).
bool Approximately(float a, float b);

// The matrix of a translation, rotation and scale applied in the order scale, rotate, translate.
inline Matrix4 Trs(const Vector3& p, const Quaternion& q, const Vector3& s) {
    Matrix4 m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(p, 1.f);
    return m;
}

} // namespace math
} // namespace engine
