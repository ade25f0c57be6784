#pragma once
// The gate guard: created from the orchestrator's template for each encounter at a gate and destroyed at its
// end. It lands with dust and a thud, roars, and leaves with a jump that takes off at the launch frame of its
// jump animation.

#include "engine/animation/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "framework/AnimatorEventListener.h"
#include "framework/AudioManager.h"

class GuardPanda : public GuardPandaAnimationEvents {
public:
    static constexpr const char* roarState = "Roar";
    static constexpr const char* jumpState = "Jump";
    static constexpr float jumpRise = 15.f;     // up and ahead, in units
    static constexpr float jumpTime = 0.75f;    // the flight, linear
    static constexpr float vanishWait = 0.75f;  // then the panda is gone

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ParticleSystem> onLandedParticleSystem;
    AudioManager::SoundTemplate roarSoundTemplate;
    AudioManager::SoundTemplate landSoundTemplate;
    AudioManager::SoundTemplate jumpSoundTemplate;
    // Set by the jump animation's launch-frame event.
    bool jumpAnimationReachedLaunchFrame = false;

    static void DescribeFields(engine::FieldBinder<GuardPanda>& b) {
        b("animator", &GuardPanda::animator)("onLandedParticleSystem", &GuardPanda::onLandedParticleSystem);
        b("roarSoundTemplate", &GuardPanda::roarSoundTemplate)("landSoundTemplate", &GuardPanda::landSoundTemplate);
        b("jumpSoundTemplate", &GuardPanda::jumpSoundTemplate);
    }

    void Roar();
    void OnLanded();
    // Turns about and jumps away on the game manager's routine host; the panda is destroyed at the end.
    void JumpAndDisappear();
    void OnGuardPandaReachedJumpAnimationLaunchFrame() override { jumpAnimationReachedLaunchFrame = true; }

private:
    engine::Routine JumpAndDisappearRoutine();
    void Play(const AudioManager::SoundTemplate& sound, bool onPanda);
};
