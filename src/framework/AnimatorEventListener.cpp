#include "framework/AnimatorEventListener.h"

void AnimatorEventListener::OnAnimalAnimationReachedStep() {
    if (animal) animal->OnAnimationReachedStep();
}

void AnimatorEventListener::OnAnimalAnimationReachedYawn() {
    if (animal) animal->OnAnimationReachedYawn();
}

void AnimatorEventListener::OnFingerGesturesVisualizerAnimationFinished() {
    if (fingerGesturesVisualizer) fingerGesturesVisualizer->OnAnimationFinished();
}

void AnimatorEventListener::OnGuardPandaReachedJumpAnimationLaunchFrame() {
    if (guardPanda) guardPanda->OnGuardPandaReachedJumpAnimationLaunchFrame();
}

bool AnimatorEventListener::OnAnimationEvent(const engine::AnimationEvent& event) {
    const std::string_view name = event.function;
    if (name == animalStepEvent)
        OnAnimalAnimationReachedStep();
    else if (name == animalYawnEvent)
        OnAnimalAnimationReachedYawn();
    else if (name == fingerGesturesFinishedEvent)
        OnFingerGesturesVisualizerAnimationFinished();
    else if (name == guardPandaLaunchEvent)
        OnGuardPandaReachedJumpAnimationLaunchFrame();
    else
        return false;
    return true;
}
