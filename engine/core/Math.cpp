#include "engine/core/Math.h"

#include <algorithm>

namespace engine::math {
namespace {

using DVec3 = glm::dvec3;
using DQuat = glm::dquat;
using detail::ToFloat;

constexpr double PiD = 3.14159265358979323846;

DVec3 D(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 F(const DVec3& v) { return {ToFloat(v.x), ToFloat(v.y), ToFloat(v.z)}; }
Quaternion F(const DQuat& q) { return {ToFloat(q.w), ToFloat(q.x), ToFloat(q.y), ToFloat(q.z)}; }

double Radians(double degrees) { return degrees * (PiD / 180.0); }
double Degrees(double radians) { return radians * (180.0 / PiD); }

// The quaternion scaled to unit length; the identity when it has (near) zero length.
DQuat UnitOrIdentity(Quaternion q) {
    const DQuat d(q.w, q.x, q.y, q.z);
    const double length = std::sqrt(glm::dot(d, d));
    if (!(length > 1e-12) || !std::isfinite(length)) return DQuat(1, 0, 0, 0);
    return d / length;
}

// Unit vector along v, or nullopt-like zero flag when v is shorter than Epsilon.
bool UnitDirection(Vector3 v, DVec3& out) {
    const DVec3 d = D(v);
    const double length = glm::length(d);
    if (!(length >= Epsilon) || !std::isfinite(length)) return false;
    out = d / length;
    return true;
}

DVec3 RotateD(const DQuat& q, const DVec3& v) { return q * v; }

// A unit vector perpendicular to the unit vector `v`, preferring up, then right.
DVec3 Perpendicular(const DVec3& v) {
    DVec3 p = DVec3(0, 1, 0) - v * v.y;
    if (glm::length(p) < 0.1) p = DVec3(1, 0, 0) - v * v.x;
    return glm::normalize(p);
}

// The smallest turn taking unit vector a onto unit vector b.
DQuat FromTo(const DVec3& a, const DVec3& b) {
    const double d = glm::dot(a, b);
    if (d >= 1.0 - 1e-12) return DQuat(1, 0, 0, 0);
    if (d <= -1.0 + 1e-12) return glm::angleAxis(PiD, Perpendicular(a));
    const DVec3 c = glm::cross(a, b);
    return glm::normalize(DQuat(1.0 + d, c.x, c.y, c.z));
}

// Angle in radians between unit vectors, accurate near 0 and pi.
double AngleBetweenUnit(const DVec3& a, const DVec3& b) {
    return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b));
}

// t wrapped into [0, length] (length itself only through rounding), for a finite t and length > 0.
double WrapPositive(double t, double length) {
    double wrapped = std::fmod(t, length);
    if (wrapped < 0) wrapped += length;
    return wrapped + 0.0; // no negative zero
}

double WrapDegrees360(double degrees) { return WrapPositive(degrees, 360.0); }

// In [0, 360) after rounding to float.
float ToDegrees360(double degrees) {
    const float wrapped = static_cast<float>(WrapDegrees360(degrees));
    return wrapped >= 360.f ? 0.f : wrapped;
}

// Shortest signed difference target - current on the circle, in (-180, 180].
double DeltaDegrees(double current, double target) {
    double delta = WrapDegrees360(target - current);
    if (delta > 180.0) delta -= 360.0;
    return delta;
}

DQuat SlerpD(const DQuat& a, DQuat b, double t) {
    double d = glm::dot(a, b);
    if (d < 0) {
        b = -b;
        d = -d;
    }
    if (d > 1.0 - 1e-9) return glm::normalize(a * (1.0 - t) + b * t);
    const double theta = std::acos(std::min(d, 1.0));
    const double s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0 - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

double Clamp01D(double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }

} // namespace

Quaternion Euler(float x, float y, float z) {
    auto turn = [](double degrees, const DVec3& axis) { return glm::angleAxis(Radians(WrapDegrees360(degrees)), axis); };
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return Identity();
    return F(turn(y, DVec3(0, 1, 0)) * turn(x, DVec3(1, 0, 0)) * turn(z, DVec3(0, 0, 1)));
}

Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Vector3 EulerAngles(Quaternion q) {
    const DQuat u = UnitOrIdentity(q);
    const double w = u.w, x = u.x, y = u.y, z = u.z;
    // Entries of the rotation matrix R = Ry * Rx * Rz (row, column).
    const double m00 = 1 - 2 * (y * y + z * z);
    const double m02 = 2 * (x * z + w * y);
    const double m10 = 2 * (x * y + w * z);
    const double m11 = 1 - 2 * (x * x + z * z);
    const double m12 = 2 * (y * z - w * x);
    const double m20 = 2 * (x * z - w * y);
    const double m22 = 1 - 2 * (x * x + y * y);
    // m12 = -sin(x), and (m10, m11) = cos(x) (sin z, cos z), so cos(x) >= 0 gives x in [-90, 90].
    const double cosX = std::hypot(m10, m11);
    const double angleX = std::atan2(-m12, cosX);
    double angleY = 0, angleZ = 0;
    if (cosX > 1e-6) {
        angleY = std::atan2(m02, m22);
        angleZ = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        angleY = std::atan2(-m20, m00);
    }
    return {ToDegrees360(Degrees(angleX)), ToDegrees360(Degrees(angleY)), ToDegrees360(Degrees(angleZ))};
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    DVec3 unit;
    if (!UnitDirection(axis, unit) || !std::isfinite(degrees)) return Identity();
    return F(glm::angleAxis(Radians(WrapDegrees360(degrees)), unit));
}

Quaternion LookRotation(Vector3 forward, Vector3 up, Quaternion current) {
    DVec3 f;
    if (!UnitDirection(forward, f)) return current;
    DVec3 u;
    if (UnitDirection(up, u)) {
        const DVec3 right = glm::cross(u, f);
        const double rightLength = glm::length(right);
        if (rightLength > 1e-6) {
            const DVec3 r = right / rightLength;
            return F(glm::normalize(glm::quat_cast(glm::dmat3(r, glm::cross(f, r), f))));
        }
    }
    const DQuat c = UnitOrIdentity(current);
    return F(glm::normalize(FromTo(RotateD(c, DVec3(0, 0, 1)), f) * c));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) { return LookRotation(forward, up, Identity()); }

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    DVec3 a, b;
    if (!UnitDirection(from, a) || !UnitDirection(to, b)) return Identity();
    return F(FromTo(a, b));
}

Vector3 Rotate(Quaternion q, Vector3 v) {
    return F(RotateD(DQuat(q.w, q.x, q.y, q.z), D(v)));
}

float Angle(Vector3 a, Vector3 b) {
    DVec3 ua, ub;
    if (!UnitDirection(a, ua) || !UnitDirection(b, ub)) return 0.f;
    return static_cast<float>(Degrees(AngleBetweenUnit(ua, ub)));
}

float Angle(Quaternion a, Quaternion b) {
    const DQuat difference = glm::conjugate(UnitOrIdentity(a)) * UnitOrIdentity(b);
    const double vectorPart = glm::length(DVec3(difference.x, difference.y, difference.z));
    return static_cast<float>(Degrees(2.0 * std::atan2(vectorPart, std::fabs(difference.w))));
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    const double side = glm::dot(D(axis), glm::cross(D(from), D(to)));
    return side < 0 ? -angle : angle;
}

Vector3 ProjectOnPlane(Vector3 v, Vector3 normal) {
    DVec3 n;
    if (!UnitDirection(normal, n)) return v;
    const DVec3 d = D(v);
    return F(d - n * glm::dot(d, n));
}

Vector3 Project(Vector3 v, Vector3 onNormal) {
    DVec3 n;
    if (!UnitDirection(onNormal, n)) return Vector3(0.f);
    return F(n * glm::dot(D(v), n));
}

Vector3 Normalized(Vector3 v) {
    DVec3 unit;
    if (!UnitDirection(v, unit)) return Vector3(0.f);
    return F(unit);
}

float Magnitude(Vector3 v) { return ToFloat(glm::length(D(v))); }
float SqrMagnitude(Vector3 v) { return ToFloat(glm::dot(D(v), D(v))); }
float Distance(Vector3 a, Vector3 b) { return ToFloat(glm::length(D(a) - D(b))); }

Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    if (!(maxLength > 0)) return Vector3(0.f);
    const DVec3 d = D(v);
    const double length = glm::length(d);
    if (!(length > maxLength)) return v;
    return F(d * (static_cast<double>(maxLength) / length));
}

Vector3 Cross(Vector3 a, Vector3 b) { return F(glm::cross(D(a), D(b))); }
float Dot(Vector3 a, Vector3 b) { return ToFloat(glm::dot(D(a), D(b))); }

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    const double s = Clamp01D(t);
    if (s >= 1.0) return F(UnitOrIdentity(b));
    return F(SlerpD(UnitOrIdentity(a), UnitOrIdentity(b), s));
}

Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
    const double s = Clamp01D(t);
    const DQuat ua = UnitOrIdentity(a);
    DQuat ub = UnitOrIdentity(b);
    if (s >= 1.0) return F(ub);
    if (glm::dot(ua, ub) < 0) ub = -ub;
    // Both unit and within 90° of each other: the blend is at least 1/sqrt(2) long.
    return F(glm::normalize(ua * (1.0 - s) + ub * s));
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const double angle = Angle(from, to);
    const double step = std::max(0.0, static_cast<double>(maxDegrees));
    const double t = angle > 0 ? std::min(1.0, step / angle) : 1.0;
    if (t >= 1.0) return F(UnitOrIdentity(to));
    return F(SlerpD(UnitOrIdentity(from), UnitOrIdentity(to), t));
}

Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    DVec3 from, to;
    if (!UnitDirection(current, from) || !UnitDirection(target, to))
        return MoveTowards(current, target, maxMagnitudeDelta);
    const double currentLength = glm::length(D(current));
    const double targetLength = glm::length(D(target));
    const double lengthStep = std::max(0.0, static_cast<double>(maxMagnitudeDelta));
    const double lengthChange = targetLength - currentLength;
    const double length =
        std::fabs(lengthChange) <= lengthStep ? targetLength : currentLength + std::copysign(lengthStep, lengthChange);

    const double angle = AngleBetweenUnit(from, to);
    const double turn = std::max(0.0, static_cast<double>(maxRadiansDelta));
    DVec3 direction = to;
    if (turn < angle) {
        DVec3 axis = glm::cross(from, to);
        const double axisLength = glm::length(axis);
        axis = axisLength > 1e-12 ? axis / axisLength : Perpendicular(from);
        direction = glm::angleAxis(turn, axis) * from;
    }
    return F(direction * length);
}

float MoveTowards(float current, float target, float maxDelta) {
    const double change = static_cast<double>(target) - current;
    const double step = std::max(0.0, static_cast<double>(maxDelta));
    if (std::fabs(change) <= step) return target;
    return ToFloat(current + std::copysign(step, change));
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const DVec3 change = D(target) - D(current);
    const double distance = glm::length(change);
    const double step = std::max(0.0, static_cast<double>(maxDistanceDelta));
    if (distance <= step) return target;
    return F(D(current) + change * (step / distance));
}

float DeltaAngle(float current, float target) { return static_cast<float>(DeltaDegrees(current, target)); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const double delta = DeltaDegrees(current, target);
    const double step = std::max(0.0, static_cast<double>(maxDelta));
    if (std::fabs(delta) <= step) return target;
    return ToFloat(current + std::copysign(step, delta));
}

float LerpAngle(float a, float b, float t) { return ToFloat(a + DeltaDegrees(a, b) * Clamp01D(t)); }

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0)) return current;
    const double time = std::max(0.0001, static_cast<double>(smoothTime));
    const double omega = 2.0 / time;
    const double x = omega * deltaTime;
    const double decay = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double maxChange = std::max(0.0, static_cast<double>(maxSpeed)) * time;

    const double goal = target;
    const double change = std::clamp(static_cast<double>(current) - goal, -maxChange, maxChange);
    const double limitedGoal = current - change;
    const double temp = (velocity + omega * change) * deltaTime;
    double newVelocity = (velocity - omega * temp) * decay;
    double output = limitedGoal + (change + temp) * decay;

    // No overshoot: past the goal (or moving off it), stop on it.
    const double towards = goal - current;
    if (towards * (output - goal) > 0 || towards == 0) {
        output = goal;
        newVelocity = 0;
    }
    velocity = ToFloat(newVelocity);
    return ToFloat(output);
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
    if (!(deltaTime > 0)) return current;
    const double time = std::max(0.0001, static_cast<double>(smoothTime));
    const double omega = 2.0 / time;
    const double x = omega * deltaTime;
    const double decay = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double maxChange = std::max(0.0, static_cast<double>(maxSpeed)) * time;

    const DVec3 start = D(current);
    const DVec3 goal = D(target);
    const DVec3 v = D(velocity);
    DVec3 change = start - goal;
    const double changeLength = glm::length(change);
    if (changeLength > maxChange) change *= maxChange / changeLength;
    const DVec3 limitedGoal = start - change;
    const DVec3 temp = (v + omega * change) * static_cast<double>(deltaTime);
    DVec3 newVelocity = (v - omega * temp) * decay;
    DVec3 output = limitedGoal + (change + temp) * decay;

    const DVec3 towards = goal - start;
    if (glm::dot(towards, output - goal) > 0 || towards == DVec3(0.0)) {
        output = goal;
        newVelocity = DVec3(0.0);
    }
    velocity = F(newVelocity);
    return F(output);
}

float Repeat(float t, float length) {
    if (!(length > 0) || !std::isfinite(t)) return 0.f;
    const float wrapped = static_cast<float>(WrapPositive(t, length));
    return wrapped >= length ? 0.f : wrapped;
}

float PingPong(float t, float length) {
    if (!(length > 0) || !std::isfinite(t)) return 0.f;
    const double span = length;
    const double wrapped = WrapPositive(t, 2.0 * span);
    return std::clamp(static_cast<float>(span - std::fabs(wrapped - span)), 0.f, length);
}

bool Approximately(float a, float b) {
    const double difference = std::fabs(static_cast<double>(b) - a);
    const double scale = std::max(std::fabs(static_cast<double>(a)), std::fabs(static_cast<double>(b)));
    return difference < std::max(1e-6 * scale, 8.0 * std::numeric_limits<float>::epsilon());
}

} // namespace engine::math
