/*
 * Plays a sound when the medal starts and, on Explode, leaves the burst effect and two sounds
 * behind before destroying the medal's own object.
 */
#include "world/SprintMedal.h"

#include "engine/core/Engine.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"

namespace {
void Play(const AudioManager::SoundTemplate& sound) {
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(sound);
}
}  // namespace

void SprintMedal::Start() { Play(sprinteMedalSpawnSoundTemplate); }

void SprintMedal::Explode() {
    // An unset effect is skipped; the sounds and the destruction still follow.
    if (explosionParticleSystem)
        Utils::InstantiateAndDestroy(explosionParticleSystem, transform().position(), engine::math::Identity(), {},
                                     explosionLife);
    Play(sprintMedalExplodeSoundTemplate1);
    Play(sprintMedalExplodeSoundTemplate2);
    gameObject().engine().Destroy(gameObject());
}
