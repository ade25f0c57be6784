// Pack members in the world scene: the leader's speed and steering under the stick, the start-up decision,
// the formation slots of the followers, the stop and walk-to states and the joystick inputs.

#include <gtest/gtest.h>

#include <cmath>

#include "animals/PackWorld.h"
#include "engine/input/Input.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/services/Log.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using packtest::FlatDistance;
using packtest::PackWorld;

// The height is fixed here instead of coming from OnGround, so that the body starts in the water
// and a single step is enough to raise the swimming flag.
constexpr Vector3 kLakeCentre{128.f, 5.9f, 172.f};  // 0.7 under the lake's surface

// Compares headings on the ground plane: the height is dropped from the actual vector before it is
// scaled to length one. The expected vector is used as given, so callers pass one that is already
// flat and of unit length. ASSERT_GT leaves just this helper, so the calling test carries on after
// a failure.
void ExpectDirection(Vector3 actual, Vector3 expected, const std::string& what) {
    actual.y = 0.f;
    // A body that did not move gives a vector of length zero, and normalizing that would divide by
    // zero. The length check reports the standstill in plain terms instead of comparing NaN
    // values.
    ASSERT_GT(glm::length(actual), 1e-4f) << what;
    actual = glm::normalize(actual);
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// ---- the leader under the stick ----

using LeaderMovement = PackWorld;

TEST_F(LeaderMovement, SpeedFollowsTheStickTheWaterAndTheCavePace) {
    struct Case {
        const char* name;
        Vector2 stick;
        bool swimming;
        bool inCave;
        int level;  // pace 6 at level 1, 8 at level 4
        float speed;
        // The gait values in the table fit 6 * speed / pace, where pace is the level's normal one.
        // At level 4 a full stick gives 6 * 8 / 8 = 6, while the cave pace gives 6 * 4 / 8 = 3, so
        // a fast wolf walks visibly slower in the cave.
        float fwdVel;
    };
    // The length of the stick scales the speed: (0.3, 0.4) has length 0.5, and half of 6 is 3.
    // Swimming halves the normal pace and wins over the cave, so the case with both expects 6 / 2
    // = 3 and not 4 or 2.
    const Case cases[] = {
        {"full stick", {0.f, 1.f}, false, false, 1, 6.f, 6.f},
        {"half stick", {0.f, 0.5f}, false, false, 1, 3.f, 3.f},
        {"half stick aslant", {0.3f, 0.4f}, false, false, 1, 3.f, 3.f},
        {"faster wolf", {0.f, 1.f}, false, false, 4, 8.f, 6.f},
        {"swimming", {0.f, 1.f}, true, false, 1, 3.f, 3.f},
        {"cave pace", {0.f, 1.f}, false, true, 1, 4.f, 4.f},
        {"cave pace whatever the level", {0.f, 1.f}, false, true, 4, 4.f, 3.f},
        {"cave half stick", {0.f, 0.5f}, false, true, 1, 2.f, 2.f},
        {"swimming in the cave halves the normal speed", {0.f, 1.f}, true, true, 1, 3.f, 3.f},
        {"stick let go", {0.f, 0.f}, false, false, 1, 0.f, 0.f},
    };
    // Steering follows the camera, so a moving rig would change the heading while the leader is
    // put from the lake to open ground and back.
    FreezeCamera({128.f, 14.f, 100.f}, 0.f);
    for (const Case& c : cases) {
        // The leader is put back for each case because the step before has moved it, and whether
        // it swims depends on where it is.
        Place(*leader, c.swimming ? kLakeCentre : OnGround(kOpenX, kOpenZ));
        leader->level = c.level;
        level->isInCave = c.inCave;
        leader->joystickDir = c.stick;
        // A single step must bring the full speed, the gait and both animator flags; there is no
        // run-up from the previous case's speed.
        e->Step();
        EXPECT_FLOAT_EQ(leader->curSpeed, c.speed) << c.name;
        EXPECT_NEAR(leader->animator->GetFloat("fwdVel"), c.fwdVel, 1e-5f) << c.name;
        EXPECT_EQ(leader->animator->GetBool("swimming"), c.swimming) << c.name;
        EXPECT_EQ(leader->animator->GetBool("moving"), c.speed > 0.f) << c.name;
    }
}

TEST_F(LeaderMovement, AWolfWithoutPaceGetsADefinedGaitAndOnlyMovesInTheCave) {
    // The settings are held through a shared pointer, so the test changes a copy. Writing to the
    // original would slow down other animals that use the same settings.
    auto slow = std::make_shared<AnimalSettings>(*leader->animalSettings);
    slow->baseSpeed = 3;
    slow->speedIncreasePerLevel = 0;  // capped sum below 4: no pace
    leader->animalSettings = slow;
    FreezeCamera({128.f, 14.f, 100.f}, 0.f);
    leader->joystickDir = {0.f, 1.f};

    const Vector3 start = leader->body().position();
    e->Step();
    EXPECT_EQ(leader->curSpeed, 0.f);
    // With a pace of zero the gait ratio would be 0 / 0. NaN is not equal to 0, so this check
    // fails if the missing pace ever reaches the division.
    EXPECT_EQ(leader->animator->GetFloat("fwdVel"), 0.f);
    EXPECT_LT(FlatDistance(leader->body().position(), start), 1e-4f);

    level->isInCave = true;
    e->Step();
    EXPECT_FLOAT_EQ(leader->curSpeed, 4.f);
    // The cave speed of 4 is divided by 4 in place of the absent pace, so the gait is 6 * 4 / 4 =
    // 6.
    EXPECT_FLOAT_EQ(leader->animator->GetFloat("fwdVel"), 6.f) << "the cave pace stands in for the missing one";
}

TEST_F(LeaderMovement, SteersRelativeToTheCamerasFlatHeading) {
    struct Case {
        float cameraYaw, cameraPitch;
        Vector2 stick;
        Vector3 expected;
    };
    // Turning by a yaw of 90 degrees takes forward (0, 0, 1) to (1, 0, 0) and right (1, 0, 0) to
    // (0, 0, -1), which gives the expected vectors of the second and fourth cases. The pitch must
    // drop out: at 70 degrees the heading stays flat and keeps its full length.
    const Case cases[] = {
        {0.f, 20.f, {0.f, 1.f}, {0.f, 0.f, 1.f}},     // up runs away from the camera
        {90.f, 20.f, {0.f, 1.f}, {1.f, 0.f, 0.f}},
        {0.f, 20.f, {1.f, 0.f}, {1.f, 0.f, 0.f}},     // right is the camera's right
        {90.f, 70.f, {1.f, 0.f}, {0.f, 0.f, -1.f}},   // a steep camera steers the same
        {180.f, 0.f, {0.f, -1.f}, {0.f, 0.f, 1.f}},   // down runs toward the camera
    };
    for (const Case& c : cases) {
        const std::string what = "yaw " + std::to_string(c.cameraYaw) + " stick " + std::to_string(c.stick.x) + "," +
                                 std::to_string(c.stick.y);
        Place(*leader, OnGround(kOpenX, kOpenZ));
        // Just the camera's angles matter for the steering. At a yaw of 180 degrees it looks away
        // from the leader, and the stick is still read against its heading.
        FreezeCamera({kOpenX, 14.f, kOpenZ - 10.f}, c.cameraYaw, c.cameraPitch);
        leader->joystickDir = c.stick;
        const Vector3 before = leader->body().position();
        e->Step();
        // Facing and movement both match after the same step, so the leader turns first and then
        // moves along the new heading. Followers do it the other way round, as their own test
        // further down shows.
        ExpectDirection(leader->body().forward(), c.expected, what + ": facing");
        ExpectDirection(leader->body().position() - before, c.expected, what + ": moving");
        // One step at full stick covers the speed of 6 times the frame's duration. The distance is
        // taken flat, so a rise or fall of the ground does not count.
        EXPECT_NEAR(FlatDistance(leader->body().position(), before), 6.f * Dt(), 0.02f) << what;
    }
}

// Everything that the state has to change is first put the other way: the pup has the turn, the
// minimap is off and a fresh counter is in place. Otherwise the checks could pass on values left
// over from the set-up.
TEST_F(LeaderMovement, EnteringFreeMovementHandsTheTurnBackAndShowsTheHud) {
    auto& counter = e->CreateGameObject("Counter").AddComponent<CurrencyCounter>();
    ASSERT_TRUE(Minimap::Instance());
    Minimap& minimap = *Minimap::Instance();
    e->prefs().SetInt(PrefKeys::kMinimap, 1);
    minimap.Disable();
    level->currencyCounter = engine::Ref<CurrencyCounter>(&counter);
    level->hasFirstKill = true;
    level->curPredator = pup;
    level->curPredIdx = 1;
    PredatorAnimal* raised = nullptr;
    // The event is static and the handler writes to a local variable by reference. It is removed
    // right after the switch, because it would otherwise outlive this test and write to a variable
    // that is gone.
    auto id = PredatorAnimal::onStartedFreeMovementState.Add([&](PredatorAnimal& p) { raised = &p; });

    // No frame is stepped before the checks: ChangeState runs the new state up to its first wait,
    // so the turn, the counter and the minimap are already set when it returns.
    leader->ChangeState(leader->FreeMovement(false));
    PredatorAnimal::onStartedFreeMovementState.Remove(id);
    EXPECT_EQ(raised, leader.get());
    EXPECT_TRUE(leader->isInFreeMovementState);
    EXPECT_EQ(level->curPredator.get(), leader.get());
    EXPECT_EQ(level->curPredIdx, 0);
    EXPECT_TRUE(counter.shown);
    EXPECT_TRUE(minimap.currentState.running()) << "the map found, free movement switches the minimap on";

    leader->ChangeState(leader->Stop());
    EXPECT_FALSE(leader->isInFreeMovementState) << "every switch clears the flag";
}

TEST_F(LeaderMovement, AnInterstitialIsAskedForOnlyWithARemoteRecordAndWithoutFewerAds) {
    struct Case {
        bool record, lessAds, firstKill;
        bool asked;
    };
    // All three conditions must hold together: a record is present, it does not ask for fewer ads,
    // and the first kill has been made. Each refused case fails exactly one of them.
    const Case cases[] = {
        {false, false, true, false},
        {true, false, true, true},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        // The record is static and keeps its value from one case to the next, so it is cleared
        // before a case decides whether to set one.
        Preloader::config.reset();
        if (c.record) {
            TarnwickConfig config;
            config.lessAds = c.lessAds;
            Preloader::config = config;
        }
        level->hasFirstKill = c.firstKill;
        // The request is recognised by a word in the log. Without the clearing, the entry of an
        // earlier case would count for this one.
        engine::Log::Clear();
        leader->ChangeState(leader->FreeMovement(false));
        EXPECT_EQ(engine::Log::Contains("interstitial"), c.asked)
            << c.record << c.lessAds << c.firstKill;
    }
    Preloader::config.reset();
}

// ---- joystick ----

using JoystickInputs = PackWorld;

TEST_F(JoystickInputs, DragStepsReachTheCurrentMemberAndTheReleaseStopsIt) {
    // The drag goes in through the input service, so these tests cover the whole way from the
    // joystick to the pack member, unlike the movement tests that write joystickDir directly.
    e->input().SetJoystickDrag(Vector2{0.6f, 0.8f});
    e->Step();
    EXPECT_FLOAT_EQ(leader->joystickDir.x, 0.6f);
    EXPECT_FLOAT_EQ(leader->joystickDir.y, 0.8f);
    // The speed has risen in the same step as the drag, so the stick reaches the member before
    // that member's movement runs in the frame.
    EXPECT_GT(leader->curSpeed, 0.f);

    level->curPredator = pup;  // a member taking its turn gets the stick
    e->input().SetJoystickDrag(Vector2{0.f, 1.f});
    e->Step();
    EXPECT_FLOAT_EQ(pup->joystickDir.y, 1.f);

    // Both flags are set by hand so that the release has something to clear, on the member with
    // the turn and on one without it.
    pup->inputtingSprint = leader->inputtingSprint = true;
    // An empty optional stands for no drag at all. That differs from a drag of length zero and is
    // what counts as the release.
    e->input().SetJoystickDrag(std::nullopt);
    e->Step();
    EXPECT_EQ(pup->joystickDir, Vector2(0.f));
    EXPECT_FALSE(pup->inputtingSprint);
    EXPECT_FALSE(leader->inputtingSprint) << "the release turns sprint input off for the whole pack";
}

TEST_F(JoystickInputs, DisablingTheJoystickReleasesTheStickOfTheCurrentMember) {
    leader->joystickDir = {0.f, 1.f};
    level->DisableJoystick();
    EXPECT_FALSE(level->JoystickEnabled());
    EXPECT_EQ(leader->joystickDir, Vector2(0.f));
    // The drag stays set in the input service while the joystick is off. After switching on again,
    // the next step picks it up without a new press.
    e->input().SetJoystickDrag(Vector2{0.f, 1.f});
    e->Step();
    EXPECT_EQ(leader->joystickDir, Vector2(0.f)) << "a switched-off joystick reports nothing";
    level->EnableJoystick();
    e->Step();
    EXPECT_FLOAT_EQ(leader->joystickDir.y, 1.f);
}

TEST_F(JoystickInputs, WithoutTheUnlockedSprintTheKnobKeepsItsNormalRing) {
    ASSERT_TRUE(level->touchJoystick);
    EXPECT_EQ(level->touchJoystick->rangeMultiplier, 1.f);
    // The second argument makes the search include inactive objects; the bar is expected to exist
    // but to be switched off.
    EXPECT_FALSE(e->Find("Joystick/SprintBar", true)->activeSelf());
    e->input().SetJoystickDrag(Vector2{0.f, 1.f});
    // Ten steps with a full stick leave time for a sprint to begin, so the normal speed of 6 at
    // the end shows that none did.
    for (int i = 0; i < 10; ++i) e->Step();
    EXPECT_FALSE(leader->inputtingSprint);
    EXPECT_FALSE(leader->sprinting);
    EXPECT_FLOAT_EQ(leader->curSpeed, 6.f);
}

// ---- formation ----

TEST(Formation, SlotsByPackIndexWithRowsBehindAndASlotForOutsiders) {
    // Copied by value, because the wolf that the offsets are read from is a temporary and is gone
    // at the end of this statement. No world or engine is needed for the slot arithmetic.
    const std::array<Vector3, 4> offsets = PredatorAnimal().offsets;
    struct Case {
        int index, packSize;
        Vector3 slot;
    };
    // The leader has slot 0 and the others stand in groups of three, each group 2.4 further back.
    // Index 4 is the first of the second group: -1.1 - 2.4 = -3.5. Index 7 opens the third: -1.1 -
    // 4.8 = -5.9. For an index of -1 the pack size serves as the index, and a size of 0 counts as
    // 1.
    const Case cases[] = {
        {0, 4, {0.f, 0.f, 0.f}},       {1, 4, {-0.5f, 0.f, -1.1f}},  {2, 4, {0.5f, 0.f, -1.1f}},
        {3, 4, {0.f, 0.f, -2.4f}},     {4, 5, {-0.5f, 0.f, -3.5f}},  {5, 6, {0.5f, 0.f, -3.5f}},
        {6, 7, {0.f, 0.f, -4.8f}},     {7, 8, {-0.5f, 0.f, -5.9f}},
        {-1, 4, {-0.5f, 0.f, -3.5f}},  // outside the pack: the next member's slot
        {-1, 2, {0.5f, 0.f, -1.1f}},   {-1, 0, {-0.5f, 0.f, -1.1f}},
    };
    for (const Case& c : cases) {
        const Vector3 slot = PredatorAnimal::FormationOffset(offsets, c.index, c.packSize);
        EXPECT_NEAR(slot.x, c.slot.x, 1e-5f) << c.index << " of " << c.packSize;
        EXPECT_NEAR(slot.z, c.slot.z, 1e-5f) << c.index << " of " << c.packSize;
        EXPECT_EQ(slot.y, 0.f);
    }
}

using Followers = PackWorld;

TEST_F(Followers, TakeTheirSlotsOneFrameAfterStartingAndGatherThereBehindTheLeader) {
    auto& black = Spawn<PredatorAnimal>("templates/wolves/BlackWolf", OnGround(124.f, 116.f));
    auto& white = Spawn<PredatorAnimal>("templates/wolves/WhiteWolf", OnGround(132.f, 116.f));
    auto& fifth = Spawn<PredatorAnimal>("templates/wolves/PuppyWolf", OnGround(126.f, 112.f));
    auto& outsider = Spawn<PredatorAnimal>("templates/wolves/PuppyWolf", OnGround(130.f, 112.f));
    // The order of adding sets the indices 2, 3 and 4 after the leader and the pup. The outsider
    // stays off the list, so with a pack of five it gets the slot of index 5.
    for (PredatorAnimal* w : {&black, &white, &fifth}) level->predators.emplace_back(w);

    e->Step();  // start: the first step of following
    e->Step();  // one frame later the slot is taken
    EXPECT_EQ(pup->leaderOffset, Vector3(-0.5f, 0.f, -1.1f));
    EXPECT_EQ(black.leaderOffset, Vector3(0.5f, 0.f, -1.1f));
    EXPECT_EQ(white.leaderOffset, Vector3(0.f, 0.f, -2.4f));
    EXPECT_EQ(fifth.leaderOffset, Vector3(-0.5f, 0.f, -3.5f));
    EXPECT_EQ(outsider.leaderOffset, Vector3(0.5f, 0.f, -3.5f));

    e->RunSeconds(8.0);
    const engine::Transform& lead = leader->body();
    for (PredatorAnimal* w : {pup.get(), &black, &white, &fifth, &outsider}) {
        // Offsets are in the leader's own frame. Rotating them by its heading and adding its
        // position gives the place in the world where the follower should stand.
        const Vector3 slot = lead.position() + engine::math::Rotate(lead.rotation(), w->leaderOffset);
        EXPECT_LT(FlatDistance(w->body().position(), slot), 0.11f) << w->gameObject().name();
        EXPECT_FALSE(w->animator->GetBool("moving")) << "close to its slot a follower stands";
        EXPECT_EQ(w->curSpeed, 0.f);
        EXPECT_TRUE(w->isGrounded);
    }
}

TEST_F(Followers, RunAtTwiceTheirDistanceUpToSixAndFaceTheirSlot) {
    e->RunSeconds(3.0);  // the pup settles into its slot
    // The pup is turned to face away from the leader's side, so its old heading differs from the
    // direction of its slot. That difference lets the checks below tell whether it moves or turns
    // first.
    Place(*pup, OnGround(118.f, 118.f), 180.f);
    const Vector3 from = pup->body().position();
    // Taken before the step. The leader has no stick input and stands still, so the slot is the
    // same after it.
    const Vector3 slot = leader->body().position() + engine::math::Rotate(leader->body().rotation(), pup->leaderOffset);
    e->Step();
    EXPECT_FLOAT_EQ(pup->curSpeed, 6.f) << "far from the slot";
    EXPECT_FLOAT_EQ(pup->animator->GetFloat("fwdVel"), 12.f);
    ExpectDirection(pup->body().forward(), glm::normalize(slot - from), "turned to face the slot after the move");
    ExpectDirection(pup->body().position() - from, {0.f, 0.f, -1.f}, "moved along its old heading");

    e->RunSeconds(6.0);
    // The speed is twice the distance while that stays below 6: one unit gives 2. The tolerance of
    // 0.05 allows the pup to have come to rest up to 0.025 units off its slot along that line.
    Place(*pup, pup->body().position() + Vector3{0.f, 0.f, -1.f});
    e->Step();
    EXPECT_NEAR(pup->curSpeed, 2.f, 0.05f) << "one unit behind its slot";
}

// ---- start-up ----

class TutorialWorld : public PackWorld {
protected:
    void Preset(engine::PreferenceStore&) override {}  // "tutorial" missing: pending
};

// The set-up has already stepped twice and unlocked the pup, so the step here also shows that
// neither wolf starts a state late.
TEST_F(TutorialWorld, TheScenesWolvesSleepWithNoStateWhileTheTutorialIsPending) {
    e->Step();
    for (PredatorAnimal* w : {leader.get(), pup.get()}) {
        EXPECT_FALSE(w->currentState.running()) << w->gameObject().name();
        EXPECT_TRUE(w->animator->GetCurrentAnimatorStateInfo().IsName("Sleep")) << w->gameObject().name();
        EXPECT_TRUE(w->isGrounded) << "the grounded test runs at start";
    }
}

TEST_F(TutorialWorld, AStrangerWandersEvenDuringTheTutorialAndTheWiseOneTakesTheMap) {
    ASSERT_TRUE(Minimap::Instance());
    Minimap& minimap = *Minimap::Instance();
    // The preference allows the minimap, so that its staying off below is due to the wandering
    // state and not to a setting.
    e->prefs().SetInt(PrefKeys::kMinimap, 1);
    auto& stranger = Spawn<PredatorAnimal>("templates/wolves/BlackWolf", OnGround(140.f, 130.f));
    // The object's name is part of the key under which a purchase is saved, so it has to be set
    // before the first step, when the wolf decides how to start.
    stranger.gameObject().setName("BlackWolf_Lowpoly");
    stranger.canBuy = true;
    stranger.isWise = true;
    e->Step();
    EXPECT_TRUE(stranger.currentState.running());
    EXPECT_FALSE(stranger.isInFreeMovementState);
    EXPECT_EQ(level->getIdx(stranger), -1);
    EXPECT_FALSE(minimap.currentState.running()) << "a wandering stranger does not switch the minimap on";
    EXPECT_FLOAT_EQ(stranger.wanderCenter.x, 140.f);
    // The centre is a two-dimensional point: its y holds the world's z, here 130.
    EXPECT_FLOAT_EQ(stranger.wanderCenter.y, 130.f);
}

using StartUp = PackWorld;

TEST_F(StartUp, TheLeaderRunsFreeAndTheOthersFollow) {
    EXPECT_TRUE(leader->isInFreeMovementState);
    EXPECT_TRUE(leader->currentState.running());
    EXPECT_FALSE(pup->isInFreeMovementState);
    EXPECT_TRUE(pup->currentState.running());
    EXPECT_EQ(leader->curWorldId, 0);
    ASSERT_TRUE(leader->glowMat);
    EXPECT_NE(leader->glowMat, pup->glowMat) << "each wolf glows with its own copy";
}

TEST_F(StartUp, ABoughtStrangerJoinsThePackAndFollows) {
    // The key is the object's name followed by "_bought". Both preferences are written before the
    // stranger's first step, since its start reads them.
    e->prefs().SetInt("BlackWolf_Lowpoly_bought", 1);
    e->prefs().SetInt("homeCaveIndex", 2);
    auto& stranger = Spawn<PredatorAnimal>("templates/wolves/BlackWolf", OnGround(124.f, 112.f));
    stranger.gameObject().setName("BlackWolf_Lowpoly");
    stranger.canBuy = true;
    e->Step();
    // The leader and the pup hold indices 0 and 1, so the newcomer gets 2. Its slot follows one
    // step later, as for any follower.
    EXPECT_EQ(level->getIdx(stranger), 2);
    EXPECT_EQ(stranger.curWorldId, 2);
    e->Step();
    EXPECT_EQ(stranger.leaderOffset, Vector3(0.5f, 0.f, -1.1f));
    EXPECT_TRUE(stranger.controller->enabled()) << "following switches the controller on again";
}

TEST_F(StartUp, WithTheDeveloperFlagAWolfJumpsToTheDebugSpotAndLeavesTheCave) {
    engine::GameObject& spot = e->CreateGameObject("Spot");
    spot.transform().setPosition(OnGround(150.f, 140.f));
    // The flag, the spot and the leader's role must be in place before the wolf's first step,
    // because its start-up decides about the jump.
    level->debug = true;
    level->debugSpot = engine::Ref<engine::Transform>(&spot.transform());
    level->isInCave = true;
    auto& wolf = Spawn<PredatorAnimal>("templates/wolves/WhiteWolf", OnGround(120.f, 110.f));
    level->predatorLeader = engine::Ref<PredatorAnimal>(&wolf);  // the cave handler acts for the leader only
    e->Step();
    // The jump is not made in the start step itself. The short run that follows gives it time to
    // happen and the controller to be switched on again.
    EXPECT_GT(FlatDistance(wolf.body().position(), spot.transform().position()), 1.f);
    e->RunSeconds(0.15);
    EXPECT_LT(FlatDistance(wolf.body().position(), spot.transform().position()), 0.1f);
    EXPECT_TRUE(wolf.controller->enabled());
    EXPECT_FALSE(level->isInCave);
}

// ---- stop, walk-to and upgrades ----

using States = PackWorld;

TEST_F(States, StopHaltsForOneFrameAndLeavesNoState) {
    leader->joystickDir = {0.f, 1.f};
    e->Step();
    leader->ChangeState(leader->Stop());
    // The speed and the animator are cleared inside ChangeState, without a step. The routine then
    // ends in the next frame and nothing takes its place, although the stick is still held up.
    EXPECT_EQ(leader->curSpeed, 0.f);
    EXPECT_FALSE(leader->animator->GetBool("moving"));
    e->Step();
    EXPECT_FALSE(leader->currentState.running());
    const Vector3 at = leader->body().position();
    e->RunFrames(5);
    EXPECT_LT(FlatDistance(leader->body().position(), at), 1e-4f) << "no state runs, the stick does nothing";
}

TEST_F(States, MoveToDestinationWalksForItsDurationPastThePointThenRunsFree) {
    auto rig = CameraBehaviour::Instance();
    // The handle of the camera's state is kept so that it can be compared after the walk. An equal
    // handle means the same run of that state, not just one of the same kind.
    const engine::RoutineHandle camera = rig->currentState;
    const Vector3 start = leader->body().position();
    const Vector3 dest = start + Vector3{1.f, 0.f, 0.f};
    leader->ChangeState(leader->MoveToDestination(dest, 2.f));
    EXPECT_TRUE(leader->animator->GetBool("moving"));
    EXPECT_FLOAT_EQ(leader->animator->GetFloat("fwdVel"), leader->wanderSpeed);
    ExpectDirection(leader->body().forward(), {1.f, 0.f, 0.f}, "facing the point");

    float furthest = 0.f;
    // The loop reads the engine's clock and not the time since the walk began, so the set-up steps
    // count too and it ends before the walk's 2 seconds are over.
    while (e->clock().time < 1.95) {
        e->Step();
        furthest = std::max(furthest, leader->body().position().x - start.x);
        EXPECT_FALSE(leader->isInFreeMovementState);
    }
    EXPECT_GT(furthest, 1.f) << "the walk passes the point";
    // The wolf passes the point, turns back and keeps crossing it, so it is never further away
    // than one step of walking. The factor 1.01 leaves room for rounding.
    EXPECT_LT(FlatDistance(leader->body().position(), dest), leader->wanderSpeed * Dt() * 1.01f);
    EXPECT_TRUE(leader->animator->GetBool("moving"));
    e->RunSeconds(0.2);
    EXPECT_TRUE(leader->isInFreeMovementState);
    EXPECT_TRUE(rig->currentState == camera) << "the camera is not changed";
}

TEST_F(States, AnUpgradePlaysItsOwnEffect) {
    for (bool special : {false, true}) {
        leader->OnUpgraded(special);
        // A reference picks the effect that belongs to the kind of upgrade. It is checked without
        // a step, so it must start playing within the call.
        auto& played = special ? leader->specialUpgradeParticleSystem : leader->upgradeParticleSystem;
        ASSERT_TRUE(played);
        EXPECT_TRUE(played->gameObject().activeInHierarchy());
        EXPECT_TRUE(played->isPlaying());
    }
}

}  // namespace
