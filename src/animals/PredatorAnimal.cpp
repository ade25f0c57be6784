/*
 * Moves a pack wolf through states written as routines, the first of which Start picks from the
 * saved tutorial and purchase values. FreeMovement turns the joystick into motion for the leader
 * and watches for prey to chase, while Following steers a wolf towards its slot around the leader.
 * Both loops settle sprint and water first, then speed and the horizontal move, then the ground
 * check and the vertical move, because the later steps use what the earlier ones found. Every
 * wolf's sprint depends on the stamina wheel of the leader, and only the leader shows the sprint
 * effects.
 */
#include "animals/PredatorAnimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animals/PackRules.h"
#include "animals/PreyAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/PreferenceStore.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "ui/StaminaWheel.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

using namespace pack_detail;

// The strings are the names the data is bound by, so a member may be renamed but its string has to
// stay as the data has it. Base<Animal>() adds the fields of the base class.
void PredatorAnimal::DescribeFields(engine::FieldBinder<PredatorAnimal>& b) {
    b.Base<Animal>();
    b("aimConstraint", &PredatorAnimal::aimConstraint)("rigBuilder", &PredatorAnimal::rigBuilder);
    b("puppetPelvis", &PredatorAnimal::puppetPelvis);
    b("jumpPoof", &PredatorAnimal::jumpPoof)("bitePS", &PredatorAnimal::bitePS);
    b("killBossPS", &PredatorAnimal::killBossPS)("waterPS", &PredatorAnimal::waterPS);
    b("mouth", &PredatorAnimal::mouth)("lvlUIPrefab", &PredatorAnimal::lvlUIPrefab);
    b("levelUpPS", &PredatorAnimal::levelUpPS)("priceToBuy", &PredatorAnimal::priceToBuy);
    b("canBuy", &PredatorAnimal::canBuy)("isWise", &PredatorAnimal::isWise)("hangOnPrey", &PredatorAnimal::hangOnPrey);
    b("wanderRadius", &PredatorAnimal::wanderRadius)("wanderSpeed", &PredatorAnimal::wanderSpeed);
    b("treeTriggerHandler", &PredatorAnimal::treeTriggerHandler);
    b("onCrashedWithTreeCreatePSPoint", &PredatorAnimal::onCrashedWithTreeCreatePSPoint);
    b("jumpBarkSoundTemplate", &PredatorAnimal::jumpBarkSoundTemplate);
    b("onBiteSoundTemplate", &PredatorAnimal::onBiteSoundTemplate);
    b("upgradeParticleSystem", &PredatorAnimal::upgradeParticleSystem);
    b("specialUpgradeParticleSystem", &PredatorAnimal::specialUpgradeParticleSystem);
    b("upgradeVFXSoundTemplate", &PredatorAnimal::upgradeVFXSoundTemplate);
    b("specialUpgradeVFXSoundTemplate", &PredatorAnimal::specialUpgradeVFXSoundTemplate);
    b("upgradeVFXExplosionSoundTemplate", &PredatorAnimal::upgradeVFXExplosionSoundTemplate);
    b("lvlUI", &PredatorAnimal::lvlUI)("meCam", &PredatorAnimal::meCam)("sprintVFX", &PredatorAnimal::sprintVFX);
    b("sprintSpeedPercentageMultiplier", &PredatorAnimal::sprintSpeedPercentageMultiplier);
    b("staminaWheel", &PredatorAnimal::staminaWheel);
}

// ---- start-up ----

void PredatorAnimal::Start() {
    engine::PreferenceStore& prefs = gameObject().engine().prefs();
    curWorldId = prefs.GetInt(PrefKeys::kHomeCaveIndex, 0);
    // The engine's animator keeps its state while its object is switched off; nothing to set for that.
    if (meshRenderer) {
        const auto& materials = meshRenderer->materials();
        // Null for a mesh with fewer than two materials, so code using glowMat has to check it.
        glowMat = materials.size() > 1 ? materials[1] : nullptr;
    }
    const Vector3 start = body().position();
    // The ground plane as a 2D point: the second component holds world z, not height.
    wanderCenter = {start.x, start.z};
    // A wolf made from a template cannot name the world's wheel: it takes the one the scene holds.
    if (!staminaWheel) staminaWheel = gameObject().engine().FindObjectOfType<StaminaWheel>(true);

    // The purchase is stored under the object's name, so renaming the object cuts it off from a
    // purchase already saved.
    const bool bought = canBuy && prefs.GetInt(PrefKeys::BoughtKey(gameObject().name()), 0) > 0;
    if (canBuy && !bought && isWise)
        if (auto minimap = Minimap::Instance()) minimap->Disable();

    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->debug)
        Utils::InvokeAfterDelay(
            [self = engine::Ref<PredatorAnimal>(this)] {
                // The wolf may be destroyed during the 0.1 second delay, hence the test.
                if (self) self->PlaceAtDebugSpot();
            },
            0.1f, false, engine::Ref<engine::Object>(this));

    // The first matching case wins. A wolf that is not for sale sleeps at tutorial value 1, even
    // the leader, and no routine is started for it here; an unbought wolf wanders; only then are
    // leader and followers told apart.
    if (prefs.GetInt(PrefKeys::kTutorial, PrefKeys::kTutorialDefault) == 1 && !canBuy) {
        if (animator) animator->SetTrigger(kSleep);
    } else if (canBuy && !bought) {
        ChangeState(Wander());
    } else if (IsLeader()) {
        ChangeState(FreeMovement(true));
    } else {
        // An unbought wolf was caught above, so canBuy here means a bought one. It has to be in
        // the pack list before Following looks up its index.
        if (canBuy) {
            if (controller) controller->setEnabled(false);
            if (orchestrator) orchestrator->predators.emplace_back(this);
        }
        ChangeState(Following());
    }

    // The sleeping case starts no routine, so this is where its grounded parameter gets a value.
    CheckIfGrounded();

    if (treeTriggerHandler) {
        engine::Ref<PredatorAnimal> self(this);
        treeTriggerHandler->onTriggerEnterFunction = [self](engine::Collider& other) {
            if (self) self->OnTreeTriggerEnter(other);
        };
        treeTriggerHandler->onTriggerExitFunction = [self](engine::Collider& other) {
            if (self) self->OnTreeTriggerExit(other);
        };
    }
}

// Worked out on each call rather than stored, so it follows a change of predatorLeader. Without a
// manager no wolf is the leader.
bool PredatorAnimal::IsLeader() const {
    auto orchestrator = GameplayManager2::Instance();
    return orchestrator && orchestrator->predatorLeader.get() == this;
}

void PredatorAnimal::PlaceAtDebugSpot() {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->debugSpot) return;
    // The controller is off while the body is placed directly and on again before the manager
    // hears that the wolf has left the home cave.
    if (controller) controller->setEnabled(false);
    body().setPosition(orchestrator->debugSpot->position());
    if (controller) controller->setEnabled(true);
    orchestrator->OnPredatorAnimalExitedHomeCave(*this);
}

// ---- free movement ----

engine::Routine PredatorAnimal::FreeMovement(bool freeCamera) {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    // A copy taken on entry: a config that changes while the state runs takes effect the next time
    // the state is entered.
    const TarnwickConfig config = Preloader::Config();

    // Asked for on every entry into free movement, so also when MoveToDestination hands over to
    // it, but not before home is enabled or the first kill is made.
    if (Preloader::config && !config.lessAds && orchestrator &&
        (orchestrator->isHomeEnabled || orchestrator->hasFirstKill))
        gameObject().engine().sdk().ShowInterstitial();
    // TryingToSprint answers false without this flag, and OnChangedState clears it.
    isInFreeMovementState = true;
    if (orchestrator && orchestrator->hasFirstKill && orchestrator->currencyCounter)
        orchestrator->currencyCounter->Toggle(true);
    if (orchestrator)
        if (auto sprint = orchestrator->joystickSprint()) sprint->UpdateSprintBar();
    if (auto minimap = Minimap::Instance()) minimap->Enable();
    if (controller) controller->setEnabled(true);
    ResetRig();
    onStartedFreeMovementState.Invoke(*this);
    if (animator) animator->speed = 1.f;
    predatorState = PredatorState::None;
    if (freeCamera)
        if (auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    if (rigBuilder) rigBuilder->Build();
    if (orchestrator) {
        orchestrator->ResetPredator();
        orchestrator->CheckIfShouldShowBlackWolfMarker();
    }
    slopeRotation_ = math::Identity();

    for (;;) {
        const float dt = engine::Time::deltaTime();
        CheckForSprinting();
        // Holds the height of the water surface, or nothing when the wolf is not swimming;
        // VerticalMotion uses the same value further down.
        const std::optional<float> water = SwimmingTest();
        const bool swimming = water.has_value();

        if (glm::length(joystickDir) > 0.f) {
            // Has to come before SetBool: the animator still holds last frame's value here, so the
            // badges are hidden only on the frame the wolf sets off.
            if (config.levelBadgesEnabled && animator && !animator->GetBool(kMoving) && orchestrator)
                orchestrator->HideLevels();
            if (animator) animator->SetBool(kMoving, true);

            const Vector3 stick{joystickDir.x, 0.f, joystickDir.y};
            Vector3 flatForward = CameraForward();
            flatForward.y = 0.f;
            // A rotation keeps length, so dir is as long as the stick is pushed. Flattening the
            // camera's forward first keeps the wolf from being steered into the ground when the
            // camera looks down.
            Vector3 dir = math::Rotate(math::LookRotation(flatForward, math::Up()), stick);
            bool slopedFacing = false;
            if (orchestrator && orchestrator->rotateWithSlope) {
                // Without terrain under the wolf the flat direction stands, and curUp keeps its
                // last value.
                if (std::optional<Vector3> normal = SlopeNormal()) {
                    const Quaternion slopeFrame =
                        math::LookRotation(math::ProjectOnPlane(CameraForward(), *normal), *normal);
                    dir = math::Rotate(slopeFrame, stick);
                    curUp = *normal;
                    slopeRotation_ = math::LookRotation(dir, *normal, body().rotation());
                    slopedFacing = true;
                }
            } else {
                curUp = math::Up();
            }

            const float packSpeed = PackSpeed();
            const float stickLength = glm::length(dir);
            curSpeed = packSpeed * stickLength;
            CheckForSprintSpeedIncrease();
            // Replaces the pack's pace instead of scaling it. Water goes first: a wolf swimming in
            // the cave keeps the pack speed, slowed by swimSpeedFactor below.
            if (!swimming && orchestrator && orchestrator->isInCave) curSpeed = stickLength * caveWalkSpeed;
            SetWaterEffect(swimming);
            if (swimming) curSpeed *= swimSpeedFactor;

            // The gait follows the speed against the wolf's own pace; a wolf whose capped speed sum is below 4
            // has no pace (GetSpeed() is 0) and only ever moves at the cave's walking pace, so that stands in.
            const float reference = packSpeed > 0.f ? packSpeed : caveWalkSpeed;
            // At full stick, without sprint, cave or water, curSpeed equals packSpeed and the
            // parameter is exactly fullStickAnimationSpeed; a sprint raises it by the sprint
            // multiplier.
            if (animator) animator->SetFloat(kFwdVel, curSpeed * fullStickAnimationSpeed / reference);

            // Both dir and curSpeed carry the stick's length, so the pace follows its square: with
            // a pack speed of 10, half a push gives a curSpeed of 5 and a move of 2.5 units per
            // second.
            if (controller) controller->Move(dir * curSpeed * dt);
            if (slopedFacing)
                body().setRotation(slopeRotation_);
            else
                body().setForward(dir);
        } else {
            if (config.levelBadgesEnabled && animator && animator->GetBool(kMoving) && this->level > 0 && orchestrator)
                orchestrator->ShowLevels();
            if (animator) {
                animator->SetBool(kMoving, false);
                animator->SetFloat(kFwdVel, 0.f);
            }
            curSpeed = 0.f;
            SetWaterEffect(false);
        }

        CheckIfGrounded();
        VerticalMotion(water);

        // StartChase has been called when this is true, so the routine has to end here without
        // touching the wolf again.
        if (LockOn(swimming)) co_return;

        // previousFrameSpeed is updated after the call because OnMovementSpeedChanged compares the
        // two values to recognise a start.
        if (previousFrameSpeed != curSpeed) {
            OnMovementSpeedChanged();
            previousFrameSpeed = curSpeed;
        }
        co_await engine::NextFrame{};
    }
}

// Raises or drains the lock progress of the engaged preys by one frame's share and starts the
// chase on the first one that is full. Preys later in the list are not updated in that frame.
bool PredatorAnimal::LockOn(bool swimming) {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return false;
    // The loop runs over a copy, since the set itself may change on the way; the revision taken
    // next is how the loop notices.
    const std::vector<engine::Ref<PreyAnimal>> preys = orchestrator->engagedPreys.Snapshot();
    const auto revision = orchestrator->engagedPreys.revision();
    const float dt = engine::Time::deltaTime();
    const Vector3 position = body().position();
    const Vector3 forward = body().forward();

    for (const engine::Ref<PreyAnimal>& entry : preys) {
        // Whatever changed the set (a chase start clears it) ends the walk over the old members.
        if (!orchestrator || orchestrator->engagedPreys.revision() != revision) break;
        PreyAnimal* prey = entry.get();
        if (!prey) continue;
        const Vector3 d = prey->body().position() - position;
        const float range = prey->isBoss ? lockOnBossDistance : lockOnDistance;
        // Swimming counts as out of sight, so locks drain in water. A prey at the wolf's very
        // position has an angle of 0 and counts as straight ahead.
        const bool inSight = AngleBetween(d, forward) < lockOnMaxAngle && glm::length(d) < range && !swimming;
        if (!inSight) {
            prey->targeted = false;
            // Progress leaks away instead of dropping to 0, so a short loss of sight need not cost
            // the whole lock.
            prey->targetedProgress = std::max(prey->targetedProgress - lockOnDrainPerSecond * dt, 0.f);
            continue;
        }
        // The sound belongs to the change from untargeted to targeted; testing the old flag keeps
        // it from playing on every frame in sight.
        if (!prey->targeted)
            if (AudioManager* audio = Audio()) Play2D(audio->onTargetedPreySoundTemplate);
        prey->targeted = true;
        // A kind without a lock time locks on at once.
        const float lockTime = prey->lockTime();
        // Progress is a share of the lock: with a lock time of 2 and frames of 0.02 seconds, each
        // frame adds 0.01, which takes about 2 seconds in sight.
        prey->targetedProgress = lockTime > 0.f ? prey->targetedProgress + dt / lockTime : 1.f;
        if (prey->targetedProgress >= 1.f) {
            prey->targeted = false;
            StartChase(*prey);
            return true;
        }
    }
    return false;
}

// ---- following ----

engine::Vector3 PredatorAnimal::FormationOffset(const std::array<Vector3, 4>& offsets, int index, int packSize) {
    // A wolf missing from the list is placed as if it came after the present pack. The floor of 1
    // keeps it off offset 0.
    if (index < 0) index = std::max(packSize, 1);
    if (index < static_cast<int>(offsets.size())) return offsets[static_cast<std::size_t>(index)];
    const int followerSlots = static_cast<int>(offsets.size()) - 1;
    // Slots 1 to 3 repeat in rows, each set off by the z of the last offset. Index 5 gives row 4 /
    // 3 = 1 and slot 1 + 4 % 3 = 2, so it gets offsets[2] plus one row depth.
    const int row = (index - 1) / followerSlots;
    const Vector3 slot = offsets[static_cast<std::size_t>(1 + (index - 1) % followerSlots)];
    const float rowDepth = offsets.back().z;
    return slot + Vector3{0.f, 0.f, rowDepth * static_cast<float>(row)};
}

engine::Routine PredatorAnimal::Following() {
    if (controller) controller->setEnabled(true);
    // The frame's wait lets wolves that start in the same frame join the pack list before index
    // and size are read.
    co_await engine::NextFrame{};

    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    const int index = orchestrator ? orchestrator->getIdx(*this) : -1;
    // Slot and leader are read once. A wolf whose place in the pack or whose leader changes has to
    // enter Following again to take notice.
    leaderOffset = FormationOffset(offsets, index, orchestrator ? static_cast<int>(orchestrator->predators.size()) : 0);
    if (animator) animator->speed = 1.f;
    predatorState = PredatorState::None;
    engine::Ref<engine::Animator> leaderBody;
    if (orchestrator && orchestrator->predatorLeader) leaderBody = orchestrator->predatorLeader->animator;

    for (;;) {
        const float dt = engine::Time::deltaTime();
        CheckForSprinting();
        const std::optional<float> water = SwimmingTest();
        const bool slopeMode = orchestrator && orchestrator->rotateWithSlope;

        Vector3 v{0.f};
        if (leaderBody) {
            const engine::Transform& leader = leaderBody->transform();
            // The offset turns with the leader, so the formation swings round when the leader
            // turns. Without a leader v stays zero and the wolf stands.
            const Vector3 slot = leader.position() + math::Rotate(leader.rotation(), leaderOffset);
            v = slot - body().position();
            if (!slopeMode) v.y = 0.f;
        }
        // The speed shrinks with the distance left, so the wolf eases into its slot and halts once
        // it is no faster than followerMinSpeed. The cap is applied before the sprint multiplier,
        // so a sprinting follower may exceed it.
        curSpeed = std::min(followerSpeedPerUnit * glm::length(v), followerMaxSpeed * SpeedUpgradeFactor());
        CheckForSprintSpeedIncrease();

        if (curSpeed > followerMinSpeed) {
            if (animator) animator->SetBool(kMoving, true);
            // Moves along the facing left by the previous frame and turns afterwards, so a change
            // of direction shows in the movement one frame later.
            if (controller) controller->Move(body().forward() * curSpeed * dt);
            if (!slopeMode) {
                body().setRotation(math::LookRotation(v, math::Up(), body().rotation()));
            } else if (std::optional<Vector3> normal = SlopeNormal()) {
                body().setRotation(math::LookRotation(math::ProjectOnPlane(v, *normal), *normal, body().rotation()));
            }
            if (animator) animator->SetFloat(kFwdVel, curSpeed * 2.f);
        } else {
            if (animator) {
                animator->SetBool(kMoving, false);
                animator->SetFloat(kFwdVel, 0.f);
            }
            curSpeed = 0.f;
        }

        CheckIfGrounded();
        VerticalMotion(water);
        co_await engine::NextFrame{};
    }
}

// ---- stop and walk ----

engine::Routine PredatorAnimal::Stop() {
    // Clears the gait once and ends after a frame; it starts no following state itself.
    if (animator) {
        animator->SetBool(kMoving, false);
        animator->SetFloat(kFwdVel, 0.f);
    }
    curSpeed = 0.f;
    co_await engine::NextFrame{};
}

// Time ends the walk, not arrival: a wolf that gets there early stays around the point until the
// duration has passed. destPos is taken by value because the routine runs on after the caller's
// argument is gone.
engine::Routine PredatorAnimal::MoveToDestination(Vector3 destPos, float duration) {
    const double startTime = engine::Time::timeAsDouble();
    // Faces the flat direction to the point and returns it (unit length; zero when closer than 1e-5).
    auto face = [this, destPos]() -> Vector3 {
        Vector3 flat = destPos - body().position();
        flat.y = 0.f;
        if (glm::length(flat) < math::Epsilon) return Vector3{0.f};
        flat = glm::normalize(flat);
        body().setForward(flat);
        return flat;
    };
    face();
    if (animator) {
        animator->SetBool(kMoving, true);
        animator->SetFloat(kFwdVel, wanderSpeed);
    }
    for (;;) {
        if (engine::Time::timeAsDouble() - startTime > static_cast<double>(duration)) {
            // Passing false leaves the camera as it is instead of starting the free camera.
            ChangeState(FreeMovement(false));
            co_return;
        }
        const Vector3 dir = face();
        const float dt = engine::Time::deltaTime();
        if (controller) {
            controller->Move(dir * wanderSpeed * dt);
            if (!controller->isGrounded()) controller->Move(Vector3{0.f, -fallSpeed * dt, 0.f});
        }
        co_await engine::NextFrame{};
    }
}

// ---- joystick and sprint hooks ----

void PredatorAnimal::OnInputtedJoystickRelease(Vector2) {
    joystickDir = Vector2{0.f};
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->ToggleInputtingSprint(false);
}

// Switching on only records the wish; CheckForSprinting grants it on its next call if there is
// stamina. Switching off ends the sprint at once.
void PredatorAnimal::ToggleInputtingSprint(bool on) {
    inputtingSprint = on;
    if (!on) {
        sprinting = false;
        UpdateOnSprintEvents();
    }
}

// Tells whether a sprint is wanted where it is allowed. Stamina is not considered, unlike in
// CheckForSprinting, so this can be true while the wolf does not sprint.
bool PredatorAnimal::TryingToSprint() const {
    auto orchestrator = GameplayManager2::Instance();
    return inputtingSprint && isInFreeMovementState && !(orchestrator && orchestrator->isInCave);
}

void PredatorAnimal::CheckForSprinting() {
    auto orchestrator = GameplayManager2::Instance();
    // Every wolf reads the leader's wheel, not its own, so the pack tires together. Without a
    // leader or a wheel the stamina stays 0 and nobody sprints.
    float stamina = 0.f;
    if (orchestrator && orchestrator->predatorLeader && orchestrator->predatorLeader->staminaWheel)
        stamina = orchestrator->predatorLeader->staminaWheel->currentStamina;
    sprinting = inputtingSprint && stamina > 0.f && !(orchestrator && orchestrator->isInCave);
    UpdateOnSprintEvents();
}

// Multiplies curSpeed in place, so it must run once per frame, after the speed has been set anew;
// a second call would apply the multiplier twice.
void PredatorAnimal::CheckForSprintSpeedIncrease() {
    if (sprinting) curSpeed *= sprintSpeedPercentageMultiplier;
}

void PredatorAnimal::UpdateOnSprintEvents() {
    if (!IsLeader()) return;
    if (sprintVFX) sprintVFX->SetActive(sprinting);
    // The wheel is only brought up here; the end of a sprint does not hide it.
    if (sprinting && staminaWheel && !staminaWheel->gameObject().activeInHierarchy())
        staminaWheel->ToggleStaminaWheel(true);
}

// Sprinting is cleared before the update so that the leader's effect goes off. inputtingSprint is
// kept, so a sprint still held resumes once a loop calls CheckForSprinting.
void PredatorAnimal::OnChangedState() {
    isInFreeMovementState = false;
    chatting_ = false;
    sprinting = false;
    UpdateOnSprintEvents();
}

// ---- ground, water and slope ----

void PredatorAnimal::CheckIfGrounded() {
    // The ray starts 1 above the wolf and ends 1 below it. Water counts as ground here; falling is
    // decided by the controller's own isGrounded() in VerticalMotion instead.
    const auto hit =
        engine::Physics::Raycast(body().position() + Vector3{0.f, 1.f, 0.f}, math::Down(), 2.f, GroundedMask());
    isGrounded = hit.has_value();
    if (animator) animator->SetBool(kGrounded, isGrounded);
}

std::optional<float> PredatorAnimal::SwimmingTest() {
    // Starting 2 units up finds a surface that lies above the wolf's position while it swims.
    const Vector3 origin = body().position() + Vector3{0.f, 2.f, 0.f};
    std::optional<float> surface;
    if (const auto water = engine::Physics::Raycast(origin, math::Down(), 20.f, WaterMask())) {
        // A second ray is needed because one ray reports a single hit. Water no deeper than
        // swimMinWaterDepth is waded through, and without ground below it the wolf does not count
        // as swimming.
        const auto ground = engine::Physics::Raycast(origin, math::Down(), 20.f, GroundMask());
        if (ground && water->point.y > ground->point.y + swimMinWaterDepth) surface = water->point.y;
    }
    if (animator) animator->SetBool(kSwimming, surface.has_value());
    return surface;
}

void PredatorAnimal::VerticalMotion(const std::optional<float>& waterHeight) {
    if (!controller) return;
    const float dt = engine::Time::deltaTime();
    // Closes a share dt of the gap to swimDepth below the surface, up or down: a gap of 1 with a
    // frame of 0.02 seconds moves the wolf by 0.02, so it eases in rather than snapping.
    if (waterHeight)
        controller->Move(Vector3{0.f, dt * (*waterHeight - swimDepth - body().position().y), 0.f});
    else if (!controller->isGrounded())
        controller->Move(Vector3{0.f, -fallSpeed * dt, 0.f});
}

// Called every frame of free movement, so the isPlaying() tests keep a running effect from being
// started over.
void PredatorAnimal::SetWaterEffect(bool on) {
    if (!waterPS) return;
    if (on && !waterPS->isPlaying()) waterPS->Play();
    if (!on && waterPS->isPlaying()) waterPS->Stop();
}

std::optional<Vector3> PredatorAnimal::SlopeNormal() const {
    const auto hit =
        engine::Physics::Raycast(body().position() + Vector3{0.f, 1.f, 0.f}, math::Down(), 5.f, TerrainMask());
    // Callers must handle the empty result: nothing on the terrain layer lies between 1 above the
    // wolf and 4 below it.
    if (!hit) return std::nullopt;
    return hit->normal;
}

// ---- cards button while the leader stands ----

void PredatorAnimal::OnMovementSpeedChanged() {
    // The exact comparison works because FreeMovement assigns 0 itself when the stick is at rest.
    // A change between two moving speeds calls neither handler.
    if (curSpeed == 0.f)
        OnStoppedMoving();
    else if (previousFrameSpeed == 0.f)
        OnStartedMoving();
}

void PredatorAnimal::OnStoppedMoving() {
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->ToggleCardsMenuButton(true, false);
}

void PredatorAnimal::OnStartedMoving() {
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->ToggleCardsMenuButton(false, false);
}

// ---- upgrades ----

float PredatorAnimal::SpeedUpgradeFactor() {
    // The effect is a share added to 1: 0.25 makes the pace 1.25 times as fast, and without
    // upgrade settings the factor is 1.
    const auto level = GameplayManager2::Instance();
    return 1.f + (level && level->upgradesSettings
                      ? level->upgradesSettings->CurrentEffect(UpgradesSettings::UpgradeSettings::Type::Speed)
                      : 0.f);
}

void PredatorAnimal::OnUpgraded(bool isSpecialUpgrade) {
    const engine::Ref<engine::ParticleSystem>& effect =
        isSpecialUpgrade ? specialUpgradeParticleSystem : upgradeParticleSystem;
    if (effect) {
        // The effect's object may be switched off, so it is made active before Play.
        effect->gameObject().SetActive(true);
        effect->Play();
    }
    Play2D(isSpecialUpgrade ? specialUpgradeVFXSoundTemplate : upgradeVFXSoundTemplate);
    Play2D(upgradeVFXExplosionSoundTemplate);
}

// ---- tree trigger ----

namespace {
bool IsSolidTree(const engine::Collider& other) {
    // Looked up once, on the first call; -1 stands in when no layer has that name.
    static const int treeLayer = engine::NameToLayer("Tree").value_or(-1);
    return !other.isTrigger && other.gameObject().layer() == treeLayer;
}
}  // namespace

void PredatorAnimal::OnTreeTriggerEnter(engine::Collider& other) {
    if (!IsSolidTree(other)) return;
    LiveTriggeredTrees();
    engine::GameObject& tree = other.gameObject();
    // A tree with several solid colliders can enter more than once but is listed only once.
    const bool listed = std::any_of(tirggeredTreesList.begin(), tirggeredTreesList.end(),
                                    [&](const engine::Ref<engine::GameObject>& t) { return t.get() == &tree; });
    if (!listed) tirggeredTreesList.emplace_back(&tree);
}

void PredatorAnimal::OnTreeTriggerExit(engine::Collider& other) {
    if (!IsSolidTree(other)) return;
    engine::GameObject& tree = other.gameObject();
    std::erase_if(tirggeredTreesList, [&](const engine::Ref<engine::GameObject>& t) { return t.get() == &tree; });
    LiveTriggeredTrees();
}

// Prunes the member list in place and returns a reference to it, so a caller that keeps the result
// sees it change with later trigger events.
const std::vector<engine::Ref<engine::GameObject>>& PredatorAnimal::LiveTriggeredTrees() {
    // Nothing is inside a trigger that is out of the physics world (its object switched off, say, when no exit
    // reaches the wolf); and a tree that is gone or switched off is not inside it either.
    bool triggerInWorld = false;
    if (treeTriggerHandler)
        for (const engine::Ref<engine::Collider>& c : treeTriggerHandler->colliders)
            triggerInWorld = triggerInWorld || (c && c->registered());
    if (!triggerInWorld) {
        tirggeredTreesList.clear();
        return tirggeredTreesList;
    }
    // A tree whose destruction has been requested may still exist for a while, so the request
    // alone is enough to drop it.
    std::erase_if(tirggeredTreesList, [](const engine::Ref<engine::GameObject>& t) {
        return !t || t->destroyRequested() || !t->activeInHierarchy();
    });
    return tirggeredTreesList;
}
