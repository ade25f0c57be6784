#pragma once
// Sits on an animated model and relays the animation events of that model to the part that owns it. The
// animator sends each event by name to the components of the model's object; this relay answers the names
// below and calls the matching operation of the target in its field (an empty field does nothing).
//
// The targets are reached through the small receiver bases declared here: the animal base, the hand-gesture
// hint and the gate guard derive from them.

#include <string_view>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

// An animal's animation events: a footstep and a yawn.
class AnimalAnimationEvents : public engine::Component {
public:
    virtual void OnAnimationReachedStep() = 0;
    virtual void OnAnimationReachedYawn() = 0;
};

// The end of the hand-gesture hint's animation.
class FingerGesturesAnimationEvents : public engine::Component {
public:
    virtual void OnAnimationFinished() = 0;
};

// The launch frame of the gate guard's jump.
class GuardPandaAnimationEvents : public engine::Component {
public:
    virtual void OnGuardPandaReachedJumpAnimationLaunchFrame() = 0;
};

class AnimatorEventListener : public engine::Component {
public:
    // Event names, as the animation clips carry them.
    static constexpr std::string_view animalStepEvent = "OnAnimalAnimationReachedStep";
    static constexpr std::string_view animalYawnEvent = "OnAnimalAnimationReachedYawn";
    static constexpr std::string_view fingerGesturesFinishedEvent = "OnFingerGesturesVisualizerAnimationFinished";
    static constexpr std::string_view guardPandaLaunchEvent = "OnGuardPandaReachedJumpAnimationLaunchFrame";

    engine::Ref<FingerGesturesAnimationEvents> fingerGesturesVisualizer;
    engine::Ref<AnimalAnimationEvents> animal;
    engine::Ref<GuardPandaAnimationEvents> guardPanda;

    static void DescribeFields(engine::FieldBinder<AnimatorEventListener>& b) {
        b("fingerGesturesVisualizer", &AnimatorEventListener::fingerGesturesVisualizer);
        b("animal", &AnimatorEventListener::animal)("guardPanda", &AnimatorEventListener::guardPanda);
    }

    void OnAnimalAnimationReachedStep();
    void OnAnimalAnimationReachedYawn();
    void OnFingerGesturesVisualizerAnimationFinished();
    void OnGuardPandaReachedJumpAnimationLaunchFrame();

    // True for the four names above (also when the target is empty: the event was meant for this relay).
    bool OnAnimationEvent(const engine::AnimationEvent& event) override;
};
