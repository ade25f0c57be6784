// The leader's lock-on on engaged prey: the cone, the distances, the drain, the sound on the edge, and the
// first prey in set order that completes starts the chase.

#include <gtest/gtest.h>

#include "animals/PackWorld.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

class LockOn : public PackWorld {
protected:
    PreyAnimal* deer = nullptr;
    Vector3 origin{0.f};

    void SetUp() override {
        PackWorld::SetUp();
        FreezeCamera({128.f, 14.f, 110.f}, 0.f);
        origin = leader->body().position();
        deer = &Spawn<PreyAnimal>("templates/prey/Deer", origin + Vector3{0.f, 0.f, 30.f});
    }
    // Puts a prey `distance` away from the leader at `angle` degrees off its heading, level with it.
    void PlaceAhead(PreyAnimal& prey, float distance, float angle) {
        Place(prey, origin + engine::math::Rotate(engine::math::Euler(0.f, angle, 0.f), Vector3{0.f, 0.f, distance}));
    }
    void Engage(std::initializer_list<PreyAnimal*> preys) {
        level->engagedPreys.Clear();
        for (PreyAnimal* p : preys) level->engagedPreys.Add(*p);
    }
    static std::shared_ptr<AnimalSettings> WithLockTime(const PreyAnimal& prey, float seconds) {
        auto s = std::make_shared<AnimalSettings>(*prey.animalSettings);
        s->lockTime = seconds;
        return s;
    }
};

TEST_F(LockOn, BuildsUpInsideTheConeAndRangeAndDrainsOutsideIt) {
    struct Case {
        const char* name;
        float distance, angle;
        bool boss, swimming;
        bool builds;
    };
    const Case cases[] = {
        {"near the edge of the cone", 15.9f, 19.f, false, false, true},
        {"at the range", 16.f, 0.f, false, false, false},
        {"outside the cone", 10.f, 21.f, false, false, false},
        {"a boss at 16", 16.f, 0.f, true, false, true},
        {"a boss near its range", 19.9f, 19.f, true, false, true},
        {"a boss at its range", 20.f, 0.f, true, false, false},
        {"straight ahead while swimming", 5.f, 0.f, false, true, false},
    };
    Engage({deer});
    ASSERT_EQ(deer->lockTime(), 1.f);
    for (const Case& c : cases) {
        if (c.swimming) {
            Place(*leader, {128.f, 5.9f, 172.f});
            origin = leader->body().position();
        }
        PlaceAhead(*deer, c.distance, c.angle);
        deer->isBoss = c.boss;
        deer->targeted = !c.builds;
        deer->targetedProgress = 0.5f;
        e->Step();
        ASSERT_TRUE(leader->isInFreeMovementState) << c.name;
        EXPECT_EQ(deer->targeted, c.builds) << c.name;
        EXPECT_NEAR(deer->targetedProgress, c.builds ? 0.5f + Dt() : 0.5f - 0.5f * Dt(), 1e-5f) << c.name;
    }
    deer->targetedProgress = 0.001f;
    e->Step();
    EXPECT_EQ(deer->targetedProgress, 0.f) << "the drain stops at 0";
}

TEST_F(LockOn, TheTargetSoundPlaysOnlyWhenAPreyComesIntoSight) {
    AudioManager& audio = *GameManager::instance->audioManager;
    audio.onTargetedPreySoundTemplate.audioClipsList = {engine::AudioClip{"music_main", 120.f}};
    deer->animalSettings = WithLockTime(*deer, 100.f);
    Engage({deer});
    auto sounds = [&] { return audio.soundSoundHandlersList.size(); };
    const std::size_t before = sounds();

    PlaceAhead(*deer, 8.f, 0.f);
    e->RunFrames(5);
    EXPECT_EQ(sounds(), before + 1);
    PlaceAhead(*deer, 8.f, 90.f);
    e->RunFrames(3);
    EXPECT_EQ(sounds(), before + 1);
    PlaceAhead(*deer, 8.f, 5.f);
    e->RunFrames(3);
    EXPECT_EQ(sounds(), before + 2);
}

TEST_F(LockOn, TheFirstPreyInSetOrderToCompleteIsChasedAndTheRestOfTheSetIsLeftAlone) {
    auto& boar = Spawn<PreyAnimal>("templates/prey/Boar", origin + Vector3{0.f, 0.f, 30.f});
    PlaceAhead(*deer, 6.f, -5.f);
    PlaceAhead(boar, 7.f, 5.f);
    for (PreyAnimal* p : {deer, &boar}) {
        p->animalSettings = WithLockTime(*p, 1.f);
        p->targeted = false;
        p->targetedProgress = 0.999f;
    }
    int chases = 0;
    auto id = PredatorAnimal::onStartedChasingState.Add([&](PredatorAnimal& p) { chases += &p == leader.get(); });
    Engage({&boar, deer});  // the boar joined first

    e->Step();
    PredatorAnimal::onStartedChasingState.Remove(id);
    EXPECT_EQ(level->preyAnimal.get(), &boar);
    EXPECT_FALSE(boar.targeted);
    EXPECT_FALSE(deer->targeted) << "the prey after the chased one is not touched in that frame";
    EXPECT_FLOAT_EQ(deer->targetedProgress, 0.999f);
    EXPECT_TRUE(level->engagedPreys.empty()) << "the chase lets the engaged prey go";
    EXPECT_EQ(leader->predatorState, PredatorAnimal::PredatorState::Chasing);
    EXPECT_FALSE(leader->isInFreeMovementState);
    EXPECT_TRUE(leader->currentState.running());
    EXPECT_EQ(chases, 1);

    const float deerProgress = deer->targetedProgress;
    e->RunFrames(3);
    EXPECT_EQ(deer->targetedProgress, deerProgress) << "free movement has ended";
}

TEST_F(LockOn, AKindWithoutALockTimeLocksOnAtOnce) {
    deer->animalSettings = WithLockTime(*deer, 0.f);
    PlaceAhead(*deer, 6.f, 0.f);
    Engage({deer});
    e->Step();
    EXPECT_EQ(level->preyAnimal.get(), deer);
}

TEST_F(LockOn, ADestroyedPreyIsDroppedFromTheSet) {
    auto& boar = Spawn<PreyAnimal>("templates/prey/Boar", origin + Vector3{0.f, 0.f, 30.f});
    PlaceAhead(boar, 8.f, 0.f);
    Engage({deer, &boar});
    engine::Destroy(deer->gameObject());
    e->RunFrames(2);
    EXPECT_EQ(level->engagedPreys.size(), 1u);
    EXPECT_TRUE(boar.targeted);
}

TEST(EngagedPreySet, KeepsInsertionOrderOnceEachAndCountsChanges) {
    auto e = test::MakeEngine();
    PreyAnimal* prey[3];
    for (auto*& p : prey) p = &e->CreateGameObject("Prey").AddComponent<PreyAnimal>();
    OrderedRefSet<PreyAnimal> set;
    EXPECT_TRUE(set.Add(*prey[2]));
    EXPECT_TRUE(set.Add(*prey[0]));
    EXPECT_FALSE(set.Add(*prey[2]));
    EXPECT_TRUE(set.Add(*prey[1]));
    auto order = set.Snapshot();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].get(), prey[2]);
    EXPECT_EQ(order[1].get(), prey[0]);
    EXPECT_EQ(order[2].get(), prey[1]);
    const auto revision = set.revision();
    EXPECT_TRUE(set.Remove(*prey[0]));
    EXPECT_FALSE(set.Remove(*prey[0]));
    EXPECT_NE(set.revision(), revision);
    EXPECT_EQ(set.Snapshot()[1].get(), prey[1]);
    set.Clear();
    EXPECT_TRUE(set.empty());
}

}  // namespace
