// The pack wolf's end of a hunt: the feast on a kill, joining the feast, and letting go after a failed hunt.
//
// Every piece a step places the wolf by (the ragdoll and its pelvis, the mouth joint, the prey and its centre,
// the leader, the camera) may be missing: that placement is then left out and the rest of the step runs. The
// waits for the joystick end when the orchestrator is gone; the routine then ends, since the pack it would hand
// over to is gone with it. The ragdoll tweens belong to the wolf and end, without calling anything, with it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "world/GameplayManager2.h"
#include "world/TutorialManager.h"

using engine::Vector3;
namespace math = engine::math;

using namespace pack_detail;

namespace {

constexpr const char* kEat = "eat";
constexpr const char* kRecover = "recover";

constexpr float feastMinPause = 0.1f;  // before the wolf settles on the carcass
constexpr float feastMaxPause = 0.4f;
constexpr float eatTime = 1.f;
constexpr float joinerWaitTime = 1.f;       // a feast joiner stands this long at its spot
constexpr float failShotTime = 2.f;         // the camera's fail shot plays while the wolf still hangs on
constexpr float pinRecoverTime = 0.7f;      // the ragdoll's pins come back over this
constexpr float joinerCameraDistance = 5.f;  // a joiner appears this far from the carcass, on the camera's side
constexpr float joinerSpeedPerUnit = 3.f;
constexpr float joinerMaxSpeed = 6.f;
constexpr float joinerMinSpeed = 0.2f;  // at or below this the joiner has arrived
constexpr float joinerGaitFactor = 2.f;
constexpr float regroupDistance = 10.f;  // a wolf that let go reappears this far behind the leader
constexpr int unlockTutorialMeat = 10;

void KeepYawOnly(engine::Transform& t) { t.setRotation(math::Euler(0.f, t.eulerAngles().y, 0.f)); }

float FlatDistance(Vector3 a, Vector3 b) {
    a.y = b.y = 0.f;
    return glm::length(a - b);
}

// The joint that holds a hanging wolf's mouth on the prey; nothing when there is none.
void DestroyBiteJoint(const engine::Ref<engine::GameObject>& mouth) {
    if (!mouth) return;
    for (const auto& joint : mouth->GetComponents<engine::FixedJoint>()) engine::Destroy(*joint);
}

// The camera-side direction: the main camera's forward made flat, negated and normalised; zero when it is
// (nearly) vertical. None without a main camera.
std::optional<Vector3> CameraSide() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    Vector3 c = -camera->transform().forward();
    c.y = 0.f;
    const float length = glm::length(c);
    return length > math::Epsilon ? c / length : Vector3{0.f};
}

// Tweens the ragdoll's pin weight to 1 over 0.7 s; when it completes the ragdoll's mode becomes Disabled and
// `then` runs with the wolf. The tween belongs to the wolf (owner and target), so it ends without a call when
// the wolf is destroyed; the ragdoll is looked up at every use, and a missing one is left out.
void RecoverPins(PredatorAnimal& wolf, std::function<void(PredatorAnimal&)> then) {
    const engine::Ref<PredatorAnimal> self(&wolf);
    engine::tween::To<float>(
        [self] { return self && self->puppet ? self->puppet->pinWeight : 1.f; },
        [self](float w) {
            if (self && self->puppet) self->puppet->setPinWeight(w);
        },
        1.f, pinRecoverTime)
        .SetOwner(engine::Ref<engine::Object>(self))
        .SetTarget(engine::Ref<engine::Object>(self))
        .OnComplete([self, then = std::move(then)] {
            if (!self) return;
            if (self->puppet) self->puppet->SetMode(engine::PuppetMode::Disabled);
            if (then) then(*self);
        });
}

// The wait for the joystick to come back; it also ends when the orchestrator is gone.
bool JoystickBackOrLevelGone() {
    const engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    return !orchestrator || orchestrator->JoystickEnabled();
}

void SetGait(engine::Animator* animator, bool moving, float fwdVel) {
    if (!animator) return;
    animator->SetBool(kMoving, moving);
    animator->SetFloat(kFwdVel, fwdVel);
}

}  // namespace

void PredatorAnimal::Detach() { ChangeState(Detaching()); }

PredatorAnimal::FeastEnd PredatorAnimal::LeaderFeastEnd(std::string_view preyName) {
    if (preyName == "Giant Moose") return FeastEnd::BossMooseDefeated;
    if (preyName == "Giant Gorilla") return FeastEnd::GorillaDefeated;
    if (preyName == "Lion") return FeastEnd::LionDefeated;
    return FeastEnd::FreeMovement;
}

engine::Routine PredatorAnimal::Feast(std::string preyName) {
    predatorState = PredatorState::None;
    const float pause = gameObject().engine().random().Range(feastMinPause, feastMaxPause);
    co_await engine::WaitSeconds{pause};

    DestroyBiteJoint(mouth);
    // The root goes to where the ragdoll lies, onto the ground under its pelvis: a pelvis still hanging from
    // a standing carcass would otherwise leave the wolf feasting, and then following, in the air.
    if (puppetPelvis) body().setPosition(OnTerrain(puppetPelvis->position()));
    KeepYawOnly(body());
    if (animator) animator->SetBool(kMoving, false);
    co_await engine::NextFrame{};

    ResetRig();
    if (animator) animator->SetTrigger(kEat);
    if (hangOnPrey) RecoverPins(*this, {});
    co_await engine::WaitSeconds{eatTime};

    engine::WaitUntil joystickBack{&JoystickBackOrLevelGone};
    co_await joystickBack;
    const engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (!orchestrator) co_return;

    if (IsLeader()) {
        // The members that bit without hanging on, and those that joined the feast, wait for the same joystick.
        const std::vector<engine::Ref<PredatorAnimal>> pack = orchestrator->predators;
        const long long killer = orchestrator->curPredIdx;
        for (std::size_t i = 0; i < pack.size(); ++i) {
            PredatorAnimal* member = pack[i].get();
            if (!member || member == this) continue;
            const bool bitWithoutHanging = static_cast<long long>(i) <= killer && !member->hangOnPrey;
            const bool neverBit = static_cast<long long>(i) > killer;
            if (bitWithoutHanging || neverBit) member->ChangeState(member->Following());
        }
        gameObject().engine().prefs().SetInt(PrefKeys::kMeat, orchestrator->meatCount);
        switch (LeaderFeastEnd(preyName)) {
            case FeastEnd::BossMooseDefeated: ChangeState(BossMooseDefeated()); break;
            case FeastEnd::GorillaDefeated: ChangeState(GorillaDefeated()); break;
            case FeastEnd::LionDefeated: ChangeState(LionDefeated()); break;
            case FeastEnd::FreeMovement: ChangeState(FreeMovement(true)); break;
        }
    } else {
        ChangeState(Following());
    }
    // The state change stopped this routine; the rest of this step still runs.
    GiveFeastRewards();
}

PredatorAnimal::FeastRewards PredatorAnimal::GiveFeastRewards() {
    FeastRewards given;
    const engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return given;

    if (!orchestrator->isHomeEnabled) {
        orchestrator->GenerateHomeMedal();
        given.homeMedal = true;
    } else if (gameObject().engine().prefs().GetInt(PrefKeys::kMinimap, 0) == 0) {
        const PersistentDataManager* data =
            GameManager::instance ? GameManager::instance->persistentDataManager.get() : nullptr;
        if (const auto deer = data ? data->GetAnimalCardData(AnimalType::Deer) : nullptr) {
            if (deer->unlocked) {
                orchestrator->GenerateMapMedal();
                given.mapMedal = true;
            } else if (orchestrator->meatCount >= unlockTutorialMeat) {
                if (const engine::Ref<TutorialManager> tutorial = TutorialManager::Instance()) {
                    StartCoroutine(tutorial->ShowUnlockTut());
                    given.unlockTutorial = true;
                }
            }
        }
    }

    if (orchestrator->hasFirstKill && Preloader::config && Preloader::config->lessAds) {
        gameObject().engine().sdk().ShowInterstitial();
        given.interstitial = true;
    }
    return given;
}

engine::Routine PredatorAnimal::JoinFeast() {
    predatorState = PredatorState::None;
    if (animator) animator->SetBool(kMoving, false);

    const engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    const PreyAnimal* prey = orchestrator ? orchestrator->preyAnimal.get() : nullptr;
    const engine::Transform* center = prey ? prey->center.get() : nullptr;
    const PredatorAnimal* leader = orchestrator ? orchestrator->predatorLeader.get() : nullptr;

    if (controller) controller->setEnabled(false);
    if (center)
        if (const std::optional<Vector3> side = CameraSide())
            body().setPosition(OnTerrain(center->position() + *side * joinerCameraDistance));
    if (controller) controller->setEnabled(true);

    // Without the carcass or the leader there is no goal: the joiner stands where it is.
    std::optional<Vector3> goal;
    if (center && leader) {
        Vector3 slot = math::Rotate(leader->body().rotation(), leaderOffset);
        slot.y = 0.f;
        goal = center->position() + slot;
        goal->y = body().position().y;
    }

    for (;;) {
        const float d = goal ? FlatDistance(body().position(), *goal) : 0.f;
        const float speed = std::min(joinerSpeedPerUnit * d, joinerMaxSpeed);
        curSpeed = speed;
        if (!(speed > joinerMinSpeed)) break;
        if (animator) animator->SetBool(kMoving, true);
        if (controller) controller->Move(body().forward() * speed * engine::Time::deltaTime());
        Vector3 toGoal = *goal - body().position();
        toGoal.y = 0.f;
        body().setRotation(math::LookRotation(toGoal, math::Up(), body().rotation()));
        if (animator) animator->SetFloat(kFwdVel, joinerGaitFactor * speed);
        co_await engine::NextFrame{};
    }

    SetGait(animator.get(), false, 0.f);
    curSpeed = 0.f;
    co_await engine::WaitSeconds{joinerWaitTime};
    engine::WaitUntil joystickBack{&JoystickBackOrLevelGone};
    co_await joystickBack;
    if (!GameplayManager2::Instance()) co_return;
    if (IsLeader())
        ChangeState(FreeMovement(true));
    else
        ChangeState(Following());
}

engine::Routine PredatorAnimal::Detaching() {
    DestroyBiteJoint(mouth);
    co_await engine::WaitSeconds{failShotTime};

    if (hangOnPrey) {
        if (controller) controller->setEnabled(false);
        if (puppetPelvis) body().setPosition(OnTerrain(puppetPelvis->position()));
        if (controller) controller->setEnabled(true);
        KeepYawOnly(body());
    } else {
        const engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
        if (const PredatorAnimal* leader = orchestrator ? orchestrator->predatorLeader.get() : nullptr) {
            const engine::Transform& leaderBody = leader->body();
            body().setPosition(OnTerrain(leaderBody.position() - leaderBody.forward() * regroupDistance));
        }
    }
    co_await engine::NextFrame{};

    ResetRig();
    SetGait(animator.get(), false, 0.f);
    if (animator) animator->SetTrigger(kRecover);
    RecoverPins(*this, [](PredatorAnimal& wolf) {
        if (wolf.IsLeader())
            wolf.ChangeState(wolf.FreeMovement(true));
        else
            wolf.ChangeState(wolf.Following());
    });
}
