#pragma once
// The hand that demonstrates a touch gesture: it plays the gesture's animation and, when asked, replays it a
// while after each end, in real time (so also while the game is paused). Activate and Deactivate are bound in
// scene data.

#include "engine/animation/Animator.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "framework/AnimatorEventListener.h"

class FingerGesturesVisualizer : public FingerGesturesAnimationEvents {
public:
    // The value's name is the animation state played.
    enum class FingerGestureType : std::int32_t { Tap = 0, SwipeUp = 1, DragRight = 2 };

    // ---- scene data ----
    engine::Ref<engine::Animator> animator;

    // ---- state ----
    FingerGestureType fingerGestureType = FingerGestureType::Tap;
    bool repeatAnimation = false;
    float afterFinishedRepeatSeconds = 0.f;
    // The replay waiting to start, if any.
    engine::RoutineHandle pendingReplay;

    static void DescribeFields(engine::FieldBinder<FingerGesturesVisualizer>& b) {
        b("animator", &FingerGesturesVisualizer::animator);
    }

    static const char* StateName(FingerGestureType type);

    // Shows the hand, then PlayAnimation.
    void Activate(FingerGestureType type, bool repeat, float afterFinishedRepeatSecondsValue);
    // Keeps the values, cancels a pending replay and plays the gesture from its start.
    void PlayAnimation(FingerGestureType type, bool repeat, float afterFinishedRepeatSecondsValue);
    // The animation's end: with repeat set, a replay after the pause, replacing any pending one.
    void OnAnimationFinished() override;
    // Cancels a pending replay and hides the hand.
    void Deactivate();

private:
    engine::GameObject& hand() const { return animator ? animator->gameObject() : gameObject(); }
};
