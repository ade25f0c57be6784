#include "framework/AmbienceSoundGenerator.h"

#include "framework/GameManager.h"

void AmbienceSoundGenerator::Start() {
    engine::AudioSource* scene = audioSource.get();
    if (!scene) return;
    AudioManager* manager = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (manager && scene->clip) {
        engine::GameObject* placement = scene->spatialBlend > 0.f ? &gameObject() : nullptr;
        soundHandler = manager->PlaySound(*scene->clip, AudioManager::SoundType::Ambience, scene->volume, scene->loop,
                                          scene->pitch, placement, scene->priority, scene);
    }
    // The managed copy replaces the scene's source (a partial spatial blend becomes fully 3D).
    scene->Stop();
    engine::Destroy(*scene);
}

void AmbienceSoundGenerator::OnDestroy() {
    if (soundHandler) soundHandler->Stop();
}
