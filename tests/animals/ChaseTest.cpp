// The chase of the member whose turn it is: the three thresholds on the predicted distance, the velocity rule,
// the bite bar shown by reach (with the deer's and the white moose's zones), the lost chase of the leader and of
// a follower with the regroup, the tree crash, and the boss reset that goes to the boss that escaped.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animals/BiteUI.h"
#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace {

using engine::Vector3;
using packtest::FlatDistance;
using packtest::PackWorld;

// A state that does nothing and does not end by itself. Its handle stops running once another
// state replaces it, which is how the last test notices a boss reset.
engine::Routine StandStill() {
    for (;;) co_await engine::NextFrame{};
}

// Fixture for a chase reduced to single steps. SetUp provides the ground, a deer and a bite bar;
// Begin gives a wolf its turn and stops the deer; the test then places both animals by hand, steps
// once and reads the result. Placements that matter come after Begin, so that the measured step
// starts from exact positions.
class Chase : public PackWorld {
protected:
    PreyAnimal* deer = nullptr;
    engine::Ref<engine::CanvasGroup> biteGroup;
    engine::Ref<BiteUI> bar;
    engine::RoutineHandle chase;  // the chase state of the last Begin
    Vector3 spot{0.f};  // open, nearly level ground near the home cave

    // The base SetUp comes first because the leader and the engine used below come from it; the
    // deer is placed relative to spot, so spot has to be set before it.
    void SetUp() override {
        PackWorld::SetUp();
        spot = LeaderToOpenGround();
        deer = &Spawn<PreyAnimal>("templates/prey/Deer", spot + Vector3{0.f, 0.f, 10.f});
        MakeBiteBar();
    }

    // The bite bar's group with its three zones, hidden.
    void MakeBiteBar() {
        engine::GameObject& object = e->CreateGameObject("BiteGroup");
        object.SetActive(false);
        biteGroup = object.AddComponent<engine::CanvasGroup>();
        biteGroup->alpha = 0.f;
        bar = object.AddComponent<BiteUI>();
        auto zone = [&](const char* name, Vector3 scale) {
            engine::GameObject& z = e->CreateGameObject(name, &object.transform());
            z.transform().setLocalScale(scale);
            return engine::Ref<engine::RectTransform>(&z.AddComponent<engine::RectTransform>());
        };
        bar->orangeBarRectTransform = zone("Orange", Vector3{1.f});
        bar->redBarRectTransform = zone("Red", Vector3{1.f});
        // Green starts with no width, unlike the other two, so a horizontal scale of 1 later means
        // that the chase has opened this zone.
        bar->greenBarRectTransform = zone("Green", Vector3{0.f, 1.f, 1.f});
        bar->pointer = e->CreateGameObject("Pointer", &object.transform()).transform();
        bar->barStartPoint = e->CreateGameObject("Start", &object.transform()).transform();
        bar->barEndPoint = e->CreateGameObject("End", &object.transform()).transform();
        level->biteGroup = biteGroup;
    }

    // `chaser` takes its turn and chases the deer, which stands still from then on; the camera stays put.
    void Begin(PredatorAnimal& chaser) {
        level->curPredIdx = level->getIdx(chaser);
        level->curPredator = chaser;
        chaser.StartChase(*deer);
        // Kept apart from the chaser, because currentState moves on to the next state when the
        // chase ends, while this handle goes on telling whether this one chase still runs.
        chase = chaser.currentState;
        // Comes after StartChase, so that anything the start of the chase set going on the deer is
        // stopped too.
        deer->StopAllCoroutines();
        FreezeCamera({128.f, 14.f, 100.f}, 0.f);
    }

    // The tests edit a copy, so their changes stay with the one animal that is given it.
    static std::shared_ptr<AnimalSettings> Copy(const Animal& animal) {
        return std::make_shared<AnimalSettings>(*animal.animalSettings);
    }
    // A wolf without a glow material gives -1, which matches neither the 0 nor the 2 that the
    // tests expect.
    float Glow(const PredatorAnimal& wolf) const { return wolf.glowMat ? wolf.glowMat->GetFloat("_Brightness") : -1.f; }
    bool BarShown() const { return biteGroup->gameObject().activeSelf() && biteGroup->alpha == 1.f; }
    bool Chasing() const { return chase.running(); }
    // The pull along the prey's heading, as the chase computes it with the stick released.
    float Pull() const { return 1.2f * leader->PackSpeed(); }
};

// ---- the predicted distance ----

TEST_F(Chase, ThresholdsOnThePredictedDistance) {
    // Three limits on one distance: the chaser moves from 3 upwards, the prey is in reach below 7,
    // and the chase is lost above 20. The rows sit on and beside each limit, so they also fix
    // which side the exact value falls on: 7 is already out of reach, 20 is not yet lost.
    struct Case {
        const char* name;
        float sideways;  // the prey's offset to the side of the chaser's predicted point
        bool moves, inReach, lost;
    };
    const Case cases[] = {
        {"just under 3", 2.99f, false, true, false}, {"exactly 3", 3.f, true, true, false},
        {"just under 7", 6.99f, true, true, false},  {"exactly 7", 7.f, true, false, false},
        {"exactly 20", 20.f, true, false, false},    {"just over 20", 20.01f, true, false, true},
    };
    // Within reach the pull can rise to the prey's top speed. A deer slower than the pull keeps it
    // the same in every row, so one formula places the deer for all of them.
    ASSERT_LT(deer->animalSettings->maxRunSpeed, Pull()) << "the pull is the same in and out of reach";
    for (const Case& c : cases) {
        Place(*leader, spot);
        Place(*deer, spot + Vector3{0.f, 0.f, 10.f});
        Begin(*leader);
        // Heading +z, stick released: the predicted point is the chaser's position + (0, 0, pull × dt).
        Place(*leader, spot);
        // The deer is put as far ahead as the pull carries the chaser in one step. The forward
        // parts cancel out and the predicted distance is the sideways offset alone: 6.99 stays
        // 6.99 at whatever pack speed.
        Place(*deer, Vector3{spot.x + c.sideways, spot.y, spot.z + Pull() * Dt()});
        e->Step();
        const float moved = FlatDistance(leader->body().position(), spot);
        EXPECT_EQ(moved > 0.05f, c.moves) << c.name << " moved " << moved;
        EXPECT_EQ(Glow(*leader), c.inReach ? 2.f : 0.f) << c.name;
        EXPECT_EQ(BarShown(), c.inReach) << c.name;
        EXPECT_EQ(leader->isInFreeMovementState, c.lost) << c.name;
        EXPECT_EQ(Chasing(), !c.lost) << c.name;
    }
}

// ---- the velocity ----

TEST_F(Chase, VelocityIsTheStickShareAndThePullAlongThePreysHeading) {
    struct Case {
        const char* name;
        engine::Vector2 stick;
        bool reachBefore;  // the step before was within reach
        float preyTopSpeed;
        float preyYaw;
        // The rule is stick × 0.7 s plus the prey's heading × the pull, where s is the pack speed.
        // The pull is 1.2 s, or the prey's top speed if that is higher and the step before was
        // within reach. Stick right with heading +z gives (0.7 s, 0, 1.2 s), a speed of about 1.39
        // s. The rows with top speeds 10 and 5 need 1.2 s to lie between the two, so s between
        // about 4.2 and 8.3.
        Vector3 velocity;  // expected, per second
    };
    const float s = leader->PackSpeed();
    const Case cases[] = {
        {"stick released: along the prey's heading", {0.f, 0.f}, false, 10.f, 90.f, {1.2f * s, 0.f, 0.f}},
        {"within reach: the prey's top speed when faster", {0.f, 0.f}, true, 10.f, 90.f, {10.f, 0.f, 0.f}},
        {"within reach: never below 1.2 s", {0.f, 0.f}, true, 5.f, 90.f, {1.2f * s, 0.f, 0.f}},
        {"out of reach: the top speed does not count", {0.f, 0.f}, false, 10.f, 0.f, {0.f, 0.f, 1.2f * s}},
        {"stick right", {1.f, 0.f}, false, 5.f, 0.f, {0.7f * s, 0.f, 1.2f * s}},
    };
    for (const Case& c : cases) {
        auto settings = Copy(*deer);
        settings->maxRunSpeed = c.preyTopSpeed;
        deer->animalSettings = settings;
        const Vector3 heading = engine::math::Rotate(engine::math::Euler(0.f, c.preyYaw, 0.f), Vector3{0, 0, 1});
        Place(*deer, spot + heading * 10.f, c.preyYaw);
        Begin(*leader);
        // One step sets the reach flag for the next.
        Place(*leader, spot);
        // This first step only prepares the flag: at 5 units the deer is below the limit of 7, at
        // 10 it is above it.
        Place(*deer, spot + heading * (c.reachBefore ? 5.f : 10.f), c.preyYaw);
        e->Step();
        Place(*leader, spot);
        // In the measured step the deer is 5 units away in every row, so a difference in the pull
        // can only come from the step before.
        Place(*deer, spot + heading * 5.f, c.preyYaw);
        leader->joystickDir = c.stick;
        e->Step();
        leader->joystickDir = {0.f, 0.f};
        const Vector3 moved = leader->body().position() - spot;
        EXPECT_NEAR(moved.x, c.velocity.x * Dt(), 2e-3f) << c.name;
        EXPECT_NEAR(moved.z, c.velocity.z * Dt(), 2e-3f) << c.name;
        EXPECT_NEAR(leader->curSpeed, glm::length(c.velocity), 1e-3f) << c.name;
        EXPECT_NEAR(leader->animator->GetFloat("fwdVel"), glm::length(c.velocity), 1e-3f) << c.name;
    }
}

// The pull follows the prey's heading, not the direction to the prey, so the chaser turns to +z
// although the deer is at -z. The predicted point lies a little over 5 units from the deer, well
// above 3, so closeness is not what holds the chaser still. It starts at yaw 90 to make the turn
// visible.
TEST_F(Chase, APreyBehindTheChaserTurnsItButDoesNotMoveIt) {
    Begin(*leader);
    Place(*leader, spot, 90.f);
    Place(*deer, spot - Vector3{0.f, 0.f, 5.f});  // heading +z, behind a chaser that will face +z
    e->Step();
    EXPECT_LT(FlatDistance(leader->body().position(), spot), 1e-4f);
    EXPECT_NEAR(leader->body().forward().z, 1.f, 1e-4f) << "it turned along its velocity";
    EXPECT_TRUE(Chasing());
}

// ---- the bite bar by the chaser's kind ----

TEST_F(Chase, TheDeerLosesTheRedZoneFromItsSecondStepAndTheWhiteMooseHasTheGreenOneAtOnce) {
    struct Case {
        AnimalType kind;
        float redFirst, redSecond, orangeSecond, greenFirst;  // horizontal scales (A = 0)
    };
    // For a chaser of the Deer kind the first step in reach still shows the full red zone; the
    // second takes it to 0 and orange to 0.8. The white moose has its green zone from the first
    // step.
    const Case cases[] = {
        {AnimalType::AlphaWolf, 1.f, 1.f, 1.f, 0.f},
        {AnimalType::Deer, 1.f, 0.f, 0.8f, 0.f},
        {AnimalType::WhiteMoose, 1.f, 1.f, 1.f, 1.f},
    };
    for (const Case& c : cases) {
        auto settings = Copy(*leader);
        settings->type = c.kind;
        leader->animalSettings = settings;
        Place(*leader, spot);
        Place(*deer, spot + Vector3{0.f, 0.f, 12.f});
        Begin(*leader);
        ASSERT_FALSE(BarShown());
        Place(*deer, spot + Vector3{0.f, 0.f, 5.f});
        e->Step();
        ASSERT_TRUE(BarShown()) << static_cast<int>(c.kind);
        EXPECT_FLOAT_EQ(bar->redBarRectTransform->transform().localScale().x, c.redFirst) << static_cast<int>(c.kind);
        EXPECT_FLOAT_EQ(bar->greenBarRectTransform->transform().localScale().x, c.greenFirst)
            << static_cast<int>(c.kind);
        e->Step();
        EXPECT_FLOAT_EQ(bar->redBarRectTransform->transform().localScale().x, c.redSecond) << static_cast<int>(c.kind);
        EXPECT_FLOAT_EQ(bar->orangeBarRectTransform->transform().localScale().x, c.orangeSecond)
            << static_cast<int>(c.kind);
        // Out of reach the bar hides (and forgets the zones).
        Place(*deer, spot + Vector3{0.f, 0.f, 15.f});
        // At 15 units the deer is out of reach but the chase is not lost. The next row relies on
        // the zones being restored here: the white moose expects red at 1 right after the deer's
        // row shrank it to 0.
        e->Step();
        EXPECT_FALSE(biteGroup->gameObject().activeSelf());
        EXPECT_EQ(biteGroup->alpha, 0.f);
    }
}

// ---- the lost chase ----

TEST_F(Chase, TheLeaderThatLosesItsPreyRegroupsThePackBehindItAndRunsFree) {
    Begin(*leader);
    // Far from the leader, so that the pup can only be found 6 units behind it if the regroup put
    // it there.
    Place(*pup, OnGround(140.f, 140.f));
    Place(*deer, spot + Vector3{0.f, 0.f, 25.f});
    e->Step();
    ASSERT_TRUE(leader->isInFreeMovementState);
    const Vector3 behind = leader->body().position() - leader->body().forward() * 6.f;
    EXPECT_LT(FlatDistance(pup->body().position(), behind), 1e-3f);
    EXPECT_NEAR(pup->body().position().y, Ground(behind.x, behind.z), 0.05f) << "on the ground there";
    EXPECT_FALSE(biteGroup->gameObject().activeSelf());
    e->RunFrames(3);
    EXPECT_EQ(pup->predatorState, PredatorAnimal::PredatorState::None) << "following";
    EXPECT_GT(pup->curSpeed, 0.f) << "on its way to its slot";
}

TEST_F(Chase, AFollowerThatLosesItsPreyHowlsAndThePackWalksBackToIt) {
    Place(*pup, spot + Vector3{1.f, 0.f, 0.f});
    Place(*leader, OnGround(120.f, 110.f));
    leader->ChangeState(leader->Stop());  // as a relay leaves it: not running free
    Begin(*pup);
    ASSERT_TRUE(Chasing());
    Place(*deer, pup->body().position() + Vector3{0.f, 0.f, 25.f});
    e->Step();
    EXPECT_FALSE(Chasing());
    EXPECT_TRUE(pup->animator->GetCurrentAnimatorStateInfo().IsName("Howl")) << "it howls";
    const Vector3 here = pup->body().position();
    // The leader's place from which the pup already stands in its slot. With an offset of (2, 0,
    // -3) and the pup at (10, 0, 10), the leader would go to (8, 0, 13).
    const Vector3 target = here - pup->leaderOffset;

    e->RunSeconds(1.0);
    e->Step();
    // The leader may already have started to walk by now, which the tolerance of 0.25 leaves room
    // for.
    EXPECT_NEAR(FlatDistance(leader->body().position(), target), 6.f, 0.25f) << "placed 6 short of the target";
    EXPECT_FALSE(leader->isInFreeMovementState);

    e->RunSeconds(5.0);
    EXPECT_TRUE(leader->isInFreeMovementState) << "arrived";
    EXPECT_LT(FlatDistance(leader->body().position(), target), 0.15f);
    EXPECT_EQ(pup->predatorState, PredatorAnimal::PredatorState::None) << "following again";
}

// ---- the tree crash ----

TEST_F(Chase, ATreeInFrontOfTheChaserCrashesItAndThePackRegroupsAfterwards) {
    Place(*pup, OnGround(140.f, 140.f));
    Begin(*leader);
    engine::GameObject& tree = e->CreateGameObject("Tree");
    tree.setLayer(engine::NameToLayer("Tree").value());
    tree.transform().setPosition(leader->body().position() + Vector3{0.f, 0.f, 1.1f});
    auto& trunk = tree.AddComponent<engine::CapsuleCollider>();
    // With a centre 1.1 units ahead and a radius of 0.3, the trunk's near side is 0.8 from the
    // leader's position. Height 5 around a centre at 2.5 stands it on its base.
    trunk.radius = 0.3f;
    trunk.height = 5.f;
    trunk.center = {0.f, 2.5f, 0.f};
    Place(*deer, spot + Vector3{0.f, 0.f, 5.f});
    e->RunFrames(3);

    EXPECT_FALSE(Chasing());
    EXPECT_FALSE(leader->animator->GetBool("moving"));
    EXPECT_FALSE(biteGroup->gameObject().activeSelf());
    EXPECT_EQ(Glow(*leader), 0.f);
    auto effect = leader->body().Find("BiteEffect");
    ASSERT_NE(effect, nullptr) << "the crash burst, on the wolf";
    EXPECT_LT(glm::length(effect->position() - leader->onCrashedWithTreeCreatePSPoint->position()), 1e-3f);
    // The Ref can be asked later whether the burst still exists; the raw pointer could not, once
    // the object is destroyed.
    engine::Ref<engine::Transform> burst(effect);

    int frames = 0;
    while (!leader->isInFreeMovementState && frames < 120) {
        e->Step();
        ++frames;
    }
    // 1.5 s at 60 frames per second are 90 frames. The crash fell somewhere in the three frames
    // run before counting began, hence the tolerance of 3.
    EXPECT_NEAR(frames, 90, 3) << "1.5 s after the crash";
    const Vector3 behind = leader->body().position() - leader->body().forward() * 6.f;
    EXPECT_LT(FlatDistance(pup->body().position(), behind), 1e-3f) << "regrouped behind the leader";
    e->RunSeconds(0.6);
    EXPECT_FALSE(burst) << "the burst lasts 2 s";
}

// ---- the boss reset ----

TEST_F(Chase, TheBossResetGoesToTheBossThatEscapedAndOnlyIfItIsStillThere) {
    struct Case {
        const char* name;
        bool byCrash;
        bool escapedBossDestroyed;
    };
    const Case cases[] = {
        {"lost chase, another boss hunted a moment later", false, false},
        {"tree crash, another boss hunted a moment later", true, false},
        {"lost chase, the boss gone before the reset", false, true},
    };
    for (const Case& c : cases) {
        auto& boss = Spawn<PreyAnimal>("templates/prey/Deer", spot + Vector3{0.f, 0.f, 10.f});
        auto& other = Spawn<PreyAnimal>("templates/prey/Deer", spot + Vector3{30.f, 0.f, 30.f});
        boss.isBoss = other.isBoss = true;
        deer = &boss;
        Place(*leader, spot);
        Begin(*leader);
        // Set after Begin, which stops the routines of the boss it chases. From here on, a handle
        // that no longer runs means that its boss was given another state.
        boss.ChangeState(StandStill());
        other.ChangeState(StandStill());
        const engine::RoutineHandle bossState = boss.currentState, otherState = other.currentState;

        if (c.byCrash) {
            engine::GameObject& tree = e->CreateGameObject("Tree");
            tree.setLayer(engine::NameToLayer("Tree").value());
            tree.transform().setPosition(leader->body().position() + Vector3{0.f, 0.f, 1.1f});
            tree.AddComponent<engine::CapsuleCollider>().radius = 0.3f;
            e->RunFrames(3);
            ASSERT_FALSE(Chasing()) << c.name;
            // Just past the 1.5 s between crash and regroup, so that little of the reset's own
            // second has gone by when the waiting below starts.
            e->RunSeconds(1.55);
            engine::Destroy(tree);
        } else {
            Place(boss, spot + Vector3{0.f, 0.f, 25.f});
            e->Step();
        }
        ASSERT_TRUE(leader->isInFreeMovementState) << c.name;
        // A moment later the orchestrator holds another boss, the game is paused and the real second passes.
        level->preyAnimal = other;
        // The boss vanishes while its reset is still pending; the reset then has to find it gone
        // and raise no exception.
        if (c.escapedBossDestroyed) engine::Destroy(boss.gameObject());
        // With game time stopped, only a delay in real time can run out. After 0.9 s the reset is
        // still due; the further 0.2 s take it past 1 s. The level now holds the other boss, so a
        // reset that looked its target up at the end would hit the wrong one.
        engine::Time::setTimeScale(0.f);
        e->RunSeconds(0.9);
        EXPECT_TRUE(otherState.running()) << c.name;
        if (!c.escapedBossDestroyed) {
            EXPECT_TRUE(bossState.running()) << c.name << ": not before 1 s";
        }
        e->RunSeconds(0.2);
        engine::Time::setTimeScale(1.f);
        EXPECT_TRUE(otherState.running()) << c.name << ": the other boss is left alone";
        if (!c.escapedBossDestroyed) {
            EXPECT_FALSE(bossState.running()) << c.name << ": the escaped boss is reset";
        }
        EXPECT_FALSE(engine::Log::Contains("exception")) << c.name;
        level->preyAnimal = nullptr;
        engine::Destroy(other.gameObject());
        if (!c.escapedBossDestroyed) engine::Destroy(boss.gameObject());
        e->Step();
    }
}

}  // namespace
