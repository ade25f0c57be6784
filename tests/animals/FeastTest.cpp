// The pack's end of a hunt: the feast on a kill (the leader's next state, the release of the pack, the meat
// balance, the progression after it), joining the feast, and letting go after a failed hunt with the ragdoll's
// recovery. The states are started directly on a killed deer.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "animals/PackWorld.h"
#include "animals/PredatorAccess.h"
#include "engine/physics/FixedJoint.h"
#include "engine/services/Log.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/Preloader.h"
#include "world/TutorialManager.h"

namespace {

using engine::Vector3;
using packtest::FlatDistance;
using packtest::PackWorld;
using Access = PredatorAnimalTestAccess;
namespace math = engine::math;

// A slot that the tests take no wolf to have. They write it to leaderOffset and watch for it to
// change: starting to follow writes the wolf's real slot there, so a changed value means the wolf
// is following again.
const Vector3 kSentinel{99.f, 99.f, 99.f};

// Shared world for the tests on feasting, joining and letting go. The states run over many frames,
// so a test starts one, steps the engine by a frame count or until a condition holds, and then
// reads positions, ragdoll pins, stored preferences or the log. The derived fixtures call this
// SetUp first and then add their own camera and poses.
class Feast : public PackWorld {
protected:
    // Not an owner: the engine holds the object. The tests here destroy wolves, ragdolls and the
    // orchestrator but not the deer, so the pointer stays valid through each test.
    PreyAnimal* deer = nullptr;

    void SetUp() override {
        PackWorld::SetUp();
        // The configuration is static and outlives the world, so it is emptied before and after
        // each test. One left over with lessAds set could let an interstitial through in a test
        // that expects none.
        Preloader::config.reset();
        // A feast cannot end while the joystick is off, so with a disabled joystick the tests
        // below would run into their frame limit instead of failing on what they check.
        ASSERT_TRUE(level->JoystickEnabled());
        Place(*leader, OnGround(128.f, 120.f));
        Place(*pup, OnGround(131.f, 120.f));
        deer = &Spawn<PreyAnimal>("templates/prey/Deer", OnGround(150.f, 150.f));
        // The health is set directly and Die() is not called, so the death state with its loot
        // show and menu does not run beside the feast under test.
        deer->HP = 0;
        // The joiners measure from this transform: their spot on the camera side and their slot
        // are both taken from it. It hangs under the deer's body, and its position is set in world
        // space, 0.8 above the body's.
        engine::GameObject& center = e->CreateGameObject("Center", &deer->body());
        center.transform().setPosition(deer->body().position() + Vector3{0.f, 0.8f, 0.f});
        deer->center = engine::Ref<engine::Transform>(&center.transform());
        level->preyAnimal = engine::Ref<PreyAnimal>(deer);
    }
    void TearDown() override { Preloader::config.reset(); }

    static void StartFeast(PredatorAnimal& wolf, const std::string& preyName) {
        wolf.ChangeState(Access::Feast(wolf, preyName));
    }
    // Steps until `done` holds; the frames it took, or -1 when it did not within `maxFrames`.
    int StepUntil(const std::function<bool()>& done, int maxFrames = 400) {
        // The step comes before the check, so a condition that already holds still returns 1 and
        // never 0. That lets callers test for success with "greater than 0". At 60 frames a second
        // the default limit is about 6.7 s.
        for (int i = 1; i <= maxFrames; ++i) {
            e->Step();
            if (done()) return i;
        }
        return -1;
    }
    void StepSeconds(float seconds) {
        // Assumes a step of 1/60 s. Rounding instead of truncating keeps a product that falls just
        // under a whole number from losing a frame; 2 s plus 1/60 s gives 121 frames.
        const int frames = static_cast<int>(std::lround(seconds * 60.f));
        for (int i = 0; i < frames; ++i) e->Step();
    }
    // Keeps two states apart that both mean "no interstitial": no configuration at all, and a
    // configuration with lessAds off. The lessAds argument is ignored when present is false.
    static void SetFlatConfig(bool present, bool lessAds) {
        Preloader::config.reset();
        if (!present) return;
        TarnwickConfig config;
        config.lessAds = lessAds;
        Preloader::config = config;
    }
    static PersistentDataManager& Data() { return *GameManager::instance->persistentDataManager; }
};

// ---- the feast ----

TEST_F(Feast, TheLeadersNextStateIsChosenByTheExactPreyName) {
    // The near misses matter most here: "lion" differs in case and "Lion " by a trailing space,
    // and both must fall through to free movement. "Giant Rhino" has no ending of its own either,
    // unlike the other two giants.
    struct Case {
        const char* preyName;
        Access::FeastEnd end;
    };
    const Case cases[] = {
        {"Giant Moose", Access::FeastEnd::BossMooseDefeated},
        {"Giant Gorilla", Access::FeastEnd::GorillaDefeated},
        {"Lion", Access::FeastEnd::LionDefeated},
        {"Giant Rhino", Access::FeastEnd::FreeMovement},
        {"Deer", Access::FeastEnd::FreeMovement},
        {"lion", Access::FeastEnd::FreeMovement},
        {"Lion ", Access::FeastEnd::FreeMovement},
        {"", Access::FeastEnd::FreeMovement},
    };
    for (const Case& c : cases) EXPECT_EQ(Access::LeaderFeastEnd(c.preyName), c.end) << '"' << c.preyName << '"';
}

TEST_F(Feast, TheLeadersFeastStoresTheMeatAndEndsInARecordedFreeMovementForEveryPrey) {
    int meat = 37;
    // (The bosses' feasts hand over to their story scenes instead.)
    for (const char* preyName : {"Deer", "White Moose"}) {
        // The balance rises before each feast, so 38 and then 39 must be stored. A value left by
        // the previous pass would not satisfy the check.
        level->meatCount = ++meat;
        StartFeast(*leader, preyName);
        EXPECT_FALSE(leader->isInFreeMovementState);
        const int frames = StepUntil([&] { return leader->isInFreeMovementState; });
        ASSERT_GT(frames, 0) << preyName;
        // A pause of 0.1 to 0.4 s, a frame, 1 s of eating.
        EXPECT_GE(frames, 66) << preyName;
        // The bounds follow from the phases at 60 frames a second: 6 + 60 = 66 frames at the
        // shortest, 24 + 1 + 60 = 85 at the longest, with two frames of slack on the upper side.
        EXPECT_LE(frames, 87) << preyName;
        EXPECT_EQ(e->prefs().GetInt("meat", -1), meat) << preyName;
        e->Step();
        EXPECT_TRUE(leader->currentState.running()) << preyName << ": the running state is the recorded one";
    }

    // Any other feaster follows and leaves the stored balance alone.
    level->meatCount = 5;
    pup->leaderOffset = kSentinel;
    StartFeast(*pup, "Deer");
    ASSERT_GT(StepUntil([&] { return pup->leaderOffset != kSentinel; }), 0);
    EXPECT_EQ(pup->leaderOffset, pup->offsets[1]) << "following its slot";
    // By now meat is 39 while the orchestrator's count is 5, so a feast of the pup that stored the
    // balance would show up as 5.
    EXPECT_EQ(e->prefs().GetInt("meat", -1), meat);
}

TEST_F(Feast, WaitsForTheJoystickAndEndsWhenTheOrchestratorIsGone) {
    level->DisableJoystick();
    StartFeast(*leader, "Deer");
    // Three seconds are 180 frames, well past the 87 allowed for a whole feast, so only the
    // joystick can still be holding the leader. One step after it returns is enough, since the
    // wait checks again each frame.
    StepSeconds(3.f);
    EXPECT_FALSE(leader->isInFreeMovementState);
    EXPECT_TRUE(leader->currentState.running());
    level->EnableJoystick();
    e->Step();
    EXPECT_TRUE(leader->isInFreeMovementState);

    // Now both kinds of wait are set up at once: the pup waits at the end of its feast, the leader
    // at the end of joining. The two running states are asserted before the orchestrator goes, so
    // that their later end can be put down to its removal.
    level->DisableJoystick();
    StartFeast(*pup, "Deer");
    deer->center = {};  // no goal: the joiner stands and waits at once
    leader->ChangeState(Access::JoinFeast(*leader));
    StepSeconds(2.f);
    ASSERT_TRUE(pup->currentState.running());
    ASSERT_TRUE(leader->currentState.running());
    e->Destroy(*level);
    e->Step();
    e->Step();
    EXPECT_FALSE(GameplayManager2::Instance());
    EXPECT_FALSE(pup->currentState.running()) << "the wait ends instead of polling a missing orchestrator";
    EXPECT_FALSE(leader->currentState.running()) << "the joiner's wait too";
}

TEST_F(Feast, MissingPiecesLeaveOutTheirPartOfTheFeast) {
    struct Case {
        const char* name;
        bool pelvis, puppet, mouth;
    };
    const Case cases[] = {
        {"no pelvis", false, true, true},
        {"no ragdoll", true, false, true},
        {"no mouth", true, true, false},
    };
    // The pup's own references are kept outside the loop, because each case empties one of them
    // and the next case needs it back.
    const auto pelvis = pup->puppetPelvis;
    const auto puppet = pup->puppet;
    const auto mouth = pup->mouth;
    // Only a wolf that hangs on the prey has a bite joint to drop and a ragdoll to recover, which
    // is where the pelvis, the ragdoll and the mouth are needed.
    pup->hangOnPrey = true;
    for (const Case& c : cases) {
        pup->puppetPelvis = c.pelvis ? pelvis : engine::Ref<engine::Transform>();
        pup->puppet = c.puppet ? puppet : engine::Ref<engine::RagdollPuppet>();
        pup->mouth = c.mouth ? mouth : engine::Ref<engine::GameObject>();
        Place(*pup, OnGround(131.f, 120.f));
        pup->leaderOffset = kSentinel;
        // The log is emptied per case so that a failure reported there belongs to this case. The
        // feast must also get to its end, which the changed leaderOffset shows.
        engine::Log::Clear();
        StartFeast(*pup, "Deer");
        ASSERT_GT(StepUntil([&] { return pup->leaderOffset != kSentinel; }), 0) << c.name << ": follows after it";
        EXPECT_FALSE(engine::Log::Contains("exception")) << c.name;
    }
}

TEST_F(Feast, TheLeadersFeastReleasesTheMembersThatDoNotHangOnThePrey) {
    const auto puppy = e->assets().LoadTemplate("templates/wolves/PuppyWolf");
    ASSERT_TRUE(level->SpawnPredatorAnimal(puppy));
    ASSERT_TRUE(level->SpawnPredatorAnimal(puppy));
    ASSERT_EQ(level->predators.size(), 4u);
    e->Step();

    struct Case {
        const char* name;
        int curPredIdx;
        std::array<bool, 4> hangs;     // by pack index, the leader first
        std::array<bool, 4> released;  // members 1 to 3
    };
    // A member is kept back only if it hangs on the prey and its index is not above curPredIdx.
    // With curPredIdx 1, members 2 and 3 are released although their flag is set. An index of 9
    // keeps every hanging member and -1 keeps none, so the index need not name a real member.
    const Case cases[] = {
        {"the leader killed", 0, {false, false, false, false}, {false, true, true, true}},
        {"an earlier biter hangs on", 2, {false, true, false, false}, {false, false, true, true}},
        {"the killer hangs on", 2, {true, false, true, false}, {false, true, false, true}},
        {"the last member killed", 3, {false, true, false, true}, {false, false, true, false}},
        {"members after the killer never bit", 1, {true, false, true, true}, {false, true, true, true}},
        {"a turn index past the pack", 9, {true, true, true, true}, {false, false, false, false}},
        {"a turn index before the pack", -1, {true, true, true, true}, {false, true, true, true}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 4; ++i) {
            PredatorAnimal& member = *level->predators[i];
            member.hangOnPrey = c.hangs[i];
            if (i == 0) continue;
            // Stopping the member first ends the following that an earlier case may have started;
            // otherwise that state could overwrite the sentinel and look like a release. The
            // leader is skipped because StartFeast replaces its state anyway.
            member.ChangeState(member.Stop());
            member.leaderOffset = kSentinel;
        }
        level->curPredIdx = c.curPredIdx;
        StartFeast(*leader, "Deer");
        ASSERT_GT(StepUntil([&] { return leader->isInFreeMovementState; }), 0) << c.name;
        e->Step();
        e->Step();
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(level->predators[i]->leaderOffset != kSentinel, c.released[i]) << c.name << ": member " << i;
    }
}

// At most one of the first three rewards is given, tried in order: the home medal if home is not
// enabled, the map medal if the map is not given and the deer card is unlocked, then the unlock
// tutorial for a locked deer card with at least 10 meat. The interstitial is decided separately
// and can come with a medal; it needs a configuration with lessAds on and a first kill.
TEST_F(Feast, TheProgressionGivesTheHomeMedalOrTheMapMedalOrTheUnlockTutorialThenTheInterstitial) {
    enum class Deer { Missing, Locked, Unlocked };
    enum class Config { None, LessAdsOff, LessAdsOn };
    struct Case {
        const char* name;
        bool homeEnabled;
        int minimap;
        Deer deer;
        int meat;
        bool tutorialInScene;
        bool firstKill;
        Config config;
        bool homeMedal, mapMedal, unlockTutorial, interstitial;
    };
    const Case cases[] = {
        {"home not yet enabled", false, 0, Deer::Unlocked, 50, true, false, Config::None, true, false, false, false},
        {"map medal", true, 0, Deer::Unlocked, 0, true, false, Config::None, false, true, false, false},
        {"map already given", true, 1, Deer::Unlocked, 50, true, false, Config::None, false, false, false, false},
        {"deer locked, 9 meat", true, 0, Deer::Locked, 9, true, false, Config::None, false, false, false, false},
        {"deer locked, 10 meat", true, 0, Deer::Locked, 10, true, false, Config::None, false, false, true, false},
        {"no tutorial in the scene", true, 0, Deer::Locked, 10, false, false, Config::None, false, false, false, false},
        {"no deer card", true, 0, Deer::Missing, 50, true, false, Config::None, false, false, false, false},
        {"fewer ads after the first kill", true, 1, Deer::Locked, 0, true, true, Config::LessAdsOn, false, false, false,
         true},
        {"fewer ads before the first kill", true, 1, Deer::Locked, 0, true, false, Config::LessAdsOn, false, false,
         false, false},
        {"more ads", true, 1, Deer::Locked, 0, true, true, Config::LessAdsOff, false, false, false, false},
        {"no remote configuration", true, 1, Deer::Locked, 0, true, true, Config::None, false, false, false, false},
        {"home medal and interstitial", false, 0, Deer::Locked, 0, true, true, Config::LessAdsOn, true, false, false,
         true},
    };
    auto& cards = Data().persistentData.animalCardDatasList;
    // Fetched once before the loop, since a case without the card takes it out of the list and a
    // lookup would then no longer find it. The card is still written to through this handle while
    // it is out of the list.
    const auto deerCard = Data().GetAnimalCardData(AnimalType::Deer);
    ASSERT_TRUE(deerCard);
    // The world's own tutorial to begin with; a fresh one once a case has removed it.
    engine::Ref<TutorialManager> tutorial = TutorialManager::Instance();

    for (const Case& c : cases) {
        if (c.tutorialInScene && !tutorial)
            tutorial = engine::Ref<TutorialManager>(&e->CreateGameObject("Tutorial").AddComponent<TutorialManager>());
        if (!c.tutorialInScene && tutorial) {
            e->Destroy(tutorial->gameObject());
            // The step lets the removal take effect, after which the reference reads as empty. The
            // next case that wants a tutorial sees that and creates a new one.
            e->Step();
        }
        // Erasing first, whatever the case, keeps the card from being listed twice when it is
        // pushed back.
        std::erase(cards, deerCard);
        if (c.deer != Deer::Missing) cards.push_back(deerCard);
        deerCard->unlocked = c.deer == Deer::Unlocked;
        level->isHomeEnabled = c.homeEnabled;
        e->prefs().SetInt("minimap", c.minimap);
        level->meatCount = c.meat;
        level->hasFirstKill = c.firstKill;
        SetFlatConfig(c.config != Config::None, c.config == Config::LessAdsOn);
        engine::Log::Clear();

        // Called directly, with no feast and no frames, and on the pup: the rewards depend on the
        // stored progress and the scene, not on the feaster being the leader.
        const Access::FeastRewards given = Access::GiveFeastRewards(*pup);
        EXPECT_EQ(given.homeMedal, c.homeMedal) << c.name;
        EXPECT_EQ(given.mapMedal, c.mapMedal) << c.name;
        EXPECT_EQ(given.unlockTutorial, c.unlockTutorial) << c.name;
        EXPECT_EQ(given.interstitial, c.interstitial) << c.name;
        EXPECT_EQ(engine::Log::Contains("interstitial"), c.interstitial) << c.name << ": asked of the SDK";
    }
}

TEST_F(Feast, EveryHangingFeasterRecoversItsRagdollAndRunsTheProgression) {
    // Home enabled and the map given rule out both medals, so the interstitial is what marks one
    // run of the progression in the log.
    level->isHomeEnabled = true;
    e->prefs().SetInt("minimap", 1);
    level->hasFirstKill = true;
    SetFlatConfig(true, true);
    // The pup's index is 1 and it hangs on the prey, so the leader's feast does not release it.
    // With a lower index it would be sent off to follow before its own feast had finished.
    level->curPredIdx = 1;
    for (PredatorAnimal* wolf : {leader.get(), pup.get()}) {
        wolf->hangOnPrey = true;
        // The state a bite leaves: the ragdoll is simulated with no pin pulling it to the
        // animation, and a joint ties the mouth to the deer. The feast has to undo all three.
        wolf->puppet->SetMode(engine::PuppetMode::Active);
        wolf->puppet->setPinWeight(0.f);
        wolf->mouth->AddComponent<engine::FixedJoint>().connectedBody = deer->rigidbody;
    }
    engine::Log::Clear();
    StartFeast(*leader, "Deer");
    StartFeast(*pup, "Deer");

    ASSERT_GT(StepUntil([&] { return leader->isInFreeMovementState; }), 0);
    // The pause before eating varies from 0.1 to 0.4 s, so the pup may finish up to 0.3 s after
    // the leader. The extra half second covers that.
    StepSeconds(0.5f);
    for (PredatorAnimal* wolf : {leader.get(), pup.get()}) {
        EXPECT_FALSE(wolf->mouth->GetComponent<engine::FixedJoint>()) << wolf->name() << ": the bite joint is gone";
        EXPECT_FLOAT_EQ(wolf->puppet->pinWeight, 1.f) << wolf->name();
        EXPECT_EQ(wolf->puppet->mode, engine::PuppetMode::Disabled) << wolf->name();
    }
    EXPECT_EQ(engine::Log::Count("interstitial"), 2u) << "one interstitial per feaster, none at free movement";
}

// ---- joining the feast ----

class JoinFeast : public Feast {
protected:
    // The middle of the carcass, and the level unit direction from it towards the viewer's side.
    // Both are computed once in SetUp, which holds because the deer stays put and the camera is
    // frozen.
    Vector3 centre{0.f};
    Vector3 cameraSide{0.f};

    void SetUp() override {
        Feast::SetUp();
        // The slot is turned by the leader's rotation, so the leader has to stand still for the
        // goal to stay where the tests computed it. Its yaw of 30 matches the camera's.
        leader->ChangeState(leader->Stop());
        Place(*leader, OnGround(128.f, 120.f), 30.f);
        FreezeCamera({150.f, 20.f, 130.f}, 30.f);
        centre = deer->center->position();
        Vector3 forward = engine::Camera::main()->transform().forward();
        // The height is dropped before normalising; done the other way round, a tilted camera
        // would give a vector shorter than one and the spot would be expected too close to the
        // carcass.
        forward.y = 0.f;
        cameraSide = -glm::normalize(forward);
    }
    void Join(PredatorAnimal& wolf) { wolf.ChangeState(Access::JoinFeast(wolf)); }
};

TEST_F(JoinFeast, AppearsOnTheCameraSideOfTheCarcassOnTheGround) {
    // With the leader facing as the camera does, a slot of (0, 0, -5) is the joiner's spot itself.
    pup->leaderOffset = {0.f, 0.f, -5.f};
    Join(*pup);
    // The joiner's spot is 5 from the centre. Turned by a yaw of 30, the slot (0, 0, -5) becomes
    // about (-2.5, 0, -4.33), the same as cameraSide * 5, so there is nothing left to walk and the
    // speed is 0 at once.
    const Vector3 spot = centre + cameraSide * 5.f;
    const Vector3 at = pup->body().position();
    EXPECT_NEAR(at.x, spot.x, 1e-3f);
    EXPECT_NEAR(at.z, spot.z, 1e-3f);
    EXPECT_NEAR(at.y, Ground(spot.x, spot.z), 0.02f);
    EXPECT_TRUE(pup->controller->enabled());
    EXPECT_EQ(pup->curSpeed, 0.f);
    EXPECT_FALSE(pup->animator->GetBool("moving"));
}

TEST_F(JoinFeast, WalksToItsSlotBesideTheCarcassAndFollowsOnceTheJoystickIsBack) {
    pup->leaderOffset = {-0.5f, 0.f, -1.1f};
    Vector3 goal = centre + math::Rotate(leader->body().rotation(), pup->leaderOffset);
    level->DisableJoystick();
    Join(*pup);
    const Vector3 spot = pup->body().position();
    // From the spot at (0, 0, -5) to the slot at (-0.5, 0, -1.1) is about 3.9 in the leader's
    // frame. Three times that is 11.8, so the cap of 6 applies.
    EXPECT_FLOAT_EQ(pup->curSpeed, 6.f) << "3 per unit, at most 6";
    EXPECT_FLOAT_EQ(pup->animator->GetFloat("fwdVel"), 12.f);

    float previous = FlatDistance(spot, goal);
    for (int i = 0; i < 240 && pup->curSpeed > 0.f; ++i) {
        e->Step();
        const float d = FlatDistance(pup->body().position(), goal);
        if (pup->curSpeed > 0.f) {
            EXPECT_LT(d, previous) << "frame " << i;
            // The speed was set from the distance before the step, hence previous and not d. It
            // stays at 6 down to a distance of 2 and then falls with it, to 3 at a distance of 1.
            EXPECT_NEAR(pup->curSpeed, std::min(3.f * previous, 6.f), 0.05f) << "frame " << i;
        }
        previous = d;
    }
    EXPECT_EQ(pup->curSpeed, 0.f);
    // At a distance of 0.2 / 3, about 0.067, the speed of 3 per unit has dropped to 0.2, and there
    // the walk ends. The pup therefore stops just short of its slot and not exactly on it.
    EXPECT_LE(FlatDistance(pup->body().position(), goal), 0.2f / 3.f + 1e-3f);
    EXPECT_FALSE(pup->animator->GetBool("moving"));
    EXPECT_EQ(pup->animator->GetFloat("fwdVel"), 0.f);

    StepSeconds(3.f);
    const Vector3 waited = pup->body().position();
    EXPECT_LT(FlatDistance(waited, goal), 0.07f) << "stands by the carcass while the joystick is away";
    level->EnableJoystick();
    StepSeconds(0.5f);
    // The leader stands about 37 away from the deer, so following it takes the pup clearly off its
    // place by the carcass within half a second.
    EXPECT_GT(FlatDistance(pup->body().position(), waited), 0.5f) << "follows the leader again";
}

TEST_F(JoinFeast, ALeaderThatJoinsGoesBackToFreeMovement) {
    leader->leaderOffset = {0.f, 0.f, -5.f};
    Join(*leader);
    // The joiner is the leader itself and has no one to follow, so its wait must end in free
    // movement, and that state must be the recorded one.
    ASSERT_GT(StepUntil([&] { return leader->isInFreeMovementState; }), 0);
    EXPECT_TRUE(leader->currentState.running());
}

TEST_F(JoinFeast, MissingPiecesLeaveOutThePlacementOrTheWalk) {
    struct Case {
        const char* name;
        bool prey, centre, leader, camera;
        bool placed, walks;
    };
    // Placement needs the prey, its centre and the camera; the walk needs the prey, its centre and
    // a leader. So without a leader the wolf appears but stands, and without a camera it walks
    // from where it was.
    const Case cases[] = {
        {"no prey", false, true, true, true, false, false},
        {"no carcass centre", true, false, true, true, false, false},
        {"no leader", true, true, false, true, true, false},
        {"no camera", true, true, true, false, false, true},
    };
    const engine::Ref<engine::Transform> centreRef = deer->center;
    // Taken before the loop, while the camera is enabled, so that the test can switch it back on
    // after the case that turns it off.
    engine::Camera* camera = engine::Camera::main();
    for (const Case& c : cases) {
        level->preyAnimal = c.prey ? engine::Ref<PreyAnimal>(deer) : engine::Ref<PreyAnimal>();
        deer->center = c.centre ? centreRef : engine::Ref<engine::Transform>();
        level->predatorLeader = c.leader ? level->predators[0] : engine::Ref<PredatorAnimal>();
        camera->setEnabled(c.camera);
        // About 14 from the carcass, while the joiner's spot is 5 from it, so a placement moves
        // the pup by at least 9 and cannot be missed by the check for more than 1.
        Place(*pup, OnGround(140.f, 140.f));
        pup->leaderOffset = {0.f, 0.f, -2.f};
        const Vector3 before = pup->body().position();

        Join(*pup);
        // Checked before any step, so the distance comes from the placement alone and not from
        // walking.
        EXPECT_EQ(FlatDistance(pup->body().position(), before) > 1.f, c.placed) << c.name;
        EXPECT_EQ(pup->curSpeed > 0.f, c.walks) << c.name;
        StepSeconds(0.25f);
        EXPECT_TRUE(pup->currentState.running()) << c.name;
    }
    camera->setEnabled(true);
}

// ---- letting go ----

class LetGo : public Feast {
protected:
    void SetUp() override {
        Feast::SetUp();
        FreezeCamera({128.f, 14.f, 100.f}, 0.f);
        for (PredatorAnimal* wolf : {leader.get(), pup.get()}) {
            // As a leap leaves it; kinematic parts stay where their transforms put them.
            wolf->puppet->SetMode(engine::PuppetMode::Kinematic);
            wolf->puppet->setPinWeight(0.f);
        }
    }
    // Letting go waits 2 s before it places the wolf and starts on the pins. The one frame more
    // makes sure that the placement has happened, while the pins have barely begun to rise.
    void StepToRecovery() { StepSeconds(2.f + 1.f / 60.f); }
};

TEST_F(LetGo, AHangingLeaderLandsUnderItsPelvisAndTheOthersReappearBehindIt) {
    leader->hangOnPrey = true;
    pup->hangOnPrey = false;
    // The pitch of 25 is there to be lost: the leader must land level and keep only its yaw of 40.
    // The pelvis is moved off the body in all three axes so that landing under it differs from
    // staying in place.
    leader->body().setRotation(math::Euler(25.f, 40.f, 0.f));
    leader->puppetPelvis->setPosition(leader->body().position() + Vector3{0.6f, 0.4f, 0.3f});
    const Vector3 pelvis = leader->puppetPelvis->position();
    leader->mouth->AddComponent<engine::FixedJoint>().connectedBody = deer->rigidbody;

    level->HuntFailed();
    StepToRecovery();
    EXPECT_FALSE(leader->mouth->GetComponent<engine::FixedJoint>());
    const Vector3 at = leader->body().position();
    EXPECT_NEAR(at.x, pelvis.x, 1e-4f);
    EXPECT_NEAR(at.z, pelvis.z, 1e-4f);
    EXPECT_NEAR(at.y, Ground(pelvis.x, pelvis.z), 0.02f) << "on the ground under the pelvis, not in the air";
    const Vector3 forward = leader->body().forward();
    EXPECT_NEAR(forward.y, 0.f, 1e-5f) << "only the yaw is kept";
    EXPECT_NEAR(math::EulerAngles(leader->body().rotation()).y, 40.f, 1e-3f);
    EXPECT_TRUE(leader->controller->enabled());

    // Measured from where the leader has landed, not from where it hung. The leader therefore has
    // to be placed before the pup is; the other order would put the pup behind the old position.
    const Vector3 behind = at - forward * 10.f;
    const Vector3 pupAt = pup->body().position();
    EXPECT_NEAR(pupAt.x, behind.x, 1e-3f);
    EXPECT_NEAR(pupAt.z, behind.z, 1e-3f);
    EXPECT_NEAR(pupAt.y, Ground(behind.x, behind.z), 0.02f);
}

TEST_F(LetGo, ALeaderThatDoesNotHangOnReappearsBehindItself) {
    leader->hangOnPrey = false;
    Place(*leader, OnGround(128.f, 120.f), 90.f);
    const Vector3 start = leader->body().position();
    leader->Detach();
    StepToRecovery();
    const Vector3 at = leader->body().position();
    // A yaw of 90 faces along x, so 10 behind the start at x 128 is x 118 with z unchanged.
    EXPECT_NEAR(at.x, start.x - 10.f, 1e-3f);
    EXPECT_NEAR(at.z, start.z, 1e-3f);
    EXPECT_NEAR(at.y, Ground(at.x, at.z), 0.02f);
}

TEST_F(LetGo, TheRagdollsPinsComeBackOverSevenTenthsOfASecondThenThePackRegroups) {
    level->HuntFailed();
    StepToRecovery();
    // An even rise over 0.7 s adds about 0.024 a frame, so just after the wait the pins must still
    // be close to 0.
    EXPECT_LT(leader->puppet->pinWeight, 0.1f);
    EXPECT_FALSE(leader->animator->GetBool("moving"));
    StepSeconds(0.35f);
    for (PredatorAnimal* wolf : {leader.get(), pup.get()}) {
        EXPECT_GT(wolf->puppet->pinWeight, 0.3f) << wolf->name();
        EXPECT_LT(wolf->puppet->pinWeight, 1.f) << wolf->name();
        EXPECT_EQ(wolf->puppet->mode, engine::PuppetMode::Kinematic) << wolf->name();
    }
    EXPECT_FALSE(leader->isInFreeMovementState);

    pup->leaderOffset = kSentinel;
    // Brings the time since the wait to 0.75 s, just past the 0.7 s of the recovery. The sentinel
    // is set before this, while the pins are still rising, so the pup's regrouping has to fall in
    // this stretch.
    StepSeconds(0.4f);
    for (PredatorAnimal* wolf : {leader.get(), pup.get()}) {
        EXPECT_FLOAT_EQ(wolf->puppet->pinWeight, 1.f) << wolf->name();
        EXPECT_EQ(wolf->puppet->mode, engine::PuppetMode::Disabled) << wolf->name();
    }
    EXPECT_TRUE(leader->isInFreeMovementState);
    EXPECT_EQ(pup->leaderOffset, pup->offsets[1]) << "the pup follows again";
}

TEST_F(LetGo, MissingPiecesLeaveOutThePlacementButNotTheRegroup) {
    struct Case {
        const char* name;
        bool hangs, pelvis, puppet, leader;
        bool stays;
    };
    // A wolf that hangs needs its pelvis to be placed, one that does not needs a leader to be put
    // behind; without them it stays where it is. A missing ragdoll does not prevent the placement.
    // In each case the wolf takes up its slot again, even with no leader set.
    const Case cases[] = {
        {"hanging without a pelvis", true, false, true, true, true},
        {"behind a missing leader", false, true, true, false, true},
        {"without a ragdoll", true, true, false, true, false},
    };
    const auto pelvis = pup->puppetPelvis;
    const auto puppet = pup->puppet;
    for (const Case& c : cases) {
        pup->hangOnPrey = c.hangs;
        pup->puppetPelvis = c.pelvis ? pelvis : engine::Ref<engine::Transform>();
        pup->puppet = c.puppet ? puppet : engine::Ref<engine::RagdollPuppet>();
        level->predatorLeader = c.leader ? level->predators[0] : engine::Ref<PredatorAnimal>();
        Place(*pup, OnGround(131.f, 120.f));
        const Vector3 before = pup->body().position();
        pup->leaderOffset = kSentinel;
        pup->Detach();
        StepToRecovery();
        EXPECT_EQ(glm::length(pup->body().position() - before) < 1e-3f, c.stays) << c.name;
        StepSeconds(0.8f);
        EXPECT_NE(pup->leaderOffset, kSentinel) << c.name << ": follows again";
    }
}

TEST_F(LetGo, DestroyingTheWolfOrItsRagdollDuringTheRecoveryIsSafe) {
    struct Case {
        const char* name;
        bool feast;       // the feast's recovery of a hanging wolf, else the letting go
        bool wholeWolf;   // else only the ragdoll
    };
    const Case cases[] = {
        {"wolf destroyed while letting go", false, true},
        {"ragdoll destroyed while letting go", false, false},
        {"wolf destroyed while feasting", true, true},
    };
    for (const Case& c : cases) {
        // Each case gets a wolf of its own, since it or its ragdoll is destroyed in the course of
        // it and the leader and the pup should stay whole.
        auto wolf = level->SpawnPredatorAnimal(e->assets().LoadTemplate("templates/wolves/PuppyWolf"));
        ASSERT_TRUE(wolf) << c.name;
        e->Step();
        const engine::Ref<PredatorAnimal> ref(wolf);
        wolf->hangOnPrey = true;
        wolf->puppet->SetMode(engine::PuppetMode::Kinematic);
        wolf->puppet->setPinWeight(0.f);
        if (c.feast) {
            StartFeast(*wolf, "Deer");
            StepSeconds(0.5f);  // past the pause and the settling frame: the pins are recovering
        } else {
            wolf->Detach();
            StepToRecovery();
            StepSeconds(0.2f);
        }
        // These two checks make sure that the destruction falls in the middle of the recovery.
        // With the pins still at 0 or already at 1, the case would pass without testing anything.
        ASSERT_GT(wolf->puppet->pinWeight, 0.f) << c.name << ": the recovery has begun";
        ASSERT_LT(wolf->puppet->pinWeight, 1.f) << c.name;
        engine::Log::Clear();
        if (c.wholeWolf)
            e->Destroy(wolf->gameObject());
        else
            e->Destroy(wolf->puppet->gameObject());
        // Longer than what is left of the recovery, so a state that went on using the destroyed
        // object would have had time to fail and be logged.
        StepSeconds(1.5f);
        EXPECT_FALSE(engine::Log::Contains("exception")) << c.name << ": nothing touched a destroyed object";
        if (c.wholeWolf) {
            EXPECT_FALSE(ref) << c.name;
        } else {
            ASSERT_TRUE(ref) << c.name;
            EXPECT_TRUE(ref->currentState.running()) << c.name << ": the wolf still regroups";
        }
        // Removes the emptied reference of a destroyed wolf, so the next case starts with a pack
        // of live members. The wolf that lost only its ragdoll is still alive and stays in the
        // pack.
        std::erase_if(level->predators, [](const engine::Ref<PredatorAnimal>& m) { return !m; });
    }
}

}  // namespace
