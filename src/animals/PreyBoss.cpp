// The bosses' side of the prey: the chat when the leader runs into one, the reset to the spawn pose, and the
// slow motion of the killing bite.

#include <string>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/packages/CameraShake.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Screen.h"
#include "engine/sdk/Sdk.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiTweens.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "ui/Minimap.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"

using engine::Ref;
using engine::Vector3;

namespace {

constexpr const char* kResetTrigger = "reset";

const PreyAnimal::BossChatScript kMooseChat{
    "reachedBossMoose", &GameplayManager2::bossMooseCamPos, {"我是一只强壮而快速的驼鹿。我打赌你抓不到我"}, 0.5f, 9};
const PreyAnimal::BossChatScript kGorillaChat{
    "reachedGorilla",
    &GameplayManager2::bossGorillaCamPos,
    {"You've been encroaching on my territory and stealing my food! I won't stand for it any longer.",
     "If you cannot defeat me in a chase, you must leave at once."},
    0.3f,
    3};
const PreyAnimal::BossChatScript kLionChat{
    nullptr,
    &GameplayManager2::bossLionCamPos,
    {"Everything the light touches is my kingdom.", "Catch me to prove you are worthy of being in my lands."},
    0.3f,
    9};
const PreyAnimal::BossChatScript kRhinoChat{
    nullptr, &GameplayManager2::rhinoCamPos, {"Who dares challenge the might of the Rhino?"}, 0.3f, 4};

// Switched together with the group's alpha in BossChat: the alpha only decides what is seen, these
// two flags whether the buttons take input.
void SetChoiceShown(engine::CanvasGroup& group, bool shown) {
    group.interactable = shown;
    group.blocksRaycasts = shown;
}

}  // namespace

// Kinds without a script of their own fall back to the moose's, so there is a script for whatever
// kind is passed. The scripts are constants with static lifetime, so the returned reference stays
// valid across the waits of BossChat.
const PreyAnimal::BossChatScript& PreyAnimal::ChatScript(AnimalType kind) {
    switch (kind) {
        case AnimalType::Gorilla: return kGorillaChat;
        case AnimalType::Lion: return kLionChat;
        case AnimalType::Rhino: return kRhinoChat;
        default: return kMooseChat;
    }
}

engine::Routine PreyAnimal::BossMooseChat() { return BossChat(AnimalType::Moose); }
engine::Routine PreyAnimal::GorillaChat() { return BossChat(AnimalType::Gorilla); }
engine::Routine PreyAnimal::LionChat() { return BossChat(AnimalType::Lion); }
engine::Routine PreyAnimal::RhinoChat() { return BossChat(AnimalType::Rhino); }

void PreyAnimal::OnStartedBossChat() {
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->ToggleCardsMenuButton(false, false);
}

// The routine spans many frames, so it holds its objects through Refs and tests the manager again
// after waits that may outlast it. Without a leader the turns and the fixed shots are skipped, but
// the lines and the choice still run.
engine::Routine PreyAnimal::BossChat(AnimalType kind) {
    const BossChatScript& chat = ChatScript(kind);
    const Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    if (!orchestrator) co_return;
    const Ref<PredatorAnimal> leader = orchestrator->predatorLeader;
    const Ref<engine::Transform> bossBody(&body());
    const Ref<engine::Transform> leaderBody =
        leader ? Ref<engine::Transform>(&leader->body()) : Ref<engine::Transform>{};

    if (chat.analyticsLevelName) gameObject().engine().sdk().GameStarted(chat.analyticsLevelName);
    orchestrator->DisableJoystick();
    // Both turns start together and share one duration, so the single wait below covers them both.
    if (leaderBody) {
        engine::tween::LookAt(*bossBody, leaderBody->position(), chatTurnTime, true);
        engine::tween::LookAt(*leaderBody, bossBody->position(), chatTurnTime, true);
    }
    co_await engine::WaitSeconds{chatTurnTime};

    OnStartedBossChat();
    const Ref<CameraBehaviour> rig = CameraBehaviour::Instance();
    if (rig && leaderBody)
        rig->ChangeState(rig->FixedCam((*orchestrator).*chat.camPos, bossBody, leaderBody, Vector3{0.f, 1.f, 0.f}));
    co_await engine::WaitSeconds{chatShotWait};

    // The divisor sets the bubble offset as a share of the screen height: at 1080 pixels the
    // moose's 9 gives 120 and the gorilla's 3 gives 360.
    const float offset = static_cast<float>(engine::Screen::height()) / static_cast<float>(chat.offsetScreenDivisor);
    for (const char* line : chat.lines) {
        if (!orchestrator) co_return;
        // Waiting on each bubble's handle shows the lines one after another; without it they would
        // all start at once.
        engine::RoutineHandle bubble =
            StartCoroutine(orchestrator->ShowDialogue(line, chat.readDur, offset, bossBody->position()));
        co_await bubble;
    }
    if (!orchestrator) co_return;

    if (rig && leader && leaderBody) rig->ChangeState(rig->FixedCam(leader->meCam, leaderBody, Vector3{0.f}));
    const Ref<engine::CanvasGroup> choice = orchestrator->choiceGroup;
    if (choice) {
        engine::tween::Fade(*choice, 1.f, choiceFadeTime);
        SetChoiceShown(*choice, true);
    }
    // A vanished manager also ends the wait, since no click could end it any more. The lambda may
    // capture the local by reference because the local lives in the routine's frame for as long as
    // the wait does.
    engine::WaitUntil chosen{
        [&orchestrator] { return !orchestrator || orchestrator->yesClicked || orchestrator->noClicked; }};
    co_await chosen;
    if (!orchestrator) co_return;

    if (choice) {
        // An answer can come within the 0.3 seconds of the fade-in. The tween is killed first, or
        // it would go on raising the alpha after it is set to 0.
        engine::tween::Kill(*choice);
        choice->alpha = 0.f;
        SetChoiceShown(*choice, false);
    }
    orchestrator->EnableJoystick();
    // Read before the flags are cleared below. Yes wins if both are set; after a no, only the
    // joystick and the free camera come back.
    const bool yes = orchestrator->yesClicked;
    // Whichever was taken, the next chat starts with neither.
    orchestrator->yesClicked = orchestrator->noClicked = false;
    if (yes) {
        orchestrator->ToggleReturnHomeButton(false);
        if (auto minimap = Minimap::Instance()) minimap->Disable();
        // BossReset leaves the hit points as they are, so accepting the chase is what restores
        // them to full.
        HP = totalHP;
        const Ref<PreyAnimal> self(this);
        // The escape starts from a delayed call, after this routine has gone on to free the
        // camera. The boss may be gone by then, hence the check of the captured Ref.
        Utils::InvokeAfterDelay(
            [self] {
                if (!self) return;
                self->ChangeState(self->Escaping());
                if (auto level = GameplayManager2::Instance()) level->engagedPreys.Add(*self);
            },
            escapeAfterYesDelay, false, Ref<engine::Object>(this));
    }
    if (rig) rig->StartFreeCam();
}

engine::Routine PreyAnimal::BossReset() {
    if (animator) {
        animator->SetTrigger(kResetTrigger);
        animator->SetFloat(pack_detail::kFwdVel, 0.f);
    }
    // The controller is off while the pose is written, so the jump to the spawn point is not mixed
    // with its own movement.
    if (controller) controller->setEnabled(false);
    body().SetPositionAndRotation(spawnPos, spawnRot);
    if (controller) controller->setEnabled(true);
    preyState = PreyState::Idle;
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->engagedPreys.Clear();
    targetedProgress = 0.f;
    currentWaypointIndex = 0;
    co_await engine::NextFrame{};
}

// Runs on the game manager's routine host and outlives the boss: everything it needs from the boss is copied
// before its first wait, and it always ends at time scale 1.
namespace {
// The slow motion of a boss kill runs on the game manager's host and holds nothing of the boss: it keeps
// running to its end, and restores full speed, when the carcass is gone.
// The settings button is hidden meanwhile: the settings menu's pause and resume would cut the slow motion short
// or let it run on under the open menu. It comes back only when it was shown before.
engine::Routine BossKillSlowMotion(AudioManager::SoundTemplate dieSound, Ref<engine::GameObject> source) {
    auto level = GameplayManager2::Instance();
    const Ref<engine::GameObject> settingsButton = level ? level->settingsButton : Ref<engine::GameObject>();
    const bool settingsButtonShown = settingsButton && settingsButton->activeSelf();
    if (settingsButtonShown) settingsButton->SetActive(false);
    // At time scale 0 a wait in game time would never end, so both waits here count real time:
    // 0.75 seconds still, then 1.5 at half speed, 2.25 in all, during which game time advances
    // 0.75.
    engine::Time::setTimeScale(0.f);
    co_await engine::WaitRealSeconds{PreyAnimal::killStillTime};
    // Fetched after the wait, so no raw pointer is held across it.
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    // If the carcass is gone its sound is skipped, but the time scale is still brought back below.
    if (audio && source) audio->PlaySound(dieSound, false, source.get());
    engine::Time::setTimeScale(PreyAnimal::killSlowScale);
    co_await engine::WaitRealSeconds{PreyAnimal::killSlowTime};
    engine::Time::setTimeScale(1.f);
    if (settingsButtonShown && settingsButton) settingsButton->SetActive(true);
}
}  // namespace

// An ordinary function, not a coroutine: the shake and the kill sound happen during the call
// itself, and only the slow motion is left to the returned routine.
engine::Routine PreyAnimal::BossStopsCoroutine() {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->cameraShaker)
        orchestrator->cameraShaker->ShakeOnce(killShakeMagnitude, killShakeRoughness, 0.f, killShakeFadeOut);
    AudioManager* audio = GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
    if (audio) audio->PlaySound(audio->killedBossSoundTemplate);
    // The sound and the Ref are passed by value, so the routine owns its copies and never reads
    // the boss's fields.
    return BossKillSlowMotion(onDieSoundTemplate, Ref<engine::GameObject>(controller ? &controller->gameObject() : &gameObject()));
}
