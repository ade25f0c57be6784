// Prey: the rolled level and hit points, the leader's touch, the escape with its obstacle avoidance, the hunted
// state with its panel and steering, bites with their hit-stop, the clean-up of prey left behind, a boss's
// circuit, and that nothing of a prey outlives it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "animals/PreyWorld.h"
#include "engine/core/Time.h"
#include "engine/packages/Tween.h"
#include "engine/render/Camera.h"
#include "engine/services/Random.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "world/PreyGenerator.h"

namespace {

using engine::Vector3;
using packtest::PreyWorld;
namespace math = engine::math;

constexpr int kDeerHitPoints = 30;  // settings/animals/Deer
// Many waiting times below are distances divided by this speed, so a change in the deer's settings
// shifts them too.
constexpr float kDeerSpeed = 6.f;

// The angle has no sign. Tests that need to know the side of a turn use SignedAngle instead.
float AngleXZ(Vector3 a, Vector3 b) {
    a.y = b.y = 0.f;
    return math::Angle(a, b);
}

class Prey : public PreyWorld {
protected:
    // Runs whole frames until `seconds` of real time have passed since `since`.
    void RunUntilReal(double since, double seconds) {
        while (e->clock().realtimeSinceStartup - since < seconds - 1e-9) e->Step();
    }
    // Real time goes on while the time scale is 0, so waits that must work in a paused game are
    // measured with it.
    double RealNow() const { return e->clock().realtimeSinceStartup; }
    // Tests compare this count before and after an action, so sounds that are already in the list
    // do not matter.
    std::size_t Sounds() const { return GameManager::instance->audioManager->soundSoundHandlersList.size(); }
    // The same clip goes into all three templates. A rise in the sound count therefore shows that
    // a sound was played, but not which of them.
    static void WithSounds(PreyAnimal& prey) {
        const engine::AudioClip clip{"wolf_bite", 0.5f};
        prey.onStartEscapingSoundTemplate.audioClipsList = {clip};
        prey.onHurtSoundTemplate.audioClipsList = {clip};
        prey.onDieSoundTemplate.audioClipsList = {clip};
    }
    // True just when both the animator and the controller are off. With one of them on it is
    // already false, so a test for the end of the freeze checks that both are enabled.
    static bool Frozen(const PreyAnimal& prey) {
        return !prey.animator->enabled() && !prey.controller->enabled();
    }
    // The leader touches the prey, but does not lock on to it (so no chase starts).
    void Escape(PreyAnimal& prey) {
        // The touch puts the prey on the list of engaged prey. Taking it off in the same frame
        // leaves the escape running without a wolf that locks on to it.
        TouchByLeader(prey);
        level->engagedPreys.Remove(prey);
    }
    // The leader (and the pup behind it) on the platform, `z` units from its centre.
    void PackOnPlatform(float z) {
        // The platform has to be there before the wolves are placed on it. The pup goes one unit
        // to the left and 1.5 behind the leader, out of the way of the prey in front.
        Platform();
        Place(*leader, OnPlatform(0.f, z));
        Place(*pup, OnPlatform(-1.f, z - 1.5f));
        e->Step();
    }
};

// ---- level and hit points ----

using PreyLevels = Prey;

TEST_F(PreyLevels, LevelOffsetAndHitPointsFollowTheAdjustPreferenceAndTheBadges) {
    struct Case {
        const char* name;
        std::optional<int> adjust;
        bool badges;
        int added;
    };
    // The added hit points fit 22.5 for each step of the preference, cut to a whole number: 3 *
    // 22.5 = 67.5 gives 67. Badges alone add nothing here; they just bring in the change that
    // depends on the offset.
    const Case cases[] = {
        {"no preference", std::nullopt, false, 0}, {"adjust 1", 1, false, 22},
        {"adjust 2", 2, false, 45},                {"adjust 3", 3, false, 67},
        {"badges on", std::nullopt, true, 0},      {"badges on, adjust 3", 3, true, 67},
    };
    for (const Case& c : cases) {
        // Preferences last from one case to the next, so a case without a value has to delete the
        // key.
        if (c.adjust)
            e->prefs().SetInt("preyAdjustLevel", *c.adjust);
        else
            e->prefs().DeleteKey("preyAdjustLevel");
        Badges(c.badges);
        const int full = kDeerHitPoints + c.added;
        std::set<int> offsets;
        for (std::uint64_t seed = 1; seed <= 24; ++seed) {
            // Seeding comes before the deer is made, so the roll falls the same way on every run.
            // The 24 seeds are enough for -1, 0 and 1 all to come up, which the size of the set
            // confirms at the end.
            e->random().Seed(seed);
            PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
            e->Step();
            const int offset = deer.randomLevelOffset;
            offsets.insert(offset);
            SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset));
            ASSERT_GE(offset, -1);
            ASSERT_LE(offset, 1);
            // The level never drops below 1. For a level 1 deer an offset of -1 leaves the level
            // at 1, but the offset itself stays -1 and still lowers the hit points.
            EXPECT_EQ(deer.level, std::max(1, 1 + offset)) << "template level 1";
            if (!c.badges || offset == 0) {
                EXPECT_EQ(deer.totalHP, full);
            } else {
                // Multiplying by the offset makes the change positive whether points were added or
                // taken away. With 30 hit points and badges on, an offset of -1 must give 24 to 27
                // and an offset of 1 must give 33 to 36.
                const int change = deer.totalHP - full;
                EXPECT_GE(change * offset, full / 10);
                EXPECT_LE(change * offset, full / 5);
            }
            EXPECT_EQ(deer.HP, deer.totalHP);
            EXPECT_EQ(deer.preyState, PreyAnimal::PreyState::Idle);
            EXPECT_EQ(deer.currentWaypointIndex, 0);
            engine::Destroy(deer.gameObject());
        }
        EXPECT_EQ(offsets.size(), 3u) << c.name << ": every offset was drawn";
    }
}

TEST_F(PreyLevels, ABossKeepsItsLevelAtLeastOneAndNeverGetsTheBadgeChange) {
    Badges(true);
    e->prefs().SetInt("preyAdjustLevel", 2);
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        e->random().Seed(seed);
        // The function passed in sets up the prey before its first step, when level and hit points
        // are worked out. The level of 0 shows the lower limit, as a boss gets no random offset.
        PreyAnimal& boss = MakeDeer(OnGround(150.f, 150.f), 0.f, [](PreyAnimal& p) {
            p.isBoss = true;
            p.level = 0;
        });
        e->Step();
        EXPECT_EQ(boss.level, 1);
        EXPECT_EQ(boss.randomLevelOffset, 0);
        EXPECT_EQ(boss.totalHP, kDeerHitPoints + 45);
        engine::Destroy(boss.gameObject());
    }
}

TEST_F(PreyLevels, ADefeatedBossRemovesItselfAndItsCrossHairAtTheStart) {
    auto moose = e->assets().Load<AnimalSettings>("settings/animals/Moose");
    auto gorilla = e->assets().Load<AnimalSettings>("settings/animals/Gorilla");
    // The flag concerns the moose alone. Both animals are bosses and differ just in their
    // settings, so the gorilla shows that the settings decide which boss counts as defeated.
    level->isBossMooseCleared = true;
    PreyAnimal& defeated = MakeDeer(OnGround(150.f, 150.f), 0.f, [&](PreyAnimal& p) {
        p.isBoss = true;
        p.animalSettings = moose;
    });
    PreyAnimal& standing = MakeDeer(OnGround(160.f, 150.f), 0.f, [&](PreyAnimal& p) {
        p.isBoss = true;
        p.animalSettings = gorilla;
    });
    // These references turn empty when their object is destroyed, while the plain C++ references
    // above would dangle. The surviving boss is confirmed before it is used.
    engine::Ref<PreyAnimal> defeatedRef(&defeated), standingRef(&standing);
    e->Step();
    ASSERT_TRUE(standingRef);
    EXPECT_FALSE(defeatedRef);
    EXPECT_TRUE(standing.crossHair);
    EXPECT_EQ(canvas->transform().childCount(), 2u) << "the panel and the standing boss's crosshair";
}

// ---- the touch ----

using PreyTouch = Prey;

TEST_F(PreyTouch, OnlyTheLeaderStartsTheEscapeAndOnlyOnce) {
    engine::GameObject& stranger = e->CreateGameObject("Stranger");
    stranger.setTag("predator");
    auto& strangerCollider = stranger.AddComponent<engine::BoxCollider>();
    struct Case {
        const char* name;
        engine::Collider* other;
        bool escapes;
    };
    // Each refused collider lacks a different part of what is needed: the follower is a wolf but
    // not the leader, the tree trigger belongs to the leader but has no tag, and the stranger has
    // the tag but not the leader's animator.
    const Case cases[] = {
        {"the leader", leader->controller.get(), true},
        {"a follower", pup->controller.get(), false},
        {"the leader's untagged tree trigger", leader->treeTriggerHandler->colliders.front().get(), false},
        {"a tagged collider without the leader's animator", &strangerCollider, false},
    };
    for (const Case& c : cases) {
        PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
        WithSounds(deer);
        e->Step();
        const std::size_t sounds = Sounds();
        Touch(deer, *c.other);
        EXPECT_EQ(deer.preyState == PreyAnimal::PreyState::Escaping, c.escapes) << c.name;
        EXPECT_EQ(level->engagedPreys.Contains(deer), c.escapes) << c.name;
        EXPECT_EQ(Sounds(), sounds + (c.escapes ? 1 : 0)) << c.name << ": the escape's sound";
        if (c.escapes) {
            // The handle identifies one run of the state. If the second touch started the escape
            // afresh, the handles would differ even though the prey would still count as escaping.
            const engine::RoutineHandle escaping = deer.currentState;
            TouchByLeader(deer);
            EXPECT_TRUE(deer.currentState == escaping) << "an escaping prey ignores touches";
            EXPECT_EQ(Sounds(), sounds + 1);
        }
        engine::Destroy(deer.gameObject());
        // A prey left on the list would carry over into the next case. The step after it completes
        // the removal of the deer.
        level->engagedPreys.Clear();
        e->Step();
    }
}

TEST_F(PreyTouch, TheLeaderRunningIntoTheTriggerStartsTheEscape) {
    const Vector3 at = leader->body().position();
    // The deer is made one unit in front of the leader, so the physics step reports the contact
    // here instead of a direct call. A distance above 1.3 afterwards means that it has gained
    // ground.
    PreyAnimal& deer = MakeDeer(at + Vector3{0.f, 0.f, 1.f});
    e->RunFrames(10);
    EXPECT_EQ(deer.preyState, PreyAnimal::PreyState::Escaping);
    EXPECT_TRUE(level->engagedPreys.Contains(deer));
    EXPECT_GT(packtest::FlatDistance(deer.body().position(), at), 1.3f) << "it runs off";
}

TEST_F(PreyTouch, AChattingBossIsNotEngagedYet) {
    auto moose = e->assets().Load<AnimalSettings>("settings/animals/Moose");
    // Being a boss is not enough for this: the avoidance tests make bosses with the deer's
    // settings, and those escape at the first touch. The moose's settings make the difference.
    PreyAnimal& boss = MakeDeer(OnGround(150.f, 150.f), 0.f, [&](PreyAnimal& p) {
        p.isBoss = true;
        p.animalSettings = moose;
    });
    e->Step();
    TouchByLeader(boss);
    EXPECT_EQ(boss.preyState, PreyAnimal::PreyState::Idle);
    EXPECT_FALSE(level->engagedPreys.Contains(boss));
}

// ---- escaping and obstacle avoidance ----

using PreyAvoidance = Prey;

TEST_F(PreyAvoidance, TurnsBackKeepsHeadingOrTakesAFreeSide) {
    enum class Expect { Back, Ahead, Side };
    enum class Walls { ObstaclesAllRound, TreeAhead, NarrowObstacleAhead };
    struct Case {
        const char* name;
        Walls walls;
        bool boss;
        Expect expect;
        float seconds;
    };
    const Case cases[] = {
        {"obstacles on every side but straight back", Walls::ObstaclesAllRound, false, Expect::Back, 2.6f},
        {"a wide tree ahead blocks both tree turns", Walls::TreeAhead, false, Expect::Ahead, 1.5f},
        {"a narrow obstacle ahead", Walls::NarrowObstacleAhead, false, Expect::Side, 2.6f},
        {"a boss never dodges", Walls::ObstaclesAllRound, true, Expect::Ahead, 1.5f},
    };
    // The pack stands at z = -12 and the deer starts at the centre, so an escape straight away
    // from the leader heads along +z. The expected headings are measured against that.
    PackOnPlatform(-12.f);
    for (const Case& c : cases) {
        std::vector<engine::Ref<engine::GameObject>> walls;
        auto wall = [&](float x, float z, float sizeX, float sizeZ, const char* tag, const char* layer) {
            walls.emplace_back(&Wall(x, z, sizeX, sizeZ, tag, layer));
        };
        switch (c.walls) {
            // Walls close the front and both sides, and two blocks cover the diagonals to the
            // rear. Straight back is the one direction left open, so the outcome does not depend
            // on chance.
            case Walls::ObstaclesAllRound:
                wall(0.f, 8.f, 24.f, 1.f, "Obstacle", "Default");
                wall(8.f, 5.f, 1.f, 14.f, "Obstacle", "Default");
                wall(-8.f, 5.f, 1.f, 14.f, "Obstacle", "Default");
                wall(3.5f, -3.5f, 1.5f, 1.5f, "Obstacle", "Default");
                wall(-3.5f, -3.5f, 1.5f, 1.5f, "Obstacle", "Default");
                break;
            // This wall is known by its layer and carries no tag, whereas the obstacles are known
            // by their tag on the default layer. It is 24 wide, so a turn to either side still
            // meets it.
            case Walls::TreeAhead: wall(0.f, 8.f, 24.f, 1.f, "Untagged", "Tree"); break;
            case Walls::NarrowObstacleAhead: wall(0.f, 16.f, 2.f, 1.f, "Obstacle", "Default"); break;
        }
        PreyAnimal& deer = MakeDeer(OnPlatform(0.f, 0.f), 0.f, [&](PreyAnimal& p) { p.isBoss = c.boss; });
        e->Step();
        Escape(deer);
        // A dodge turns for 2.5 seconds, so cases that expect a turn are read at 2.6. Those that
        // keep their heading can be read earlier.
        RunSeconds(c.seconds);
        const Vector3 heading = Heading(deer);
        switch (c.expect) {
            case Expect::Back: EXPECT_LT(heading.z, -0.99f) << c.name; break;
            case Expect::Ahead: EXPECT_GT(heading.z, 0.99f) << c.name; break;
            case Expect::Side: {
                const float s = 1.f / std::sqrt(2.f);
                // More than one side is free, so the choice may fall on any of six directions:
                // left, right and the four diagonals. The factor s is about 0.707 and gives the
                // diagonals unit length.
                const Vector3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {-s, 0, s}, {s, 0, s}, {-s, 0, -s}, {s, 0, -s}};
                bool matches = false;
                for (const Vector3& side : sides) matches = matches || math::Distance(heading, side) < 0.02f;
                EXPECT_TRUE(matches) << c.name << ": heading " << heading.x << ", " << heading.z;
                break;
            }
        }
        engine::Destroy(deer.gameObject());
        // The next case builds its own walls. One that stayed behind would block directions that
        // should be free.
        for (auto& w : walls) engine::Destroy(w);
        e->Step();
    }
}

TEST_F(PreyAvoidance, AnEscapingPreyRunsStraightAwayFromWhereTheLeaderStood) {
    PackOnPlatform(-5.f);
    PreyAnimal& deer = MakeDeer(OnPlatform(3.f, 0.f), 0.f);
    e->Step();
    const Vector3 start = deer.body().position();
    // Worked out before the touch. With the leader at (0, -5) and the deer at (3, 0) in x and z,
    // it points along (3, 5), clearly off the deer's own facing.
    const Vector3 away = math::Normalized(start - leader->body().position());
    Escape(deer);
    Place(*leader, OnPlatform(-20.f, -5.f));  // where the leader goes later does not matter
    RunSeconds(1.0);
    const Vector3 moved = deer.body().position() - start;
    // One second at a speed of 6 should cover 6 units. The tolerance of 0.3 takes in what is lost
    // at the start.
    EXPECT_NEAR(glm::length(moved), kDeerSpeed * 1.f, 0.3f);
    EXPECT_LT(AngleXZ(moved, away), 1.f);
    EXPECT_FLOAT_EQ(deer.animator->GetFloat("fwdVel"), kDeerSpeed);
}

// ---- a boss's circuit ----

TEST_F(PreyAvoidance, ABossAimsAtWaypointZeroTwiceBeforeWaypointOne) {
    PackOnPlatform(-4.f);
    engine::GameObject& wp0 = e->CreateGameObject("Waypoint0");
    engine::GameObject& wp1 = e->CreateGameObject("Waypoint1");
    // Waypoint 0 lies 12 units ahead, which takes 2 seconds at a speed of 6. A new aim is taken
    // half a second before arrival, so the first circuit step comes at 1.5 seconds.
    wp0.transform().setPosition(OnPlatform(0.f, 12.f));
    wp1.transform().setPosition(OnPlatform(-20.f, 9.f));
    PreyAnimal& boss = MakeDeer(OnPlatform(0.f, 0.f), 0.f, [&](PreyAnimal& p) {
        p.isBoss = true;
        p.waypoints = {wp0.transform(), wp1.transform()};
    });
    e->Step();
    Escape(boss);
    const double t0 = e->clock().time;
    auto runTo = [&](double t) {
        while (e->clock().time - t0 < t - 1e-9) e->Step();
    };
    runTo(1.0);
    EXPECT_GT(Heading(boss).z, 0.999f) << "the entry aims at waypoint 0";
    // Moved, waypoint 0 shows whether the first circuit step aims at it again.
    wp0.transform().setPosition(OnPlatform(6.f, 12.f));
    // The waypoint has already moved, but the heading is unchanged: the aim is taken once and not
    // corrected on the way.
    runTo(1.4);
    EXPECT_GT(Heading(boss).z, 0.999f) << "no circuit step before 12 / 6 - 0.5 s";
    runTo(1.6);
    // At 1.5 seconds the boss is about 9 units along, so the moved waypoint lies at (6, 3) from it
    // and the heading's x is about 0.89. That stretch is about 6.7 units, which puts the next step
    // at 1.5 + 6.7 / 6 - 0.5, or about 2.1 seconds.
    EXPECT_GT(Heading(boss).x, 0.5f) << "the first step aims at waypoint 0 once more";
    EXPECT_EQ(boss.currentWaypointIndex, 1);
    runTo(2.0);
    EXPECT_GT(Heading(boss).x, 0.5f);
    runTo(2.4);
    EXPECT_LT(Heading(boss).x, -0.5f) << "the step 0.5 s before waypoint 0 aims at waypoint 1";
    // With two waypoints the index goes back to 0 after 1. It is moved on when an aim is taken, so
    // it names the next target and not the current one.
    EXPECT_EQ(boss.currentWaypointIndex, 0);
}

// ---- hunted ----

using PreyHunted = Prey;

TEST_F(PreyHunted, ThePanelShowsThePreyAndFadesInAfterASecondOfRealTime) {
    for (bool badges : {true, false}) {
        Badges(badges);
        PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
        e->Step();
        // A value above the deer's total shows that the text takes the current hit points as they
        // are, while the bar is still set to full.
        deer.HP = 55;
        preyGroup->alpha = 0.f;
        hpBar->setFillAmount(0.2f);
        const double t0 = RealNow();
        // The second round pauses the game during the wait. If the second before the fade were
        // counted in game time, the panel would not appear by 1.6 seconds.
        engine::Time::setTimeScale(badges ? 1.f : 0.f);
        deer.Hunt();
        EXPECT_TRUE(deer.hunted);
        EXPECT_EQ(levelText->text, badges ? "Lv. " + std::to_string(deer.level) : std::string());
        EXPECT_EQ(nameText->text, "Deer");
        EXPECT_EQ(totalText->text, "/" + std::to_string(deer.totalHP));
        EXPECT_EQ(hpText->text, "55");
        EXPECT_FLOAT_EQ(hpBar->fillAmount(), 1.f);
        RunUntilReal(t0, 0.95);
        EXPECT_FLOAT_EQ(preyGroup->alpha, 0.f);
        // The game runs again before the fade is due, so the pause covers the wait but not the
        // fade itself.
        engine::Time::setTimeScale(1.f);
        RunUntilReal(t0, 1.6);
        EXPECT_FLOAT_EQ(preyGroup->alpha, 1.f) << "badges " << badges;

        deer.Flee();
        EXPECT_FALSE(deer.hunted);
        // The first check falls just before the half second of waiting is over. The second comes
        // at 1.1 seconds in total, when the fade has finished too.
        RunSeconds(0.45);
        EXPECT_FLOAT_EQ(preyGroup->alpha, 1.f) << "the fade-out waits 0.5 s";
        RunSeconds(0.65);
        EXPECT_FLOAT_EQ(preyGroup->alpha, 0.f);
        EXPECT_TRUE(deer.currentState.running()) << "fleeing keeps the hunted state running";
        engine::Destroy(deer.gameObject());
        e->Step();
    }
}

TEST_F(PreyHunted, RunsAwayThenRetargetsWithinTheTurnAndClosesOnIt) {
    PackOnPlatform(-4.f);
    PreyAnimal& deer = MakeDeer(OnPlatform(0.f, 0.f), 30.f);
    e->Step();
    const Vector3 start = deer.body().position();
    deer.Hunt();
    EXPECT_GT(Heading(deer).z, 0.999f) << "straight away from the leader, whatever way it faced";
    // The first target lies 35 units ahead, and a new one is taken half a second before arrival:
    // 35 / 6 - 0.5 is about 5.33 seconds. The run stops 0.2 seconds earlier, after about 30.8
    // units.
    const double retarget = 35.0 / kDeerSpeed - 0.5;
    RunSeconds(retarget - 0.2);
    EXPECT_GT(Heading(deer).z, 0.999f) << "straight on until the first retarget";
    EXPECT_NEAR(deer.body().position().z - start.z, kDeerSpeed * (retarget - 0.2), 0.3);

    // After the retarget the heading closes on a point within 45 degrees, turning one way only, slower and
    // slower.
    const Vector3 before = Heading(deer);
    std::vector<float> turned;
    for (int i = 0; i < 6; ++i) {
        RunSeconds(0.5);
        // Measured from the heading before the retarget and with a sign, so a swing back or across
        // to the other side shows up in the list.
        turned.push_back(math::SignedAngle(before, Heading(deer), math::Up()));
    }
    // The last angle serves below as the sign of the whole turn. Too close to zero it would say
    // nothing about the side.
    ASSERT_GT(std::abs(turned.back()), 1.f) << "the seeded retarget turns";
    for (std::size_t i = 0; i < turned.size(); ++i) {
        EXPECT_LE(std::abs(turned[i]), 45.f);
        if (i > 0) {
            // Multiplying by the final angle makes a turn to either side count as positive, so one
            // comparison covers both. The small allowance absorbs rounding once the turn has
            // almost stopped.
            EXPECT_GE(turned[i] * turned.back(), turned[i - 1] * turned.back() - 1e-3f) << "one way only";
            if (i > 1) {
                // Compares two successive gains, which needs three samples, so it starts with the
                // third.
                EXPECT_LE(std::abs(turned[i] - turned[i - 1]), std::abs(turned[i - 1] - turned[i - 2]) + 1e-3f)
                    << "slower and slower";
            }
        }
    }
}

TEST_F(PreyHunted, SteersTowardItsTargetAgainOnceADodgeHasEnded) {
    PackOnPlatform(-4.f);
    engine::GameObject& wall = Wall(0.f, 10.f, 2.f, 1.f);
    PreyAnimal& deer = MakeDeer(OnPlatform(0.f, 0.f));
    e->Step();
    const Vector3 target = deer.body().position() + Vector3{0.f, 0.f, 35.f};
    deer.Hunt();
    // Hunt has already seen the wall and begun the dodge. Removing the wall at once, before the
    // next step, keeps it from causing another dodge that would disturb the return to the target.
    e->DestroyImmediate(wall);
    RunSeconds(2.55);
    const Vector3 dodged = Heading(deer);
    // Below 0.8 the heading is more than about 37 degrees off +z. A dodge along a forward diagonal
    // gives about 0.707 and passes.
    ASSERT_LT(dodged.z, 0.8f) << "the dodge turned the heading away from the obstacle";
    const float offTarget = AngleXZ(dodged, target - deer.body().position());
    RunSeconds(1.5);
    // The angle is taken from where the deer is now, since it has run on sideways and the
    // direction of the target has changed.
    const float later = AngleXZ(Heading(deer), target - deer.body().position());
    EXPECT_LT(later, 0.5f * offTarget) << "the heading closes on the target again after the turn";
}

// ---- bites ----

using PreyBites = Prey;

TEST_F(PreyBites, HitPointsFreezeInRealTimeSoundsAndTheKill) {
    struct Case {
        const char* name;
        int hitPoints;  // of the kind
        float damage;
        float timeScale;
        bool boss;
        int after;
        double freeze;
        bool kills;
    };
    // Damage is cut to whole points: 30.7 takes 30 and leaves 40, and 0.9 takes none. The result
    // stops at 0 for an overkill. A kind that starts with no hit points dies from a bite of 0.5,
    // because what counts is that nothing is left.
    const Case cases[] = {
        {"less than one hit point", 70, 0.9f, 1.f, false, 70, 0.15, false},
        {"a bite", 70, 30.7f, 1.f, false, 40, 0.15, false},
        {"a bite while the game is paused", 70, 30.f, 0.f, false, 40, 0.15, false},
        {"an overkill", 70, 500.f, 1.f, false, 0, 0.15, true},
        {"a kill while the game is paused", 70, 70.f, 0.f, false, 0, 0.15, true},
        {"a boss's killing bite", 70, 80.f, 1.f, true, 0, 2.0, true},
        {"a kind without hit points", 0, 0.5f, 1.f, false, 0, 0.15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f), 0.f, [&](PreyAnimal& p) {
            p.isBoss = c.boss;
            auto s = Settings(p);
            s->HP = c.hitPoints;
            p.animalSettings = s;
        });
        WithSounds(deer);
        e->Step();
        ASSERT_EQ(deer.HP, c.hitPoints);
        // A kill has to clear both flags and bring the count from 3 to 1. An ordinary bite has to
        // leave them, so they start at values that show either outcome.
        level->readyToFeast = level->readyToCollectMeat = true;
        level->collectMeatGroupsAmount = 3;
        const std::size_t sounds = Sounds();
        const engine::RoutineHandle stateBefore = deer.currentState;
        engine::Time::setTimeScale(c.timeScale);
        const double t0 = RealNow();

        deer.GetHurt(c.damage);
        EXPECT_EQ(deer.HP, c.after);
        // The freeze begins inside the call, before any step is run.
        EXPECT_TRUE(Frozen(deer));
        EXPECT_EQ(Sounds(), sounds + 1) << "hurt or die sound; for a boss the kill sound of its slow motion";
        EXPECT_EQ(level->readyToFeast, !c.kills);
        EXPECT_EQ(level->readyToCollectMeat, !c.kills);
        EXPECT_EQ(level->collectMeatGroupsAmount, c.kills ? 1 : 3);

        // These checks only let time run forward, so the one with the earlier times must go first.
        // For most cases the freeze ends at 0.15 seconds, before the death at 0.5. A boss's
        // killing bite freezes for 2 seconds, so there the death is checked first.
        auto checkFreeze = [&] {
            RunUntilReal(t0, c.freeze - 0.05);
            EXPECT_TRUE(Frozen(deer)) << "still frozen";
            RunUntilReal(t0, c.freeze + 0.05);
            EXPECT_TRUE(deer.animator->enabled() && deer.controller->enabled()) << "moving again";
        };
        auto checkDeath = [&] {
            if (!c.kills) return;
            RunUntilReal(t0, 0.45);
            // The death state is recognised by a changed handle. Comparing just before and just
            // after half a second pins down when it starts, also with the game paused.
            EXPECT_TRUE(deer.currentState == stateBefore) << "no death before 0.5 s of real time";
            RunUntilReal(t0, 0.55);
            EXPECT_FALSE(deer.currentState == stateBefore) << "the death state after 0.5 s of real time";
        };
        if (c.freeze < 0.45) {
            checkFreeze();
            checkDeath();
        } else {
            checkDeath();
            checkFreeze();
        }
        // The panel is compared just in the cases where game time runs. The wait is at least 0.6
        // seconds and longer for a boss, whose freeze has to end first.
        if (c.timeScale > 0.f) {
            RunUntilReal(t0, std::max(0.6, c.freeze + 0.05));
            EXPECT_EQ(hpText->text, std::to_string(c.after));
            // The bar shows the share that is left, for example 40 / 70. With a total of 0 the
            // division has no meaning and an empty bar is expected.
            EXPECT_FLOAT_EQ(hpBar->fillAmount(), c.hitPoints > 0 ? float(c.after) / float(c.hitPoints) : 0.f);
        }
        // The time scale is global, so it is put back before the deer is removed and the next case
        // begins.
        engine::Time::setTimeScale(1.f);
        engine::Destroy(deer.gameObject());
        e->Step();
    }
}

TEST_F(PreyBites, ABiteAfterTheKillDoesNothing) {
    PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
    WithSounds(deer);
    e->Step();
    const double t0 = RealNow();
    deer.GetHurt(100.f);
    // At 0.3 seconds the freeze of 0.15 is over and the death at 0.5 has not begun. The second
    // bite falls into this gap, when the prey has no hit points but is still in its old state.
    RunUntilReal(t0, 0.3);
    ASSERT_FALSE(Frozen(deer));
    // The kill has changed these values, so they are set again. A second bite that counted as
    // another kill would then show.
    level->readyToFeast = level->readyToCollectMeat = true;
    level->collectMeatGroupsAmount = 3;
    const std::size_t sounds = Sounds();

    deer.GetHurt(10.f);  // the second bite of a double attack
    EXPECT_FALSE(Frozen(deer));
    EXPECT_EQ(deer.HP, 0);
    EXPECT_EQ(Sounds(), sounds);
    EXPECT_TRUE(level->readyToFeast && level->readyToCollectMeat);
    EXPECT_EQ(level->collectMeatGroupsAmount, 3);
    RunUntilReal(t0, 0.6);
    const engine::RoutineHandle death = deer.currentState;
    // A second death started by the later bite would come at about 0.3 + 0.5 = 0.8 seconds. The
    // same handle at 1.2 rules that out.
    RunUntilReal(t0, 1.2);
    EXPECT_TRUE(deer.currentState == death) << "the death starts once";
}

TEST_F(PreyBites, BiteTargetsComeFromTheZoneOfTheStrength) {
    PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
    struct Case {
        int str;
        const std::vector<engine::Ref<engine::Collider>>* zone;
    };
    // Strengths 0 and 1 have zones of their own, and 2 and 3 share the head. Values outside that
    // range, negative ones included, fall back to the legs.
    const Case cases[] = {{0, &deer.legBiteTargets},  {1, &deer.chestBiteTargets}, {2, &deer.headBiteTargets},
                          {3, &deer.headBiteTargets}, {-4, &deer.legBiteTargets},  {7, &deer.legBiteTargets}};
    for (const Case& c : cases) {
        ASSERT_FALSE(c.zone->empty()) << "the template gives every zone a target";
        std::set<engine::Collider*> seen;
        // The target is drawn at random from the zone, so one call proves little. Forty draws give
        // each target of the zone a chance to come up.
        for (int i = 0; i < 40; ++i) {
            engine::Collider* target = deer.GetBiteTarget(c.str);
            ASSERT_TRUE(target) << c.str;
            EXPECT_TRUE(std::any_of(c.zone->begin(), c.zone->end(), [&](auto& z) { return z.get() == target; }))
                << c.str;
            seen.insert(target);
        }
        EXPECT_EQ(seen.size(), c.zone->size()) << "every target of the zone comes up, strength " << c.str;
    }
    deer.headBiteTargets.clear();
    EXPECT_EQ(deer.GetBiteTarget(2), nullptr) << "an empty zone has no target";
}

// ---- clean-up ----

using PreyCleanup = Prey;

TEST_F(PreyCleanup, RemovesOrdinaryPreyLeftBehindAfterFiveSeconds) {
    auto& generator = e->CreateGameObject("PreyGenerator").AddComponent<PreyGenerator>();
    generator.spawnDistance = 20.f;
    PackOnPlatform(-20.f);
    struct Case {
        const char* name;
        float distance, angle;
        bool hunted;
        bool removed;
    };
    // Prey is left behind when it is off the view and not close by, or when it is very far away.
    // At 4 units the angle decides, at 2.9 a side position is still tolerated, and 26 lies beyond
    // 20 + 5 even in full view. Being hunted overrules both.
    const Case cases[] = {
        {"near and in view", 4.f, 0.f, false, false},
        {"4 units and 31 degrees off the view", 4.f, 31.f, false, true},
        {"2.9 units and off to the side", 2.9f, 90.f, false, false},
        {"beyond the spawn distance and 5, in view", 26.f, 0.f, false, true},
        {"hunted, far off behind", 40.f, 180.f, true, false},
    };
    const Vector3 from = leader->body().position();
    std::vector<engine::Ref<PreyAnimal>> prey;
    std::vector<engine::Ref<engine::GameObject>> crossHairs;
    for (const Case& c : cases) {
        const Vector3 at = from + math::Rotate(math::Euler(0.f, c.angle, 0.f), Vector3{0.f, 0.f, c.distance});
        // With a run speed of 0 the prey, including the hunted one, stays at the distance and
        // angle given in the table.
        PreyAnimal& p = MakeDeer(at, 0.f, [](PreyAnimal& d) { SetRunSpeed(d, 0.f); });
        prey.emplace_back(&p);
    }
    e->Step();
    for (std::size_t i = 0; i < prey.size(); ++i) {
        crossHairs.push_back(prey[i]->crossHair);
        ASSERT_TRUE(crossHairs.back());
        if (cases[i].hunted) prey[i]->Hunt();
        // The prey due for removal is entered on both lists, so that the clean-up has to take it
        // off them. The lists being empty at the end shows that it did.
        if (cases[i].removed) {
            level->engagedPreys.Add(*prey[i]);
            generator.preySet.Add(prey[i]->animator->gameObject());
        }
    }
    // The checks come at 4.9 and 5.6 seconds, on either side of the five-second limit. A further
    // two seconds show that the rest are not merely removed later.
    RunSeconds(4.9);
    for (std::size_t i = 0; i < prey.size(); ++i) EXPECT_TRUE(prey[i]) << cases[i].name << ": not yet";
    RunSeconds(0.7);
    for (std::size_t i = 0; i < prey.size(); ++i) {
        EXPECT_EQ(!prey[i], cases[i].removed) << cases[i].name;
        EXPECT_EQ(!crossHairs[i], cases[i].removed) << cases[i].name << ": its crosshair";
    }
    EXPECT_TRUE(level->engagedPreys.empty());
    EXPECT_TRUE(generator.preySet.empty());
    RunSeconds(2.0);
    for (std::size_t i = 0; i < prey.size(); ++i) EXPECT_EQ(!prey[i], cases[i].removed) << cases[i].name;

    // The last case is the hunted one, 40 units behind the leader. Nothing but the hunt has kept
    // it, so it goes once that ends.
    PreyAnimal& hunted = *prey.back();
    hunted.Flee();
    RunSeconds(6.0);
    EXPECT_FALSE(prey.back()) << "once it has fled, it is left behind like any other";
}

TEST_F(PreyCleanup, WaitsWhileTheCurrentMemberChases) {
    PackOnPlatform(-20.f);
    PreyAnimal& deer = MakeDeer(leader->body().position() + Vector3{0.f, 0.f, -10.f});
    engine::Ref<PreyAnimal> ref(&deer);
    e->Step();
    // Seven seconds are longer than the limit, so without the chase this deer, 10 units behind the
    // leader, would be gone.
    leader->predatorState = PredatorAnimal::PredatorState::Chasing;
    RunSeconds(7.0);
    EXPECT_TRUE(ref);
    leader->predatorState = PredatorAnimal::PredatorState::None;
    // If the count started again after the chase, removal would take another five seconds. Being
    // gone after 0.6 shows that the time spent waiting was counted.
    RunSeconds(0.6);
    EXPECT_FALSE(ref) << "the count went on from the first check";
}

// ---- the crosshair, and nothing outlives the prey ----

using PreyCrossHair = Prey;

TEST_F(PreyCrossHair, FadesWithTheAimFollowsTheTargetAndDiesWithThePrey) {
    PackOnPlatform(-12.f);
    engine::GameObject& wall = Wall(0.f, 10.f, 2.f, 1.f);
    PreyAnimal& deer = MakeDeer(OnPlatform(0.f, 0.f));
    engine::Ref<PreyAnimal> ref(&deer);
    e->Step();
    engine::Ref<engine::GameObject> crossHair = deer.crossHair;
    ASSERT_TRUE(crossHair);
    EXPECT_EQ(crossHair->transform().parent(), &canvas->transform());
    auto group = crossHair->GetComponent<engine::CanvasGroup>();
    // The first child carries the image whose fill shows the progress of the aim; the fade works
    // on the group above it.
    auto fill = crossHair->transform().GetChild(0).gameObject().GetComponent<engine::Image>();
    ASSERT_TRUE(group && fill);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);

    Escape(deer);
    deer.targeted = true;
    deer.targetedProgress = 0.4f;
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 1.f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.4f);
    // The crosshair lives on the canvas, so the target's place in the world is turned into screen
    // coordinates before comparing. Two pixels are allowed on each axis.
    const Vector3 screen = engine::Camera::main()->WorldToScreenPoint(deer.targetObject->position());
    EXPECT_NEAR(crossHair->transform().position().x, screen.x, 2.f);
    EXPECT_NEAR(crossHair->transform().position().y, screen.y, 2.f);

    deer.targeted = false;
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);

    // A fade and a dodge turn are running when the prey goes.
    deer.targeted = true;
    // A single step starts the fade without finishing it, which keeps the tween active for the
    // removal below.
    e->Step();
    ASSERT_TRUE(deer.crossHairTween.IsActive());
    engine::TweenHandle fade = deer.crossHairTween;
    ASSERT_GT(std::abs(Heading(deer).x), 0.01f) << "a dodge turn is under way";
    const std::size_t tweensWithThePrey = e->tweens().activeCount();
    engine::Destroy(deer.gameObject());
    engine::Destroy(wall);
    e->Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(crossHair) << "the crosshair goes with the prey";
    EXPECT_FALSE(fade.IsActive());
    // At least two tweens must have ended. The comparison is not exact because others may have
    // finished in the same step.
    EXPECT_LE(e->tweens().activeCount() + 2, tweensWithThePrey) << "the fade and the dodge turn ended with the prey";
    RunSeconds(3.0);  // the dodge's 2.5 s: nothing writes into the prey that is gone
}

TEST_F(PreyCrossHair, TheHuntHidesTheCrossHair) {
    PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
    e->Step();
    Escape(deer);
    deer.targeted = true;
    RunSeconds(0.1);
    // The fade-in is still under way after 0.1 seconds. The hunt must stop it and set the alpha to
    // 0 at once; a running fade would bring the crosshair back.
    deer.Hunt();
    auto group = deer.crossHair->GetComponent<engine::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    EXPECT_FALSE(deer.crossHairTween.IsActive());
    // The prey is still marked as targeted, so the crosshair has to stay hidden because of the
    // hunt and not because the aim was lost.
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
}

}  // namespace
