// The bite of the member whose turn it is: the target and damage of each strength for a leap and a ground
// attack, the double attack, the relay to the next member, the failed hunt, the hit-stop in real time, short
// and empty approaches, missing bite targets, and delayed work that outlives what it acts on.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/packages/RagdollPuppet.h"
#include "engine/packages/Tween.h"
#include "engine/physics/SphereCollider.h"
#include "engine/services/Log.h"
#include "engine/ui/CanvasGroup.h"

namespace {

using engine::Vector3;
using packtest::FlatDistance;
using packtest::PackWorld;

constexpr const char* kEffect = "BiteEffect";  // the name of a wolf's bite effect and of its copies

// Fixture with a deer held still 4 units from the leader along z and one bite target for each
// zone. A bite shows itself by the effect copy hung on what was bitten, so the tests hand over the
// turn, call Bite, step until a copy appears and then read where it hangs and what HP is left.
class BiteWorld : public PackWorld {
protected:
    PreyAnimal* deer = nullptr;
    engine::Ref<engine::Collider> head, chest, leg;
    engine::Ref<engine::RagdollPuppet> preyRagdoll;
    engine::Ref<engine::CanvasGroup> biteGroup;
    Vector3 spot{0.f};  // open, nearly level ground near the home cave

    void SetUp() override {
        PackWorld::SetUp();
        spot = LeaderToOpenGround();
        Place(*pup, OnGround(122.f, 114.f));
        deer = &Spawn<PreyAnimal>("templates/prey/Deer", spot + Vector3{0.f, 0.f, 4.f});
        // The step comes before the stop, so that routines the deer begins in its first frame are
        // ended as well and cannot walk it away from the spot.
        e->Step();
        deer->StopAllCoroutines();  // it stands where the test puts it
        head = Target("HeadTarget", {0.f, 1.3f, 0.7f});
        chest = Target("ChestTarget", {0.f, 1.f, 0.3f});
        leg = Target("LegTarget", {0.2f, 0.3f, 0.4f});
        // One target in each list leaves nothing to choose within a zone, so the effect's parent
        // tells which zone the bite picked.
        deer->headBiteTargets = {head};
        deer->chestBiteTargets = {chest};
        deer->legBiteTargets = {leg};
        preyRagdoll = e->CreateGameObject("Ragdoll", &deer->body()).AddComponent<engine::RagdollPuppet>();
        deer->puppet = preyRagdoll;
        // Far more than the tests' bites take, so the damage can be read as 1000 minus HP; tests
        // that need a kill lower it.
        deer->HP = 1000;
        engine::GameObject& bar = e->CreateGameObject("BiteGroup");
        biteGroup = bar.AddComponent<engine::CanvasGroup>();
        level->biteGroup = biteGroup;
        level->preyAnimal = *deer;
    }

    // Builds a trigger sphere on the Prey layer as a child of the deer's body. The offset is
    // local, so the target follows the deer when the body moves or turns.
    engine::Ref<engine::Collider> Target(const char* name, Vector3 local) {
        engine::GameObject& o = e->CreateGameObject(name, &deer->body());
        o.setLayer(engine::NameToLayer("Prey").value());
        o.transform().setLocalPosition(local);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = 0.15f;
        sphere.isTrigger = true;
        return engine::Ref<engine::Collider>(&sphere);
    }

    // Index and reference describe the same turn and have to agree, so they are set together. Call
    // it before Bite; in these tests index 1 is the pup and the member before it is the leader.
    void TakeTurn(PredatorAnimal& wolf) {
        level->curPredIdx = level->getIdx(wolf);
        level->curPredator = wolf;
    }
    static void MakeGroundAttacker(PredatorAnimal& wolf) {
        // The settings sit behind a shared pointer. Changing a copy and pointing the one wolf at
        // it keeps the new type away from any other animal that holds the same settings.
        auto settings = std::make_shared<AnimalSettings>(*wolf.animalSettings);
        settings->type = AnimalType::Deer;
        wolf.animalSettings = settings;
    }
    // The damage of a bite with factor 1. With a base of 10, 2 per level and a wolf at level 3 it
    // would be 16; the expectations scale this by the factor of the strength.
    static int Strength(const PredatorAnimal& wolf) {
        return wolf.animalSettings->baseStrength + wolf.animalSettings->strengthIncreasePerLevel * wolf.level;
    }
    // Counts direct children by name, each match adding 1 to the sum. Copies deeper in the
    // hierarchy are left out, which AllEffects relies on.
    static int Effects(const engine::Transform& parent) {
        int n = 0;
        for (const engine::Transform* child : parent.children()) n += child->gameObject().name() == kEffect;
        return n;
    }
    static int Effects(const engine::Ref<engine::Collider>& target) { return target ? Effects(target->transform()) : 0; }
    // Sums the places where these tests expect a copy: the three targets, the body and, if there
    // is one, the centre. A copy under a target is not counted again for the body above it,
    // because grandchildren are skipped.
    int AllEffects() const {
        return Effects(head) + Effects(chest) + Effects(leg) + Effects(deer->body()) +
               (deer->center ? Effects(*deer->center) : 0);
    }

    // Steps at 60 frames to the second, so 3.0 allows 180 steps. The condition is tested before
    // each step, so one that already holds costs no frame, and once more at the end for the last
    // step. It may be called many times and must therefore have no side effects.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int frames = static_cast<int>(seconds * 60.0); frames > 0 && !done(); --frames) e->Step();
        return done();
    }
};

// ---- strengths ----

struct StrengthCase {
    // Doubles as the suffix of the generated test name, so it must be unique in its suite and made
    // of letters, digits or underscores.
    const char* name;
    bool ground;
    int str;
    int zone;  // 0 leg, 1 chest, 2 head
    float factor;
};
// gtest finds this overload by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.name; }


class BiteStrength : public BiteWorld, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(BiteStrength, GoesForItsZoneAndHurtsByItsFactor) {
    const StrengthCase& c = GetParam();
    if (c.ground) MakeGroundAttacker(*leader);
    TakeTurn(*leader);
    leader->Bite(c.str);
    // Stepping ends in the very frame the first copy appears. For strength 3 that is before the
    // second bite, which is why the double rows expect one effect and a factor of 1.
    ASSERT_TRUE(RunUntil([&] { return AllEffects() > 0; }, 3.0));
    const engine::Ref<engine::Collider> zones[] = {leg, chest, head};
    for (int z = 0; z < 3; ++z) EXPECT_EQ(Effects(zones[z]), z == c.zone ? 1 : 0) << "zone " << z;
    // The product is cut to a whole number, not rounded: a strength of 17 at factor 0.5 gives 8.5
    // and takes 8, leaving 992.
    EXPECT_EQ(deer->HP, 1000 - static_cast<int>(c.factor * static_cast<float>(Strength(*leader))));
}

// A leap goes for leg, chest, head and head as the strength rises from 0 to 3, while a ground
// attack stays at the leg throughout. The factors are the same for both kinds of attack.
INSTANTIATE_TEST_SUITE_P(
    LeapAndGroundAttack, BiteStrength,
    ::testing::Values(StrengthCase{"LeapMiss", false, 0, 0, 0.5f}, StrengthCase{"LeapBody", false, 1, 1, 1.f},
                      StrengthCase{"LeapHeadShot", false, 2, 2, 1.5f}, StrengthCase{"LeapDouble", false, 3, 2, 1.f},
                      StrengthCase{"GroundMiss", true, 0, 0, 0.5f}, StrengthCase{"GroundBody", true, 1, 0, 1.f},
                      StrengthCase{"GroundHeadShot", true, 2, 0, 1.5f},
                      StrengthCase{"GroundDouble", true, 3, 0, 1.f}),
    [](const ::testing::TestParamInfo<StrengthCase>& info) { return std::string(info.param.name); });

// ---- the double attack ----

struct DoubleCase {
    const char* name;
    // Picks the outcome: 1000 outlasts both bites, while 1 is used up by the first and leads to
    // the carcass checks.
    int startHP;
    bool boss;
};
void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }


class DoubleAttack : public BiteWorld, public ::testing::WithParamInterface<DoubleCase> {};

// The second ground attack always starts; its bite lands only on a living prey: on a carcass it makes no
// effect, takes nothing, pauses nobody (a boss's kill pause is not played twice) and leaves the carcass's
// ragdoll alone.
TEST_P(DoubleAttack, BitesALegAgainWithAHeadShotHalfASecondLaterUnlessTheFirstBiteKilled) {
    const DoubleCase& c = GetParam();
    MakeGroundAttacker(*leader);
    TakeTurn(*leader);
    deer->HP = c.startHP;
    deer->isBoss = c.boss;
    leader->Bite(3);
    ASSERT_TRUE(RunUntil([&] { return Effects(leg) == 1; }, 3.0));
    const int s = Strength(*leader);
    // HP stops at zero instead of going negative: from 1 with a strength of 16 the result is 0,
    // not -15.
    const int afterFirst = std::max(c.startHP - s, 0);
    EXPECT_EQ(deer->HP, afterFirst);
    EXPECT_TRUE(leader->animator->GetBool("moving"));
    // 27 frames, three short of the half second after which the second attack may start.
    e->RunSeconds(0.45);
    EXPECT_EQ(Effects(leg), 1) << "not before 0.5 s";
    if (afterFirst > 0) {
        // The second bite hits the leg again but with the head shot factor. At a strength of 16,
        // 1000 falls to 984 and then by 24 to 960.
        ASSERT_TRUE(RunUntil([&] { return Effects(leg) == 2; }, 1.0)) << "the second ground attack lands";
        EXPECT_EQ(deer->HP, std::max(afterFirst - static_cast<int>(1.5f * static_cast<float>(s)), 0));
        return;
    }
    // Past the second attack's bite, and short of the end of a second boss pause.
    e->RunSeconds(1.85);
    // By now 2.3 s have passed since the first bite, 0.45 and 1.85 together, and the one copy
    // counted is still that bite's own.
    EXPECT_EQ(AllEffects(), 1) << "no second bite effect";
    EXPECT_EQ(deer->HP, 0);
    // The pause at a bite works by disabling the animator, so an enabled one here means that the
    // first pause is over and no other has begun.
    EXPECT_TRUE(leader->animator->enabled()) << "no second pause";
    EXPECT_FALSE(engine::tween::IsTweening(*preyRagdoll)) << "no recovery tweens on the carcass";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DoubleAttack,
                         ::testing::Values(DoubleCase{"PreySurvivesBoth", 1000, false},
                                           DoubleCase{"FirstBiteKills", 1, false},
                                           DoubleCase{"FirstBiteKillsABoss", 1, true}),
                         [](const ::testing::TestParamInfo<DoubleCase>& info) { return std::string(info.param.name); });

// ---- relay and failure ----

using Bite = BiteWorld;

TEST_F(Bite, APreyThatSurvivesIsChasedByTheNextMemberFromTenUnitsBehindIt) {
    struct Seen {
        bool started = false;
        Vector3 chaser{0.f}, prey{0.f}, preyForward{0.f};
    } seen;
    // Positions are copied inside the event, because the chase moves the wolf and the deer in the
    // frames that follow. The handler refers to locals of this test and must be removed before
    // they go out of scope.
    auto id = PredatorAnimal::onStartedChasingState.Add([&](PredatorAnimal& wolf) {
        if (&wolf != pup.get()) return;
        seen = {true, wolf.body().position(), deer->body().position(), deer->body().forward()};
    });
    TakeTurn(*leader);
    leader->Bite(1);
    // The result is kept and asserted only after the handler is removed: a failed ASSERT returns
    // from the test at once and would leave a handler pointing at dead locals.
    const bool relayed = RunUntil([&] { return seen.started; }, 5.0);
    PredatorAnimal::onStartedChasingState.Remove(id);
    ASSERT_TRUE(relayed);
    // A prey at x 50, z 60 that faces along positive z puts the chaser at x 50, z 50. Height is
    // checked separately against the terrain at that point.
    const Vector3 behind = seen.prey - seen.preyForward * 10.f;
    EXPECT_LT(FlatDistance(seen.chaser, behind), 1e-3f);
    EXPECT_NEAR(seen.chaser.y, Ground(behind.x, behind.z), 0.02f) << "on the terrain there";
    EXPECT_EQ(level->curPredator.get(), pup.get());
    EXPECT_EQ(level->curPredIdx, 1);
    EXPECT_EQ(pup->predatorState, PredatorAnimal::PredatorState::Chasing);
    EXPECT_FALSE(biteGroup->gameObject().activeSelf()) << "out of reach at 10 units";
    EXPECT_TRUE(leader->currentState.running()) << "the biter hangs on";
    EXPECT_GT(deer->HP, 0);
}

TEST_F(Bite, TheLastMembersBiteThatLeavesThePreyAliveFailsTheHunt) {
    TakeTurn(*pup);
    // Set by hand so that finding it false later proves that the failed hunt cleared it.
    deer->hunted = true;
    bool chased = false;
    auto id = PredatorAnimal::onStartedChasingState.Add([&](PredatorAnimal&) { chased = true; });
    pup->Bite(1);
    ASSERT_TRUE(RunUntil([&] { return AllEffects() > 0; }, 3.0));
    auto rig = CameraBehaviour::Instance();
    // The handle is copied at the moment of the bite. If the camera's current routine differs from
    // it later, another shot has taken over from this one.
    const engine::RoutineHandle jumpShot = rig->currentState;
    e->RunSeconds(2.3);
    PredatorAnimal::onStartedChasingState.Remove(id);
    EXPECT_FALSE(chased) << "nobody is left to take over";
    EXPECT_EQ(level->curPredIdx, 1);
    EXPECT_FALSE(rig->currentState == jumpShot) << "the camera's fail shot";
    EXPECT_FALSE(deer->hunted) << "the prey flees";
    EXPECT_GT(deer->HP, 0);
}

// ---- hit-stop ----

struct HitStopCase {
    const char* name;
    bool boss;
    int startHP;
    float realSeconds;
};
void PrintTo(const HitStopCase& c, std::ostream* os) { *os << c.name; }


class HitStop : public BiteWorld, public ::testing::WithParamInterface<HitStopCase> {};

TEST_P(HitStop, TheBiterResumesAfterItsIntervalOfRealTimeWhileTheGameIsPaused) {
    const HitStopCase& c = GetParam();
    deer->isBoss = c.boss;
    deer->HP = c.startHP;
    TakeTurn(*leader);
    leader->Bite(1);
    ASSERT_TRUE(RunUntil([&] { return AllEffects() > 0; }, 3.0));
    EXPECT_FALSE(leader->animator->enabled()) << "paused at the bite";
    // Stopped only once the bite has landed, since the approach needs game time. From here on a
    // resume counted in game time would never come due.
    engine::Time::setTimeScale(0.f);
    // Rounded rather than cut, so a product just under a whole number does not lose a frame. Half
    // a second gives 30 frames.
    const int frames = static_cast<int>(std::lround(c.realSeconds * 60.f));
    // Brackets the resume within two frames: for 30 frames the animator must still be off after 29
    // and be on again after 31.
    e->RunFrames(frames - 1);
    EXPECT_FALSE(leader->animator->enabled()) << "still paused just before";
    e->RunFrames(2);
    EXPECT_TRUE(leader->animator->enabled()) << "resumed on time";
    // The time scale is static state, so it is put back before the test ends.
    engine::Time::setTimeScale(1.f);
}

// The boss starts with 1 HP because its longer stop belongs to the kill, not to an ordinary bite.
INSTANTIATE_TEST_SUITE_P(
    Intervals, HitStop,
    ::testing::Values(HitStopCase{"Bite", false, 1000, Animal::defaultStopOnBiteInterval},
                      HitStopCase{"BossKill", true, 1, Animal::defaultBossStopInterval}),
    [](const ::testing::TestParamInfo<HitStopCase>& info) { return std::string(info.param.name); });

// ---- short approaches ----

TEST_F(Bite, ALeapOfNoLengthBitesAtOnceAndShortLeapsSpeedTheirAnimationUpAtMostFourTimes) {
    struct Case {
        const char* name;
        float distance;
        bool bitesAtOnce;
        float animationSpeed;
    };
    // The rows imply a leap of 6 units a second and an animation fitted to nine tenths of it. 3
    // units take 0.5 s and give 1 / 0.45, about 2.22; 0.9 units take 0.15 s and would give about
    // 7.4, so the cap of 4 applies. Beyond one second the speed stays 1.
    const Case cases[] = {
        {"no length", 0.f, true, 4.f},
        {"a hair", 1e-5f, true, 4.f},
        {"very short: capped", 0.9f, false, 4.f},
        {"half a second", 3.f, false, 1.f / (0.5f * 0.9f)},
        {"over a second", 6.5f, false, 1.f},
    };
    TakeTurn(*leader);
    for (const Case& c : cases) {
        // Measured from the chest target itself and at its height, so the leap is exactly as long
        // as the row says.
        Place(*leader, chest->transform().position() - Vector3{0.f, 0.f, c.distance});
        leader->animator->speed = 1.f;
        // No frame is run inside the loop, so copies from earlier rows are still there and only
        // the difference counts. It also means that biting at once is biting within the call to
        // Bite.
        const int before = Effects(chest);
        leader->Bite(1);
        EXPECT_EQ(Effects(chest) - before, c.bitesAtOnce ? 1 : 0) << c.name;
        EXPECT_NEAR(leader->animator->speed, c.animationSpeed, 1e-3f) << c.name;
        // A leap of no length has no direction and no duration; dividing by either would put NaN
        // or infinity into the position.
        const Vector3 p = leader->body().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
    }
}

// ---- missing bite targets ----

struct MissingTargetCase {
    const char* name;
    bool emptyZone;  // else the head target goes away during the leap
};
void PrintTo(const MissingTargetCase& c, std::ostream* os) { *os << c.name; }


class MissingTarget : public BiteWorld, public ::testing::WithParamInterface<MissingTargetCase> {};

TEST_P(MissingTarget, IsBittenWhereItWasSeenLast) {
    const bool emptyZone = GetParam().emptyZone;
    TakeTurn(*leader);
    if (emptyZone) deer->headBiteTargets.clear();
    // An empty zone sends the bite to the prey's centre; a vanished target leaves the burst on the prey's body.
    engine::Transform& burstParent = emptyZone && deer->center ? *deer->center : deer->body();
    // Taken before the bite, because the head target may be gone by the time the position is
    // compared.
    const Vector3 aim = emptyZone ? burstParent.position() : head->transform().position();
    leader->Bite(2);
    if (!emptyZone) {
        // Three frames put the wolf in the air first, so the target disappears after the bite has
        // chosen it.
        e->RunFrames(3);
        engine::Destroy(head->gameObject());
    }
    ASSERT_TRUE(RunUntil([&] { return Effects(burstParent) > 0; }, 3.0));
    EXPECT_LT(glm::length(leader->body().position() - aim), 1e-3f) << "bitten where it was";
    EXPECT_EQ(deer->HP, 1000 - static_cast<int>(1.5f * static_cast<float>(Strength(*leader))));
    EXPECT_EQ(engine::Log::Contains("no head bite target"), emptyZone);
    // Long enough for the resume and the ragdoll tweens to come due, so an exception in that later
    // work would reach the log too.
    e->RunSeconds(3.0);
    EXPECT_FALSE(engine::Log::Contains("exception"));
}

INSTANTIATE_TEST_SUITE_P(
    Leap, MissingTarget,
    ::testing::Values(MissingTargetCase{"EmptyZoneGoesForTheCentre", true},
                      MissingTargetCase{"TargetDestroyedDuringTheLeap", false}),
    [](const ::testing::TestParamInfo<MissingTargetCase>& info) { return std::string(info.param.name); });

// ---- delayed work after its objects are gone ----

struct GoneCase {
    const char* name;
    double after;    // seconds after the bite
    bool biterGoes;  // else the prey's ragdoll goes
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }


class GoneDuringTheBite : public BiteWorld, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneDuringTheBite, TheResumeAndTheRagdollTweensLeaveItAlone) {
    const GoneCase& c = GetParam();
    // The pup is the last member, so a prey that survives is not handed on to another wolf while
    // the delayed work is being watched.
    TakeTurn(*pup);
    pup->Bite(1);
    ASSERT_TRUE(RunUntil([&] { return AllEffects() > 0; }, 3.0));
    e->RunSeconds(c.after);
    if (c.biterGoes) {
        // Makes sure that the pause is still pending. Without it the wolf could be destroyed after
        // its resume and the test would pass without proving anything.
        ASSERT_FALSE(pup->animator->enabled());
        engine::Destroy(pup->gameObject());
    } else {
        ASSERT_TRUE(engine::tween::IsTweening(*preyRagdoll)) << "the recovery tweens run";
        engine::Destroy(preyRagdoll->gameObject());
    }
    e->RunSeconds(3.0);
    EXPECT_FALSE(engine::Log::Contains("exception"));
}

INSTANTIATE_TEST_SUITE_P(
    Leap, GoneDuringTheBite,
    ::testing::Values(GoneCase{"BiterDuringItsHitStop", 0.0, true},
                      GoneCase{"PreyRagdollWhileItRecovers", 1.5, false}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

}  // namespace
