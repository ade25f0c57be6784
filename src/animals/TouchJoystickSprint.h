#pragma once
// The game's additions to the on-screen joystick, on the joystick's object: the sprint bar and the range of the
// knob. The sprint is available (knob range 2.5 base radii, bar shown) once it is unlocked and while the leader
// is outside the home cave; otherwise the knob keeps its normal ring and the bar is hidden.
//
// The sprint zone test on the finger's position (which reports sprint input to the pack) belongs to the sprint
// itself and is not installed here, so no sprint input is ever reported yet.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/scene/Binding.h"

class TouchJoystickSprint : public engine::Component {
public:
    static constexpr float normalRangeMultiplier = 1.f;
    static constexpr float sprintRangeMultiplier = 2.5f;

    engine::Ref<engine::GameObject> sprintBar;

    static void DescribeFields(engine::FieldBinder<TouchJoystickSprint>& b) {
        b("sprintBar", &TouchJoystickSprint::sprintBar);
    }

    // EnableSprint when the preference "UnlockedSprint" is exactly 1 and the leader is not in the home cave,
    // otherwise DisableSprint.
    void UpdateSprintBar();
    void EnableSprint();
    void DisableSprint();

    void Start() override { UpdateSprintBar(); }

private:
    void SetRange(float multiplier, bool barShown);
};
