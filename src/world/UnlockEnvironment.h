#pragma once
// The card-unlock reveal: a stage over the hidden heads-up display where particles grow, the animal's model
// pops in with its name and base stats, and the use and later buttons hand over to the card detail panel.
//
// Timeline from RevealUnlock: 0 s stage, particles growing, unlocking sound; 2 s model and line pop in, success
// sound; 3 s, 3.5 s, 4 s the stat rows slide in; 4 s the buttons fade in and become usable.

#include <vector>

#include "Data/AnimalSettings.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/SingletonMB.h"

class SoundHandler;

class UnlockEnvironment : public OstrelPackages::Tech::SingletonMB<UnlockEnvironment> {
public:
    static constexpr const char* unlockedLineSuffix = " 已解锁!";
    static constexpr float particleGrowScale = 3.f;
    static constexpr float particleGrowTime = 2.f;
    static constexpr float modelScale = 2.f;
    static constexpr float modelPopTime = 1.f;
    static constexpr float lineStartScale = 3.f;
    static constexpr float linePopTime = 1.f;
    static constexpr float statRowsStart = 3.f;
    static constexpr float statRowInterval = 0.5f;
    static constexpr float statRowSlideTime = 0.5f;
    static constexpr float statRowSlideDistance = 100.f;
    static constexpr float buttonsStart = 4.f;
    static constexpr float buttonsFadeTime = 0.5f;

    // ---- scene data ----
    engine::Ref<engine::GameObject> environment;
    engine::Ref<engine::ParticleSystem> unlockParticles;
    engine::Ref<engine::ParticleSystem> unlockedParticles;
    engine::Ref<engine::Text> unlockText;
    engine::Ref<engine::Transform> revealSpot;
    engine::Asset<AnimalSettings> debugUnlockAnimalSettings;  // nothing reads it
    std::vector<engine::Ref<engine::CanvasGroup>> statIcons;  // strength, speed, accuracy rows
    engine::Ref<engine::Text> strengthText, speedText, accuracyText;
    engine::Ref<engine::CanvasGroup> buttons;

    // ---- state ----
    engine::Ref<engine::GameObject> animalModel;

    static void DescribeFields(engine::FieldBinder<UnlockEnvironment>& b);

    void RevealUnlock(engine::Asset<AnimalSettings> unlockAnimal);
    // The use button: closes the stage and puts the animal into the pack through the detail panel.
    void UsePressed();
    // The later button: closes the stage and the detail panel.
    void LaterPressed();

private:
    void OnParticlesGrown(engine::Asset<AnimalSettings> unlockAnimal);
    void CloseStage();

    engine::Ref<SoundHandler> unlockingSound_;
};
