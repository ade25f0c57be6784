#pragma once
// The sprint medal of the Giant Moose scene: it sounds when it is made and bursts when the scene says so. The
// scene makes it from the orchestrator's `sprintMedalPrefab` and moves it itself.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "framework/AudioManager.h"

class SprintMedal : public engine::Component {
public:
    // Seconds the burst effect lives.
    static constexpr float explosionLife = 5.f;

    engine::TemplateRef explosionParticleSystem;
    AudioManager::SoundTemplate sprinteMedalSpawnSoundTemplate;
    AudioManager::SoundTemplate sprintMedalExplodeSoundTemplate1;
    AudioManager::SoundTemplate sprintMedalExplodeSoundTemplate2;

    static void DescribeFields(engine::FieldBinder<SprintMedal>& b) {
        b("explosionParticleSystem", &SprintMedal::explosionParticleSystem);
        b("sprinteMedalSpawnSoundTemplate", &SprintMedal::sprinteMedalSpawnSoundTemplate);
        b("sprintMedalExplodeSoundTemplate1", &SprintMedal::sprintMedalExplodeSoundTemplate1);
        b("sprintMedalExplodeSoundTemplate2", &SprintMedal::sprintMedalExplodeSoundTemplate2);
    }

    void Start() override;
    // The burst effect where the medal is, both burst sounds, and the medal goes.
    void Explode();
};
