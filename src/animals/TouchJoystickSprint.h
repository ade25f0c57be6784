#pragma once
// The game's additions to the on-screen joystick, on the joystick's object: the sprint bar, the range of the
// knob and the sprint zone. The sprint is available (knob range 2.5 base radii, bar shown) once it is unlocked
// and while the leader is outside the home cave; otherwise the knob keeps its normal ring and the bar is hidden.
//
// While the sprint is available, every update of a drag tests the finger's offset before the knob is placed: a
// finger within 22.5 degrees of straight up and at least 0.95 × 2.5 = 2.375 base radii out asks the pack to
// sprint and may take the knob out to 2.5 base radii; anywhere else the sprint input is off and the knob stays
// inside the normal ring for that update. The steering vector is the same full-length vector either way.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/scene/Binding.h"

class TouchJoystickSprint : public engine::Component {
public:
    static constexpr float normalRangeMultiplier = 1.f;
    static constexpr float sprintRangeMultiplier = 2.5f;
    // The zone is tested only while the range is at least this (the sprint is available).
    static constexpr float sprintAvailableRangeMultiplier = 2.f;
    // Degrees from screen up, and the share of the extended range the finger must reach.
    static constexpr float sprintZoneMaxAngle = 22.5f;
    static constexpr float sprintZoneReach = 0.95f;
    // At or below this length the finger's offset has no direction (it counts as straight up).
    static constexpr float noDirectionLength = 1e-5f;

    engine::Ref<engine::GameObject> sprintBar;

    static void DescribeFields(engine::FieldBinder<TouchJoystickSprint>& b) {
        b("sprintBar", &TouchJoystickSprint::sprintBar);
    }

    // EnableSprint when the preference "UnlockedSprint" is exactly 1 and the leader is not in the home cave,
    // otherwise DisableSprint.
    void UpdateSprintBar();
    void EnableSprint();
    void DisableSprint();

    // Installs the sprint zone test on the joystick of this object.
    void Awake() override;
    void Start() override { UpdateSprintBar(); }

    // The sprint zone test of one drag update: reports the sprint input to the orchestrator and narrows the
    // update's range to the normal ring outside the zone. Nothing while the sprint is not available.
    static void SprintTest(engine::JoystickUpdate& update);

private:
    void SetRange(float multiplier, bool barShown);
};
