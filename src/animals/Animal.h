#pragma once
// Base of every animal: the kind's settings, the level, the animated body whose pose is the animal's pose, the
// character controller that moves it, the ragdoll, the level tag, the pack speed rule, the two animation-event
// sounds, and one state routine at a time.

#include "Data/AnimalSettings.h"
#include "engine/animation/Animator.h"
#include "engine/packages/RagdollPuppet.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Routine.h"
#include "framework/AnimatorEventListener.h"
#include "framework/AudioManager.h"

class AnimalLevelTag;

class Animal : public AnimalAnimationEvents {
public:
    static constexpr float defaultStopOnBiteInterval = 0.15f;
    static constexpr float defaultBossStopInterval = 2.f;
    // The pack speed is the capped card speed in whole quarters.
    static constexpr int speedDivisor = 4;

    engine::Asset<AnimalSettings> animalSettings;
    int level = 0;
    engine::Ref<engine::Rigidbody> rigidbody;
    // Its object's pose is the animal's pose for every other part.
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::CharacterController> controller;
    float curSpeed = 0.f;
    engine::Ref<engine::RagdollPuppet> puppet;
    engine::Ref<engine::SkinnedMeshRenderer> meshRenderer;
    engine::TemplateRef dialogueBoxPrefab;
    AudioManager::SoundTemplate yawnSoundTemplate;
    engine::RoutineHandle currentState;
    float stopOnBiteInterval = defaultStopOnBiteInterval;
    float bossStopInterval = defaultBossStopInterval;
    engine::Ref<AnimalLevelTag> animalLevelTag;

    static void DescribeFields(engine::FieldBinder<Animal>& b) {
        b("animalSettings", &Animal::animalSettings)("level", &Animal::level)("rigidbody", &Animal::rigidbody);
        b("animator", &Animal::animator)("controller", &Animal::controller)("puppet", &Animal::puppet);
        b("meshRenderer", &Animal::meshRenderer)("dialogueBoxPrefab", &Animal::dialogueBoxPrefab);
        b("yawnSoundTemplate", &Animal::yawnSoundTemplate);
        b("stopOnBiteInterval", &Animal::stopOnBiteInterval)("bossStopInterval", &Animal::bossStopInterval);
    }

    void Awake() override { Setup(); }

    // Runs the hook, stops the recorded state, starts the next one (its first step runs inside this call) and
    // only then records it.
    void ChangeState(engine::Routine nextState);

    // Animation events.
    void OnAnimationReachedStep() override;
    void OnAnimationReachedYawn() override;

    // The animal's world pose (that of its animated body); the animal's own object when it has no animator.
    engine::Transform& body() const;
    // How log lines name the animal: its kind's display name, else its object's name.
    std::string LogName() const;

protected:
    virtual void Setup();
    virtual void OnChangedState() {}
    // (baseSpeed + level × speedIncreasePerLevel) capped at maxSpeed, divided by 4 in whole numbers; 0 without
    // settings. Computed in 64 bits, so no level overflows it.
    float GetSpeed() const;

private:
    // Finds the first level tag among the active descendants; true when there is one.
    bool SetupReferences();

    // The footstep sounds at the controller, played again once their clip has ended.
    AudioManager::KeptSounds stepSounds_;
};
