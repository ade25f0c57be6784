#pragma once
// The bite timing bar: a pointer sweeps back and forth over three zones while a chaser is within reach, and the
// bite button stops it. The zone under the pointer decides the bite: 0 a miss, 1 orange (body), 2 red (head
// shot), 3 green (double attack). The accuracy upgrade widens the orange and red zones.
//
// A zone's extent is horizontal: centre = the rectangle's world x, half-width = its rect width × its own local
// x scale × 0.5 (the scales of its parents do not count). Both bounds are inclusive, so a zone scaled to 0
// still holds a pointer exactly at its centre. Zones are tested green, red, orange; the first one that holds
// the pointer decides.
//
// The pointer routine runs on the game manager's routine host, so it goes on while the bar is hidden; each
// showing replaces it with a fresh one from the start point. It ends when the bar is destroyed or when the
// pointer or an end point is gone.

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/RectTransform.h"

class BiteUI : public engine::Component {
public:
    // Results of StopPointer (the bite strength).
    static constexpr int missResult = 0;
    static constexpr int bodyBiteResult = 1;
    static constexpr int headShotResult = 2;
    static constexpr int doubleAttackResult = 3;

    // Horizontal scale of the orange zone for a chaser without a head-shot zone.
    static constexpr float headShotDisabledOrangeScale = 0.8f;
    // The pointer's sweep: ping-pong over this length of game time, so one way takes 1 s.
    static constexpr float pointerSweepLength = 1.f;
    // The zone labels: pop up over labelPopTime (out-back), shrink over labelPopTime (in-back) after labelHoldTime.
    static constexpr float labelPopTime = 0.2f;
    static constexpr float labelHoldTime = 1.f;

    engine::Ref<engine::Transform> pointer;
    engine::Ref<engine::Transform> barStartPoint, barEndPoint;
    engine::Ref<engine::GameObject> headshotText, doubleAttackText;
    engine::Ref<engine::RectTransform> orangeBarRectTransform, redBarRectTransform, greenBarRectTransform;
    engine::RoutineHandle pointerMovementCoroutine;

    static void DescribeFields(engine::FieldBinder<BiteUI>& b);

    // Shown: the accuracy widening, and a fresh pointer routine in place of the held one.
    void OnEnable() override;
    // Hidden: orange and red back to their scene widths, green closed; the pointer routine runs on.
    void OnDisable() override;
    // The pointer routine ends with the bar.
    void OnDestroy() override;

    // Removes the head-shot zone and narrows the orange one (a deer chaser).
    void DisableHeadShot();
    // Shows the double-attack zone (a white moose chaser).
    void EnableGreenBar();
    // Stops the pointer and returns the zone under it. A head shot or double attack pops its label and plays
    // the head-shot click. Without a pointer it is a miss.
    int StopPointer();

private:
    // Orange and red horizontal scales = 1 + the accuracy effect.
    void UpdateBarSizes();
    // The Accuracy upgrade's current effect; 0 without an orchestrator, its settings or an Accuracy entry.
    static float AccuracyEffect();
    static engine::Routine PointerMovementCoroutine(engine::Ref<BiteUI> self);
    static void PopLabel(const engine::Ref<engine::GameObject>& label);
    static void PlayHeadshotSound();
};
