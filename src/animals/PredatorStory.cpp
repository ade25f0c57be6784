// The pack's story scenes, states of the leader: after a boss has been eaten and on the first arrival in a home
// cave. Each takes the joystick away, shows close-ups and speech bubbles over the speaking wolf and gives the
// joystick back with the leader in free movement. A scene that names a member the pack does not have lets the
// leader speak that line.

#include <string>
#include <utility>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/PreferenceStore.h"
#include "animals/TouchJoystickSprint.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "ui/Minimap.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/SprintMedal.h"

using engine::Ref;
using engine::Vector3;

namespace {

// Seconds handed to ShowDialogue with each line spoken through StoryLine. It is separate from the
// waits below, which pace the camera between lines.
constexpr float kLineReadDur = 0.3f;
constexpr float kOffsetScreenShare = 0.25f;
constexpr float kStartWait = 0.3f;
constexpr float kShotWait = 1.3f;
constexpr float kBetweenWait = 0.3f;
constexpr float kBossOpeningShotWait = 2.f;
constexpr float kBossPause = 0.2f;
// Sprint award.
constexpr float kMedalAbove = 5.f, kMedalShotBack = 5.f, kMedalLandAbove = 1.5f;
constexpr float kMedalShotWait = 2.f, kMedalFlight = 3.f, kAfterExplodeWait = 1.f, kBackOnLeaderWait = 0.25f;
constexpr float kRewardTextTime = 1.5f, kAfterRewardWait = 0.3f;

// The bubble offset follows the screen height so it looks alike on different displays: a height of
// 1080 gives 270, a height of 720 gives 180. The scenes read it once and reuse it, so a resize in
// mid-scene does not move later bubbles.
float SceneOffset() { return static_cast<float>(engine::Screen::height()) * kOffsetScreenShare; }

// A camera place measured from a wolf along that wolf's own axes, not the world's. A negative
// aside puts the camera on the wolf's other side.
struct Shot {
    float ahead, above, aside;
};
constexpr Shot kLeaderShot{3.f, 1.f, 1.f};
constexpr Shot kMemberShot{2.f, 0.5f, 0.5f};
// Indexed by pack position, so entry 1 frames the second wolf. The range check in focusOnPredator
// is written for exactly these three entries; change both together.
constexpr Shot kCaveShots[] = {{3.f, 1.f, 1.f}, {2.f, 0.5f, -0.5f}, {2.f, 1.f, 0.2f}};

}  // namespace

// ---- shared pieces ----

Ref<PredatorAnimal> PredatorAnimal::StoryMember(std::size_t index) const {
    // Each path returns a usable wolf: the member at the index, or this one when there is no
    // orchestrator, the pack is too short or the slot is empty. GorillaDefeated relies on that and
    // dereferences the result unchecked. The const_cast is needed because the method is const
    // while callers get a wolf they may act on.
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return Ref<PredatorAnimal>(const_cast<PredatorAnimal*>(this));
    if (index < orchestrator->predators.size() && orchestrator->predators[index]) return orchestrator->predators[index];
    return Ref<PredatorAnimal>(const_cast<PredatorAnimal*>(this));
}

void PredatorAnimal::StoryShot(PredatorAnimal& wolf, float ahead, float above, float aside) {
    auto rig = CameraBehaviour::Instance();
    if (!rig) return;
    // The wolf's own axes are used, so the camera stands in front of its face whichever way it
    // happens to look. With kMemberShot that is 2 ahead, 0.5 up and 0.5 to its right. The body
    // transform itself is passed on as well, not just its position.
    engine::Transform& body = wolf.body();
    const Vector3 at = body.position() + body.forward() * ahead + body.up() * above + body.right() * aside;
    rig->ChangeState(rig->FixedCam(at, Ref<engine::Transform>(&body), Vector3{0.f, 1.f, 0.f}));
}

void PredatorAnimal::focusOnPredator(int predatorIndex) {
    // Guards the array access below. An index that passes here may still exceed the pack: with two
    // wolves, index 2 takes the third shot but applies it to this wolf, because StoryMember falls
    // back.
    if (predatorIndex < 0 || predatorIndex > 2) return;
    const Shot& shot = kCaveShots[predatorIndex];
    const Ref<PredatorAnimal> wolf = StoryMember(static_cast<std::size_t>(predatorIndex));
    if (wolf) StoryShot(*wolf, shot.ahead, shot.above, shot.aside);
}

// Starts one line and returns its handle without waiting. The scenes await that handle before
// going on, which is what keeps two bubbles from overlapping.
engine::RoutineHandle PredatorAnimal::StoryLine(Ref<PredatorAnimal> speaker, std::string text, float offset) {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return {};
    // An empty speaker, for instance a wolf that went away during a wait, leaves the line to this
    // wolf. The position is read as the line starts.
    const Vector3 at = (speaker ? *speaker : *this).body().position();
    return StartCoroutine(orchestrator->ShowDialogue(std::move(text), kLineReadDur, offset, at));
}

engine::Routine PredatorAnimal::BossSceneStart() {
    // Input goes off before the first wait, so the player cannot walk the leader away while the
    // scene is still waiting for its opening shot.
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->DisableJoystick();
    co_await engine::WaitSeconds{kStartWait};
    StoryShot(*this, kLeaderShot.ahead, kLeaderShot.above, kLeaderShot.aside);
    // Awaited by the boss scenes, this opening holds them for 0.3 + 2 = 2.3 seconds, so the leader
    // is already in close-up when the first bubble appears.
    co_await engine::WaitSeconds{kBossOpeningShotWait};
}

// A plain method, unlike BossSceneStart: the leader is stopped and the controls are off by the
// time it returns, before the cave scene reaches its first wait.
void PredatorAnimal::CaveSceneStart() {
    ChangeState(Stop());
    if (auto orchestrator = GameplayManager2::Instance()) {
        orchestrator->DisableJoystick();
        orchestrator->ToggleCardsMenuButton(false, false);
    }
}

// Undoes BossSceneStart and moves the story on: controls and free camera come back, the old
// minimap target is dropped and the pack gets its new home. The leader's state is switched last,
// once all of that is in place.
void PredatorAnimal::BossSceneEnd() {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator) orchestrator->EnableJoystick();
    if (auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    if (auto minimap = Minimap::Instance()) minimap->DisableDestination();
    if (orchestrator) orchestrator->MigrateToNewHome();
    ChangeState(FreeMovement(true));
}

void PredatorAnimal::CaveSceneEnd(Ref<engine::Transform> bossAnchor) {
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->EnableJoystick();
    if (auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    ChangeState(FreeMovement(true));
    if (auto minimap = Minimap::Instance()) {
        // The old target is cleared first, so an empty anchor leaves the minimap with no
        // destination instead of one that has already been reached.
        minimap->DisableDestination();
        if (bossAnchor) minimap->SetDestination(*bossAnchor);
    }
}

// ---- boss scenes ----

engine::Routine PredatorAnimal::BossMooseDefeated() {
    // The opening is started as a routine of its own and awaited, so nothing below runs until the
    // close-up of the leader has had its time.
    engine::RoutineHandle opening = StartCoroutine(BossSceneStart());
    co_await opening;
    const float offset = SceneOffset();
    const Ref<PredatorAnimal> leader(this);
    static constexpr const char* kLines[] = {
        "You put up a good fight, moose.",
        "We'll make sure to honor your memory as you provide sustenance for our pack.",
        "Let's feast and then head to the next stop!"};
    for (const char* line : kLines) {
        // The handle is awaited inside the loop, so the three lines play one after another.
        // Starting them all first would show them together.
        engine::RoutineHandle bubble = StoryLine(leader, line, offset);
        co_await bubble;
    }
    co_await engine::WaitSeconds{1.f};
    // The config pointer may be empty, which counts as sprint not enabled. The award is awaited
    // before BossSceneEnd, so the joystick stays off until the medal has landed and the unlock is
    // stored.
    if (Preloader::config && Preloader::config->sprintEnabled) {
        engine::RoutineHandle award = StartCoroutine(SprintAward());
        co_await award;
    }
    BossSceneEnd();
}

// Plays the medal's fall and then unlocks sprinting. Only the medal depends on the orchestrator
// and its prefab; the unlock below is stored either way. The waits add up to 2 + 3 + 1 + 0.25 +
// 0.3 = 6.55 seconds on both paths.
engine::Routine PredatorAnimal::SprintAward() {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->sprintMedalPrefab) {
        engine::GameObject& medal = engine::Instantiate(orchestrator->sprintMedalPrefab,
                                                        body().position() + body().up() * kMedalAbove,
                                                        engine::Quaternion{1.f, 0.f, 0.f, 0.f});
        // The raw reference is good only until the first wait. This Ref turns empty if the medal
        // is destroyed meanwhile, so it is tested again after each wait.
        const Ref<engine::GameObject> made(&medal);
        const engine::Transform& m = medal.transform();
        if (auto rig = CameraBehaviour::Instance())
            rig->ChangeState(rig->FixedCam(m.position() + m.forward() * kMedalShotBack - m.up(),
                                           Ref<engine::Transform>(&medal.transform()), Vector3{0.f, 1.f, 0.f}));
        co_await engine::WaitSeconds{kMedalShotWait};
        // The medal starts 5 above the leader and ends 1.5 above, a drop of 3.5 over three
        // seconds. The wait that follows uses the same constant, so the explosion comes when the
        // flight ends.
        if (made) engine::tween::Move(made->transform(), body().position() + body().up() * kMedalLandAbove, kMedalFlight);
        co_await engine::WaitSeconds{kMedalFlight};
        if (made) {
            // Explode belongs to the SprintMedal component. A prefab without it would leave the
            // medal hanging over the leader, so that object is destroyed directly.
            if (auto sprintMedal = made->GetComponent<SprintMedal>())
                sprintMedal->Explode();
            else
                engine::Destroy(*made);
        }
    } else {
        // With no medal to show, the same five seconds pass, which keeps the timing of the rest of
        // the scene equal.
        co_await engine::WaitSeconds{kMedalShotWait + kMedalFlight};
    }
    co_await engine::WaitSeconds{kAfterExplodeWait};
    StoryShot(*this, kLeaderShot.ahead, kLeaderShot.above, kLeaderShot.aside);
    co_await engine::WaitSeconds{kBackOnLeaderWait};
    // Looked up again because several seconds of waiting lie between this and the first lookup,
    // and the instance may have changed or gone.
    orchestrator = GameplayManager2::Instance();
    if (orchestrator) orchestrator->ShowRewardText(unlockSprintRewardText, kRewardTextTime);
    co_await engine::WaitSeconds{kAfterRewardWait};
    // Written before the sprint bar is updated, so a bar that reads the preference finds the
    // unlock already there.
    gameObject().engine().prefs().SetInt(PrefKeys::kUnlockedSprint, 1);
    orchestrator = GameplayManager2::Instance();
    if (orchestrator)
        if (const auto sprint = orchestrator->joystickSprint()) sprint->UpdateSprintBar();
}

engine::Routine PredatorAnimal::GorillaDefeated() {
    engine::RoutineHandle opening = StartCoroutine(BossSceneStart());
    co_await opening;
    const float offset = SceneOffset();
    const Ref<PredatorAnimal> leader(this);
    engine::RoutineHandle bubble = StoryLine(leader, "That was a brutal battle but we had no choice.", offset);
    co_await bubble;
    bubble = StoryLine(leader,
                       "The gorilla was consumed by rage. All we could do was defend ourselves and fight for our "
                       "survival.",
                       offset);
    co_await bubble;
    co_await engine::WaitSeconds{kBossPause};
    // In a pack of fewer than three this is the leader itself, who then gets the member shot and
    // speaks the third wolf's line.
    const Ref<PredatorAnimal> third = StoryMember(2);
    StoryShot(*third, kMemberShot.ahead, kMemberShot.above, kMemberShot.aside);
    co_await engine::WaitSeconds{kShotWait};
    bubble = StoryLine(third, "At least we did not suffer any casualties.", offset);
    co_await bubble;
    BossSceneEnd();
}

engine::Routine PredatorAnimal::LionDefeated() {
    engine::RoutineHandle opening = StartCoroutine(BossSceneStart());
    co_await opening;
    const float offset = SceneOffset();
    const Ref<PredatorAnimal> leader(this);
    engine::RoutineHandle bubble = StoryLine(leader, "So... does this mean we are worthy now?", offset);
    co_await bubble;
    struct Turn {
        Ref<PredatorAnimal> speaker;
        Shot shot;
        const char* line;
    };
    // The speakers are chosen once, when the table is built, and held through the waits. In a pack
    // of two the first turn falls to the leader and the second to the other wolf; a lone leader
    // speaks all three.
    const Turn turns[] = {{StoryMember(2), kMemberShot, "Wait... who's going to be king now?"},
                          {StoryMember(1), kMemberShot, "Can I be the new king?"},
                          {leader, kLeaderShot, "No!"}};
    for (const Turn& turn : turns) {
        co_await engine::WaitSeconds{kBossPause};
        // A speaker may disappear while earlier turns play. The camera then keeps its last shot,
        // and StoryLine places the bubble over this wolf.
        if (turn.speaker) StoryShot(*turn.speaker, turn.shot.ahead, turn.shot.above, turn.shot.aside);
        co_await engine::WaitSeconds{1.f};
        bubble = StoryLine(turn.speaker, turn.line, offset);
        co_await bubble;
    }
    BossSceneEnd();
}

// ---- cave scenes ----

engine::Routine PredatorAnimal::StartCave2Dialogue() {
    CaveSceneStart();
    co_await engine::WaitSeconds{kStartWait};
    focusOnPredator(0);
    co_await engine::WaitSeconds{kShotWait};
    const float offset = SceneOffset();
    const Ref<PredatorAnimal> leader(this);
    engine::RoutineHandle bubble;
    static constexpr const char* kLines[] = {
        "Nice work pack!", "This cave might not be as big as our last one, but at least we have a water source.",
        "Let's take a short break and then we can continue on our journey."};
    for (const char* line : kLines) {
        bubble = StoryLine(leader, line, offset);
        co_await bubble;
    }
    co_await engine::WaitSeconds{kBetweenWait};
    focusOnPredator(1);
    co_await engine::WaitSeconds{kShotWait};
    bubble = StoryLine(StoryMember(1), "Oh boy! We have a place to swim now!", offset);
    co_await bubble;
    auto orchestrator = GameplayManager2::Instance();
    // The anchor is read at the end of the scene, from an orchestrator looked up after the last
    // wait. Without one, an empty anchor is passed and the minimap gets no new destination.
    CaveSceneEnd(orchestrator ? orchestrator->bossGorillaLocation : Ref<engine::Transform>{});
}

engine::Routine PredatorAnimal::StartCave3Dialogue() {
    CaveSceneStart();
    co_await engine::WaitSeconds{kStartWait};
    const float offset = SceneOffset();
    auto orchestrator = GameplayManager2::Instance();
    // Picks who speaks for the third wolf. A pack of two gives 1, so the second wolf takes the
    // line; three or more give 2. A lone leader also gives 1, which StoryMember turns back into
    // the leader.
    const int k = orchestrator && orchestrator->predators.size() < 3 ? 1 : 2;
    // One turn is one camera shot with one or more lines under it, so a wolf can say two things
    // without the camera being placed again.
    struct Turn {
        int member;
        std::vector<const char*> lines;
    };
    const Turn turns[] = {
        {0, {"看，在那边!这是篝火。   "}},
        {k, {"Do you think there are humans nearby?"}},
        {0, {"It's possible. We should approach with caution."}},
        {1, {"Wow! This pool is even bigger than the last one!", "Can we go swimming in it? Please, please, please?"}},
        {0, {"Hold on, little guy. Let's make sure it's safe first."}},
    };
    bool first = true;
    for (const Turn& turn : turns) {
        // The pause separates turns. The first turn skips it because the start wait has already
        // passed.
        if (!first) co_await engine::WaitSeconds{kBetweenWait};
        first = false;
        focusOnPredator(turn.member);
        co_await engine::WaitSeconds{kShotWait};
        for (const char* line : turn.lines) {
            // The speaker is looked up anew for each line, so a change in the pack during the
            // scene is followed. Contrast LionDefeated, which fixes its speakers at the start.
            engine::RoutineHandle bubble = StoryLine(StoryMember(static_cast<std::size_t>(turn.member)), line, offset);
            co_await bubble;
        }
    }
    orchestrator = GameplayManager2::Instance();
    CaveSceneEnd(orchestrator ? orchestrator->bossLionLocation : Ref<engine::Transform>{});
}

engine::Routine PredatorAnimal::StartCave4Dialogue() {
    CaveSceneStart();
    co_await engine::WaitSeconds{kStartWait};
    focusOnPredator(0);
    co_await engine::WaitSeconds{kShotWait};
    const float offset = SceneOffset();
    engine::RoutineHandle bubble = StoryLine(Ref<PredatorAnimal>(this), "Ahh the view here is breathtaking.", offset);
    co_await bubble;
    co_await engine::WaitSeconds{kBetweenWait};
    auto orchestrator = GameplayManager2::Instance();
    // Same choice as in the third cave, but made after the leader's line, so the pack size at this
    // moment counts. The shot and the bubble share the result and so agree on the wolf.
    const int k = orchestrator && orchestrator->predators.size() < 3 ? 1 : 2;
    focusOnPredator(k);
    co_await engine::WaitSeconds{kShotWait};
    bubble = StoryLine(StoryMember(static_cast<std::size_t>(k)),
                       "The great fissure is a wonderful place to relax and enjoy each other's company.", offset);
    co_await bubble;
    orchestrator = GameplayManager2::Instance();
    CaveSceneEnd(orchestrator ? orchestrator->rhinoLocation : Ref<engine::Transform>{});
}
