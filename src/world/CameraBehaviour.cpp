#include "world/CameraBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Time.h"
#include "framework/KTLerp.h"
#include "world/GameplayManager2.h"

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

namespace {
constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();

GameplayManager2* Level() { return GameplayManager2::Instance().get(); }
PredatorAnimal* CurrentMember() {
    GameplayManager2* level = Level();
    return level ? level->curPredator.get() : nullptr;
}
PredatorAnimal* Leader() {
    GameplayManager2* level = Level();
    return level ? level->predatorLeader.get() : nullptr;
}
PreyAnimal* Prey() {
    GameplayManager2* level = Level();
    return level ? level->preyAnimal.get() : nullptr;
}

bool IsZero(const Vector3& v) { return math::Magnitude(v) < math::Epsilon; }

// The rotation that looks along `forward` with `up`, tilted down by `pitch` degrees about its own right. A zero
// forward keeps `current` as it is, without the tilt.
Quaternion PitchedLook(const Vector3& forward, const Vector3& up, const Quaternion& current, float pitch) {
    if (IsZero(forward)) return current;
    return math::LookRotation(forward, up, current) * math::AngleAxis(pitch, math::Right());
}

// The signed angle in degrees from the camera's view of the member (-diff) to the member's heading, in the
// horizontal plane: unsigned size, sign of diff.z * f.x - diff.x * f.z (zero counts as positive).
float SwingAngle(const Vector3& diff, const Vector3& heading) {
    const double ax = -diff.x, az = -diff.z, bx = heading.x, bz = heading.z;
    const double lengths = std::sqrt((ax * ax + az * az) * (bx * bx + bz * bz));
    double angle = 0;
    if (lengths >= CameraBehaviour::swingAngleMinLengths)
        angle = std::acos(std::clamp((ax * bx + az * bz) / lengths, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    const double sign = static_cast<double>(diff.z) * heading.x - static_cast<double>(diff.x) * heading.z;
    return static_cast<float>(sign < 0 ? -angle : angle);
}

// Fraction of `duration` elapsed in game time since `start`, clamped to 0..1.
float Progress(double start, double duration) {
    return static_cast<float>(std::clamp((engine::Time::timeAsDouble() - start) / duration, 0.0, 1.0));
}
}  // namespace

void CameraBehaviour::DescribeFields(engine::FieldBinder<CameraBehaviour>& b) {
    b("chaseCam", &CameraBehaviour::chaseCam)("chaseXRot", &CameraBehaviour::chaseXRot);
}

void CameraBehaviour::Awake() {
    curVel = Vector3{0.f};
    if (PredatorAnimal* member = CurrentMember()) diff = transform().position() - member->body().position();
    startDiff = diff;
    if (chaseCam) chaseDiff = chaseCam->localPosition();
    StartFreeCam();
}

void CameraBehaviour::ChangeState(engine::Routine nextState) {
    StopState();
    currentState = StartCoroutine(std::move(nextState));
}

void CameraBehaviour::StopState() {
    if (currentState) StopCoroutine(currentState);
    currentState = {};
}

void CameraBehaviour::SetCam(engine::Ref<engine::Transform> targetView) {
    StopState();
    if (targetView) transform().SetPositionAndRotation(targetView->position(), targetView->rotation());
}

engine::Routine CameraBehaviour::FreeFollow() {
    for (;; co_await engine::NextFrame{}) {
        GameplayManager2* level = Level();
        PredatorAnimal* member = CurrentMember();
        PredatorAnimal* leader = Leader();
        if (!member) continue;
        const bool slopeMode = level->rotateWithSlope;
        // Over level ground the leader's footing picks the shot; without a leader the camera holds.
        if (!slopeMode && !leader) continue;

        const float dt = engine::Time::deltaTime();
        engine::Transform& camera = transform();
        const engine::Transform& target = member->body();
        const Vector3 up = member->curUp;
        const Quaternion toUp = math::FromToRotation(math::Up(), up);
        const Quaternion toLevel = math::FromToRotation(up, math::Up());
        const Vector3 heading = slopeMode ? math::Rotate(toLevel, target.forward()) : target.forward();

        const float swing =
            dt * std::sin(SwingAngle(diff, heading) * math::Deg2Rad) * member->curSpeed * swingDegreesPerSpeed;
        diff = math::Rotate(math::AngleAxis(swing, math::Up()), diff);

        Vector3 goal = target.position() + diff;
        if (level->isInCave) goal += caveForwardShift * camera.forward();

        if (slopeMode) {
            const Vector3 slopeGoal = target.position() + math::Rotate(toUp, diff) +
                                      slopeForwardShift * camera.forward() - slopeDownShift * camera.up();
            camera.setPosition(
                math::SmoothDamp(camera.position(), slopeGoal, curVel, slopeSmoothTime, kNoSpeedLimit, dt));
            const Vector3 v = math::Rotate(toLevel, target.position() - camera.position());
            const Vector3 d = math::Rotate(toUp, Vector3{v.x, 0.f, v.z});
            const Quaternion look = PitchedLook(d, up, camera.rotation(), slopePitch);
            camera.setRotation(math::Slerp(camera.rotation(), look, dt * slopeTurnRate));
        } else if (leader->isGrounded) {
            Vector3 toMember = target.position() - camera.position();
            toMember.y = 0.f;
            const Quaternion look = PitchedLook(toMember, math::Up(), camera.rotation(), groundPitch);
            camera.setRotation(math::Slerp(camera.rotation(), look, dt * groundTurnRate));
            camera.setPosition(
                math::SmoothDamp(camera.position(), goal, curVel, groundSmoothTime, kNoSpeedLimit, dt));
        } else {
            const Vector3 forward = camera.forward();
            const Vector3 cameraUp = camera.up();
            const Quaternion look = math::LookRotation(target.position() - camera.position(), up, camera.rotation());
            camera.setRotation(math::Slerp(camera.rotation(), look, dt * airTurnRate));
            camera.setPosition(math::SmoothDamp(camera.position(), goal + airRise * cameraUp - airPullBack * forward,
                                                curVel, airSmoothTime, kNoSpeedLimit, dt));
        }
    }
}

engine::Routine CameraBehaviour::Chase() {
    engine::Transform& camera = transform();
    // The blend starts from the pose of the first frame that finds a chaser.
    while (!CurrentMember()) co_await engine::NextFrame{};
    const Vector3 s = camera.position() - CurrentMember()->body().position();
    const double t0 = engine::Time::timeAsDouble();
    const Quaternion r0 = camera.rotation();
    const Quaternion x = math::AngleAxis(chaseXRot, math::Right());
    // The bearing of the last frame, kept when chaser and prey stand on the same point.
    Quaternion bearing = r0 * math::AngleAxis(-chaseXRot, math::Right());
    for (;; co_await engine::NextFrame{}) {
        GameplayManager2* level = Level();
        PredatorAnimal* member = CurrentMember();
        PreyAnimal* prey = Prey();
        if (!member || !prey) continue;
        const Vector3 p = member->body().position();
        const Vector3 up = level->rotateWithSlope ? member->curUp : math::Up();
        bearing = math::LookRotation(prey->body().position() - p, up, bearing);
        const Vector3 locked = p + math::Rotate(bearing, chaseDiff);
        const double t = (engine::Time::timeAsDouble() - t0) / chaseBlendTime;
        if (t < 1.0) {
            const float k = static_cast<float>(std::max(t, 0.0));
            camera.setPosition(p + s + (locked - (p + s)) * k);
            camera.setRotation(math::Nlerp(r0, bearing * x, k));
        } else {
            camera.setPosition(locked);
            camera.setRotation(bearing * x);
        }
    }
}

engine::Routine CameraBehaviour::JumpCam(engine::Ref<engine::Transform> biteTarget) {
    engine::Transform& camera = transform();
    while (!CurrentMember()) co_await engine::NextFrame{};
    const Vector3 o = camera.position() - CurrentMember()->body().position();
    const double t0 = engine::Time::timeAsDouble();
    for (;; co_await engine::NextFrame{}) {
        PredatorAnimal* member = CurrentMember();
        if (!member || !biteTarget) continue;
        const float t = Progress(t0, jumpSlideTime);
        const Vector3 from = member->body().position() + o;
        const Vector3 to = biteTarget->position() + o;
        camera.setPosition(from + (to - from) * t);
    }
}

engine::Routine CameraBehaviour::AttackCam() {
    engine::Transform& camera = transform();
    while (!CurrentMember()) co_await engine::NextFrame{};
    const Vector3 o = camera.position() - CurrentMember()->body().position();
    const double t0 = engine::Time::timeAsDouble();
    for (;; co_await engine::NextFrame{}) {
        PredatorAnimal* member = CurrentMember();
        if (!member) continue;
        const float t = Progress(t0, attackPullBackTime);
        camera.setPosition(member->body().position() + o * (1.f + attackPullBackGrowth * t));
    }
}

engine::Routine CameraBehaviour::FeastCam(engine::Ref<engine::Transform> target) {
    engine::Transform& camera = transform();
    // Without a carcass there is nowhere to go: the camera holds until the next state.
    if (!target) {
        for (;;) co_await engine::NextFrame{};
    }
    Vector3 heading = camera.forward();
    heading.y = 0.f;
    heading = math::Magnitude(heading) > feastMinHeadingLength ? math::Normalized(heading) : Vector3{0.f};
    const Vector3 goal = target->position() + feastRise * math::Up() - feastBack * heading;
    Vector3 lookPoint = target->position();
    const Vector3 start = camera.position();
    const double t0 = engine::Time::timeAsDouble();
    for (;; co_await engine::NextFrame{}) {
        const float elapsed =
            static_cast<float>(std::min((engine::Time::timeAsDouble() - t0) / feastMoveTime, 1.0));
        camera.setPosition(KTLerp::EaseInOut(start, goal, elapsed, static_cast<float>(feastMoveTime)));
        if (target && target->lossyScale().x > feastMinTargetScale) lookPoint = target->position();
        const Quaternion look = math::LookRotation(lookPoint - camera.position(), math::Up(), camera.rotation());
        camera.setRotation(math::RotateTowards(camera.rotation(), look, feastTurnDegreesPerFrame));
    }
}

engine::Routine CameraBehaviour::FailCam(engine::Ref<engine::Transform> target) {
    engine::Transform& camera = transform();
    for (;; co_await engine::NextFrame{}) {
        if (!target) continue;
        const Quaternion look =
            math::LookRotation(target->position() - camera.position(), math::Up(), camera.rotation());
        camera.setRotation(math::RotateTowards(camera.rotation(), look, failTurnDegreesPerFrame));
    }
}

void CameraBehaviour::FixedShotMove(const Vector3& spot) {
    engine::Transform& camera = transform();
    camera.setPosition(
        math::SmoothDamp(camera.position(), spot, curVel, fixedSmoothTime, kNoSpeedLimit, engine::Time::deltaTime()));
}

void CameraBehaviour::FixedShotTurn(const Vector3& lookPoint) {
    engine::Transform& camera = transform();
    const Quaternion look = math::LookRotation(lookPoint - camera.position(), math::Up(), camera.rotation());
    camera.setRotation(math::Slerp(camera.rotation(), look, engine::Time::deltaTime() * fixedTurnRate));
}

engine::Routine CameraBehaviour::FixedCam(Vector3 pos, engine::Ref<engine::Transform> target, Vector3 offset) {
    curVel = Vector3{0.f};
    for (;; co_await engine::NextFrame{}) {
        FixedShotMove(pos);
        if (!target) co_return;
        FixedShotTurn(target->position() + offset);
    }
}

engine::Routine CameraBehaviour::FixedCam(Vector3 pos, Vector3 targetPosition, Vector3 offset) {
    curVel = Vector3{0.f};
    for (;; co_await engine::NextFrame{}) {
        FixedShotMove(pos);
        FixedShotTurn(targetPosition + offset);
    }
}

engine::Routine CameraBehaviour::FixedCam(engine::Ref<engine::Transform> pos, engine::Ref<engine::Transform> target1,
                                          engine::Ref<engine::Transform> target2, Vector3 offset) {
    curVel = Vector3{0.f};
    for (;; co_await engine::NextFrame{}) {
        if (!pos || !target1 || !target2) continue;
        FixedShotMove(pos->position());
        FixedShotTurn((target1->position() + target2->position()) * 0.5f + offset);
    }
}

engine::Routine CameraBehaviour::FixedCam(engine::Ref<engine::Transform> pos, engine::Ref<engine::Transform> target1,
                                          Vector3 offset) {
    curVel = Vector3{0.f};
    for (;; co_await engine::NextFrame{}) {
        if (!pos || !target1) continue;
        FixedShotMove(pos->position());
        FixedShotTurn(target1->position() + offset);
    }
}
