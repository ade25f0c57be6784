/*
 * Runs the hunting pack and the screen around it: it spawns the members from the saved pack, hands
 * joystick input to the current one, and drives the return home, the home-button tutorial,
 * recruiting and the on-screen prompts. Awake reads the stored progress and makes sure the saved
 * pack has its first member; Start then builds the pack from that list, unless the tutorial is
 * pending. Position in `predators` carries meaning: the front entry is the leader, and the index
 * sets a follower's place in the formation. Static events from pack members and caves come back
 * through subscriptions that hold a checked reference to this object. Delayed work does the same,
 * so a callback that fires after the scene has gone does nothing.
 */
#include "world/GameplayManager2.h"

#include <algorithm>
#include <memory>
#include <string>

#include "animals/BiteUI.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/UiTweens.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "framework/Utils.h"
#include "ui/CardsMenu.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "ui/ObjectiveMarker.h"
#include "world/CameraBehaviour.h"
#include "world/EnvironmentGenerator.h"
#include "world/HomeCave.h"
#include "world/Medal.h"

using engine::Quaternion;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// Switches the member's controller off while its body takes the pose, then on again.
void PlaceMember(PredatorAnimal& member, const Vector3& position, const Quaternion& rotation) {
    // Tells whether there is a controller, not whether it was enabled: after the move a controller
    // is switched on whatever its state was before.
    const bool hadController = static_cast<bool>(member.controller);
    if (hadController) member.controller->setEnabled(false);
    member.body().SetPositionAndRotation(position, rotation);
    if (hadController) member.controller->setEnabled(true);
}

// A saved leader position the pack may start from: over the world's ground and not under it (a pack that fell
// off the world, or a damaged record, would start in the fall).
constexpr float kSavedPoseGroundTolerance = 0.5f;
bool StandsOnTheWorld(const Vector3& p) {
    const engine::Ref<engine::Terrain> terrain = engine::Terrain::activeTerrain();
    // Without an active terrain there is nothing to measure against, so any saved position is
    // accepted.
    if (!terrain) return true;
    const Vector3 local = p - terrain->GetPosition();
    const Vector3 size = terrain->terrainData.size();
    // Written as a negated "inside" test so that a NaN coordinate from a damaged record is
    // refused: each comparison with NaN is false, and the negation turns that into a return of
    // false.
    if (!(local.x >= 0.f && local.x <= size.x && local.z >= 0.f && local.z <= size.z)) return false;
    // The sampled height counts from the terrain's own base, hence the added y. With the base at 0
    // and a ground height of 12, a saved y of 11.6 passes and 11.4 does not. A NaN y fails too.
    return p.y >= terrain->GetPosition().y + terrain->SampleHeight(p) - kSavedPoseGroundTolerance;
}

// The camera rig's starting offset turned by the leader's heading.
Vector3 TurnedStartDiff(const CameraBehaviour& rig, const Quaternion& leaderRotation) {
    // With the leader turned half round the y axis, an offset of (0, 5, -8) becomes (0, 5, 8), so
    // the camera stays on the same side of the leader whatever its heading.
    return engine::math::Rotate(leaderRotation, rig.startDiff);
}

}  // namespace

// Pairs fields with the names the binder knows them by. The names are plain strings, so the
// compiler does not notice one that stops matching the data. Running state such as `meatCount` and
// `curPredIdx` is left out, because Awake sets it.
void GameplayManager2::DescribeFields(engine::FieldBinder<GameplayManager2>& b) {
    using G = GameplayManager2;
    b("touchJoystick", &G::touchJoystick)("joystickCanvasGroup", &G::joystickCanvasGroup);
    b("environmentGenerator", &G::environmentGenerator);
    b("preyAnimalsParent", &G::preyAnimalsParent)("camera", &G::camera)("cameraShaker", &G::cameraShaker);
    b("canvas", &G::canvas)("biteGroup", &G::biteGroup)("preyGroup", &G::preyGroup);
    b("preyLevelTxt", &G::preyLevelTxt)("preyNameTxt", &G::preyNameTxt)("totalHPTxt", &G::totalHPTxt);
    b("curHPTxt", &G::curHPTxt)("HPBar", &G::HPBar);
    b("worldInfoGroup", &G::worldInfoGroup)("worldNameText", &G::worldNameText);
    b("predators", &G::predators)("predatorLeader", &G::predatorLeader);
    b("speedLines", &G::speedLines)("currencyCounter", &G::currencyCounter);
    b("returnHomeButton", &G::returnHomeButton)("homeMedal", &G::homeMedal)("mapMedal", &G::mapMedal);
    b("homeCaves", &G::homeCaves);
    b("homeTutorialText", &G::homeTutorialText)("homeTutorialHand", &G::homeTutorialHand);
    b("homeTutorialMask", &G::homeTutorialMask);
    b("recruitPopup", &G::recruitPopup)("rewardText", &G::rewardText)("recruitPriceText", &G::recruitPriceText);
    b("bossLocation", &G::bossLocation)("bossMooseCamPos", &G::bossMooseCamPos);
    b("bossGorillaLocation", &G::bossGorillaLocation)("bossGorillaCamPos", &G::bossGorillaCamPos);
    b("bossLionLocation", &G::bossLionLocation)("bossLionCamPos", &G::bossLionCamPos);
    b("rhinoLocation", &G::rhinoLocation)("rhinoCamPos", &G::rhinoCamPos);
    b("monologueTxt", &G::monologueTxt)("choiceGroup", &G::choiceGroup);
    b("debug", &G::debug)("debugSpot", &G::debugSpot);
    b("ambienceSoundTemplate", &G::ambienceSoundTemplate);
    b("sprintMedalPrefab", &G::sprintMedalPrefab)("upgradesSettings", &G::upgradesSettings);
    b("collectMeatMenuCanvasGroup", &G::collectMeatMenuCanvasGroup);
    b("collectMeatRewardVideoButtonText", &G::collectMeatRewardVideoButtonText);
    b("collectMeatRewardVideoMultiplier", &G::collectMeatRewardVideoMultiplier);
    b("guardPandaPrefab", &G::guardPandaPrefab)("dialogueBoxPrefab", &G::dialogueBoxPrefab);
    b("objectiveMarker", &G::objectiveMarker)("blackWolfObjectiveMarker", &G::blackWolfObjectiveMarker);
    b("objectiveMarkerArrowRightLimit", &G::objectiveMarkerArrowRightLimit);
    b("objectiveMarkerArrowUpLimit", &G::objectiveMarkerArrowUpLimit);
    b("objectiveMarkerArrowLeftLimit", &G::objectiveMarkerArrowLeftLimit);
    b("objectiveMarkerArrowDownLimit", &G::objectiveMarkerArrowDownLimit);
    b("cardsMenu", &G::cardsMenu)("mainCanvasGroup", &G::mainCanvasGroup)("redDot", &G::redDot);
    b("settingsButton", &G::settingsButton)("cardLootModelsCamera", &G::cardLootModelsCamera);
    b("cardsMenuButtonAnimator", &G::cardsMenuButtonAnimator);
    b("cardsMenuButtonCanvasGroup", &G::cardsMenuButtonCanvasGroup);
}

// Null until a game manager with a data manager exists. The pointer is borrowed from the game
// manager, so callers fetch it again for each use instead of storing it.
PersistentDataManager* GameplayManager2::persistentDataManager() const {
    return GameManager::instance ? GameManager::instance->persistentDataManager.get() : nullptr;
}

engine::PreferenceStore& GameplayManager2::prefs() const { return gameObject().engine().prefs(); }

// ---- creation and scene start ----

void GameplayManager2::Awake() {
    // The hook is a static function that looks the orchestrator up when called, so no pointer to
    // this object stays behind in it.
    AnimalCardData::onLevelSet = &GameplayManager2::OnCardLevelSet;
    SubscribeToEvents();
    engagedPreys.Clear();
    curPredIdx = 0;
    curPredator = predators.empty() ? Ref<PredatorAnimal>() : predators.front();
    SetupJoystickCallback();
    if (joystickCanvasGroup) joystickCanvasGroup->alpha = joystickHiddenAlpha;
    engine::PreferenceStore& store = prefs();
    // Read before SetupObjectiveMarkers runs below, since the black-wolf check compares this
    // amount with the wolf's price.
    meatCount = store.GetInt(PrefKeys::kMeat, 0);
    isHomeEnabled = store.GetInt(PrefKeys::kHomeEnabled, 0) != 0;
    isHomeButtonTutorial = false;
    if (currencyCounter) currencyCounter->Setup();
    isBossMooseCleared = store.GetInt(PrefKeys::kIsBossMooseCleared, 0) != 0;
    isBossGorillaCleared = store.GetInt(PrefKeys::kIsBossGorillaCleared, 0) != 0;
    isBossLionCleared = store.GetInt(PrefKeys::kIsBossLionCleared, 0) != 0;
    isRhinoCleared = store.GetInt(PrefKeys::kIsRhinoCleared, 0) != 0;
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(ambienceSoundTemplate, true);
    hasFirstKill = store.GetInt(PrefKeys::kHasFirstKill, 0) != 0;
    // An index outside the scene's list leaves `curHomeCave` as it was and logs a warning. That is
    // why the users of `curHomeCave` test it before reading its spawn point.
    const int caveIndex = store.GetInt(PrefKeys::kHomeCaveIndex, 0);
    if (caveIndex >= 0 && static_cast<std::size_t>(caveIndex) < homeCaves.size())
        curHomeCave = homeCaves[static_cast<std::size_t>(caveIndex)];
    else
        engine::Log::Warning("GameplayManager2: no home cave at homeCaveIndex " + std::to_string(caveIndex) +
                             " (the scene lists " + std::to_string(homeCaves.size()) + ")");
    UpdateHomeCaveIcons();
    SetupCollectMeatMenu();
    collectMeatGroupsAmount = 1;
    SetupObjectiveMarkers();
    // Has to happen in Awake: Start spawns the pack from the saved list, and on a first run this
    // call is what puts the alpha into that list.
    UnlockStartingAnimal(AnimalSettings::Type::AlphaWolf);
}

// With the tutorial pending, the members placed in the scene stay as they are. Setting
// `alreadySettedUpFirstPack` then makes a later ResetPack rebuild the pack where the leader
// stands, instead of at a saved or home position.
void GameplayManager2::Start() {
    if (prefs().GetInt(PrefKeys::kTutorial, PrefKeys::kTutorialDefault) != 0) {
        alreadySettedUpFirstPack = true;
        return;
    }
    ResetPack();
    // A pack not restored to its saved place is taken to start in the home cave, so the entry is
    // reported by hand. Without it `isInCave` would stay false, and the first exit would be
    // ignored and show no world name.
    if (!PackShouldSpawnInLastSavedLocation() && predatorLeader) OnPredatorAnimalEnteredHomeCave(*predatorLeader);
}

// Stores the leader's pose at quitting, which PackShouldSpawnInLastSavedLocation can pick up at
// the next start.
void GameplayManager2::OnApplicationQuit() {
    SingletonMB::OnApplicationQuit();
    SaveLastPredatorLeaderPosition();
}

void GameplayManager2::OnDestroySpecific() { UnsubscribeFromEvents(); }

// Drops earlier subscriptions first, so calling it twice does not make each event arrive twice.
// The events are static and can outlive this object, so the handlers hold a Ref and test it before
// use.
void GameplayManager2::SubscribeToEvents() {
    UnsubscribeFromEvents();
    const Ref<GameplayManager2> self(this);
    chasingSub_ = PredatorAnimal::onStartedChasingState.Add([self](PredatorAnimal& p) {
        if (self) self->OnPredatorAnimalStartedChasingState(p);
    });
    freeMoveSub_ = PredatorAnimal::onStartedFreeMovementState.Add([self](PredatorAnimal& p) {
        if (self) self->OnPredatorAnimalStartedFreeModeState(p);
    });
    caveEnterSub_ = HomeCave::onPredatorAnimalEnteredCave.Add([self](PredatorAnimal& p) {
        if (self) self->OnPredatorAnimalEnteredHomeCave(p);
    });
    caveExitSub_ = HomeCave::onPredatorAnimalExitedCave.Add([self](PredatorAnimal& p) {
        if (self) self->OnPredatorAnimalExitedHomeCave(p);
    });
}

// The ids go back to 0 after removal, so a second call, such as the one at the top of
// SubscribeToEvents, does not remove by an old id again.
void GameplayManager2::UnsubscribeFromEvents() {
    PredatorAnimal::onStartedChasingState.Remove(chasingSub_);
    PredatorAnimal::onStartedFreeMovementState.Remove(freeMoveSub_);
    HomeCave::onPredatorAnimalEnteredCave.Remove(caveEnterSub_);
    HomeCave::onPredatorAnimalExitedCave.Remove(caveExitSub_);
    chasingSub_ = freeMoveSub_ = caveEnterSub_ = caveExitSub_ = 0;
}

// ---- joystick ----

void GameplayManager2::SetupJoystickCallback() {
    if (!touchJoystick) return;
    // Assigned, not added: setting it up again replaces the earlier callback. OnJoystickExecuted
    // then splits the calls into releases and moves by `ended()`.
    touchJoystick->onJoystickExecuted = [self = Ref<GameplayManager2>(this)](engine::TouchJoystick& joystick,
                                                                             Vector2 direction) {
        if (self) self->OnJoystickExecuted(joystick, direction);
    };
}

// Ends a drag in progress by hand: the current member gets a release with a zero direction and the
// stored directions of the whole pack are cleared. Otherwise a member could go on in its last
// direction while the joystick is off.
void GameplayManager2::DisableJoystick() {
    if (touchJoystick) touchJoystick->gameObject().SetActive(false);
    if (curPredator) curPredator->OnInputtedJoystickRelease(Vector2{0.f});
    ClearPackJoystickDirections();
}

void GameplayManager2::EnableJoystick() {
    if (touchJoystick) touchJoystick->gameObject().SetActive(true);
    // The joystick comes back active but at its hidden alpha; the first move through
    // OnMovingJoystick makes it visible.
    if (joystickCanvasGroup) joystickCanvasGroup->alpha = joystickHiddenAlpha;
}

// Asks for the state in the hierarchy, so a joystick under an inactive parent counts as off too.
// ToggleCardsMenuButton relies on this to decide whether its button may show.
bool GameplayManager2::JoystickEnabled() const {
    return touchJoystick && touchJoystick->gameObject().activeInHierarchy();
}

engine::Ref<TouchJoystickSprint> GameplayManager2::joystickSprint() const {
    return touchJoystick ? touchJoystick->GetComponent<TouchJoystickSprint>() : nullptr;
}

void GameplayManager2::OnJoystickExecuted(engine::TouchJoystick& joystick, Vector2 joystickDirectionVector) {
    if (joystick.ended())
        OnReleasedJoystick(joystickDirectionVector);
    else
        OnMovingJoystick(joystickDirectionVector);
}

void GameplayManager2::OnReleasedJoystick(Vector2 joystickDirectionVector) {
    if (joystickCanvasGroup) joystickCanvasGroup->alpha = joystickHiddenAlpha;
    if (curPredator) curPredator->OnInputtedJoystickRelease(joystickDirectionVector);
    // A move writes the direction to the current member alone, but `curPredator` can change during
    // a drag, so the release clears the direction of the whole pack.
    ClearPackJoystickDirections();
}

void GameplayManager2::OnMovingJoystick(Vector2 joystickDirectionVector) {
    ToggleJoystickVisible(true);
    if (curPredator) curPredator->joystickDir = joystickDirectionVector;
}

void GameplayManager2::ToggleJoystickVisible(bool on) {
    if (!joystickCanvasGroup) return;
    joystickCanvasGroup->alpha = joystickHiddenAlpha;
    if (on) joystickCanvasGroup->alpha = joystickShownAlpha;
}

void GameplayManager2::ClearPackJoystickDirections() {
    for (const auto& member : predators)
        if (member) member->joystickDir = Vector2{0.f};
}

// ---- return-home button, collect-meat menu ----

void GameplayManager2::ToggleReturnHomeButton(bool on) {
    if (returnHomeButton) returnHomeButton->gameObject().SetActive(on);
}

void GameplayManager2::ToggleCollectMeatMenu(bool on) {
    if (!collectMeatMenuCanvasGroup) return;
    collectMeatMenuCanvasGroup->gameObject().SetActive(on);
    // Opening the menu also restores the input that a press on the reward-video button switches
    // off.
    collectMeatMenuCanvasGroup->interactable = on;
    engine::tween::Fade(*collectMeatMenuCanvasGroup, on ? 1.f : 0.f, collectMenuFadeTime);
}

void GameplayManager2::SetupCollectMeatMenu() {
    // A multiplier of 3 reads "x3". This is the label; the number of groups granted after a
    // watched video comes from `collectMeatGroupsAfterVideo`.
    if (collectMeatRewardVideoButtonText)
        collectMeatRewardVideoButtonText->text = "x" + std::to_string(collectMeatRewardVideoMultiplier);
    ToggleCollectMeatMenu(false);
}

void GameplayManager2::OnPressedCollectMeatButton() {
    // Put back to one group, so a larger amount left by an earlier video does not carry over. It
    // is set before `readyToCollectMeat` goes up, so whoever reacts to the flag finds the right
    // amount.
    collectMeatGroupsAmount = 1;
    ToggleCollectMeatMenu(false);
    readyToCollectMeat = true;
}

void GameplayManager2::OnPressedCollectMeatRewardVideoButton() {
    Utils::StartCoroutine(OnPressedCollectMeatRewardVideoButtonCoroutine());
}

engine::Routine GameplayManager2::OnPressedCollectMeatRewardVideoButtonCoroutine() {
    // Runs on the game manager's host: every use of this object re-checks that it still exists.
    const Ref<GameplayManager2> self(this);
    // Blocks further presses while the video runs; a second press would start another copy of this
    // routine.
    if (self->collectMeatMenuCanvasGroup) self->collectMeatMenuCanvasGroup->interactable = false;
    // Shared between this routine and the video's callback, so the flag lives as long as either of
    // them holds it.
    auto watched = std::make_shared<bool>(false);
    // The video routine is started in a statement of its own: GCC 12 destroys temporaries of a co_await
    // expression twice, which would release `watched` early.
    engine::RoutineHandle video =
        GameManager::instance->StartCoroutine(Utils::WatchRewardVideoCoroutine([watched] { *watched = true; }));
    co_await video;
    if (!self) co_return;
    // The callback has set the flag only if the video was reported as watched. In the other case
    // the amount stays unchanged and the routine goes straight on to close the menu and release
    // the meat.
    if (*watched) {
        self->collectMeatGroupsAmount = collectMeatGroupsAfterVideo;
        co_await engine::WaitSeconds{collectAfterVideoDelay};
        if (!self) co_return;
    }
    self->OnPressedAnyCollectMeatButton();
}

void GameplayManager2::OnPressedAnyCollectMeatButton() {
    ToggleCollectMeatMenu(false);
    readyToCollectMeat = true;
}

// ---- failed hunt ----

void GameplayManager2::HuntFailed() {
    // The fail camera needs the leader's pelvis and a camera rig. If either is missing the view
    // stays as it is, and the rest of the failed hunt still runs.
    if (predatorLeader && predatorLeader->puppetPelvis)
        if (auto rig = CameraBehaviour::Instance()) rig->StartFailCam(predatorLeader->puppetPelvis);
    // A copy: a member's letting go may not change the list, but nothing here relies on that.
    const auto members = predators;
    // The members let go before the prey is told to flee, so it does not set off with the pack
    // still attached. They also let go when there is no prey to send away.
    for (const auto& member : members)
        if (member) member->Detach();
    if (!preyAnimal) return;
    preyAnimal->Flee();
    if (preyAnimal->isBoss) ScheduleBossReset(preyAnimal);
}

void GameplayManager2::ScheduleBossReset(Ref<PreyAnimal> boss) {
    // The reset is for the boss that escaped: by the time it runs the orchestrator may hold another prey.
    Utils::InvokeAfterDelay(
        [boss] {
            // Tested when the delay is over, because the boss may have been destroyed in the
            // meantime.
            if (boss) boss->ChangeState(boss->BossReset());
        },
        bossResetDelay, false, engine::Ref<engine::Object>(boss.get()));
}

// ---- bite button ----

void GameplayManager2::Bite() {
    // The bar's pointer is stopped first, as its position decides the result; without a bar the
    // bite counts as 0. Both input flags then go off, so one press gives one bite until something
    // else switches the group on again.
    auto bar = biteGroup ? biteGroup->gameObject().GetComponent<BiteUI>() : nullptr;
    const int result = bar ? bar->StopPointer() : 0;
    if (biteGroup) {
        biteGroup->interactable = false;
        biteGroup->blocksRaycasts = false;
    }
    if (result == BiteUI::headShotResult) {
        Utils::InvokeAfterDelay(
            [self = Ref<GameplayManager2>(this)] {
                // The biter is looked up when the delay ends, not at the press, so if the current
                // member changes in between, the new one bites.
                if (self && self->curPredator) self->curPredator->Bite(BiteUI::headShotResult);
            },
            headShotBiteDelay, false, Ref<engine::Object>(this));
    } else if (curPredator) {
        curPredator->Bite(result);
    }
    // Recorded at the press whatever the result was, even while a delayed head-shot bite is still
    // waiting.
    prefs().SetInt(PrefKeys::kBitten, 1);
}

// ---- return home ----

void GameplayManager2::OnPressedReturnHomeButton() {
    ReturnHome();
    Utils::OnPressedButton();
}

// A transition still under way is stopped before a new one starts, so pressing twice does not
// carry the pack home twice. The press moves nobody itself: the move is made by the transition's
// middle callback, which checks that this object still exists.
void GameplayManager2::ReturnHome() {
    if (!GameManager::instance) return;
    Utils::StopCoroutine(returnHomeTransitionCoroutine);
    returnHomeTransitionCoroutine = GameManager::instance->DoFullTransition(
        returnHomeFadeTime, returnHomeFadeTime, returnHomeFadeTime,
        [self = Ref<GameplayManager2>(this)] {
            if (self) self->OnReturnToHomeTransitionReachedMiddle();
        },
        {}, GameManager::TransitionType::Fade, {});
}

void GameplayManager2::OnReturnToHomeTransitionReachedMiddle() {
    if (auto sprint = joystickSprint()) sprint->DisableSprint();
    rotateWithSlope = false;
    // With no cave or no spawn point the pack and the camera stay where they are, but the tutorial
    // below still has to end.
    if (curHomeCave && curHomeCave->predatorLeaderSpawnPoint) {
        const Vector3 position = curHomeCave->predatorLeaderSpawnPoint->position();
        SendPredatorsToPosition(position);
        auto rig = CameraBehaviour::Instance();
        if (rig && predatorLeader) {
            // Read after the pack has been moved, so the leader already has the spawn point's
            // heading. The camera's position and `rig->diff` get the same offset; if only one were
            // set, the rig would follow with an offset that does not match where the camera
            // stands.
            const Vector3 turned = TurnedStartDiff(*rig, predatorLeader->body().rotation());
            if (camera) camera->transform().setPosition(position + turned);
            rig->diff = turned;
        }
    }
    // Outside the cave test on purpose: the tutorial has switched the joystick off, and this call
    // is what switches it on again.
    if (isHomeButtonTutorial) StopHomeButtonTutorial();
}

// Members take the spawn point's rotation, or no rotation at all without one. Their places come
// from MemberPose, so the pack arrives in formation and not piled on one point.
void GameplayManager2::SendPredatorsToPosition(Vector3 position) {
    const Quaternion rotation = curHomeCave && curHomeCave->predatorLeaderSpawnPoint
                                    ? curHomeCave->predatorLeaderSpawnPoint->rotation()
                                    : Quaternion{1.f, 0.f, 0.f, 0.f};
    for (std::size_t i = 0; i < predators.size(); ++i)
        if (predators[i]) PlaceMember(*predators[i], MemberPose(position, rotation, i), rotation);
}

// The leader's pose plus the member's formation offset, turned by the pack's heading. With the
// leader at (10, 0, 5) facing half round and an offset of (0, 0, -2), the member stands at (10, 0,
// 7). Index 0, an index past the end or an empty entry gives the leader's own position.
Vector3 GameplayManager2::MemberPose(const Vector3& leaderPosition, const Quaternion& rotation,
                                     std::size_t index) const {
    if (index == 0 || index >= predators.size() || !predators[index]) return leaderPosition;
    const Vector3 offset = PredatorAnimal::FormationOffset(predators[index]->offsets, static_cast<int>(index),
                                                           static_cast<int>(predators.size()));
    return leaderPosition + engine::math::Rotate(rotation, offset);
}

// Works as a pair with the chasing handler below: the button hides when the leader starts a chase
// and returns when it moves freely, provided the home medal has been collected. State changes of
// followers are ignored.
void GameplayManager2::OnPredatorAnimalStartedFreeModeState(PredatorAnimal& predatorAnimal) {
    if (isHomeEnabled && predatorLeader.get() == &predatorAnimal) ToggleReturnHomeButton(true);
}

void GameplayManager2::OnPredatorAnimalStartedChasingState(PredatorAnimal& predatorAnimal) {
    if (predatorLeader.get() == &predatorAnimal) ToggleReturnHomeButton(false);
}

// ---- medals and the home-button tutorial ----

void GameplayManager2::GetHomeMedal() {
    // The flag and the stored setting are changed together, so the button is available now and
    // after a restart. The tutorial that follows keeps the joystick off until the return home has
    // reached its middle.
    isHomeEnabled = true;
    prefs().SetInt(PrefKeys::kHomeEnabled, 1);
    ToggleReturnHomeButton(true);
    StartHomeButtonTutorial();
}

void GameplayManager2::ShowHomeTutorialPieces(bool on) {
    isHomeButtonTutorial = on;
    // Walks pointers to the fields, so no reference is copied, and a piece the scene leaves empty
    // is skipped.
    for (auto* piece : {&homeTutorialMask, &homeTutorialHand, &homeTutorialText})
        if (*piece) (*piece)->SetActive(on);
}

void GameplayManager2::StartHomeButtonTutorial() {
    ShowHomeTutorialPieces(true);
    ToggleCardsMenuButton(false, false);
    DisableJoystick();
}

void GameplayManager2::StopHomeButtonTutorial() {
    ShowHomeTutorialPieces(false);
    // The request comes while the joystick is still off, so the button waits for the leader's next stop.
    ToggleCardsMenuButton(true, false);
    EnableJoystick();
}

void GameplayManager2::GenerateHomeMedal() {
    if (homeMedal)
        if (auto medal = homeMedal->GetComponent<Medal>()) medal->Spawn();
}

void GameplayManager2::GenerateMapMedal() {
    if (mapMedal)
        if (auto medal = mapMedal->GetComponent<Medal>()) medal->Spawn();
}

// ---- caves and regions ----

void GameplayManager2::OnPredatorAnimalEnteredHomeCave(PredatorAnimal& predatorAnimal) {
    if (predatorLeader.get() == &predatorAnimal && !isInCave) isInCave = true;
}

// Counts only after an entry by the leader, so repeated exit events show the name once. The name
// comes from the stored home cave index, not from the cave that was left, and an index without a
// world name shows nothing.
void GameplayManager2::OnPredatorAnimalExitedHomeCave(PredatorAnimal& predatorAnimal) {
    if (predatorLeader.get() != &predatorAnimal || !isInCave) return;
    isInCave = false;
    if (auto home = WorldIdToWorldName(prefs().GetInt(PrefKeys::kHomeCaveIndex, 0))) ShowWorldNameText(*home);
}

int GameplayManager2::WorldNameToWorldId(WorldName worldName) { return static_cast<int>(worldName); }

// The range is checked before the cast, since a stored number could be anything and casting it
// unchecked would give a WorldName that matches no entry.
std::optional<WorldName> GameplayManager2::WorldIdToWorldName(int worldId) {
    if (worldId < 0 || worldId >= static_cast<int>(kWorldNameIds.size())) return std::nullopt;
    return static_cast<WorldName>(worldId);
}

void GameplayManager2::ShowWorldNameText(WorldName worldName) {
    if (worldNameText) worldNameText->text = WorldDisplayName(worldName);
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(GameManager::instance->audioManager->onShowZoneNameSoundTemplate);
    if (!worldInfoGroup) return;
    const Ref<engine::CanvasGroup> group = worldInfoGroup;
    // A banner shown while another is up takes over: the earlier one's pending fades would hide it early.
    Utils::StopCoroutine(bannerFadeIn_);
    Utils::StopCoroutine(bannerFadeOut_);
    engine::tween::Kill(*group);
    bannerFadeIn_ = Utils::InvokeAfterDelay([group] { if (group) engine::tween::Fade(*group, 1.f, bannerFadeTime); },
                                            bannerFadeInDelay, false, group);
    // Both delays count from this call. With a fade-in delay of 1, a fade time of 0.5 and a
    // fade-out delay of 4, the banner would be fully visible for 2.5 seconds, so the fade-out
    // delay must exceed the other two together.
    bannerFadeOut_ = Utils::InvokeAfterDelay([group] { if (group) engine::tween::Fade(*group, 0.f, bannerFadeTime); },
                                             bannerFadeOutDelay, false, group);
}

void GameplayManager2::UpdateHomeCaveIcons() {
    for (const auto& cave : homeCaves)
        if (cave) cave->UpdateHomeIcon();
}

// Points the minimap at the entrance of the next cave in the list; the stored home index is not
// changed here. With three caves, index 1 leads to cave 2, while index 2 has no next one and
// returns.
void GameplayManager2::MigrateToNewHome() {
    const int i = prefs().GetInt(PrefKeys::kHomeCaveIndex, 0);
    // The negative test has to come first: -1 converted to size_t and increased by one wraps round
    // to 0, which would pass the second test.
    if (i < 0 || static_cast<std::size_t>(i) + 1 >= homeCaves.size()) return;
    const auto& next = homeCaves[static_cast<std::size_t>(i) + 1];
    auto minimap = Minimap::Instance();
    if (!minimap || !next || !next->outsideCaveTriggerHandler) return;
    minimap->SetDestination(next->outsideCaveTriggerHandler->transform());
}

// ---- recruit, reward text, black-wolf marker ----

void GameplayManager2::Recruit() {
    // Only the stranger whose chat is open, and only once: its recruit ends the chat.
    const Ref<PredatorAnimal> candidate = recruitCandidate;
    if (!candidate || !candidate->IsChatting()) return;
    const int price = candidate->priceToBuy;
    // A negative price is refused because subtracting it would add meat. Having exactly the price
    // is enough.
    if (price < 0 || meatCount < price) return;
    Utils::OnPressedButton();
    meatCount -= price;
    prefs().SetInt(PrefKeys::kMeat, meatCount);
    if (currencyCounter) currencyCounter->UpdateCurrencyText(false);
    // Cleared before the state change, so a second press finds no candidate and pays nothing.
    recruitCandidate = {};
    // The pop-in may still be running; it would scale the pop-up back up.
    candidate->recruitTween.Kill(false);
    candidate->ChangeState(candidate->Recruit());
    if (recruitPopup) {
        recruitPopup->transform().setLocalScale(Vector3{0.f});
        recruitPopup->SetActive(false);
    }
}

void GameplayManager2::ShowRewardText(const std::string& text, float time) {
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(
            GameManager::instance->audioManager->gainedPackMemberSoundTemplate);
    if (!rewardText) return;
    if (auto label = rewardText->GetComponent<engine::Text>()) label->text = text;
    rewardText->SetActive(true);
    engine::Transform& t = rewardText->transform();
    // A text shown while another is up takes over: the earlier one's pending hide would end it early.
    engine::tween::Kill(t);
    t.setLocalScale(Vector3{0.f});
    engine::tween::Scale(t, 1.f, rewardTextScaleTime).SetEase(engine::Ease::OutBack);
    // Captured by value for the callback below, which may run after this object has gone.
    const Ref<engine::GameObject> object = rewardText;
    // Queued at once, with its delay counted from now, so `time` includes the pop-in. With a time
    // of 2 and a scale time of 0.5, the text stands at full size for 1.5 seconds before it
    // shrinks.
    engine::tween::Scale(t, 0.f, rewardTextScaleTime)
        .SetEase(engine::Ease::InBack)
        .SetDelay(time)
        .OnComplete([object] {
            if (object) object->SetActive(false);
        });
}

// The cheap tests come before GetWolf, which searches the scene. The marker is due once the meat
// covers the price, as long as the wolf has not been bought and the marker has not been shown
// since this object was created.
bool GameplayManager2::ShouldShowBlackWolfMarker() const {
    if (!Preloader::config || !Preloader::config->objectiveMarkerEnabled || showedBlackWolfMarker) return false;
    if (prefs().GetInt(PrefKeys::BoughtKey(PrefKeys::kBlackWolfStrangerName), 0) != 0) return false;
    auto wolf = GetWolf(blackWolfDisplayName);
    return wolf && meatCount >= wolf->priceToBuy;
}

void GameplayManager2::ShowBlackWolfMarker() {
    auto wolf = GetWolf(blackWolfDisplayName);
    // Leaves `showedBlackWolfMarker` false when the wolf is not in the scene, so a later check can
    // still show the marker.
    if (!wolf) return;
    if (blackWolfObjectiveMarker) {
        blackWolfObjectiveMarker->objectiveObject = Ref<engine::GameObject>(&wolf->body().gameObject());
        blackWolfObjectiveMarker->gameObject().SetActive(true);
    }
    ShowRewardText(blackWolfRewardText, blackWolfRewardTextTime);
    showedBlackWolfMarker = true;
}

void GameplayManager2::CheckIfShouldShowBlackWolfMarker() {
    if (ShouldShowBlackWolfMarker()) ShowBlackWolfMarker();
}

// Both markers are hidden before the check, which may turn the black-wolf one on again; the other
// way round it would be hidden at once.
void GameplayManager2::SetupObjectiveMarkers() {
    if (objectiveMarker) objectiveMarker->gameObject().SetActive(false);
    if (blackWolfObjectiveMarker) blackWolfObjectiveMarker->gameObject().SetActive(false);
    CheckIfShouldShowBlackWolfMarker();
}

// ---- cards button ----

void GameplayManager2::ToggleCardsMenuButton(bool on, bool forceOn) {
    if (!cardsMenuButtonCanvasGroup) return;
    engine::GameObject& button = cardsMenuButtonCanvasGroup->gameObject();
    // A request to show while the joystick is off hides the button instead, unless `forceOn` is
    // set.
    if (!on || (!JoystickEnabled() && !forceOn)) {
        button.SetActive(false);
        return;
    }
    // Comes after the hiding branch, so during the tutorial the button can still be hidden but a
    // request to show it changes nothing.
    if (prefs().GetInt(PrefKeys::kTutorial, PrefKeys::kTutorialDefault) != 0) return;
    button.SetActive(true);
    if (cardsMenuButtonAnimator) Utils::PlayAnimationFromStart(*cardsMenuButtonAnimator, cardsButtonPunchState);
    UpdateAnimalCardButtonRedDot();
}

void GameplayManager2::UpdateAnimalCardButtonRedDot() {
    if (redDot) redDot->SetActive(AnimalCardUpgradeOrUnlockAvailable(false));
}

// True when at least one kind that has both settings and a card reports something available. A
// kind lacking either is skipped, and without a game manager or saved data the answer is false.
bool GameplayManager2::AnimalCardUpgradeOrUnlockAvailable(bool considerCoinPrice) const {
    PersistentDataManager* data = persistentDataManager();
    if (!GameManager::instance || !data) return false;
    bool any = false;
    for (const auto& settings : GameManager::instance->animalSettingsList) {
        if (!settings) continue;
        const auto card = data->GetAnimalCardData(settings->type);
        if (card && settings->AnimalCardUpgradeOrUnlockAvailable(*card, considerCoinPrice, meatCount)) any = true;
    }
    return any;
}

void GameplayManager2::OnPressedCardsMenuButton() {
    if (cardsMenu) cardsMenu->Activate();
    Utils::OnPressedButton();
}

// ---- roster ----

void GameplayManager2::ResetPack() {
    UpdatePackSpawnPosition();
    DestroyPack();
    SpawnPack();
    SetupCamera();
    alreadySettedUpFirstPack = true;
}

// The ground test stands last because it reads the saved position, which the earlier conditions
// have shown to be present.
bool GameplayManager2::PackShouldSpawnInLastSavedLocation() const {
    const PersistentDataManager* data = persistentDataManager();
    return Preloader::config && Preloader::config->rememberLastPosition && data &&
           data->persistentData.alreadySavedOneLastPredatorLeaderPosition &&
           data->persistentData.lastPredatorLeaderPosition && data->persistentData.lastPredatorLeaderRotation &&
           StandsOnTheWorld(data->persistentData.lastPredatorLeaderPosition->ToVector3());
}

// A rebuilt pack takes the old leader's place. The first pack takes the saved pose if that is
// usable, otherwise the home cave's spawn point. If none applies, the pose keeps its earlier
// value.
void GameplayManager2::UpdatePackSpawnPosition() {
    if (alreadySettedUpFirstPack && predatorLeader) {
        packSpawnPosition = predatorLeader->body().position();
        packSpawnRotation = predatorLeader->body().rotation();
    } else if (PackShouldSpawnInLastSavedLocation()) {
        // Read without further checks: PackShouldSpawnInLastSavedLocation has just confirmed that
        // the data manager, the position and the rotation exist.
        const PersistentData& saved = persistentDataManager()->persistentData;
        packSpawnPosition = saved.lastPredatorLeaderPosition->ToVector3();
        packSpawnRotation = saved.lastPredatorLeaderRotation->ToQuaternion();
    } else if (curHomeCave && curHomeCave->predatorLeaderSpawnPoint) {
        packSpawnPosition = curHomeCave->predatorLeaderSpawnPoint->position();
        packSpawnRotation = curHomeCave->predatorLeaderSpawnPoint->rotation();
    }
}

void GameplayManager2::DestroyPack() {
    // Deactivated at once, so that the leaving members' colliders do not shove the new ones this frame.
    for (const auto& member : predators) {
        if (!member) continue;
        member->gameObject().SetActive(false);
        gameObject().engine().Destroy(member->gameObject());
    }
    // Emptied along with both references, so the next member spawned lands at the front and
    // becomes the leader.
    predators.clear();
    predatorLeader = {};
    curPredator = {};
}

// Spawns in the saved order, and the first member that succeeds leads. If the first card has no
// settings it is skipped, and the second card's animal becomes the leader.
void GameplayManager2::SpawnPack() {
    PersistentDataManager* data = persistentDataManager();
    if (!data || !GameManager::instance) return;
    // A copy: spawning never changes the saved list, but the list is not ours to hold an iterator into.
    const auto pack = data->persistentData.currentPackAnimalCardDatasList;
    for (const auto& card : pack) {
        if (!card) continue;
        const auto settings = GameManager::instance->GetAnimalSettingsOfType(card->animalType);
        if (!settings) {
            engine::Log::Warning("GameplayManager2: no animal settings for the saved pack member of kind " +
                                 std::to_string(static_cast<int>(card->animalType)));
            continue;
        }
        SpawnPredatorAnimal(settings->predatorPrefab);
    }
}

// Returns null for an empty template or one without a PredatorAnimal; in the second case the
// object just made is destroyed again, so nothing stray stays in the scene.
engine::Ref<PredatorAnimal> GameplayManager2::SpawnPredatorAnimal(const engine::TemplateRef& predatorAnimalPrefab) {
    if (!predatorAnimalPrefab) return nullptr;
    engine::GameObject& object = engine::Instantiate(predatorAnimalPrefab, packSpawnPosition, packSpawnRotation);
    auto member = object.GetComponent<PredatorAnimal>();
    if (!member) {
        engine::Log::Warning("GameplayManager2: the pack template " + object.name() + " has no PredatorAnimal");
        gameObject().engine().Destroy(object);
        return nullptr;
    }
    PersistentDataManager* data = persistentDataManager();
    const auto card = data && member->animalSettings ? data->GetAnimalCardData(member->animalSettings->type) : nullptr;
    // Added before the next steps because they read the list: MemberPose needs the new index and
    // the new pack size, and the leader test looks at the front. The third member is thus placed
    // as index 2 of 3.
    predators.emplace_back(member);
    PlaceMember(*member, MemberPose(packSpawnPosition, packSpawnRotation, predators.size() - 1), packSpawnRotation);
    // The saved card's level replaces the one from the template; without a card the template's
    // level stays.
    if (card) member->level = card->level;
    // The leader also becomes the member under the joystick and keeps its initial state, while the
    // others are told to follow.
    if (PredatorAnimalIsPredatorLeader(*member)) {
        predatorLeader = member;
        curPredator = predatorLeader;
    } else {
        member->ChangeState(member->Following());
    }
    return member;
}

// Being the leader means standing first in the list, not being named by `predatorLeader`, which is
// assigned from the result of this test.
bool GameplayManager2::PredatorAnimalIsPredatorLeader(const PredatorAnimal& predatorAnimal) const {
    return !predators.empty() && predators.front().get() == &predatorAnimal;
}

// Places the camera as the return home does: the position and `rig->diff` come from one turned
// offset and have to stay in step. Without a rig or a leader nothing moves.
void GameplayManager2::SetupCamera() {
    auto rig = CameraBehaviour::Instance();
    if (!rig || !predatorLeader) return;
    const engine::Transform& body = predatorLeader->body();
    const Vector3 turned = TurnedStartDiff(*rig, body.rotation());
    if (camera) camera->transform().setPosition(body.position() + turned);
    rig->diff = turned;
}

// A locked card is unlocked, raised one level and added to the saved pack. On later starts the
// card is already unlocked, so its level is not raised again. The level stops at INT32_MAX, where
// adding one would overflow.
void GameplayManager2::UnlockStartingAnimal(AnimalSettings::Type animalType) {
    PersistentDataManager* data = persistentDataManager();
    if (!data) return;
    const auto card = data->GetAnimalCardData(animalType);
    if (!card) return;
    auto& pack = data->persistentData.currentPackAnimalCardDatasList;
    if (card->unlocked) {
        // An unlocked alpha card with an empty saved pack would leave the pack without a leader.
        if (animalType == AnimalSettings::Type::AlphaWolf && pack.empty()) data->AddPackMemberAnimalCardData(card, -1);
        return;
    }
    UnlockAnimalCard(animalType);
    card->SetLevel(card->level < INT32_MAX ? card->level + 1 : card->level);
    data->AddPackMemberAnimalCardData(card, -1);
}

// Changes the card in memory and does not call Save itself. A kind without a card is ignored.
void GameplayManager2::UnlockAnimalCard(AnimalSettings::Type type) {
    if (PersistentDataManager* data = persistentDataManager())
        if (const auto card = data->GetAnimalCardData(type)) card->unlocked = true;
}

// Answers from the saved pack, not from the living members, so it also works before the pack has
// been spawned. An empty list gives null.
PersistentDataManager::CardRef GameplayManager2::GetCurrentPackLeaderAnimalCardData() const {
    const PersistentDataManager* data = persistentDataManager();
    if (!data || data->persistentData.currentPackAnimalCardDatasList.empty()) return nullptr;
    return data->persistentData.currentPackAnimalCardDatasList.front();
}

// Hands control to the next member in the list. In a pack of three, calls from index 0 move to 1
// and then 2; the next call returns false and leaves the current member in place.
bool GameplayManager2::SetNextPredatorActive() {
    const int next = curPredIdx + 1;
    if (next < 0 || static_cast<std::size_t>(next) >= predators.size()) return false;
    curPredIdx = next;
    curPredator = predators[static_cast<std::size_t>(next)];
    return true;
}

// Compares addresses, so two members of the same kind are told apart. An animal outside the pack
// gives -1.
int GameplayManager2::getIdx(const PredatorAnimal& pred) const {
    for (std::size_t i = 0; i < predators.size(); ++i)
        if (predators[i].get() == &pred) return static_cast<int>(i);
    return -1;
}

void GameplayManager2::ResetPredator() {
    curPredIdx = 0;
    curPredator = predators.empty() ? Ref<PredatorAnimal>() : predators.front();
}

// Goes through the whole pack without stopping at a match, so with several members of one kind the
// last in the list is returned.
engine::Ref<PredatorAnimal> GameplayManager2::GetPredatorAnimalOfType(AnimalSettings::Type animalType) const {
    engine::Ref<PredatorAnimal> found;
    for (const auto& member : predators)
        if (member && member->animalSettings && member->animalSettings->type == animalType) found = member;
    return found;
}

// Searches the scene and not just the pack, which is how a stranger that has not been recruited is
// found. It matches by display name, and the last match wins.
engine::Ref<PredatorAnimal> GameplayManager2::GetWolf(const std::string& name) const {
    engine::Ref<PredatorAnimal> found;
    for (const auto& wolf : gameObject().engine().FindObjectsOfType<PredatorAnimal>())
        if (wolf->animalSettings && wolf->animalSettings->displayName == name) found = wolf;
    return found;
}

// Adds up the levels of the living members plus a bonus of one for each member beyond the second.
// Levels 2, 3, 1 and 1 give 7, and four members add 2, making 9. The sum is kept in a wider type
// and clamped, so very high levels cannot overflow the int result.
int GameplayManager2::LevelSum() const {
    long long sum = 0;
    int members = 0;
    for (const auto& member : predators) {
        if (!member) continue;
        sum += member->level;
        ++members;
    }
    if (members >= 3) sum += members - 2;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

void GameplayManager2::ToggleInputtingSprint(bool on) {
    // Every drag update calls this while the sprint is available, so it copies nothing; a member's handler
    // may change the list, which is walked by index.
    for (std::size_t i = 0; i < predators.size(); ++i)
        if (const Ref<PredatorAnimal> member = predators[i]) member->ToggleInputtingSprint(on);
}

// Shares `tweenList` with HideLevels, and each stops the other's fades first; otherwise a badge
// could be faded in and out at the same time.
void GameplayManager2::ShowLevels() {
    for (auto& tween : tweenList) tween.Kill(false);
    tweenList.clear();
    for (const auto& member : predators) {
        if (!member || !member->lvlUI) continue;
        auto group = member->lvlUI->GetComponent<engine::CanvasGroup>();
        if (!group) continue;
        // Made transparent before it is activated, so the badge does not flash at full strength
        // while the fade waits for its delay.
        group->alpha = 0.f;
        member->lvlUI->SetActive(true);
        tweenList.push_back(engine::tween::Fade(*group, 1.f, levelBadgeFadeTime).SetDelay(levelBadgeShowDelay));
    }
}

void GameplayManager2::HideLevels() {
    for (auto& tween : tweenList) tween.Kill(false);
    tweenList.clear();
    for (const auto& member : predators) {
        if (!member || !member->lvlUI) continue;
        auto group = member->lvlUI->GetComponent<engine::CanvasGroup>();
        if (!group) continue;
        const Ref<engine::GameObject> badge = member->lvlUI;
        // The badge is switched off when its fade ends, not now, so that the fade can be seen. The
        // callback holds its own reference and tests it, since the member may be gone by then.
        tweenList.push_back(engine::tween::Fade(*group, 0.f, levelBadgeFadeTime).OnComplete([badge] {
            if (badge) badge->SetActive(false);
        }));
    }
}

void GameplayManager2::SaveLastPredatorLeaderPosition() {
    PersistentDataManager* data = persistentDataManager();
    if (!data || !predatorLeader) return;
    const engine::Transform& body = predatorLeader->body();
    // Position, rotation and flag are written together before the save, because
    // PackShouldSpawnInLastSavedLocation wants all three. Without a leader the earlier record is
    // left alone.
    data->persistentData.lastPredatorLeaderPosition = Utils::ToVector3Serializable(body.position());
    data->persistentData.lastPredatorLeaderRotation = Utils::ToQuaternionSerializable(body.rotation());
    data->persistentData.alreadySavedOneLastPredatorLeaderPosition = true;
    data->Save();
}

// Static, so it finds the orchestrator at the time of the call and does nothing when there is
// none. It brings a living member up to its card's new level without a respawn; a kind not in the
// pack gets its level from the card when it is spawned.
void GameplayManager2::OnCardLevelSet(AnimalType animalType, int level) {
    auto orchestrator = Instance();
    if (!orchestrator) return;
    if (auto member = orchestrator->GetPredatorAnimalOfType(animalType)) member->level = level;
}
