/*
 * Gives the guard its landing, roar and exit, the exit being a routine that an animation event
 * releases into flight.
 */
#include "world/GuardPanda.h"

#include "engine/core/Engine.h"
#include "engine/packages/TweenShortcuts.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"

// Plays nothing when there is no game manager or audio manager.
void GuardPanda::Play(const AudioManager::SoundTemplate& sound, bool onPanda) {
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (audio) audio->PlaySound(sound, false, onPanda ? &gameObject() : nullptr);
}

void GuardPanda::Roar() {
    if (animator) Utils::PlayAnimationFromStart(*animator, roarState);
    Play(roarSoundTemplate, false);
}

void GuardPanda::OnLanded() {
    if (onLandedParticleSystem) onLandedParticleSystem->gameObject().SetActive(true);
    Play(landSoundTemplate, false);
}

void GuardPanda::JumpAndDisappear() { Utils::StartCoroutine(JumpAndDisappearRoutine()); }

engine::Routine GuardPanda::JumpAndDisappearRoutine() {
    engine::Transform& body = transform();
    body.setForward(-body.forward());
    // Cleared before the animation starts, since a leftover true would end the wait below at once.
    jumpAnimationReachedLaunchFrame = false;
    if (animator) Utils::PlayAnimationFromStart(*animator, jumpState);
    const engine::Ref<GuardPanda> self(this);
    engine::WaitUntil launched{[self] { return !self || self->jumpAnimationReachedLaunchFrame; }};
    co_await launched;
    Play(jumpSoundTemplate, true);
    // Forward is already reversed here, so the target lies 15 units up and 15 behind the original
    // facing.
    engine::tween::Move(body, body.position() + body.up() * jumpRise + body.forward() * jumpRise, jumpTime)
        .SetEase(engine::Ease::Linear);
    // Nothing awaits the tween, so a vanishWait below jumpTime would destroy the panda mid-flight.
    co_await engine::WaitSeconds{vanishWait};
    gameObject().engine().Destroy(gameObject());
}
