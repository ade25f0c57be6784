#pragma once
// A prey animal or region boss. It wakes idle, starts escaping when the pack leader runs into it, runs away
// while steering around obstacles, is hunted once the leader's lock-on completes, loses hit points to bites
// and either dies or flees. A side routine removes ordinary prey the pack has left behind.

#include <cstdint>
#include <utility>
#include <vector>

#include "animals/Animal.h"
#include "engine/packages/Tween.h"
#include "engine/physics/Collider.h"

class CardLootModel;

class PreyAnimal : public Animal {
public:
    enum class PreyState : std::int32_t { None = 0, Idle = 1, Fleeing = 2, Escaping = 3 };

    // Seconds a dodge turn takes.
    static constexpr float onChangeDirectionTurnTime = 2.5f;

    float targetedProgress = 0.f;
    bool targeted = false;
    bool prevTargeted = false;
    engine::Ref<engine::Transform> targetObject;
    std::vector<engine::Ref<engine::Collider>> headBiteTargets, chestBiteTargets, legBiteTargets;
    engine::TemplateRef crossHairPrefab;
    engine::Ref<engine::GameObject> crossHair;
    engine::TemplateRef preyPoof;
    engine::Ref<engine::Transform> center;
    int totalHP = 0;
    int HP = 0;
    bool consumed = false;
    bool hunted = false;
    bool isBoss = false;
    std::vector<engine::Ref<engine::Transform>> waypoints;
    engine::Vector3 spawnPos{0.f};
    engine::Quaternion spawnRot{1.f, 0.f, 0.f, 0.f};
    PreyState preyState = PreyState::None;
    AudioManager::SoundTemplate onStartEscapingSoundTemplate, onHurtSoundTemplate, onDieSoundTemplate;
    engine::TweenHandle crossHairTween;
    int currentWaypointIndex = 1;
    int randomLevelOffset = 0;

    static void DescribeFields(engine::FieldBinder<PreyAnimal>& b);

    void Start() override;

    // The lock time of the kind in seconds; 0 without settings.
    float lockTime() const { return animalSettings ? animalSettings->lockTime : 0.f; }

    // The chase start: ragdoll kinematic, then the being-hunted state.
    void Hunt();
    // A lost chase: no longer hunted, the prey panel fades out; the running state goes on.
    void Flee();
    // A random bite point of the zone a bite of strength `str` goes for (2 and 3 head, 1 chest, else leg);
    // null when that zone has none.
    engine::Collider* GetBiteTarget(int str) const;
    // Takes a bite of `damage` (its whole part comes off the hit points, never below 0).
    void GetHurt(float damage);
    // The boss reset (back to the spawn pose, idle).
    engine::Routine BossReset();

    bool IsBossMoose() const;
    bool IsBossGorilla() const;
    bool IsBossLion() const;
    bool IsBossRhino() const;

    // The death sequence: kill flags, rewards, the collect-meat flow; ends with the object destroyed.
    engine::Routine Die();
    // The card loot: the show (rolled, laid out before the camera, counted up, flown into the cards button),
    // the roll (one entry per distinct card template, amounts summed, in first-seen order), and the flight.
    engine::Routine ShowCardLootModelsCoroutine(engine::Vector3 spawnCardsPosition);
    engine::Routine SpawnCardLootModelsCoroutine(engine::Vector3 spawnCardsPosition,
                                                 std::vector<engine::Ref<CardLootModel>>& cardLootModelsList);
    std::vector<std::pair<engine::TemplateRef, int>> GetCardLootToSpawn() const;
    void SendCardLootModelsToCardMenuIcon(std::vector<engine::Ref<CardLootModel>>& cardLootModelsList);

protected:
    void Setup() override;

private:
    void SetupLevel();
};
