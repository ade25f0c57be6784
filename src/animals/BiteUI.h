#pragma once
// The bite timing bar: a pointer sweeps back and forth over three zones while a chaser is within reach, and the
// bite button stops it. The zone under the pointer decides the bite: 0 a miss, 1 orange (body), 2 red (head
// shot), 3 green (double attack). The accuracy upgrade widens the orange and red zones.

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/RectTransform.h"

class BiteUI : public engine::Component {
public:
    engine::Ref<engine::Transform> pointer;
    engine::Ref<engine::Transform> barStartPoint, barEndPoint;
    engine::Ref<engine::GameObject> headshotText, doubleAttackText;
    engine::Ref<engine::RectTransform> orangeBarRectTransform, redBarRectTransform, greenBarRectTransform;
    engine::RoutineHandle pointerMovementCoroutine;

    static void DescribeFields(engine::FieldBinder<BiteUI>& b);

    void OnEnable() override;
    void OnDisable() override;

    // Removes the head-shot zone and narrows the orange one (a deer chaser).
    void DisableHeadShot();
    // Shows the double-attack zone (a white moose chaser).
    void EnableGreenBar();
    // Stops the pointer and returns the zone under it.
    int StopPointer();
};
