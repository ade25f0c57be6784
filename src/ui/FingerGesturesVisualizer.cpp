/*
 * Plays the animation state of a gesture and schedules its replays. PlayAnimation stores the
 * request in the members; OnAnimationFinished reads it back and, after the delay, calls
 * PlayAnimation again, so the cycle runs until a call with repeat off or Deactivate. Both
 * PlayAnimation and Deactivate drop pendingReplay, so an old request cannot restart over a new
 * one.
 */
#include "ui/FingerGesturesVisualizer.h"

#include "framework/Utils.h"

const char* FingerGesturesVisualizer::StateName(FingerGestureType type) {
    switch (type) {
        case FingerGestureType::Tap: return "Tap";
        case FingerGestureType::SwipeUp: return "SwipeUp";
        case FingerGestureType::DragRight: return "DragRight";
    }
    // Reached only by a value outside the enumerators, such as a cast 7, which then plays Tap.
    return "Tap";
}

void FingerGesturesVisualizer::Activate(FingerGestureType type, bool repeat, float afterFinishedRepeatSecondsValue) {
    // Shown first, so that the animation starts on an active object.
    hand().SetActive(true);
    PlayAnimation(type, repeat, afterFinishedRepeatSecondsValue);
}

void FingerGesturesVisualizer::PlayAnimation(FingerGestureType type, bool repeat, float afterFinishedRepeatSecondsValue) {
    fingerGestureType = type;
    repeatAnimation = repeat;
    afterFinishedRepeatSeconds = afterFinishedRepeatSecondsValue;
    Utils::StopCoroutine(pendingReplay);
    pendingReplay = {};
    if (animator) Utils::PlayAnimationFromStart(*animator, StateName(type));
}

void FingerGesturesVisualizer::OnAnimationFinished() {
    if (!repeatAnimation) return;
    // Only one replay waits at a time: a second end before the first replay would otherwise play twice.
    Utils::StopCoroutine(pendingReplay);
    const engine::Ref<FingerGesturesVisualizer> self(this);
    pendingReplay = Utils::InvokeAfterDelay(
        [self] {
            if (self) self->PlayAnimation(self->fingerGestureType, self->repeatAnimation, self->afterFinishedRepeatSeconds);
        },
        afterFinishedRepeatSeconds, false, self);
}

void FingerGesturesVisualizer::Deactivate() {
    Utils::StopCoroutine(pendingReplay);
    pendingReplay = {};
    hand().SetActive(false);
}
