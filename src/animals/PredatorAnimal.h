#pragma once
// One wolf of the pack. The leader (element 0 of the orchestrator's pack) runs under the joystick in free
// movement and locks on to prey in front of it; the other members hold formation slots behind it. This holds
// the start-up decision, free movement with the lock-on, following, the stop and walk-to states, the joystick
// inputs, the grounded test, the tree trigger list, the sprint hooks of every frame and the upgrade effect.
// The hunt states, the stranger states and the story scenes are declared where these call them.

#include <array>
#include <cstdint>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Data/AnimalType.h"
#include "animals/Animal.h"
#include "engine/core/Event.h"
#include "engine/packages/AimConstraint.h"
#include "engine/packages/Tween.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "framework/ColliderHandler.h"

class PreyAnimal;
class StaminaWheel;

class PredatorAnimal : public Animal {
    friend struct PredatorAnimalTestAccess;

public:
    enum class PredatorState : std::int32_t { None = 0, Chasing = 1 };

    // ---- constants of the movement rules ----
    static constexpr float followerMaxSpeed = 6.f;      // before the sprint factor
    static constexpr float followerSpeedPerUnit = 2.f;  // speed per unit of distance to the slot
    static constexpr float followerMinSpeed = 0.2f;     // at or below this a follower stands
    static constexpr float fallSpeed = 9.8f;            // constant, not accumulated
    static constexpr float caveWalkSpeed = 4.f;         // full stick in the home cave
    static constexpr float swimSpeedFactor = 0.5f;
    static constexpr float swimDepth = 0.7f;          // a swimmer settles this far under the surface
    static constexpr float swimMinWaterDepth = 0.5f;  // water must be deeper than this to swim
    static constexpr float fullStickAnimationSpeed = 6.f;
    static constexpr float lockOnMaxAngle = 20.f;
    static constexpr float lockOnDistance = 16.f;
    static constexpr float lockOnBossDistance = 20.f;
    static constexpr float lockOnDrainPerSecond = 0.5f;

    engine::Ref<engine::AimConstraint> aimConstraint;
    engine::Ref<engine::RigBuilder> rigBuilder;
    engine::Ref<engine::Transform> puppetPelvis;
    engine::Ref<engine::ParticleSystem> jumpPoof;
    engine::Ref<engine::ParticleSystem> bitePS;
    engine::Ref<engine::ParticleSystem> killBossPS;
    engine::Ref<engine::ParticleSystem> waterPS;
    engine::Ref<engine::GameObject> mouth;
    engine::MaterialRef glowMat;
    engine::Vector2 joystickDir{0.f};
    engine::TemplateRef lvlUIPrefab;
    int exp = 0;
    int expGoal = 0;
    engine::Ref<engine::ParticleSystem> levelUpPS;
    engine::Vector3 leaderOffset{0.f};
    PredatorState predatorState = PredatorState::None;
    int priceToBuy = 0;
    bool canBuy = false;
    bool isWise = false;
    bool hangOnPrey = false;

    static inline engine::Event<PredatorAnimal&> onStartedChasingState;
    static inline engine::Event<PredatorAnimal&> onStartedFreeMovementState;

    float wanderRadius = 2.5f;
    float wanderSpeed = 1.5f;
    engine::Vector2 wanderDestPos{0.f};
    engine::Vector2 wanderCenter{0.f};
    int curWorldId = 0;
    engine::Ref<ColliderHandler> treeTriggerHandler;
    engine::Ref<engine::Transform> onCrashedWithTreeCreatePSPoint;
    AudioManager::SoundTemplate jumpBarkSoundTemplate;
    AudioManager::SoundTemplate onBiteSoundTemplate;
    // Trees inside the tree trigger.
    std::vector<engine::Ref<engine::GameObject>> tirggeredTreesList;
    engine::Vector3 curUp{0.f};
    engine::Ref<engine::ParticleSystem> upgradeParticleSystem;
    engine::Ref<engine::ParticleSystem> specialUpgradeParticleSystem;
    AudioManager::SoundTemplate upgradeVFXSoundTemplate;
    AudioManager::SoundTemplate specialUpgradeVFXSoundTemplate;
    AudioManager::SoundTemplate upgradeVFXExplosionSoundTemplate;
    engine::Ref<engine::GameObject> lvlUI;
    bool isGrounded = false;
    bool inputtingSprint = false;
    engine::Ref<engine::Transform> meCam;
    float sprintSpeedPercentageMultiplier = 1.5f;
    std::string gainNewPackMemberRewardText = "You gained a pack member!";
    std::string unlockSprintRewardText = "You unlocked the sprint ability!";
    std::vector<AnimalType> attackWithoutJumpAnimals = {AnimalType::Bear,  AnimalType::Horse,      AnimalType::Deer,
                                                        AnimalType::Moose, AnimalType::WhiteMoose, AnimalType::Gorilla,
                                                        AnimalType::Goat,  AnimalType::Giraffe};
    engine::Ref<engine::GameObject> sprintVFX;
    // Formation offsets by pack index, in the leader's frame (x right, z forward).
    std::array<engine::Vector3, 4> offsets = {engine::Vector3{0.f, 0.f, 0.f}, engine::Vector3{-0.5f, 0.f, -1.1f},
                                              engine::Vector3{0.5f, 0.f, -1.1f}, engine::Vector3{0.f, 0.f, -2.4f}};
    bool sprinting = false;
    engine::TweenHandle recruitTween;
    bool isInFreeMovementState = false;
    engine::Ref<StaminaWheel> staminaWheel;
    engine::TweenHandle levelBadgeTween;
    float previousFrameSpeed = 0.f;

    static void DescribeFields(engine::FieldBinder<PredatorAnimal>& b);

    // The start-up decision.
    void Start() override;

    // ---- states ----
    engine::Routine FreeMovement(bool freeCamera);
    engine::Routine Following();
    engine::Routine Stop();
    engine::Routine MoveToDestination(engine::Vector3 destPos, float duration);
    // The story scenes of the leader's first arrival in the second, third and fourth home cave.
    engine::Routine StartCave2Dialogue();
    engine::Routine StartCave3Dialogue();
    engine::Routine StartCave4Dialogue();

    // ---- joystick ----
    void OnInputtedJoystickRelease(engine::Vector2 joystickDirectionVector);
    void OnInputtedJoystickMove(engine::Vector2 joystickDirectionVector) { joystickDir = joystickDirectionVector; }

    // ---- sprint hooks ----
    void ToggleInputtingSprint(bool on);
    bool TryingToSprint() const;

    // ---- strangers ----
    // The recruit of a stranger whose price the orchestrator has taken: the blue glow, a place at the end of the
    // pack (never a second one), the wise stranger's map scene, then "_bought", the reward text and following.
    engine::Routine Recruit();
    // The stranger is in its chat with the leader (its recruit pop-up open); only then can it be bought.
    bool IsChatting() const;

    // ---- hunt ----
    // Begins a hunt on `prey` (the leader's lock-on calls it): the engaged prey are let go, the prey becomes the
    // hunted one and this wolf changes to the chase state.
    void StartChase(PreyAnimal& prey);
    // Head aim off.
    void ResetRig();
    // The bite with the strength the bite bar gave (0 miss, 1 body, 2 head shot, 3 double attack): a ground
    // attack for the kinds in `attackWithoutJumpAnimals`, a leap for the others.
    void Bite(int str);
    // A failed hunt: let go of the prey and recover into formation.
    void Detach();

    void OnUpgraded(bool isSpecialUpgrade);

    // The formation offset of pack index `index` in a pack of `packSize` members. Indices 0 to 3 take
    // `offsets`. Beyond that the three follower slots repeat in rows behind, each row one last-slot depth
    // (2.4) further back: index 4 is (-0.5, 0, -3.5), 5 is (0.5, 0, -3.5), 6 is (0, 0, -4.8), and so on. A wolf
    // outside the pack (index -1) takes the slot of the next member to join, index `packSize` (at least 1).
    static engine::Vector3 FormationOffset(const std::array<engine::Vector3, 4>& offsets, int index, int packSize);

    // The trees in the tree trigger, after dropping entries that are destroyed or deactivated.
    const std::vector<engine::Ref<engine::GameObject>>& LiveTriggeredTrees();

    // The wolf's own speed rule times the Speed upgrade's factor: the pace of free movement and of the chase.
    float PackSpeed() const { return GetSpeed() * SpeedUpgradeFactor(); }
    // 1 + the Speed upgrade's current effect (the whole pack runs that much faster, followers included).
    static float SpeedUpgradeFactor();

protected:
    void OnChangedState() override;

private:
    // ---- stranger states ----
    engine::Routine Wander();
    engine::Routine Chatting();
    // A new goal around the wander centre and a new interval from now.
    void NextWanderGoal(float& interval, double& startTime);
    // Full 3D distance between the bodies of this wolf and the leader; infinite without a leader or for it.
    float DistanceToLeader() const;
    void SetGlowColors(const engine::Vector4& color2, const engine::Vector4& colorR);
    void SetGlowStrength(float brightness, float offset);

    // ---- hunt states ----
    engine::Routine Chasing();
    engine::Routine CrashedWithTree();
    engine::Routine Waiting();
    engine::Routine Returning(engine::Vector3 targetPos);
    engine::Routine Attacking(int str);
    engine::Routine Jumping(int str);
    // Both attacks: the approach (a ground attack or a leap), the bite and what follows it.
    engine::Routine Attack(int str, bool leap);
    engine::Routine Hanging(std::string preyName);
    // The hit-stop of a bite.
    void StopForBigMoments(int str, bool isBoss, int preyHP, engine::Transform& biteTarget);
    // The end of an attack: hang on a killed prey while the others join the feast, pass a living prey on to the
    // next member, or fail the hunt when no member is left.
    void BiteOutcome();

    // ---- end of a hunt ----
    engine::Routine Feast(std::string preyName);
    engine::Routine JoinFeast();
    engine::Routine Detaching();
    // Where the leader goes after its feast, by the prey's display name.
    enum class FeastEnd { BossMooseDefeated, GorillaDefeated, LionDefeated, FreeMovement };
    static FeastEnd LeaderFeastEnd(std::string_view preyName);
    // What a feaster's progression step after its feast did.
    struct FeastRewards {
        bool homeMedal = false;
        bool mapMedal = false;
        bool unlockTutorial = false;  // started on this wolf
        bool interstitial = false;    // requested from the SDK
    };
    FeastRewards GiveFeastRewards();
    // The boss-defeated story scenes the leader's feast starts.
    engine::Routine BossMooseDefeated();
    engine::Routine GorillaDefeated();
    engine::Routine LionDefeated();
    // ---- pieces of the story scenes ----
    // Pack member `index`, or the leader when the pack is smaller (the leader then speaks the member's lines).
    engine::Ref<PredatorAnimal> StoryMember(std::size_t index) const;
    // The fixed close-up of a wolf from its position + forward × `ahead` + up × `above` + right × `aside`.
    static void StoryShot(PredatorAnimal& wolf, float ahead, float above, float aside);
    // The close-up of the cave scenes on pack member `predatorIndex` (0 to 2; others take no shot).
    void focusOnPredator(int predatorIndex);
    // One line of a scene over `speaker`, run on this wolf; await the handle.
    engine::RoutineHandle StoryLine(engine::Ref<PredatorAnimal> speaker, std::string text, float offset);
    // The boss scenes' opening (the joystick goes, a pause, the leader's close-up, a pause); the cave scenes'
    // start (the scenes then pause themselves); the ends.
    engine::Routine BossSceneStart();
    void CaveSceneStart();
    void BossSceneEnd();
    void CaveSceneEnd(engine::Ref<engine::Transform> bossAnchor);
    // The Giant Moose scene's sprint award (medal, reward text, the preference and the sprint bar).
    engine::Routine SprintAward();

    void CheckIfGrounded();
    // Water surface height when the wolf swims (water deeper than 0.5 under it); also sets the "swimming" bool.
    std::optional<float> SwimmingTest();
    // Settles a swimmer under the surface, or lets a wolf that is not grounded fall.
    void VerticalMotion(const std::optional<float>& waterHeight);
    void SetWaterEffect(bool on);
    // The lock-on over the engaged prey; true when a chase started (free movement then ends at once).
    bool LockOn(bool swimming);

    void CheckForSprinting();
    void CheckForSprintSpeedIncrease();
    void UpdateOnSprintEvents();

    void OnMovementSpeedChanged();
    void OnStoppedMoving();
    void OnStartedMoving();

    void OnTreeTriggerEnter(engine::Collider& other);
    void OnTreeTriggerExit(engine::Collider& other);

    void PlaceAtDebugSpot();
    bool IsLeader() const;
    // The ground normal under the wolf (ray from 1 above, 5 down, "terrain"), if any.
    std::optional<engine::Vector3> SlopeNormal() const;

    // Set by the chat's entry, cleared by every state change.
    bool chatting_ = false;
    // The pose the current slope facing asks for (free movement in slope mode).
    engine::Quaternion slopeRotation_{1.f, 0.f, 0.f, 0.f};
};
