#pragma once
// A prey animal or region boss. It wakes idle, starts escaping when the pack leader runs into it, runs away
// while steering around obstacles, is hunted once the leader's lock-on completes, loses hit points to bites
// and either dies or flees. A side routine removes ordinary prey the pack has left behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "animals/Animal.h"
#include "engine/packages/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "framework/ColliderHandler.h"

class CardLootModel;
class GameplayManager2;

namespace engine {
class CanvasGroup;
class Image;
}  // namespace engine

class PreyAnimal : public Animal {
public:
    enum class PreyState : std::int32_t { None = 0, Idle = 1, Fleeing = 2, Escaping = 3 };

    // Seconds a dodge turn takes.
    static constexpr float onChangeDirectionTurnTime = 2.5f;

    // ---- the hunted state ----
    static constexpr float huntTargetDistance = 35.f;
    // Retargets come this many seconds of running before the prey would reach its target.
    static constexpr float retargetLead = 0.5f;
    static constexpr float hudFadeInDelay = 1.f;  // real time
    static constexpr float hudFadeTime = 0.5f;
    static constexpr float fleeHudFadeDelay = 0.5f;
    static constexpr float hitPointsTweenTime = 0.5f;
    static constexpr float dieDelay = 0.5f;  // real time, from the killing bite
    static constexpr float crossHairFadeTime = 0.2f;
    // ---- obstacle avoidance ----
    static constexpr float obstacleRayLength = 20.f;
    static constexpr float treeDodgeSideShare = 0.25f;
    static constexpr float dodgeEqualThreshold = 0.1f;
    // ---- hit points ----
    static constexpr double hitPointsPerAdjustLevel = 22.5;
    static constexpr float badgeDivisorMin = 5.f;
    static constexpr float badgeDivisorMax = 10.f;
    // ---- clean-up ----
    static constexpr float collectInterval = 0.5f;
    static constexpr float collectThreshold = 5.f;
    static constexpr float cleanupBeyondSpawnDistance = 5.f;
    static constexpr float cleanupNearDistance = 3.f;
    static constexpr float cleanupMaxViewAngle = 30.f;

    static constexpr float fallSpeed = 9.8f;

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
    // Scene data: the relay of the trigger on the body that the pack leader runs into.
    engine::Ref<ColliderHandler> touchTriggerHandler;

    static void DescribeFields(engine::FieldBinder<PreyAnimal>& b);

    void Start() override;
    // The crosshair lives under the interface canvas, so it goes with the prey explicitly.
    void OnDestroy() override;

    // The lock time of the kind in seconds; 0 without settings.
    float lockTime() const { return animalSettings ? animalSettings->lockTime : 0.f; }

    // The chase start: ragdoll kinematic, then the being-hunted state.
    void Hunt();
    // A lost chase: no longer hunted, the prey panel fades out; the running state goes on.
    void Flee();
    // A random bite point of the zone a bite of strength `str` goes for (2 and 3 head, 1 chest, else leg);
    // null when that zone has none.
    engine::Collider* GetBiteTarget(int str) const;
    // Takes a bite of `damage` (its whole part comes off the hit points, never below 0). A prey that has
    // already taken its killing bite ignores further bites.
    void GetHurt(float damage);
    // ---- bosses ----
    static constexpr float chatTurnTime = 0.3f;
    static constexpr float chatShotWait = 1.3f;
    static constexpr float choiceFadeTime = 0.3f;
    static constexpr float escapeAfterYesDelay = 0.4f;  // real time
    static constexpr float killShakeMagnitude = 30.f, killShakeRoughness = 30.f, killShakeFadeOut = 0.75f;
    static constexpr float killStillTime = 0.75f;  // real time at time scale 0
    static constexpr float killSlowScale = 0.5f;
    static constexpr float killSlowTime = 1.5f;  // real time at half speed
    // What tells one boss's chat from another's.
    struct BossChatScript {
        const char* analyticsLevelName;  // null: none
        engine::Ref<engine::Transform> GameplayManager2::*camPos;
        std::vector<const char*> lines;
        float readDur;
        int offsetScreenDivisor;  // bubble offset: screen height / this
    };
    static const BossChatScript& ChatScript(AnimalType kind);

    // Back to the spawn pose, idle with no state routine; every engaged prey is let go. Hit points stay.
    engine::Routine BossReset();
    // The cards button hides while a boss talks.
    void OnStartedBossChat();

    bool IsBossMoose() const;
    bool IsBossGorilla() const;
    bool IsBossLion() const;
    bool IsBossRhino() const;

    // The death sequence: kill flags, rewards, the collect-meat flow; ends with the object destroyed.
    engine::Routine Die();
    // The card loot: the show (rolled, laid out before the camera, counted up, flown into the cards button),
    // the roll (one entry per distinct card template, amounts summed, in first-seen order), and the flight.
    engine::Routine ShowCardLootModelsCoroutine(engine::Vector3 spawnCardsPosition);
    // The cards are made, and the list filled, in this call; the returned routine counts them after their spin.
    engine::Routine SpawnCardLootModelsCoroutine(engine::Vector3 spawnCardsPosition,
                                                 std::vector<engine::Ref<CardLootModel>>& cardLootModelsList);
    engine::Routine CountCardLootModelsAfterTheSpin(std::vector<engine::Ref<CardLootModel>> cards);
    std::vector<std::pair<engine::TemplateRef, int>> GetCardLootToSpawn() const;
    void SendCardLootModelsToCardMenuIcon(std::vector<engine::Ref<CardLootModel>>& cardLootModelsList);

protected:
    void Setup() override;

private:
    // The level: ordinary prey draw an offset of -1, 0 or +1; every level ends up at least 1.
    void SetupLevel();
    // Hit points at full health from the kind, the "preyAdjustLevel" preference and, with level badges on,
    // the level offset.
    void SetupHitPoints();
    void MakeCrossHair();
    bool IsDefeatedBoss() const;

    // The leader ran into the prey's trigger (or something else did: filtered here).
    void OnTouched(engine::Collider& other);

    // ---- states ----
    engine::Routine Escaping();
    engine::Routine BeingHunted();
    // The boss chats, started by the touch.
    engine::Routine BossMooseChat();
    engine::Routine GorillaChat();
    engine::Routine LionChat();
    engine::Routine RhinoChat();
    // The chat of every boss: the turn, the shot, the lines, the yes/no choice and its outcome.
    engine::Routine BossChat(AnimalType kind);
    // The boss kill slow motion. It runs on the game manager's routine host and outlives the boss: whatever it
    // needs from the boss is to be copied before its first wait.
    engine::Routine BossStopsCoroutine();
    // The clean-up of an ordinary prey left behind; runs beside the state routine.
    engine::Routine CheckCleanup();

    // ---- obstacle avoidance ----
    engine::Vector3 CheckForDirectionChange(engine::Vector3 direction) const;
    bool CheckForObstacleCollisionAtDirection(engine::Vector3 direction, bool& collisionWithTree) const;
    engine::Vector3 GetNewFreeDirection(engine::Vector3 direction, bool forCollisionWithTree) const;
    // The candidate directions around the heading that no obstacle blocks, in the order they are tried.
    struct FreeDirections {
        static constexpr std::size_t capacity = 6;
        std::array<engine::Vector3, capacity> items{};
        std::size_t count = 0;
    };
    FreeDirections GetFreeDirectionsList(bool forCollisionWithTree) const;

    // The hit-stop of a bite: animator and controller off for a while (real time).
    void StopForBigMoments();
    void SetFrozen(bool frozen);

    // ---- helpers of the states ----
    // Tweens the heading to `end` over the dodge turn time; the newest dodge clears `changingDirection` when it
    // ends (completed or killed).
    void StartDodge(engine::Vector3 end, engine::Ease ease);
    void KillDodges();
    void FadeCrossHair(float alpha);
    void UpdateCrossHair();
    // One frame of running along `dir` at the top speed, with the fall when not grounded.
    void Run(engine::Vector3 dir, float dt);
    float RunSpeed() const { return animalSettings ? animalSettings->maxRunSpeed : 0.f; }
    // distance / top speed - the retarget lead; never for a prey that does not run.
    float IntervalTo(float distance) const;
    engine::Transform* Waypoint(int index) const;
    void PlayAtController(const AudioManager::SoundTemplate& sound) const;
    void ClearCleanupEntries();
    void LogLeftBehind() const;

    // Working state of the escaping and hunted states.
    engine::Vector3 currentDirectionVector{0.f};
    engine::Vector3 currentTargetDirection{0.f};
    engine::Vector3 targetPos{0.f};
    float targetDist = 0.f;
    float changeTargetInterval = 0.f;
    double startTime = 0.0;
    bool changingDirection = false;
    std::vector<engine::TweenHandle> dodgeTweens_;  // room for a few overlapping dodges from the start
    static constexpr std::size_t dodgeTweensReserved = 4;
    std::uint64_t dodgeSerial_ = 0;

    engine::Ref<engine::CanvasGroup> crossHairGroup_;
    engine::Ref<engine::Image> crossHairFill_;
    engine::TweenHandle unfreeze_;
    // Set by the killing bite.
    bool killed_ = false;
};
