#include "world/WorldGate.h"

#include <vector>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/packages/CameraShake.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/physics/Physics.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/UiTweens.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyIcon.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/GuardPanda.h"
#include "world/HomeCave.h"

using engine::Ref;
using engine::Vector3;
namespace math = engine::math;

void WorldGate::DescribeFields(engine::FieldBinder<WorldGate>& b) {
    b("worldName", &WorldGate::worldName)("passTriggerHandler", &WorldGate::passTriggerHandler);
    b("canvasGroup", &WorldGate::canvasGroup)("payFeeButton", &WorldGate::payFeeButton);
    b("payFeeButtonAnimator", &WorldGate::payFeeButtonAnimator)("payFeeButtonText", &WorldGate::payFeeButtonText);
    b("currencySpawnDestinationPoint", &WorldGate::currencySpawnDestinationPoint);
}

void WorldGate::Start() {
    SetupColliderHandlers();
    ToggleMenu(false);
}

void WorldGate::SetupColliderHandlers() {
    if (!passTriggerHandler) return;
    passTriggerHandler->onTriggerEnterFunction = [self = Ref<WorldGate>(this)](engine::Collider& other) {
        if (self) self->OnPassTriggerEnter(other);
    };
}

int WorldGate::PassingFee(WorldName worldName) {
    const int region = static_cast<int>(worldName);
    return region >= 1 && region <= static_cast<int>(passingFees.size()) ? passingFees[static_cast<std::size_t>(region - 1)]
                                                                         : 0;
}

int WorldGate::TargetLevel(WorldName worldName) {
    const int region = static_cast<int>(worldName);
    return region >= 1 && region <= 3 ? targetLevelPerRegion * region + 1 : otherTargetLevel;
}

std::string WorldGate::GateKey() const { return PrefKeys::WorldGateOpenKey(worldName); }

bool WorldGate::GateKeyOpen() const { return gameObject().engine().prefs().GetInt(GateKey(), 0) == 1; }

bool WorldGate::PlayerDefeatedWorldAreaBoss() const {
    const auto level = GameplayManager2::Instance();
    if (!level) return false;
    switch (worldName) {
        case WorldName::Evergreen_Glade: return true;
        case WorldName::Deepwood_Forest: return level->isBossMooseCleared;
        case WorldName::Cliffhanger_Ridge: return level->isBossGorillaCleared;
        case WorldName::The_Great_Fissure: return level->isBossLionCleared;
    }
    return false;
}

bool WorldGate::PlayerIsInGateWorld() const {
    const auto level = GameplayManager2::Instance();
    return level && level->predatorLeader &&
           level->predatorLeader->curWorldId == GameplayManager2::WorldNameToWorldId(worldName);
}

WorldGate::Decision WorldGate::Decide(const engine::Collider& collider) const {
    // The leader's colliders may enter one after another; the first one's encounter is the only one.
    if (!HomeCave::IsColliderPredatorLeader(collider) || PlayerIsInGateWorld() || EncounterRunning())
        return Decision::Ignore;
    if (Preloader::config && Preloader::config->pandaGuardEnabled)
        return GateKeyOpen() ? Decision::Enter : Decision::Encounter;
    return PlayerDefeatedWorldAreaBoss() ? Decision::Enter : Decision::Refuse;
}

void WorldGate::OnPassTriggerEnter(engine::Collider& collider) {
    switch (Decide(collider)) {
        case Decision::Ignore: return;
        case Decision::Encounter: encounter_ = Utils::StartCoroutine(PandaEncounter()); return;
        case Decision::Enter: EnterRegion(); return;
        case Decision::Refuse:
            if (auto level = GameplayManager2::Instance(); level && level->predatorLeader) Refuse(*level->predatorLeader);
            return;
    }
}

void WorldGate::EnterRegion() {
    auto level = GameplayManager2::Instance();
    if (!level) return;
    const int id = GameplayManager2::WorldNameToWorldId(worldName);
    for (const auto& member : level->predators)
        if (member) member->curWorldId = id;
    level->ShowWorldNameText(worldName);
}

// ---- refusal ----

void WorldGate::Refuse(PredatorAnimal& leader) {
    auto level = GameplayManager2::Instance();
    if (level && level->monologueTxt) {
        // Real time throughout, so the line comes and goes whatever the time scale.
        const Ref<engine::Text> line = level->monologueTxt;
        line->text = refusalLine;
        line->gameObject().SetActive(true);
        engine::tween::Kill(*line);
        line->color.w = 0.f;
        engine::tween::Fade(*line, 1.f, refusalFadeTime).SetUpdate(true);
        Utils::InvokeAfterDelay(
            [line] {
                if (line) engine::tween::Fade(*line, 0.f, refusalFadeTime).SetUpdate(true);
            },
            refusalFadeOutDelay, false, line);
    }
    TurnBack(leader);
}

void WorldGate::TurnBack(PredatorAnimal& leader) {
    const engine::Transform& body = leader.body();
    leader.ChangeState(leader.MoveToDestination(body.position() - body.forward() * turnBackDistance, turnBackTime));
}

// ---- fee menu ----

void WorldGate::ToggleMenu(bool on) {
    if (!canvasGroup) return;
    canvasGroup->gameObject().SetActive(on);
    canvasGroup->alpha = 0.f;
    engine::tween::Kill(*canvasGroup);
    engine::tween::Fade(*canvasGroup, on ? 1.f : 0.f, menuFadeTime);
    if (!on) return;
    canvasGroup->interactable = true;
    const int fee = PassingFee(worldName);
    const auto level = GameplayManager2::Instance();
    if (payFeeButton) payFeeButton->interactable = level && level->meatCount >= fee;
    if (payFeeButtonText) payFeeButtonText->text = payFeeLabelPrefix + std::to_string(fee);
    buttonResponse = ButtonResponse::None;
}

void WorldGate::OnPressedGoBack() { buttonResponse = ButtonResponse::GoBack; }

void WorldGate::OnPressedPayFee() {
    const auto level = GameplayManager2::Instance();
    if (level && level->meatCount >= PassingFee(worldName)) buttonResponse = ButtonResponse::PayFee;
}

// ---- the guard encounter ----

engine::RoutineHandle WorldGate::PandaLine(const Ref<GuardPanda>& panda, const char* line) {
    const auto level = GameplayManager2::Instance();
    if (!level) return {};
    const float offset = static_cast<float>(engine::Screen::height()) / bubbleOffsetScreenDivisor;
    const Vector3 at = panda ? panda->transform().position() : transform().position();
    return StartCoroutine(level->ShowDialogue(line, bubbleReadTime, offset, at));
}

engine::Routine WorldGate::PandaEncounter() {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    if (!level || !level->predatorLeader) co_return;
    const Ref<PredatorAnimal> leader = level->predatorLeader;
    level->ToggleReturnHomeButton(false);
    leader->ChangeState(leader->Stop());

    const engine::Transform& body = leader->body();
    const Vector3 spawn = body.position() + body.forward() * pandaAhead + body.up() * pandaDropHeight;
    Vector3 landing = spawn - body.up() * pandaDropHeight;
    if (const auto hit = engine::Physics::Raycast(spawn, math::Down(), landingRayLength, pack_detail::TerrainMask()))
        landing = hit->point;
    if (const auto rig = CameraBehaviour::Instance()) {
        const Vector3 at =
            landing - body.forward() * shotBack + body.right() * shotAside + body.up() * shotAbove;
        rig->ChangeState(rig->FixedCam(at, landing, Vector3{0.f, 1.f, 0.f}));
    }
    co_await engine::WaitSeconds{shotWait};
    if (!level || !leader) co_return;

    Ref<GuardPanda> panda;
    if (level->guardPandaPrefab) {
        engine::GameObject& made = engine::Instantiate(level->guardPandaPrefab, spawn, math::Identity());
        panda = made.GetComponent<GuardPanda>();
        Vector3 toLeader = leader->body().position() - spawn;
        toLeader.y = 0.f;
        if (math::Magnitude(toLeader) > math::Epsilon) made.transform().setForward(toLeader);
        engine::tween::Move(made.transform(), landing, pandaDropTime).SetEase(engine::Ease::Linear);
    }
    co_await engine::WaitSeconds{pandaDropTime};
    if (!level || !leader) co_return;

    if (level->cameraShaker)
        level->cameraShaker->ShakeOnce(landShakeMagnitude, landShakeRoughness, 0.f, landShakeFadeOut);
    if (panda) panda->OnLanded();
    co_await engine::WaitSeconds{landedWait};
    if (!level || !leader) co_return;

    if (panda) panda->Roar();
    engine::RoutineHandle bubble = PandaLine(panda, guardGreetingLine);
    co_await bubble;

    bool canPass = false;
    if (PlayerDefeatedWorldAreaBoss()) {
        bubble = PandaLine(panda, bossDefeatedLine);
        co_await bubble;
        bubble = PandaLine(panda, askFeeLine);
        co_await bubble;
        ToggleMenu(true);
        engine::WaitUntil answered{[self = Ref<WorldGate>(this)] {
            return !self || self->buttonResponse != ButtonResponse::None;
        }};
        co_await answered;
        if (canvasGroup) canvasGroup->interactable = false;
        if (buttonResponse == ButtonResponse::GoBack) {
            ToggleMenu(false);
            bubble = PandaLine(panda, goneBackLine);
            co_await bubble;
        } else {
            engine::RoutineHandle paying = StartCoroutine(PayFee(leader, panda));
            co_await paying;
            canPass = true;
        }
    } else {
        bubble = PandaLine(panda, bossAliveLine);
        co_await bubble;
        bubble = PandaLine(panda, notWorthyLine);
        co_await bubble;
    }
    engine::RoutineHandle finish = Utils::StartCoroutine(OnFinishedPandaEncounter(panda, leader, canPass));
    co_await finish;
}

engine::Routine WorldGate::PayFee(Ref<PredatorAnimal> leader, Ref<GuardPanda> panda) {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    if (!level) co_return;
    std::vector<Ref<CurrencyIcon>> icons;
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (audio) audio->PlaySound(audio->onMeatSpawnSoundTemplate);
    const int fee = PassingFee(worldName);
    engine::PreferenceStore& prefs = gameObject().engine().prefs();
    level->meatCount -= fee;
    prefs.SetInt(PrefKeys::kMeat, level->meatCount);
    if (level->currencyCounter) level->currencyCounter->UpdateCurrencyText(false);
    const int target = TargetLevel(worldName);
    if (leader && leader->level > target) prefs.SetInt(PrefKeys::kPreyAdjustLevel, leader->level - target);
    prefs.SetInt(GateKey(), 1);

    CurrencyManager* currency = GameManager::instance ? GameManager::instance->currencyManager.get() : nullptr;
    const bool iconsCanFly = currency && level->currencyCounter && level->currencyCounter->currencyIcon &&
                             currencySpawnDestinationPoint && payFeeButton;
    if (iconsCanFly) {
        engine::RoutineHandle spread = currency->SpawnCurrencyIcons(
            icons, engine::BigInteger(fee), level->currencyCounter->currencyIcon->transform(),
            *currencySpawnDestinationPoint, feeIconsRadius, {}, feeIconsSpawnTime, 0);
        co_await spread;
    }
    co_await engine::WaitSeconds{feeIconsShownWait};
    if (iconsCanFly && currency && payFeeButton) {
        engine::RoutineHandle flight = Utils::StartCoroutine(currency->MoveCurrencyIconsToPosition(
            icons, payFeeButton->transform().position(), feeIconsFlightTime, true));
        co_await flight;
    }
    // The icons have shrunk to nothing on the button; they go with the flight.
    for (const Ref<CurrencyIcon>& icon : icons)
        if (icon) icon->gameObject().engine().Destroy(icon->gameObject());
    icons.clear();

    if (payFeeButtonAnimator) Utils::PlayAnimationFromStart(*payFeeButtonAnimator, Utils::defaultUIElementAnimationPunchIn);
    if (audio) audio->PlaySound(audio->gainedPackMemberSoundTemplate);
    co_await engine::WaitSeconds{paidWait};
    ToggleMenu(false);
    engine::RoutineHandle bubble = PandaLine(panda, farewellLine);
    co_await bubble;
}

engine::Routine WorldGate::OnFinishedPandaEncounter(Ref<GuardPanda> panda, Ref<PredatorAnimal> leader, bool canPass) {
    if (panda) panda->JumpAndDisappear();
    co_await engine::WaitSeconds{pandaLeaveWait};
    if (const auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    if (!leader) co_return;
    if (canPass) {
        EnterRegion();
        leader->ChangeState(leader->FreeMovement(true));
    } else {
        TurnBack(*leader);
    }
}
