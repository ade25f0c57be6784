// The prey's death and the kill's rewards: the kill flags and event, the limp body, the carcass shot, the meat
// rings and their flight to the meat counter, the card loot (rolled, laid out before the camera, counted up and
// flown into the cards button), the collect-meat menu, and the prey's removal.

#include <string>
#include <vector>

#include "animals/CardLootModel.h"
#include "animals/KillRewards.h"
#include "animals/PackRules.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"
#include "engine/ui/UiTweens.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyIcon.h"
#include "ui/CurrencyObject.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/PreyGenerator.h"

using engine::Ref;
using engine::Vector3;
namespace math = engine::math;
namespace tween = engine::tween;

namespace {

// ---- the death routine ----
constexpr const char* kKilledEventPrefix = "killed_";
constexpr const char* kFwdVel = "fwdVel";
constexpr float kLimpWait = 0.5f;
constexpr float kPreyHudFadeTime = 0.5f;
constexpr float kFeastShotWait = 2.f;
constexpr float kMeatIconDepth = 10.f;
constexpr float kExtraRingWait = 0.75f;
constexpr float kMeatFlightMin = 0.3f;
constexpr float kMeatFlightMax = 0.7f;
constexpr float kAfterFlightsWait = 0.5f;
constexpr float kBeforeRemovalWait = 1.f;
// ---- the loot show ----
constexpr float kBeforeTouchWait = 1.5f;
constexpr float kAfterSendWait = 1.f;
constexpr float kCardGrowTime = 0.3f;
constexpr float kCardMoveTime = 0.5f;
constexpr float kCardSpinTime = 1.25f;
constexpr float kCardSpinDegrees = 720.f;
constexpr float kCardFlightMin = 0.5f;
constexpr float kCardFlightMax = 0.8f;
constexpr float kCardFlightScale = 0.2f;
constexpr float kCardsButtonDepth = 3.f;
constexpr float kCardsButtonPunchScale = 1.2f;

GameManager* Game() { return GameManager::instance.get(); }

CurrencyManager* Currency() { return Game() ? Game()->currencyManager.get() : nullptr; }

PersistentDataManager* SaveRecord() { return Game() ? Game()->persistentDataManager.get() : nullptr; }

void PlaySound2D(AudioManager::SoundTemplate AudioManager::*sound) {
    if (AudioManager* audio = pack_detail::Audio()) pack_detail::Play2D(audio->*sound);
}

// A flown meat piece lands: it goes, its worth joins the balance, the balance is stored and shown. Runs from
// the piece's tween, so it leans on nothing of the prey.
void CollectMeatPiece(const Ref<CurrencyObject>& piece) {
    if (!piece) return;
    engine::Engine& engine = piece->gameObject().engine();
    const CurrencyManager* currency = Currency();
    const CurrencySettings* settings = currency ? currency->currencySettings.get() : nullptr;
    const engine::BigInteger worth =
        settings && piece->currencyDigit ? settings->GetCurrencyDigitValue(*piece->currencyDigit) : engine::BigInteger(0);
    engine.Destroy(piece->gameObject());

    engine::PreferenceStore& prefs = engine.prefs();
    if (auto orchestrator = GameplayManager2::Instance()) {
        orchestrator->meatCount = kill_rewards::AddMeatWorth(orchestrator->meatCount, worth);
        prefs.SetInt(PrefKeys::kMeat, orchestrator->meatCount);
        if (orchestrator->currencyCounter) orchestrator->currencyCounter->UpdateCurrencyText(false);
    } else {
        // The level is going: the stored balance still gains what landed.
        prefs.SetInt(PrefKeys::kMeat, kill_rewards::AddMeatWorth(prefs.GetInt(PrefKeys::kMeat, 0), worth));
    }
    PlaySound2D(&AudioManager::onCollectMeatSoundTemplate);
}

// A loot card reaches the cards button: the button punches and the card goes.
void OnCardReachedCardsButton(const Ref<engine::GameObject>& card) {
    if (auto orchestrator = GameplayManager2::Instance()) {
        if (orchestrator->cardsMenuButtonCanvasGroup)
            orchestrator->cardsMenuButtonCanvasGroup->transform().setLocalScale(Vector3(kCardsButtonPunchScale));
        if (orchestrator->cardsMenuButtonAnimator)
            Utils::PlayAnimationFromStart(*orchestrator->cardsMenuButtonAnimator, GameplayManager2::cardsButtonPunchState,
                                          Utils::anyAnimatorLayer);
    }
    PlaySound2D(&AudioManager::onCollectMeatSoundTemplate);
    if (card) engine::Destroy(*card);
}

void SetLootCamera(bool on) {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->cardLootModelsCamera) orchestrator->cardLootModelsCamera->SetActive(on);
}

// The prey's last step: it leaves the engaged prey and the spawner's set, its crosshair and object go, the
// joystick comes back and the cards button takes presses again.
void RemoveDeadPrey(PreyAnimal& prey) {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator) orchestrator->engagedPreys.Remove(prey);
    if (auto generator = PreyGenerator::Instance())
        if (prey.animator) generator->preySet.Remove(prey.animator->gameObject());
    if (prey.crossHair) engine::Destroy(*prey.crossHair);
    engine::Destroy(prey.gameObject());
    if (!orchestrator) return;
    orchestrator->EnableJoystick();
    if (orchestrator->cardsMenuButtonCanvasGroup) orchestrator->cardsMenuButtonCanvasGroup->interactable = true;
}

struct CameraAxes {
    Vector3 position, forward, up, right;
};

// The main camera's pose now; world axes at `fallback` without one.
CameraAxes MainCameraAxes(const Vector3& fallback) {
    if (engine::Camera* camera = engine::Camera::main()) {
        const engine::Transform& t = camera->transform();
        return {t.position(), t.forward(), t.up(), t.right()};
    }
    return {fallback, math::Forward(), math::Up(), math::Right()};
}

}  // namespace

// ---- the death routine ----

engine::Routine PreyAnimal::Die() {
    engine::Engine& engine = gameObject().engine();
    engine::PreferenceStore& prefs = engine.prefs();

    // At once: the kill is recorded and the body goes limp.
    {
        auto orchestrator = GameplayManager2::Instance();
        if (orchestrator && !orchestrator->hasFirstKill) {
            orchestrator->hasFirstKill = true;
            prefs.SetInt(PrefKeys::kHasFirstKill, 1);
        }
        auto clear = [&](const char* key, bool GameplayManager2::*flag) {
            prefs.SetInt(key, 1);
            if (orchestrator) (*orchestrator).*flag = true;
        };
        if (IsBossMoose())
            clear(PrefKeys::kIsBossMooseCleared, &GameplayManager2::isBossMooseCleared);
        else if (IsBossGorilla())
            clear(PrefKeys::kIsBossGorillaCleared, &GameplayManager2::isBossGorillaCleared);
        else if (IsBossLion())
            clear(PrefKeys::kIsBossLionCleared, &GameplayManager2::isBossLionCleared);
        else if (IsBossRhino())
            clear(PrefKeys::kIsRhinoCleared, &GameplayManager2::isRhinoCleared);

        engine.sdk().GameStarted(kKilledEventPrefix + (animalSettings ? animalSettings->displayName : std::string()));

        if (animator) animator->SetFloat(kFwdVel, 0.f);
        if (puppet) {
            puppet->setPinWeight(0.f);
            puppet->SetMode(engine::PuppetMode::Active);
            puppet->state = engine::PuppetState::Dead;
        }
        if (meshRenderer) meshRenderer->updateWhenOffscreen = true;
        if (orchestrator) orchestrator->DisableJoystick();
    }
    co_await engine::WaitSeconds{kLimpWait};

    // The prey panel fades and the camera turns to the carcass.
    const Ref<engine::Transform> carcass = center ? center : Ref<engine::Transform>(&body());
    {
        auto orchestrator = GameplayManager2::Instance();
        if (!orchestrator) {
            RemoveDeadPrey(*this);
            co_return;
        }
        if (orchestrator->preyGroup) tween::Fade(*orchestrator->preyGroup, 0.f, kPreyHudFadeTime);
        if (auto rig = CameraBehaviour::Instance()) rig->StartFeastCam(carcass);
    }
    co_await engine::WaitSeconds{kFeastShotWait};

    // The carcass bursts into the first meat ring, and the card loot is shown.
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) {
        RemoveDeadPrey(*this);
        co_return;
    }
    orchestrator->readyToFeast = true;
    const Vector3 meatGenPos = carcass ? carcass->position() : body().position();
    std::optional<Vector3> meatIconPos;
    if (orchestrator->currencyCounter && orchestrator->currencyCounter->currencyIcon) {
        const Vector3 icon = orchestrator->currencyCounter->currencyIcon->transform().position();
        meatIconPos = Vector3{icon.x, icon.y, kMeatIconDepth};
    }
    const int numMeat = kill_rewards::DrawMeatRingAmount(animalSettings ? animalSettings->meatDrop : 0, engine.random());
    gameObject().transform().setLocalScale(Vector3(0.f));
    if (preyPoof) engine::Instantiate(preyPoof, meatGenPos, math::Identity());
    PlaySound2D(&AudioManager::preyExplodeSoundTemplate);

    std::vector<Ref<CurrencyObject>> currencyObjectsList;
    if (CurrencyManager* currency = Currency())
        StartCoroutine(currency->SpawnCurrencyObjectsGroupCircle(currencyObjectsList, numMeat, meatGenPos,
                                                                 kill_rewards::MeatRingRadius(0),
                                                                 kill_rewards::meatRingTotalTime));
    else
        engine::Log::Warning("PreyAnimal \"" + gameObject().name() + "\" died without a currency manager: no meat drops");

    engine::RoutineHandle lootShow = StartCoroutine(ShowCardLootModelsCoroutine(meatGenPos));
    co_await lootShow;

    // The collect-meat menu; the player's choice sets how many rings drop.
    orchestrator = GameplayManager2::Instance();
    if (!orchestrator) {
        RemoveDeadPrey(*this);
        co_return;
    }
    orchestrator->ToggleCollectMeatMenu(true);
    engine::WaitUntil choiceMade{[] {
        auto level = GameplayManager2::Instance();
        return !level || level->readyToCollectMeat;
    }};
    co_await choiceMade;

    // The extra rings, each further out.
    for (int ring = 1;; ++ring) {
        orchestrator = GameplayManager2::Instance();
        if (!orchestrator) {
            RemoveDeadPrey(*this);
            co_return;
        }
        if (ring >= orchestrator->collectMeatGroupsAmount) break;
        if (CurrencyManager* currency = Currency()) {
            engine::RoutineHandle spawned = StartCoroutine(currency->SpawnCurrencyObjectsGroupCircle(
                currencyObjectsList, numMeat, meatGenPos, kill_rewards::MeatRingRadius(ring),
                kill_rewards::meatRingTotalTime));
            co_await spawned;
        }
        co_await engine::WaitSeconds{kExtraRingWait};
    }

    // Every piece flies to the meat counter and is counted when it lands.
    orchestrator = GameplayManager2::Instance();
    if (!orchestrator) {
        RemoveDeadPrey(*this);
        co_return;
    }
    engine::Camera* camera = engine::Camera::main();
    const Vector3 end = camera && meatIconPos ? camera->ScreenToWorldPoint(*meatIconPos) : meatGenPos;
    if (orchestrator->currencyCounter) orchestrator->currencyCounter->Toggle(true);
    for (const Ref<CurrencyObject>& piece : currencyObjectsList) {
        if (!piece) continue;
        const float flight = engine.random().Range(kMeatFlightMin, kMeatFlightMax);
        tween::Move(piece->transform(), end, flight).SetEase(engine::Ease::OutQuad).OnComplete([piece] {
            CollectMeatPiece(piece);
        });
    }
    co_await engine::WaitSeconds{kAfterFlightsWait};

    // The turn goes back to the leader.
    orchestrator = GameplayManager2::Instance();
    if (orchestrator) orchestrator->curPredator = orchestrator->predatorLeader;
    consumed = true;
    co_await engine::WaitSeconds{kBeforeRemovalWait};

    // The end: the prey goes and the joystick comes back.
    RemoveDeadPrey(*this);
}

// ---- the card loot ----

engine::Routine PreyAnimal::ShowCardLootModelsCoroutine(Vector3 spawnCardsPosition) {
    SetLootCamera(true);
    std::vector<Ref<CardLootModel>> cardLootModelsList;
    engine::RoutineHandle layout = StartCoroutine(SpawnCardLootModelsCoroutine(spawnCardsPosition, cardLootModelsList));
    co_await layout;

    if (!cardLootModelsList.empty()) {
        co_await engine::WaitSeconds{kBeforeTouchWait};
        engine::WaitUntil touched{[this] { return gameObject().engine().input().pointerHeld(); }};
        co_await touched;
        SendCardLootModelsToCardMenuIcon(cardLootModelsList);
        co_await engine::WaitSeconds{kAfterSendWait};
    }

    SetLootCamera(false);
    co_await engine::NextFrame{};
}

engine::Routine PreyAnimal::SpawnCardLootModelsCoroutine(Vector3 spawnCardsPosition,
                                                         std::vector<Ref<CardLootModel>>& cardLootModelsList) {
    std::vector<Ref<CardLootModel>> made;
    const kill_rewards::CardLoot entries = GetCardLootToSpawn();
    const int count = static_cast<int>(entries.size());
    const PersistentDataManager* saveRecord = SaveRecord();

    for (int i = 0; i < count; ++i) {
        const auto& [cardTemplate, cardAmount] = entries[static_cast<std::size_t>(i)];
        const kill_rewards::CardSlot slot = kill_rewards::CardLootSlot(i, count);

        engine::GameObject& copy = engine::Instantiate(cardTemplate, spawnCardsPosition, math::Identity());
        auto card = copy.GetComponent<CardLootModel>();
        if (!card) {
            engine::Log::Warning("card loot template \"" + cardTemplate->id + "\" carries no CardLootModel");
            engine::Destroy(copy);
            continue;
        }
        // The copy carries the amount; the template stays as it is.
        card->amount = cardAmount;
        // Whether the kind is new is settled now, before any count of this or another card changes its record.
        const PersistentDataManager::CardRef record = saveRecord ? saveRecord->GetAnimalCardData(card->animalType) : nullptr;
        const bool isNew = record && CardLootModel::IsNewCard(*record);

        const CameraAxes view = MainCameraAxes(spawnCardsPosition);
        engine::Transform& t = copy.transform();
        t.setForward(view.forward);
        t.setLocalScale(Vector3(0.f));
        tween::Scale(t, slot.scale, kCardGrowTime);
        tween::Move(t, kill_rewards::CardLootSlotPosition(slot, view.position, view.forward, view.up, view.right),
                    kCardMoveTime);
        const Ref<CardLootModel> ref(card);
        tween::LocalRotate(t, Vector3{0.f, kCardSpinDegrees, 0.f}, kCardSpinTime, engine::RotateMode::LocalAxisAdd)
            .SetEase(engine::Ease::OutQuad)
            .OnComplete([ref, isNew] {
                if (ref && isNew) ref->PresentNewCard();
            });
        made.push_back(ref);
    }
    cardLootModelsList.insert(cardLootModelsList.end(), made.begin(), made.end());
    return CountCardLootModelsAfterTheSpin(std::move(made));
}

engine::Routine PreyAnimal::CountCardLootModelsAfterTheSpin(std::vector<Ref<CardLootModel>> cards) {
    co_await engine::WaitSeconds{kCardSpinTime};
    for (const Ref<CardLootModel>& card : cards)
        if (card) card->GetCards();
    co_await engine::NextFrame{};
}

std::vector<std::pair<engine::TemplateRef, int>> PreyAnimal::GetCardLootToSpawn() const {
    if (!animalSettings) return {};
    std::vector<engine::TemplateRef> packMemberCards;
    const GameManager* game = Game();
    if (const PersistentDataManager* saveRecord = SaveRecord())
        for (const auto& member : saveRecord->persistentData.currentPackAnimalCardDatasList) {
            const engine::Asset<AnimalSettings> kind = member ? game->GetAnimalSettingsOfType(member->animalType) : nullptr;
            packMemberCards.push_back(kind && !kind->cardLoot.empty() ? kind->cardLoot.front().cardPrefab : nullptr);
        }
    engine::Engine& engine = gameObject().engine();
    const bool minimapUnlocked = engine.prefs().GetInt(PrefKeys::kMinimap, 0) != 0;
    return kill_rewards::RollCardLoot(animalSettings->cardLoot, packMemberCards, minimapUnlocked, engine.random(),
                                      animalSettings->displayName);
}

void PreyAnimal::SendCardLootModelsToCardMenuIcon(std::vector<Ref<CardLootModel>>& cardLootModelsList) {
    auto orchestrator = GameplayManager2::Instance();
    Ref<engine::CanvasGroup> button;
    if (orchestrator) {
        orchestrator->ToggleCardsMenuButton(true, true);
        button = orchestrator->cardsMenuButtonCanvasGroup;
        if (button) button->interactable = false;
    }

    engine::Camera* camera = engine::Camera::main();
    std::optional<Vector3> end;
    if (camera && button) {
        const Vector3 screen = button->transform().position();
        end = camera->ScreenToWorldPoint(Vector3{screen.x, screen.y, kCardsButtonDepth});
    } else if (camera) {
        end = camera->ViewportToWorldPoint(Vector3{0.5f, 0.5f, kCardsButtonDepth});
    }

    engine::Random& random = gameObject().engine().random();
    for (std::size_t i = 0; i < cardLootModelsList.size(); ++i) {
        const Ref<CardLootModel>& card = cardLootModelsList[i];
        if (!card) continue;
        const float flight = random.Range(kCardFlightMin, kCardFlightMax);
        card->HideStuff();
        engine::Transform& t = card->transform();
        const Vector3 to = end.value_or(t.position());
        // The first two cards curve toward the button in mirror-image arcs; the others fly straight.
        const engine::Ease easeX = i == 0 ? engine::Ease::OutQuad : (i == 1 ? engine::Ease::InQuad : engine::Ease::Linear);
        const engine::Ease easeY = i == 0 ? engine::Ease::InQuad : (i == 1 ? engine::Ease::OutQuad : engine::Ease::Linear);
        tween::LocalRotate(t, Vector3{0.f, 0.f, -kCardSpinDegrees}, flight, engine::RotateMode::LocalAxisAdd)
            .SetEase(engine::Ease::Linear);
        tween::Scale(t, kCardFlightScale, flight).SetEase(engine::Ease::Linear);
        tween::MoveX(t, to.x, flight).SetEase(easeX);
        tween::MoveY(t, to.y, flight).SetEase(easeY);
        tween::MoveZ(t, to.z, flight).SetEase(engine::Ease::OutQuad).OnComplete(
            [object = Ref<engine::GameObject>(&card->gameObject())] { OnCardReachedCardsButton(object); });
    }
}
