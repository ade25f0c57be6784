#include "world/CameraBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animals/PredatorAnimal.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "world/GameplayManager2.h"

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

namespace {
constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();

// The camera rotation that looks along `forward` with `up`, tilted down by `pitch` degrees about its own right.
Quaternion PitchedLook(const Vector3& forward, const Vector3& up, const Quaternion& current, float pitch) {
    return math::LookRotation(forward, up, current) * math::AngleAxis(pitch, math::Right());
}

// The signed angle in degrees from the camera's view of the member (-diff) to the member's heading, in the
// horizontal plane: unsigned size, sign of diff.z * f.x - diff.x * f.z (zero counts as positive).
float SwingAngle(const Vector3& diff, const Vector3& heading) {
    const double ax = -diff.x, az = -diff.z, bx = heading.x, bz = heading.z;
    const double lengths = std::sqrt((ax * ax + az * az) * (bx * bx + bz * bz));
    double angle = 0;
    if (lengths >= 1e-15)
        angle = std::acos(std::clamp((ax * bx + az * bz) / lengths, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    const double sign = static_cast<double>(diff.z) * heading.x - static_cast<double>(diff.x) * heading.z;
    return static_cast<float>(sign < 0 ? -angle : angle);
}
}  // namespace

void CameraBehaviour::Awake() {
    curVel = Vector3{0.f};
    auto level = GameplayManager2::Instance();
    if (level && level->curPredator) diff = transform().position() - level->curPredator->body().position();
    startDiff = diff;
    StartFreeCam();
}

void CameraBehaviour::ChangeState(engine::Routine nextState) {
    if (currentState) StopCoroutine(currentState);
    currentState = StartCoroutine(std::move(nextState));
}

engine::Routine CameraBehaviour::FreeFollow() {
    for (;;) {
        auto level = GameplayManager2::Instance();
        PredatorAnimal* member = level ? level->curPredator.get() : nullptr;
        if (member) {
            const float dt = engine::Time::deltaTime();
            engine::Transform& camera = transform();
            const engine::Transform& target = member->body();
            const Vector3 up = member->curUp;
            const bool slopeMode = level->rotateWithSlope;
            const Quaternion toUp = math::FromToRotation(math::Up(), up);
            const Quaternion toLevel = math::FromToRotation(up, math::Up());
            const Vector3 heading = slopeMode ? math::Rotate(toLevel, target.forward()) : target.forward();

            const float swing =
                dt * std::sin(SwingAngle(diff, heading) * math::Deg2Rad) * member->curSpeed * swingDegreesPerSpeed;
            diff = math::Rotate(math::AngleAxis(swing, math::Up()), diff);

            Vector3 goal = target.position() + diff;
            if (level->isInCave) goal += caveForwardShift * camera.forward();

            if (slopeMode) {
                const Vector3 slopeGoal =
                    target.position() + math::Rotate(toUp, diff) + 2.f * camera.forward() - 2.f * camera.up();
                camera.setPosition(math::SmoothDamp(camera.position(), slopeGoal, curVel, 0.5f, kNoSpeedLimit, dt));
                const Vector3 v = math::Rotate(toLevel, target.position() - camera.position());
                const Vector3 d = math::Rotate(toUp, Vector3{v.x, 0.f, v.z});
                const Quaternion look = PitchedLook(d, up, camera.rotation(), slopePitch);
                camera.setRotation(math::Slerp(camera.rotation(), look, dt * 3.f));
            } else if (level->predatorLeader && level->predatorLeader->isGrounded) {
                Vector3 toMember = target.position() - camera.position();
                toMember.y = 0.f;
                const Quaternion look = PitchedLook(toMember, math::Up(), camera.rotation(), groundPitch);
                camera.setRotation(math::Slerp(camera.rotation(), look, dt * 10.f));
                camera.setPosition(math::SmoothDamp(camera.position(), goal, curVel, 0.25f, kNoSpeedLimit, dt));
            } else {
                const Vector3 forward = camera.forward();
                const Vector3 cameraUp = camera.up();
                const Quaternion look =
                    math::LookRotation(target.position() - camera.position(), up, camera.rotation());
                camera.setRotation(math::Slerp(camera.rotation(), look, dt * 3.f));
                camera.setPosition(math::SmoothDamp(camera.position(), goal + 4.f * cameraUp - 3.f * forward, curVel,
                                                    0.25f, kNoSpeedLimit, dt));
            }
        }
        co_await engine::NextFrame{};
    }
}
