/*
 * Runs two guided sequences as coroutines. On a first run Start launches ManageTuts, which watches
 * tutStage and starts a routine for each new stage; a stage names its successor as its last act,
 * and the final one clears the saved preference. The unlock tutorial, ShowUnlockTut, is separate:
 * it waits for screens to open, moves a hole in the overlay and a bobbing hand to the next target,
 * and cleans up through a scope object. Both take many scene references as optional and pass over
 * the steps whose reference is empty.
 */
#include "world/TutorialManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiTweens.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "ui/AnimalCard.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/CurrencyCounter.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/UnlockEnvironment.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
namespace tween = engine::tween;

namespace {

bool ActiveInScene(const engine::GameObject* object) { return object && object->activeInHierarchy(); }

engine::Vector3 AtPixel(Vector2 pixel) { return Vector3{pixel.x, pixel.y, 0.f}; }

// The log's line for each first-run stage as it starts, and for each step of the unlock tutorial.
constexpr const char* kStageLog[] = {"tutorial: wake the leader", "tutorial: drag to move", "tutorial: find the pup",
                                     "tutorial: done"};
// Indexed by the step given to PointWithHand, 0 to 2; ShowUnlockTut logs the last entry itself.
constexpr const char* kUnlockStepLog[] = {"tutorial: open the cards", "tutorial: pick the deer card",
                                          "tutorial: unlock the deer card", "tutorial: unlock shown"};

void LogLine(const char* line) { engine::Log::Info(line); }

// The screens the unlock tutorial waits for, looked up afresh at every check.
Ref<CardsMenu> CardsScreen() {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    // An empty Ref stands for a missing level, so callers need to test only the result.
    return level ? level->cardsMenu : Ref<CardsMenu>();
}
bool CardsScreenShown() {
    const Ref<CardsMenu> cards = CardsScreen();
    return cards && ActiveInScene(&cards->gameObject());
}
bool CardDetailShown() {
    const Ref<CardsMenu> cards = CardsScreen();
    return cards && cards->cardInfoSubMenu && ActiveInScene(&cards->cardInfoSubMenu->gameObject());
}
bool RevealShown() {
    const Ref<UnlockEnvironment> reveal = UnlockEnvironment::Instance();
    return reveal && ActiveInScene(reveal->environment.get());
}

// Ends the unlock tutorial however its routine ends: finished, stopped, or its host (the feasting wolf) gone.
struct UnlockTutorialRun {
    Ref<TutorialManager> tutorial;
    std::function<void()> end;
    UnlockTutorialRun(Ref<TutorialManager> t, std::function<void()> e) : tutorial(std::move(t)), end(std::move(e)) {}
    // Not copyable, since the destructor of a copy would run the end a second time.
    UnlockTutorialRun(const UnlockTutorialRun&) = delete;
    UnlockTutorialRun& operator=(const UnlockTutorialRun&) = delete;
    ~UnlockTutorialRun() {
        // The function captures a plain pointer to the manager, so the Ref is tested first: once
        // the manager is gone, end must not be called.
        if (tutorial && end) end();
    }
};

}  // namespace

// Run-time state such as tutStage, enteredCubTrigger and handBob_ is not bound here.
void TutorialManager::DescribeFields(engine::FieldBinder<TutorialManager>& b) {
    using T = TutorialManager;
    b("awakeTarget", &T::awakeTarget)("head", &T::head)("hand", &T::hand)("me", &T::me);
    b("hungryImgPrefab", &T::hungryImgPrefab)("movementGesture", &T::movementGesture)("pupTrigger", &T::pupTrigger);
    b("pupCam", &T::pupCam)("pup", &T::pup)("pupHead", &T::pupHead)("rewardText", &T::rewardText);
    b("monologuePos", &T::monologuePos)("monologueTxt", &T::monologueTxt)("monologueStr", &T::monologueStr);
    b("tutorialCanvas", &T::tutorialCanvas)("tutorialCanvasGroup", &T::tutorialCanvasGroup);
    b("unmaskCircle", &T::unmaskCircle)("menuButtonTransform", &T::menuButtonTransform);
    b("deerCardTransform", &T::deerCardTransform)("unlockButtonTransform", &T::unlockButtonTransform);
    b("tutorialHand", &T::tutorialHand)("handTransform1", &T::handTransform1);
    b("handTransform2", &T::handTransform2)("handTransform3", &T::handTransform3);
}

void TutorialManager::Start() {
    // Only the value 1 starts the first run. ShowTut2 writes 0 near its end, so a run broken off
    // earlier begins again from the wake-up stage.
    if (gameObject().engine().prefs().GetInt(PrefKeys::kTutorial, PrefKeys::kTutorialDefault) != 1) return;
    if (const Ref<GameplayManager2> level = GameplayManager2::Instance()) {
        // Hidden before the first stage starts; ShowUnlockTut later asks the level to show the
        // cards button.
        if (level->cardsMenuButtonCanvasGroup) level->cardsMenuButtonCanvasGroup->gameObject().SetActive(false);
        if (level->currencyCounter) level->currencyCounter->gameObject().SetActive(false);
    }
    StartCoroutine(ManageTuts());
}

// Stops the running stage before the next one starts, so two stages do not overlap. ManageTuts is
// started outside currentState and therefore goes on running.
void TutorialManager::ChangeState(engine::Routine nextState) {
    if (currentState) StopCoroutine(currentState);
    currentState = StartCoroutine(std::move(nextState));
}

float TutorialManager::HandBob(double seconds) {
    const double t = seconds / handBobPeriod;
    return static_cast<float>(1.0 - std::abs(std::fmod(t, 2.0) - 1.0));
}

// Tests for a held pointer or a live drag, not for the moment of the press, so a wait on it ends
// at once when a finger is already down.
bool TutorialManager::PrimaryPointerDown() const {
    const engine::Input& input = gameObject().engine().input();
    return input.pointerHeld() || input.joystickDrag().has_value();
}

// The mask limits the ray to wakeLayer, so colliders on other layers do not stop it. Without a
// main camera nothing is hit and ShowTut0 keeps waiting.
bool TutorialManager::WakeRayHits(Vector2 screenPoint) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    const engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    return engine::Physics::Raycast(ray.origin, ray.direction, wakeRayLength,
                                    engine::LayerMask::GetMask({wakeLayer}))
        .has_value();
}

// ---- the first run ----

engine::Routine TutorialManager::ManageTuts() {
    // Empty at first, so the first comparison differs even for WakeUp and that stage gets started.
    std::optional<int> lastStage;
    tutStage = WakeUp;
    for (;;) {
        // Stages only write tutStage and the switch happens here, so a stage routine never has to
        // stop itself through ChangeState.
        if (lastStage != tutStage) {
            lastStage = tutStage;
            // The range test guards the index into kStageLog.
            if (tutStage >= WakeUp && tutStage <= Done) LogLine(kStageLog[tutStage]);
            switch (tutStage) {
                case WakeUp: ChangeState(ShowTut0()); break;
                case Movement: ChangeState(ShowTut1()); break;
                case Pup: ChangeState(ShowTut2()); break;
                // Done starts no routine; the loop goes on comparing once a frame.
                default: break;
            }
        }
        co_await engine::NextFrame{};
    }
}

// Bobs a hand over the wake target until a press hits the wake layer, then fires the wake trigger
// and steps through the monologue, one press for each line.
engine::Routine TutorialManager::ShowTut0() {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    const Ref<PredatorAnimal> leader = level ? level->predatorLeader : Ref<PredatorAnimal>();
    if (leader && leader->puppet) leader->puppet->SetMode(engine::PuppetMode::Kinematic);
    if (level) level->DisableJoystick();
    co_await engine::WaitSeconds{wakeStartWait};

    Vector3 screenPoint{0.f};
    // Taken once before the loop, so the hand keeps to this pixel even if the camera moves.
    // Without a camera or target it stays at pixel (0, 0).
    if (const engine::Camera* camera = engine::Camera::main(); camera && awakeTarget)
        screenPoint = camera->WorldToScreenPoint(awakeTarget->position());
    if (hand) hand->SetActive(true);
    const double shownAt = engine::Time::timeAsDouble();
    const engine::Input& input = gameObject().engine().input();
    for (;;) {
        if (hand) {
            engine::Transform& t = hand->transform();
            const float p = HandBob(engine::Time::timeAsDouble() - shownAt);
            // The offset runs along the hand's own up axis, so a rotated hand bobs along its own
            // direction. At p = 1 it is handBobDistance away from the target.
            const Vector3 at = Vector3{screenPoint.x, screenPoint.y, 0.f} - p * t.up() * handBobDistance;
            t.setPosition(at);
        }
        // Looks at the held state each frame, so a press that begins elsewhere and slides onto the
        // target counts as well.
        if (PrimaryPointerDown() && WakeRayHits(input.pointerPosition())) break;
        co_await engine::NextFrame{};
    }
    if (leader && leader->puppet) leader->puppet->SetMode(engine::PuppetMode::Disabled);
    if (hand) hand->SetActive(false);
    if (me && me->animator) me->animator->SetTrigger(wakeTrigger);
    co_await engine::WaitSeconds{afterWakeWait};

    if (const Ref<CameraBehaviour> rig = CameraBehaviour::Instance(); rig && monologuePos && me)
        rig->ChangeState(rig->FixedCam(monologuePos->position(), Ref<engine::Transform>(me->body()), Vector3{0.f}));
    // Two lines; a shorter list in the scene data shows what it has.
    const std::size_t lines = std::min(monologueStr.size(), monologueLines);
    for (std::size_t line = 0; line < lines; ++line) {
        if (monologueTxt) {
            monologueTxt->text = monologueStr[line];
            tween::Fade(*monologueTxt, 1.f, lineFadeTime);
        }
        // Waiting before the press test keeps each line up for at least this long, even when a
        // finger is held down throughout.
        co_await engine::WaitSeconds{afterFadeWait};
        // A named object rather than a temporary, for the compiler reason given in ShowUnlockTut.
        engine::WaitUntil pressed{[this] { return PrimaryPointerDown(); }};
        co_await pressed;
        if (monologueTxt) tween::Fade(*monologueTxt, 0.f, lineFadeTime);
        co_await engine::WaitSeconds{afterFadeWait};
    }
    // Set last, because ManageTuts reacts to the new value by stopping this routine and starting
    // the next.
    tutStage = Movement;
}

engine::Routine TutorialManager::ShowTut1() {
    // Undoes the DisableJoystick of ShowTut0 before the player is asked to drag.
    if (const Ref<GameplayManager2> level = GameplayManager2::Instance()) level->EnableJoystick();
    if (me) me->ChangeState(me->FreeMovement(true));
    if (movementGesture) {
        movementGesture->gameObject().SetActive(true);
        tween::Fade(*movementGesture, 1.f, gestureFadeTime);
    }
    // Keeps the gesture up for this long even if the player is already dragging.
    co_await engine::WaitSeconds{gestureShowWait};
    engine::WaitUntil pressed{[this] { return PrimaryPointerDown(); }};
    co_await pressed;
    if (movementGesture) tween::Fade(*movementGesture, 0.f, gestureFadeTime);
    // Lasts as long as the fade, so the gesture is not switched off while it is still partly
    // visible.
    co_await engine::WaitSeconds{gestureFadeTime};
    if (movementGesture) movementGesture->gameObject().SetActive(false);
    tutStage = Pup;
}

void TutorialManager::OnCubTriggerEnter(engine::Collider& collider) {
    // Only latches the flag that ShowTut2 polls. It is not reset on leaving the trigger, so a
    // brief touch is enough.
    if (collider.gameObject().CompareTag(pupTriggerTag)) enteredCubTrigger = true;
}

engine::Routine TutorialManager::ShowTut2() {
    if (pupTrigger)
        pupTrigger->onTriggerEnterFunction = [self = Ref<TutorialManager>(this)](engine::Collider& other) {
            if (self) self->OnCubTriggerEnter(other);
        };
    engine::WaitUntil entered{[this] { return enteredCubTrigger; }};
    co_await entered;

    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    // The joystick stays off through the camera shot and the hunger icon, and comes back once the
    // free camera has had its wait.
    if (level) level->DisableJoystick();
    co_await engine::WaitSeconds{pupTriggerWait};
    if (const Ref<CameraBehaviour> rig = CameraBehaviour::Instance()) rig->SetCam(pupCam);
    co_await engine::WaitSeconds{pupShotWait};
    if (pup && pup->animator) pup->animator->SetTrigger(wakeTrigger);
    co_await engine::WaitSeconds{pupWakeWait};
    // The icon runs as a routine of its own, and awaiting its handle keeps the camera on the pup
    // until the icon is gone. If ShowHungryImg returns early, for example without a canvas, the
    // stage simply goes on.
    engine::RoutineHandle hunger = StartCoroutine(ShowHungryImg(pupHead, pupHungerTime));
    co_await hunger;
    if (const Ref<CameraBehaviour> rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    co_await engine::WaitSeconds{pupFreeCamWait};

    if (level) level->EnableJoystick();
    if (pup) pup->ChangeState(pup->Following());
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(GameManager::instance->audioManager->recruitedPupSoundTemplate);
    if (level) level->UnlockStartingAnimal(AnimalSettings::Type::PuppyWolf);
    if (rewardText) {
        rewardText->gameObject().SetActive(true);
        // Starts at zero so the text visibly grows; OutBack overshoots a little before it settles
        // at 1.
        rewardText->setLocalScale(Vector3{0.f});
        tween::Scale(*rewardText, 1.f, rewardScaleTime).SetEase(engine::Ease::OutBack);
    }
    co_await engine::WaitSeconds{rewardShowTime};

    if (rewardText) {
        // The shrinking tween can finish after this routine has ended, so its callback holds a Ref
        // of its own and tests it.
        const Ref<engine::GameObject> line(rewardText->gameObject());
        tween::Scale(*rewardText, 0.f, rewardScaleTime).SetEase(engine::Ease::InBack).OnComplete([line] {
            if (line) line->SetActive(false);
        });
    }
    gameObject().engine().prefs().SetInt(PrefKeys::kTutorial, 0);
    tutStage = Done;
}

// Keeps an icon above the target's screen position for hungryDur seconds, then fades and destroys
// it. Without a prefab, level or canvas it returns at once.
engine::Routine TutorialManager::ShowHungryImg(Ref<engine::Transform> target, float hungryDur) {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    if (!hungryImgPrefab || !level || !level->canvas) co_return;
    const double start = engine::Time::timeAsDouble();
    // A share of the screen's height, so the icon rises in proportion on larger screens. It is
    // read once, for the whole life of the icon.
    const float raise = static_cast<float>(engine::Screen::height() / hungerIconRaiseDivisor);
    // Captures target by reference, which holds because the parameter lives in the coroutine's
    // frame as long as the lambda does. With no camera or target the icon stays where it was.
    auto place = [&target, raise](engine::Transform& icon) {
        const engine::Camera* camera = engine::Camera::main();
        if (!camera || !target) return;
        const Vector3 point = camera->WorldToScreenPoint(target->position());
        icon.SetPositionAndRotation(Vector3{point.x, point.y + raise, 0.f}, engine::Quaternion{1.f, 0.f, 0.f, 0.f});
    };
    engine::GameObject& created = engine::Instantiate(hungryImgPrefab, &level->canvas->transform());
    const Ref<engine::GameObject> icon(created);
    place(created.transform());
    const Ref<engine::CanvasGroup> group = created.GetComponent<engine::CanvasGroup>();
    if (group) tween::Fade(*group, 1.f, hungerIconFadeTime);
    for (;;) {
        // Tested after every wait, as the icon may have been destroyed from elsewhere in the
        // meantime.
        if (!icon) co_return;
        place(icon->transform());
        // Measured against the start time rather than by counting frames, so the frame rate does
        // not change the duration by more than about a frame.
        if (engine::Time::timeAsDouble() - start > hungryDur) break;
        co_await engine::NextFrame{};
    }
    if (group) tween::Fade(*group, 0.f, hungerIconFadeTime);
    // Leaves time for the fade before the icon is destroyed; during this wait it no longer follows
    // the target.
    co_await engine::WaitSeconds{hungerIconFadeWait};
    if (icon) gameObject().engine().Destroy(*icon);
}

// ---- the unlock tutorial ----

void TutorialManager::StartHandBob() {
    if (!tutorialHand) return;
    engine::Transform& t = tutorialHand->transform();
    // The move is relative to where the hand stands now and loops without end, so KillHandBob has
    // to stop it.
    handBob_ = tween::LocalMove(t, -t.up() * unlockHandBobDistance, unlockHandBobTime)
                   .SetRelative()
                   .SetEase(engine::Ease::InOutSine)
                   .SetLoops(-1, engine::LoopType::Yoyo);
}

void TutorialManager::KillHandBob() {
    // This can run with no bob active, for instance when the tutorial is stopped during the wait
    // after HideHandAndUnmask; the handle is then an empty one.
    handBob_.Kill(false);
    handBob_ = {};
}

void TutorialManager::PlaceHand(const Ref<engine::RectTransform>& pose) {
    // The pose is a marker in the scene that supplies both pixel and rotation. A missing one
    // leaves the hand where the previous step put it.
    if (!tutorialHand || !pose) return;
    tutorialHand->transform().SetPositionAndRotation(AtPixel(pose->pivotPixel()), pose->transform().rotation());
}

void TutorialManager::UnmaskOnto(const Ref<engine::RectTransform>& target) {
    // A missing target leaves the hole at its previous place and size.
    if (!unmaskCircle || !target) return;
    unmaskCircle->transform().setPosition(AtPixel(target->pivotPixel()));
    unmaskCircle->sizeDelta = target->sizeDelta;
}

// The order matters: the hand is placed before the bob starts, because the bob takes that position
// as its base. The step must be a valid index into kUnlockStepLog.
void TutorialManager::PointWithHand(const Ref<engine::RectTransform>& pose, int step) {
    LogLine(kUnlockStepLog[step]);
    PlaceHand(pose);
    StartHandBob();
}

// Used for the later steps, which follow HideHandAndUnmask and so start at alpha 0. The first step
// calls PointWithHand directly, as its overlay is already at full alpha.
void TutorialManager::FadeInHand(const Ref<engine::RectTransform>& pose, int step) {
    if (tutorialCanvasGroup) tween::Fade(*tutorialCanvasGroup, 1.f, unlockFadeTime);
    PointWithHand(pose, step);
}

// Ends the bob first, so the old tween does not go on moving the hand once it gets its next pose.
// The alpha drops at once, without a fade, which hides the jump of the hole to its new target.
void TutorialManager::HideHandAndUnmask(const Ref<engine::RectTransform>& target) {
    KillHandBob();
    if (tutorialCanvasGroup) tutorialCanvasGroup->alpha = 0.f;
    UnmaskOnto(target);
}

void TutorialManager::SetCardsScrolling(bool on) {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    if (!level || !level->cardsMenu || !level->cardsMenu->cardsScrollView) return;
    if (const auto scroll = level->cardsMenu->cardsScrollView->GetComponent<engine::ScrollRect>()) {
        scroll->vertical = on;
        // Locking also moves the list to its top, so a card's position read afterwards stays true
        // while the hand points at it. Unlocking leaves the list where it is.
        if (!on) scroll->setVerticalNormalizedPosition(1.f);
    }
}

// Called from the destructor of UnlockTutorialRun, so it must cope with every point at which the
// routine can stop; that is why each reference is tested again. Clearing the flag lets a later
// call start the tutorial anew.
void TutorialManager::EndUnlockTutorial() {
    KillHandBob();
    if (tutorialCanvasGroup) tutorialCanvasGroup->alpha = 0.f;
    if (tutorialCanvas) tutorialCanvas->SetActive(false);
    SetCardsScrolling(true);
    unlockTutorialRunning_ = false;
}

engine::Routine TutorialManager::ShowUnlockTut() {
    // Returns before the run object exists, so a second call during a running tutorial does not
    // trigger the clean-up of the first.
    if (unlockTutorialRunning_) co_return;
    unlockTutorialRunning_ = true;
    // Created before the first wait, so every way out from here on passes through
    // EndUnlockTutorial, including the early co_return lines below.
    const UnlockTutorialRun run{Ref<TutorialManager>(this), [this] { EndUnlockTutorial(); }};
    const Ref<GameplayManager2> level = GameplayManager2::Instance();

    if (tutorialCanvas) tutorialCanvas->SetActive(true);
    if (level) {
        level->DisableJoystick();
        // The cards button is the way on: it shows even though the joystick is off.
        level->ToggleCardsMenuButton(true, true);
    }
    if (tutorialCanvasGroup) tutorialCanvasGroup->alpha = 1.f;
    UnmaskOnto(menuButtonTransform);
    PointWithHand(handTransform1, 0);
    // The waits are named: GCC 12 may destroy a temporary of a co_await expression twice.
    engine::WaitUntil screenShown{&CardsScreenShown};
    co_await screenShown;

    // Comes before the deer card's pixel is read, since locking the list moves its content.
    SetCardsScrolling(false);
    // The screen builds its cards at every opening: the deer card is the one it holds now.
    if (const Ref<CardsMenu> cards = CardsScreen())
        if (const Ref<AnimalCard> deer = cards->GetAnimalCardOfType(AnimalSettings::Type::Deer))
            deerCardTransform = deer->gameObject().GetComponent<engine::RectTransform>();
    // If no deer card was found, the transform bound from the scene, or the one left from an
    // earlier run, is used.
    HideHandAndUnmask(deerCardTransform);
    co_await engine::WaitSeconds{unlockStepWait};
    FadeInHand(handTransform2, 1);
    // Closing the cards screen before the reveal ends the tutorial, and its overlay and the list's lock go with
    // it; a later feast starts it again.
    engine::WaitUntil panelShown{[] { return CardDetailShown() || !CardsScreenShown(); }};
    co_await panelShown;
    // The wait ends for either reason, so the detail panel is tested again to tell them apart.
    if (!CardDetailShown()) co_return;

    // The same pattern as for the card: hide, move the hole, pause, then fade the hand in at its
    // new pose.
    HideHandAndUnmask(unlockButtonTransform);
    co_await engine::WaitSeconds{unlockStepWait};
    FadeInHand(handTransform3, 2);
    engine::WaitUntil revealShown{[] { return RevealShown() || !CardsScreenShown(); }};
    co_await revealShown;
    // Asks for the reveal rather than for the cards screen, so a screen that closes as the reveal
    // opens still counts as a finished tutorial.
    if (!RevealShown()) co_return;
    LogLine(kUnlockStepLog[3]);
    // The run's end (EndUnlockTutorial) kills the bob, hides the overlay and lets the cards scroll again.
}
