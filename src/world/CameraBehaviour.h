#pragma once
// The camera rig on the main camera, a scene singleton. One camera state runs at a time. Built so far: the
// creation step and the free follow behind the current pack member (the state free movement starts); the
// chase, jump, feast, fail and fixed shots come with the hunt and the story.

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "framework/SingletonMB.h"

class CameraBehaviour : public OstrelPackages::Tech::SingletonMB<CameraBehaviour> {
public:
    static constexpr float swingDegreesPerSpeed = -15.f;
    static constexpr float groundPitch = 25.f;
    static constexpr float slopePitch = 15.f;
    static constexpr float caveForwardShift = 3.f;

    engine::RoutineHandle currentState;
    // The camera's offset from the current member as the scene places it, taken at creation.
    engine::Vector3 startDiff{0.f};
    // Velocity memory of the smoothing.
    engine::Vector3 curVel{0.f};
    // The free-follow offset from the current member to the camera.
    engine::Vector3 diff{0.f};

    // Creation: the offsets from the scene's placement, then the free follow.
    void Awake() override;

    // Stops the running state and starts `nextState` on the rig.
    void ChangeState(engine::Routine nextState);
    void StartFreeCam() { ChangeState(FreeFollow()); }

private:
    engine::Routine FreeFollow();
};
