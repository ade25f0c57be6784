// The pack wolf's hunt states: the chase, the lost chase and the regroup, the tree crash, waiting and
// returning; the bite with its approach, hit-stop, double attack and relay.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "animals/BiteUI.h"
#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/packages/CameraShake.h"
#include "engine/packages/Tween.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Terrain.h"
#include "engine/services/Log.h"
#include "engine/ui/UiTweens.h"
#include "framework/KTLerp.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "ui/StaminaWheel.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;

using namespace pack_detail;

namespace {

// ---- the chase ----
constexpr float kSteerFactor = 0.7f;     // of the wolf's speed, along the stick
constexpr float kPullFactor = 1.2f;      // of the wolf's speed, along the prey's heading
constexpr float kMoveMinDistance = 3.f;  // a predicted distance below this only turns the chaser
constexpr float kReachDistance = 7.f;    // below this the bite bar shows
constexpr float kLoseDistance = 20.f;    // beyond this the prey escapes
constexpr float kGlowInReach = 2.f;
constexpr float kGlowOff = 0.f;

// ---- regroup, crash, waiting, returning ----
constexpr float kRegroupBehind = 6.f;   // behind the leader
constexpr float kCrashTime = 1.5f;      // game time
constexpr float kCrashEffectLife = 2.f;  // game time
constexpr float kPanelFadeTime = 0.5f;
constexpr float kHowlTime = 1.f;        // game time
constexpr float kReturnBehind = 6.f;    // a returning member starts this far short of its target
constexpr float kReturnSpeedPerUnit = 2.f;
constexpr float kReturnMaxSpeed = 6.f;
constexpr float kReturnMinSpeed = 0.2f;  // at or below this the member has arrived
constexpr float kReturnGaitFactor = 2.f;
constexpr const char* kCrashedState = "Crashed";
constexpr const char* kStartIdleState = "startidle";
constexpr const char* kHowl = "howl";
constexpr const char* kRecover = "recover";
constexpr const char* kBiteTrigger = "bite";

// ---- the attack ----
constexpr int kMissStrength = 0;
constexpr int kDoubleAttackStrength = 3;
constexpr int kSecondAttackStrength = 2;
constexpr int kGroundAttackZone = 0;    // a ground attack always goes for a leg
constexpr float kApproachSpeed = 6.f;   // units per second on average
// An approach shorter than this (in seconds) counts as none: the bite lands on the first step.
constexpr float kMinApproachDuration = 1e-4f;
constexpr float kShortLeap = 1.f;            // seconds; a shorter leap plays its animation faster
constexpr float kLeapAnimationShare = 0.9f;  // of the leap's duration the sped-up animation takes
// The most a short leap speeds its animation up (a leap of almost no length would otherwise ask for any speed).
constexpr float kMaxLeapAnimationSpeedUp = 4.f;
constexpr float kLeapArc = 6.f;  // m (1 - m) × this: 1.5 above the eased path halfway
constexpr float kBiteBarFadeDelay = 0.25f;
constexpr float kBiteBarFadeTime = 0.2f;
constexpr float kGroundImpulseForward = 120.f;
constexpr float kGroundImpulseDown = 30.f;
constexpr float kGroundBitePin = 0.4f, kGroundBiteMuscle = 0.3f;    // the prey's ragdoll
constexpr float kLeapBitePin = 0.f, kLeapBiteMuscle = 0.25f;        // the leaper's own ragdoll
constexpr float kLeapSurvivedPin = 0.6f, kLeapSurvivedMuscle = 0.5f;  // the prey's ragdoll
constexpr float kRecoverWait = 1.f;      // game time, after the bite and again after the recovery tweens start
constexpr float kRecoverTweenTime = 1.f;
constexpr float kDoubleAttackWait = 0.5f;  // game time
constexpr float kRelayBehind = 10.f;     // the next chaser starts this far behind the prey
constexpr float kKillShake = 1.f, kBiteShake = 0.5f, kShakeRoughness = 3.f, kShakeFadeIn = 0.f, kShakeFadeOut = 1.f;

float DamageFactor(int str) {
    switch (str) {
        case 0: return 0.5f;
        case 2: return 1.5f;
        default: return 1.f;  // 1 (a body bite) and 3 (the first bite of a double attack)
    }
}

const char* ZoneName(int str) {
    if (str >= 2) return "head";
    return str == 1 ? "chest" : "leg";
}

bool IsGroundAttacker(const PredatorAnimal& wolf) {
    if (!wolf.animalSettings) return false;
    const auto& kinds = wolf.attackWithoutJumpAnimals;
    return std::find(kinds.begin(), kinds.end(), wolf.animalSettings->type) != kinds.end();
}

std::optional<AnimalType> KindOf(const Animal& animal) {
    if (!animal.animalSettings) return std::nullopt;
    return animal.animalSettings->type;
}

void SetGlow(PredatorAnimal& wolf, float value) {
    if (!wolf.glowMat) return;
    wolf.glowMat->SetFloat(kGlowBrightness, value);
    wolf.glowMat->SetFloat(kGlowOffset, value);
}

void SetBiteBarShown(engine::CanvasGroup& group, bool shown) {
    group.gameObject().SetActive(shown);
    group.alpha = shown ? 1.f : 0.f;
}

// Places an animal's body with its controller switched off meanwhile.
void Teleport(Animal& animal, const Vector3& position) {
    if (animal.controller) animal.controller->setEnabled(false);
    animal.body().setPosition(position);
    if (animal.controller) animal.controller->setEnabled(true);
}

// Every other member lands 6 units behind the leader (its forward's vertical part included) on the terrain
// there, and follows; the formation spreads them out again.
void RegroupBehind(PredatorAnimal& leader, GameplayManager2& orchestrator) {
    const std::vector<engine::Ref<PredatorAnimal>> members = orchestrator.predators;
    for (const engine::Ref<PredatorAnimal>& member : members) {
        if (!member || member.get() == &leader) continue;
        Vector3 point = leader.body().position() - leader.body().forward() * kRegroupBehind;
        if (const auto hit = TerrainBelow(point)) {
            // The terrain's own surface height there (its origin plus the sampled height); a terrain-layer
            // collider that is no terrain gives the hit point.
            auto terrain = hit->collider ? hit->collider->GetComponent<engine::Terrain>() : nullptr;
            point.y = terrain ? terrain->GetPosition().y + terrain->SampleHeight(point) : hit->point.y;
        }
        Teleport(*member, NotBelowGround(point));
        member->ChangeState(member->Following());
    }
}

// Copies of the particle systems of `source`'s object and its children, one object each, keeping their local
// placement, under `parent`; the copies play. Null when the copy could not be made.
engine::GameObject* CopyEffect(const engine::ParticleSystem& source, engine::Transform& parent) {
    const engine::GameObject& original = source.gameObject();
    engine::GameObject& copy = original.engine().CreateGameObject(original.name(), &parent);
    copy.SetActive(false);
    copy.setLayer(original.layer());
    copy.transform().setLocalPosition(original.transform().localPosition());
    copy.transform().setLocalRotation(original.transform().localRotation());
    copy.transform().setLocalScale(original.transform().localScale());
    for (const auto& system : original.GetComponents<engine::ParticleSystem>()) {
        auto& made = copy.AddComponent<engine::ParticleSystem>();
        made.duration = system->duration;
        made.loop = system->loop;
        made.playOnAwake = system->playOnAwake;
        made.startLifetime = system->startLifetime;
        made.useUnscaledTime = system->useUnscaledTime;
        made.stopAction = system->stopAction;
    }
    for (const engine::Transform* child : original.transform().children())
        if (auto childSystem = child->gameObject().GetComponent<engine::ParticleSystem>())
            CopyEffect(*childSystem, copy.transform());
    copy.SetActive(true);
    if (auto system = copy.GetComponent<engine::ParticleSystem>()) system->Play();
    return &copy;
}

// Freezes the animal's animation for `seconds` of real time. The resume belongs to the animator.
void PauseAnimation(Animal& animal, float seconds) {
    if (!animal.animator) return;
    engine::Ref<engine::Animator> animator = animal.animator;
    animator->setEnabled(false);
    const engine::RoutineHandle resume = Utils::InvokeAfterDelay(
        [animator] {
            if (animator) animator->setEnabled(true);
        },
        seconds, false, engine::Ref<engine::Object>(animator.get()));
    // Without a routine host nothing would ever resume it: no pause then.
    if (!resume) animator->setEnabled(true);
}

// Tweens one weight of a ragdoll to `end`; the tween ends with the ragdoll and with `owner`.
void TweenWeight(const engine::Ref<engine::RagdollPuppet>& puppet, float engine::RagdollPuppet::*weight,
                 void (engine::RagdollPuppet::*set)(float), float end, float duration, engine::Object& owner) {
    if (!puppet) return;
    engine::tween::To<float>(
        [puppet, weight] { return puppet ? (*puppet).*weight : 0.f; },
        [puppet, set](float v) {
            if (puppet) ((*puppet).*set)(v);
        },
        end, duration)
        .SetTarget(engine::Ref<engine::Object>(puppet.get()))
        .SetOwner(engine::Ref<engine::Object>(&owner));
}

void TweenRagdollToFull(const engine::Ref<engine::RagdollPuppet>& puppet, engine::Object& owner) {
    TweenWeight(puppet, &engine::RagdollPuppet::pinWeight, &engine::RagdollPuppet::setPinWeight, 1.f,
                kRecoverTweenTime, owner);
    TweenWeight(puppet, &engine::RagdollPuppet::muscleWeight, &engine::RagdollPuppet::setMuscleWeight, 1.f,
                kRecoverTweenTime, owner);
}

void SetRagdoll(const engine::Ref<engine::RagdollPuppet>& puppet, std::optional<float> pin,
                std::optional<engine::PuppetMode> mode, std::optional<float> muscle) {
    if (!puppet) return;
    if (pin) puppet->setPinWeight(*pin);
    if (mode) puppet->SetMode(*mode);
    if (muscle) puppet->setMuscleWeight(*muscle);
}

PreyAnimal* HuntedPrey() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    return orchestrator ? orchestrator->preyAnimal.get() : nullptr;
}

// Where a bite goes: the bite target of the zone, or, when the prey has none there, its centre (its body
// without one). The point is remembered, so a target that goes away during the approach is bitten where it
// was last seen.
struct BiteAim {
    engine::Ref<engine::Collider> target;
    engine::Ref<engine::Transform> point;
    Vector3 lastSeen{0.f};

    Vector3 Position() {
        if (point) lastSeen = point->position();
        return lastSeen;
    }
};

BiteAim AimAt(const PreyAnimal& prey, int str) {
    BiteAim aim;
    if (engine::Collider* target = prey.GetBiteTarget(str)) {
        aim.target = engine::Ref<engine::Collider>(target);
        aim.point = engine::Ref<engine::Transform>(&target->transform());
    } else {
        engine::Log::Warning("prey '" + prey.gameObject().name() + "' has no " + ZoneName(str) +
                             " bite target; the bite goes for its centre");
        aim.point = prey.center ? prey.center : engine::Ref<engine::Transform>(&prey.body());
    }
    aim.lastSeen = aim.point->position();
    return aim;
}

// One attack's approach onto its bite point.
struct Approach {
    BiteAim aim;
    bool leap = false;
    double startTime = 0.0;
    float duration = 0.f;
    Vector3 startPosition{0.f};
    Quaternion startRotation{1.f, 0.f, 0.f, 0.f};
    Quaternion targetRotation{1.f, 0.f, 0.f, 0.f};

    // Moves the wolf for this step; true once the approach is done and the bite lands.
    bool Step(PredatorAnimal& wolf) {
        float t = 1.f;
        if (duration >= kMinApproachDuration)
            t = static_cast<float>((engine::Time::timeAsDouble() - startTime) / static_cast<double>(duration));
        const float m = std::min(t, 1.f);
        const Vector3 target = aim.Position();
        engine::Transform& pose = wolf.body();
        if (leap) {
            pose.setPosition(KTLerp::EaseOutQuad(startPosition, target, m, 1.f) + math::Up() * (m * (1.f - m) * kLeapArc));
            pose.setRotation(math::Nlerp(startRotation, targetRotation, m));
        } else {
            pose.setPosition(KTLerp::EaseOutQuad(startPosition, OnTerrain(target), m, 1.f));
        }
        return t >= 1.f;
    }
};

// The start of an attack: sounds, animation, the bite bar fading out, the bite point and the camera's jump
// shot, the approach's timing, the head aim and the ragdolls.
Approach BeginAttack(PredatorAnimal& wolf, GameplayManager2* orchestrator, PreyAnimal& prey, int str, bool leap) {
    if (AudioManager* audio = Audio()) Play2D(audio->wooshSoundTemplate);
    Play2D(wolf.jumpBarkSoundTemplate);
    if (wolf.animator) {
        if (leap) {
            wolf.animator->SetTrigger(kBiteTrigger);
        } else {
            wolf.animator->SetTrigger(kHowl);
            wolf.animator->SetBool(kMoving, false);
        }
    }
    if (orchestrator && orchestrator->biteGroup) {
        engine::Ref<engine::CanvasGroup> group = orchestrator->biteGroup;
        engine::tween::Fade(*group, 0.f, kBiteBarFadeTime).SetDelay(kBiteBarFadeDelay).OnComplete([group] {
            if (group) group->gameObject().SetActive(false);
        });
    }

    Approach approach;
    approach.leap = leap;
    approach.aim = AimAt(prey, leap ? str : kGroundAttackZone);
    if (auto rig = CameraBehaviour::Instance()) rig->StartJumpCam(approach.aim.point);

    engine::Transform& pose = wolf.body();
    const Vector3 target = approach.aim.Position();
    approach.startTime = engine::Time::timeAsDouble();
    approach.duration = math::Distance(pose.position(), target) / kApproachSpeed;
    approach.startPosition = pose.position();
    if (leap) {
        if (approach.duration < kShortLeap && wolf.animator) {
            const float share = approach.duration * kLeapAnimationShare;
            const float speedUp = share * kMaxLeapAnimationSpeedUp > 1.f ? 1.f / share : kMaxLeapAnimationSpeedUp;
            wolf.animator->speed *= speedUp;
        }
        approach.targetRotation = math::LookRotation(target - pose.position(), math::Up(), pose.rotation());
        approach.startRotation = pose.rotation();
    }
    if (wolf.aimConstraint) wolf.aimConstraint->weight = 0.f;
    SetRagdoll(wolf.puppet, std::nullopt, leap ? engine::PuppetMode::Kinematic : engine::PuppetMode::Disabled,
               std::nullopt);
    SetRagdoll(prey.puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
    if (leap && wolf.controller) wolf.controller->setEnabled(false);
    return approach;
}

// The transform a bite's effects go under: the bite point, or the prey's body once that point is gone.
engine::Transform& EffectParent(BiteAim& aim, PreyAnimal& prey) { return aim.point ? *aim.point : prey.body(); }

// The bite up to the hit-stop: the effect, the ragdolls, the push or the hold, the damage and the sound.
void LandBite(PredatorAnimal& wolf, PreyAnimal& prey, Approach& approach, int str) {
    BiteAim& aim = approach.aim;
    if (wolf.bitePS) CopyEffect(*wolf.bitePS, EffectParent(aim, prey));
    SetGlow(wolf, kGlowOff);
    if (approach.leap)
        SetRagdoll(wolf.puppet, kLeapBitePin, engine::PuppetMode::Active, kLeapBiteMuscle);
    else
        SetRagdoll(prey.puppet, kGroundBitePin, engine::PuppetMode::Active, kGroundBiteMuscle);
    if (prey.meshRenderer) prey.meshRenderer->updateWhenOffscreen = true;

    engine::Rigidbody* targetBody = aim.target ? aim.target->attachedRigidbody() : nullptr;
    if (!approach.leap) {
        if (targetBody)
            targetBody->AddForce(wolf.body().forward() * kGroundImpulseForward + math::Down() * kGroundImpulseDown,
                                 engine::ForceMode::Impulse);
    } else if (wolf.hangOnPrey && wolf.mouth && targetBody) {
        // The engine's joints have no preprocessing step to switch off.
        wolf.mouth->AddComponent<engine::FixedJoint>().connectedBody = engine::Ref<engine::Rigidbody>(targetBody);
    }

    double strength = 0.0;
    if (wolf.animalSettings)
        strength = static_cast<double>(wolf.animalSettings->baseStrength) +
                   static_cast<double>(wolf.animalSettings->strengthIncreasePerLevel) * wolf.level;
    prey.GetHurt(static_cast<float>(DamageFactor(str) * strength));
    engine::Log::Info("hunt: " + wolf.LogName() + " bites " + prey.LogName() + ", " + std::to_string(prey.HP) +
                      " HP left");
    Play2D(wolf.onBiteSoundTemplate);
}

}  // namespace

// ---- chase ----

void PredatorAnimal::StartChase(PreyAnimal& prey) {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->predatorLeader && orchestrator->predatorLeader->staminaWheel)
        orchestrator->predatorLeader->staminaWheel->FadeAndReset();
    if (orchestrator && orchestrator->currencyCounter) orchestrator->currencyCounter->Toggle(false);
    if (orchestrator) {
        orchestrator->engagedPreys.Clear();
        if (orchestrator->speedLines) orchestrator->speedLines->gameObject().SetActive(true);
        orchestrator->preyAnimal = engine::Ref<PreyAnimal>(&prey);
    }
    engine::Log::Info("hunt: " + LogName() + " chases " + prey.LogName());
    prey.Hunt();
    if (aimConstraint) {
        aimConstraint->weight = 1.f;
        aimConstraint->source = prey.targetObject;
    }
    if (rigBuilder) rigBuilder->Build();
    if (auto minimap = Minimap::Instance()) minimap->Disable();
    if (AudioManager* audio = Audio()) Play2D(audio->startChasingSoundTemplate);
    if (orchestrator)
        if (auto sprint = orchestrator->joystickSprint()) sprint->DisableSprint();
    ChangeState(Chasing());
}

void PredatorAnimal::ResetRig() {
    if (!aimConstraint) return;
    aimConstraint->weight = 0.f;
    aimConstraint->source.reset();
    if (rigBuilder) rigBuilder->Build();
}

engine::Routine PredatorAnimal::Chasing() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->biteGroup) {
        orchestrator->biteGroup->interactable = true;
        orchestrator->biteGroup->blocksRaycasts = true;
    }
    if (waterPS && waterPS->isPlaying()) waterPS->Stop();
    onStartedChasingState.Invoke(*this);
    predatorState = PredatorState::Chasing;
    if (animator) animator->SetBool(kMoving, true);
    if (auto rig = CameraBehaviour::Instance()) rig->StartChaseCam();
    if (orchestrator && IsLeader()) {
        const std::vector<engine::Ref<PredatorAnimal>> members = orchestrator->predators;
        for (const engine::Ref<PredatorAnimal>& member : members)
            if (member && member.get() != this) member->ChangeState(member->Stop());
    }
    if (orchestrator) {
        if (orchestrator->homeMedal) orchestrator->homeMedal->SetActive(false);
        if (orchestrator->mapMedal) orchestrator->mapMedal->SetActive(false);
    }
    bool withinReach = false;

    for (;; co_await engine::NextFrame{}) {
        const float dt = engine::Time::deltaTime();
        engine::Ref<PreyAnimal> prey = orchestrator ? orchestrator->preyAnimal : engine::Ref<PreyAnimal>();
        if (!prey) {
            // The prey is gone: the chase is over as if it had escaped.
            if (IsLeader()) {
                if (orchestrator) RegroupBehind(*this, *orchestrator);
                ChangeState(FreeMovement(true));
            } else {
                ChangeState(Waiting());
            }
            co_return;
        }
        const bool slopeMode = orchestrator->rotateWithSlope;

        // Steering, in the camera's frame: flat, or along the ground in slope mode.
        const Vector3 stick{joystickDir.x, 0.f, joystickDir.y};
        Vector3 flatForward = CameraForward();
        flatForward.y = 0.f;
        Vector3 steer = math::Rotate(math::LookRotation(flatForward, math::Up()), stick);
        if (slopeMode) {
            if (const std::optional<Vector3> normal = SlopeNormal()) {
                steer = math::Rotate(math::LookRotation(math::ProjectOnPlane(CameraForward(), *normal), *normal), stick);
                curUp = *normal;
            }
        } else {
            curUp = math::Up();
        }

        // Velocity: the stick's share plus the pull along the prey's heading.
        const float speed = PackSpeed();
        float pull = kPullFactor * speed;
        if (withinReach && prey->animalSettings) pull = std::max(pull, prey->animalSettings->maxRunSpeed);
        const Vector3 velocity = steer * (kSteerFactor * speed) + prey->body().forward() * pull;

        if (slopeMode)
            body().setRotation(math::LookRotation(velocity, curUp, body().rotation()));
        else
            body().setForward(velocity);
        curSpeed = math::Magnitude(math::Project(velocity, body().forward()));
        if (animator) animator->SetFloat(kFwdVel, curSpeed);

        const Vector3 position = body().position();
        const Vector3 preyPosition = prey->body().position();
        const float d = math::Distance(position + velocity * dt, preyPosition);
        const bool preyAhead = math::Dot(body().forward(), preyPosition - position) >= 0.f;
        if (controller) {
            if (d >= kMoveMinDistance && preyAhead) controller->Move(velocity * dt);
            if (!controller->isGrounded()) controller->Move(Vector3{0.f, -fallSpeed * dt, 0.f});
        }

        // Reach: the glow and the bite bar.
        engine::CanvasGroup* group = orchestrator->biteGroup.get();
        if (d < kReachDistance) {
            withinReach = true;
            SetGlow(*this, kGlowInReach);
            if (group) {
                if (!group->gameObject().activeSelf()) Utils::OnUIElementPoppedUp();
                if (auto bar = group->gameObject().GetComponent<BiteUI>()) {
                    const std::optional<AnimalType> kind = KindOf(*this);
                    if (kind == AnimalType::WhiteMoose)
                        bar->EnableGreenBar();
                    else if (kind == AnimalType::Deer)
                        bar->DisableHeadShot();
                }
                SetBiteBarShown(*group, true);
            }
        } else {
            withinReach = false;
            SetGlow(*this, kGlowOff);
            if (group) SetBiteBarShown(*group, false);
        }

        // Lost: the prey escapes and the pack regroups.
        if (d > kLoseDistance) {
            prey->Flee();
            if (IsLeader()) {
                RegroupBehind(*this, *orchestrator);
                ChangeState(FreeMovement(true));
            } else {
                ChangeState(Waiting());
            }
            // The reset is for this boss, whatever prey the orchestrator holds by the time it runs.
            if (prey && prey->isBoss && orchestrator) orchestrator->ScheduleBossReset(prey);
        }

        if (!LiveTriggeredTrees().empty()) ChangeState(CrashedWithTree());
    }
}

engine::Routine PredatorAnimal::CrashedWithTree() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    engine::Log::Info("hunt: " + LogName() + " crashes into a tree");
    ResetRig();
    if (animator) {
        animator->SetBool(kMoving, false);
        animator->SetFloat(kFwdVel, 0.f);
        Utils::ResetAllTriggers(*animator);
        Utils::PlayAnimationFromStart(*animator, kCrashedState, Utils::anyAnimatorLayer);
    }
    if (orchestrator) {
        if (orchestrator->biteGroup) orchestrator->biteGroup->gameObject().SetActive(false);
        if (orchestrator->preyGroup) Utils::Fade(*orchestrator->preyGroup, false, kPanelFadeTime);
    }
    if (bitePS) {
        if (engine::GameObject* copy = CopyEffect(*bitePS, body())) {
            const Vector3 at = onCrashedWithTreeCreatePSPoint ? onCrashedWithTreeCreatePSPoint->position()
                                                              : bitePS->transform().position();
            copy->transform().SetPositionAndRotation(at, math::Identity());
            engine::Destroy(*copy, kCrashEffectLife);
        }
    }
    Play2D(onBiteSoundTemplate);
    SetGlow(*this, kGlowOff);
    co_await engine::WaitSeconds{kCrashTime};

    if (animator) Utils::PlayAnimationFromStart(*animator, kStartIdleState, Utils::anyAnimatorLayer);
    if (IsLeader()) {
        if (orchestrator) RegroupBehind(*this, *orchestrator);
        ChangeState(FreeMovement(true));
    } else {
        ChangeState(Waiting());
    }
    engine::Ref<PreyAnimal> prey = orchestrator ? orchestrator->preyAnimal : engine::Ref<PreyAnimal>();
    if (prey && prey->isBoss) orchestrator->ScheduleBossReset(prey);
    if (prey) prey->Flee();
}

engine::Routine PredatorAnimal::Waiting() {
    ResetRig();
    if (animator) {
        animator->SetBool(kMoving, false);
        animator->SetFloat(kFwdVel, 0.f);
        animator->SetTrigger(kHowl);
    }
    co_await engine::WaitSeconds{kHowlTime};

    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (!orchestrator) co_return;
    // The others gather where the formation would put them around this member, the offsets taken unrotated.
    const Vector3 here = body().position();
    const Vector3 ownOffset = leaderOffset;
    const std::vector<engine::Ref<PredatorAnimal>> members = orchestrator->predators;
    for (const engine::Ref<PredatorAnimal>& member : members) {
        if (!member || member.get() == this) continue;
        if (member->mouth)
            if (auto joint = member->mouth->GetComponent<engine::FixedJoint>()) engine::Destroy(*joint);
        const bool leads = orchestrator && orchestrator->predatorLeader.get() == member.get();
        const Vector3 target = leads ? here - ownOffset : here - ownOffset + member->leaderOffset;
        member->ChangeState(member->Returning(target));
    }
}

engine::Routine PredatorAnimal::Returning(Vector3 targetPos) {
    const float yaw = math::EulerAngles(body().rotation()).y;
    body().setRotation(math::Euler(0.f, yaw, 0.f));
    Teleport(*this, OnTerrain(targetPos - body().forward() * kReturnBehind));
    ResetRig();
    SetRagdoll(puppet, 1.f, engine::PuppetMode::Disabled, std::nullopt);
    if (animator) animator->SetTrigger(kRecover);

    for (;; co_await engine::NextFrame{}) {
        const float speed = std::min(kReturnSpeedPerUnit * math::Distance(body().position(), targetPos), kReturnMaxSpeed);
        curSpeed = speed;
        if (speed > kReturnMinSpeed) {
            if (animator) animator->SetBool(kMoving, true);
            body().setPosition(body().position() + body().forward() * (speed * engine::Time::deltaTime()));
            body().setRotation(math::LookRotation(targetPos - body().position(), math::Up(), body().rotation()));
            if (animator) animator->SetFloat(kFwdVel, kReturnGaitFactor * speed);
            continue;
        }
        if (animator) {
            animator->SetBool(kMoving, false);
            animator->SetFloat(kFwdVel, 0.f);
        }
        curSpeed = 0.f;
        if (IsLeader()) {
            if (engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance()) {
                const std::vector<engine::Ref<PredatorAnimal>> members = orchestrator->predators;
                for (const engine::Ref<PredatorAnimal>& member : members)
                    if (member && member.get() != this) member->ChangeState(member->Following());
            }
            ChangeState(FreeMovement(true));
        }
        co_return;
    }
}

// ---- bite ----

void PredatorAnimal::Bite(int str) {
    // The bar gives 0 to 3; anything else counts as the nearest of those.
    str = std::clamp(str, kMissStrength, kDoubleAttackStrength);
    if (!HuntedPrey()) {
        engine::Log::Warning("bite of '" + gameObject().name() + "' without a hunted prey ignored");
        return;
    }
    ChangeState(IsGroundAttacker(*this) ? Attacking(str) : Jumping(str));
}

engine::Routine PredatorAnimal::Attacking(int str) { return Attack(str, false); }

engine::Routine PredatorAnimal::Jumping(int str) { return Attack(str, true); }

engine::Routine PredatorAnimal::Attack(int str, bool leap) {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    auto huntedPrey = [&orchestrator] { return orchestrator ? orchestrator->preyAnimal : engine::Ref<PreyAnimal>(); };
    engine::Ref<PreyAnimal> prey = huntedPrey();
    if (!prey) co_return;
    Approach approach = BeginAttack(*this, orchestrator.get(), *prey, str, leap);
    while (!approach.Step(*this)) co_await engine::NextFrame{};

    prey = huntedPrey();
    if (!prey) {
        BiteOutcome();
        co_return;
    }
    if (prey->HP <= 0) {
        // A bite on a carcass (the second of a double attack whose first bite killed) lands nothing: no
        // effect, push, hold, damage, sound or pause, and the carcass's ragdoll is left as it lies.
        if (!leap) SetRagdoll(puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
        BiteOutcome();
        co_return;
    }
    LandBite(*this, *prey, approach, str);
    StopForBigMoments(str, prey->isBoss, prey->HP, EffectParent(approach.aim, *prey));

    if (leap) {
        if (prey->HP > 0) SetRagdoll(prey->puppet, kLeapSurvivedPin, engine::PuppetMode::Active, kLeapSurvivedMuscle);
        co_await engine::WaitSeconds{kRecoverWait};
        prey = huntedPrey();
        if (prey && prey->HP > 0) {
            TweenRagdollToFull(prey->puppet, *this);
            co_await engine::WaitSeconds{kRecoverWait};
            prey = huntedPrey();
            if (prey) SetRagdoll(prey->puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
        }
        BiteOutcome();
        co_return;
    }

    if (str == kDoubleAttackStrength) {
        if (animator) animator->SetBool(kMoving, true);
        co_await engine::WaitSeconds{kDoubleAttackWait};
        ChangeState(Attacking(kSecondAttackStrength));
        co_return;
    }
    co_await engine::WaitSeconds{kRecoverWait};
    prey = huntedPrey();
    if (prey) TweenRagdollToFull(prey->puppet, *this);
    co_await engine::WaitSeconds{kRecoverWait};
    prey = huntedPrey();
    if (prey) SetRagdoll(prey->puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
    SetRagdoll(puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
    BiteOutcome();
}

void PredatorAnimal::StopForBigMoments(int str, bool isBoss, int preyHP, engine::Transform& biteTarget) {
    if (preyHP <= 0 && isBoss) {
        PauseAnimation(*this, bossStopInterval);
        if (killBossPS) CopyEffect(*killBossPS, biteTarget);
    } else if (str >= 1) {
        engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
        if (orchestrator && orchestrator->cameraShaker)
            orchestrator->cameraShaker->ShakeOnce(preyHP < 1 ? kKillShake : kBiteShake, kShakeRoughness, kShakeFadeIn,
                                                  kShakeFadeOut);
        PauseAnimation(*this, stopOnBiteInterval);
    }
}

void PredatorAnimal::BiteOutcome() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return;
    engine::Ref<PreyAnimal> prey = orchestrator->preyAnimal;
    if (!prey) {
        // Nothing left to hang on or to pass on: the pack lets go.
        orchestrator->HuntFailed();
        return;
    }
    const std::string preyName = prey->animalSettings ? prey->animalSettings->displayName : std::string();

    if (prey->HP <= 0) {
        SetRagdoll(prey->puppet, std::nullopt, engine::PuppetMode::Kinematic, std::nullopt);
        ChangeState(Hanging(preyName));
        const int turn = orchestrator->curPredIdx;
        const std::vector<engine::Ref<PredatorAnimal>> members = orchestrator->predators;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const engine::Ref<PredatorAnimal>& member = members[i];
            if (!member || member.get() == this) continue;
            const int index = static_cast<int>(i);
            if ((index < turn && !member->hangOnPrey) || index > turn) member->ChangeState(member->JoinFeast());
        }
        return;
    }

    if (orchestrator->SetNextPredatorActive()) {
        if (engine::Ref<PredatorAnimal> next = orchestrator->curPredator) {
            const Vector3 behind = prey->body().position() - prey->body().forward() * kRelayBehind;
            Teleport(*next, OnTerrain(behind));
            next->ChangeState(next->Chasing());
        }
        ChangeState(Hanging(preyName));
        return;
    }
    orchestrator->HuntFailed();
}

engine::Routine PredatorAnimal::Hanging(std::string preyName) {
    for (;; co_await engine::NextFrame{}) {
        PreyAnimal* prey = HuntedPrey();
        if (prey && prey->HP <= 0) {
            ChangeState(Feast(preyName));
            co_return;
        }
    }
}
