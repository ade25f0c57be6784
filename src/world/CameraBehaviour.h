#pragma once
// The camera rig on the main camera, a scene singleton. Exactly one camera state runs at a time, as a routine on
// the rig that advances once per frame until another state replaces it: the free follow behind the current pack
// member, the chase shot behind the chaser, the slide toward a bite target, the attack pull-back, the overhead
// feast shot, the slow turn of a failed hunt and the fixed shots of scenes and landmarks. The rig decides
// nothing about the game: the animals, the orchestrator and the landmarks choose the state.
//
// Every state reads the orchestrator's current member, leader and prey when it uses them; a state that finds one
// of those (or its own target) missing holds the camera's pose for that frame. A look toward a zero direction
// keeps the camera's current rotation. All states write world positions and rotations.

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "framework/SingletonMB.h"

class CameraBehaviour : public OstrelPackages::Tech::SingletonMB<CameraBehaviour> {
public:
    // ---- free follow ----
    static constexpr float swingDegreesPerSpeed = -15.f;  // per second, times the sine of the swing angle
    static constexpr double swingAngleMinLengths = 1e-15;  // below this the swing angle is 0
    static constexpr float groundPitch = 25.f;
    static constexpr float groundTurnRate = 10.f;
    static constexpr float groundSmoothTime = 0.25f;
    static constexpr float slopePitch = 15.f;
    static constexpr float slopeTurnRate = 3.f;
    static constexpr float slopeSmoothTime = 0.5f;
    static constexpr float slopeForwardShift = 2.f;
    static constexpr float slopeDownShift = 2.f;
    static constexpr float airTurnRate = 3.f;
    static constexpr float airSmoothTime = 0.25f;
    static constexpr float airRise = 4.f;
    static constexpr float airPullBack = 3.f;
    static constexpr float caveForwardShift = 3.f;
    // ---- chase shot ----
    static constexpr double chaseBlendTime = 0.3;
    // ---- jump slide and attack pull-back ----
    static constexpr double jumpSlideTime = 1.0;
    static constexpr double attackPullBackTime = 1.0;
    static constexpr float attackPullBackGrowth = 0.5f;
    // ---- feast shot ----
    static constexpr double feastMoveTime = 1.0;
    static constexpr float feastRise = 2.f;
    static constexpr float feastBack = 3.f;
    static constexpr float feastMinHeadingLength = 1e-5f;  // at or below this the heading counts as zero
    static constexpr float feastMinTargetScale = 0.01f;    // at or below this the look point stops following
    static constexpr float feastTurnDegreesPerFrame = 2.f;
    // ---- fail shot ----
    static constexpr float failTurnDegreesPerFrame = 1.f;
    // ---- fixed shots ----
    static constexpr float fixedSmoothTime = 0.5f;
    static constexpr float fixedTurnRate = 10.f;

    // Scene data: the marker whose local position is the chase offset (copied into `chaseDiff` at creation),
    // and the chase shot's downward pitch in degrees.
    engine::Ref<engine::Transform> chaseCam;
    float chaseXRot = 15.f;

    // The running state routine; empty when none runs.
    engine::RoutineHandle currentState;
    // The camera's offset from the current member as the scene places it, taken at creation.
    engine::Vector3 startDiff{0.f};
    // Velocity memory of the smoothing of the free follow and the fixed shots.
    engine::Vector3 curVel{0.f};
    // The free-follow offset from the current member to the camera.
    engine::Vector3 diff{0.f};
    // The chase offset, in the frame that looks from the chaser toward the prey. Kept when the scene gives no
    // marker.
    engine::Vector3 chaseDiff{0.f, 3.f, -6.f};

    static void DescribeFields(engine::FieldBinder<CameraBehaviour>& b);

    // Creation: the offsets from the scene's placement, then the free follow.
    void Awake() override;

    // Stops the running state, if any, starts `nextState` on the rig (its first step runs at once) and keeps its
    // handle.
    void ChangeState(engine::Routine nextState);
    void StartFreeCam() { ChangeState(FreeFollow()); }
    void StartChaseCam() { ChangeState(Chase()); }
    void StartJumpCam(engine::Ref<engine::Transform> biteTarget) { ChangeState(JumpCam(biteTarget)); }
    void StartFeastCam(engine::Ref<engine::Transform> target) { ChangeState(FeastCam(target)); }
    // The failed hunt's slow turn toward `target` (the leader's ragdoll pelvis).
    void StartFailCam(engine::Ref<engine::Transform> target) { ChangeState(FailCam(target)); }
    void StartAttackCam() { ChangeState(AttackCam()); }
    // Stops the running state; the camera stays where it is.
    void StopState();
    // Stops the running state and copies `targetView`'s world pose to the camera; no state runs afterwards
    // until the next ChangeState. A missing view only stops the state.
    void SetCam(engine::Ref<engine::Transform> targetView);

    // Fixed shots: the camera smooths to a spot and turns toward a look point plus `offset`. Pass the routine to
    // ChangeState.
    // At the fixed point `pos`, looking at `target`; ends when `target` is gone.
    engine::Routine FixedCam(engine::Vector3 pos, engine::Ref<engine::Transform> target, engine::Vector3 offset);
    // At `pos`, looking at `targetPosition`.
    engine::Routine FixedCam(engine::Vector3 pos, engine::Vector3 targetPosition, engine::Vector3 offset);
    // At `pos` (followed every frame), looking at the midpoint of `target1` and `target2`.
    engine::Routine FixedCam(engine::Ref<engine::Transform> pos, engine::Ref<engine::Transform> target1,
                             engine::Ref<engine::Transform> target2, engine::Vector3 offset);
    // At `pos` (followed every frame), looking at `target1`.
    engine::Routine FixedCam(engine::Ref<engine::Transform> pos, engine::Ref<engine::Transform> target1,
                             engine::Vector3 offset);

private:
    engine::Routine FreeFollow();
    engine::Routine Chase();
    engine::Routine JumpCam(engine::Ref<engine::Transform> biteTarget);
    engine::Routine AttackCam();
    engine::Routine FeastCam(engine::Ref<engine::Transform> target);
    engine::Routine FailCam(engine::Ref<engine::Transform> target);
    // One frame of a fixed shot: smooth to `spot`, then turn toward `lookPoint`.
    void FixedShotMove(const engine::Vector3& spot);
    void FixedShotTurn(const engine::Vector3& lookPoint);
};
