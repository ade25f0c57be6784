// The medal pickups of the world scene: where a placement puts the medal, its spin, the collection by a pack
// member only (its pop, flight and report in one second of game time), and a collection cut short by a chase.

#include <gtest/gtest.h>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/services/Log.h"
#include "world/Medal.h"

namespace {

using engine::Vector3;
namespace math = engine::math;

class Medals : public packtest::PackWorld {
protected:
    engine::Ref<Medal> home, map;

    void SetUp() override {
        PackWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(level->homeMedal && level->mapMedal);
        home = level->homeMedal->GetComponent<Medal>();
        map = level->mapMedal->GetComponent<Medal>();
        ASSERT_TRUE(home && map);
        EXPECT_FALSE(level->homeMedal->activeSelf()) << "the medals wait hidden";
    }

    // The leader on open ground facing +z; the spot the medal takes, 20 ahead and 0.5 under the ground.
    Vector3 LeaderFacingNorth() {
        const Vector3 at = OnGround(128.f, 200.f);
        FreezeCamera({128.f, 16.f, 185.f}, 0.f);
        Place(*leader, at);
        Place(*pup, OnGround(131.f, 195.f));
        e->Step();
        return {at.x, Ground(at.x, at.z + Medal::aheadOfLeader) - Medal::belowGround, at.z + Medal::aheadOfLeader};
    }

    // A wolf (a member, or a stranger) walked into the medal: placed there until a physics step has run (not
    // every frame has one).
    void Touch(PredatorAnimal& wolf, const Medal& medal) {
        const Vector3 m = medal.transform().position();
        Place(wolf, OnGround(m.x, m.z));
        e->RunFrames(2);
    }
};

TEST_F(Medals, APlacementPutsTheMedalAheadOfTheLeaderOrLeavesItWhereItWasWhenTheSpotIsTaken) {
    const Vector3 spot = LeaderFacingNorth();
    level->GenerateHomeMedal();
    EXPECT_TRUE(level->homeMedal->activeSelf());
    EXPECT_LT(math::Distance(home->transform().position(), spot), 1e-3f);

    // A rock beside the spot the second time: the medal shows up at its last place.
    Place(*leader, OnGround(100.f, 200.f));
    e->Step();
    engine::GameObject& rock = e->CreateGameObject("Rock");
    rock.transform().setPosition(OnGround(100.f, 220.5f));
    rock.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    level->GenerateHomeMedal();
    EXPECT_LT(math::Distance(home->transform().position(), spot), 1e-3f);
    e->DestroyImmediate(rock);
    level->GenerateHomeMedal();
    EXPECT_NEAR(home->transform().position().x, 100.f, 1e-3f) << "with the rock gone it moves";
}

TEST_F(Medals, ASpinningMedalTurnsAtItsRateAboutTheVertical) {
    LeaderFacingNorth();
    level->GenerateMapMedal();
    const engine::Quaternion before = map->transform().rotation();
    e->RunFrames(30);
    const float turned = math::Angle(before, map->transform().rotation());
    EXPECT_NEAR(turned, map->rotateSpeed * 0.5f, 0.5f);
    EXPECT_NEAR(math::Angle(math::Rotate(map->transform().rotation(), math::Up()), math::Up()), 0.f, 0.01f);
}

TEST_F(Medals, OnlyAPackMemberCollectsItAndTheCollectionTakesOneSecondEndingInTheMember) {
    LeaderFacingNorth();
    // A stranger carries the "predator" tag too, but is no member of the pack.
    PredatorAnimal& stranger = Spawn<PredatorAnimal>("templates/wolves/BlackWolf", OnGround(90.f, 200.f));
    stranger.canBuy = true;
    level->predators.erase(std::remove(level->predators.begin(), level->predators.end(),
                                       engine::Ref<PredatorAnimal>(&stranger)),
                           level->predators.end());
    level->GenerateHomeMedal();
    Touch(stranger, *home);
    e->RunSeconds(1.2);
    EXPECT_FALSE(home->collecting());
    EXPECT_FALSE(level->isHomeEnabled);
    Place(stranger, OnGround(90.f, 200.f));

    // The pup, not the leader, runs into it; it pops up above the pup and then flies into it.
    const engine::Quaternion spinning = home->transform().rotation();
    Touch(*pup, *home);
    ASSERT_TRUE(home->collecting());
    const double start = e->clock().time;
    auto collider = level->homeMedal->GetComponent<engine::Collider>();
    EXPECT_FALSE(collider->enabled()) << "no second contact";
    e->RunSeconds(Medal::popTime - 1.0 / 60.0);
    const Vector3 above = home->transform().position() - pup->body().position();
    EXPECT_NEAR(above.y, Medal::popHeight, 0.2f) << "up at the end of the pop";
    EXPECT_FALSE(level->isHomeEnabled);
    // The pup moves on during the flight: the medal follows it.
    Place(*pup, OnGround(134.f, 197.f));
    while (!level->isHomeEnabled && e->clock().time - start < 2.0) e->Step();
    EXPECT_NEAR(e->clock().time - start, Medal::popTime + Medal::flightTime, 2.0 / 60.0);
    const Vector3 into = pup->body().position() + math::Up() * (pup->body().localScale().y * 0.5f);
    EXPECT_LT(math::Distance(home->transform().position(), into), 1e-3f);
    EXPECT_EQ(home->transform().localScale(), Vector3(0.f)) << "vanished";
    // Two full turns end where the collection began (the spin may have gone on for the frames of the touch).
    EXPECT_LT(math::Angle(home->transform().rotation(), spinning), 2.f * home->rotateSpeed / 60.f + 0.1f);
    EXPECT_TRUE(level->returnHomeButton->gameObject().activeSelf()) << "reported: the return home is unlocked";
    EXPECT_EQ(engine::Log::Count(Medal::homeMedalLog), 1u) << "one report, after the stranger's touch gave none";
}

TEST_F(Medals, ACollectionCutShortByAChaseCanBeCollectedAfterTheNextPlacement) {
    LeaderFacingNorth();
    level->GenerateMapMedal();
    const Vector3 placed = map->transform().position();
    Touch(*pup, *map);
    ASSERT_TRUE(map->collecting());
    e->RunSeconds(0.3);
    level->mapMedal->SetActive(false);  // as a chase start does
    e->Step();

    // The next feast places it again where the ground ahead has no room: back at its place, whole.
    Place(*leader, OnGround(128.f, 200.f));
    engine::GameObject& rock = e->CreateGameObject("Rock");
    rock.transform().setPosition(placed + Vector3{0.f, 0.5f, 0.f});
    rock.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    Place(*pup, OnGround(140.f, 190.f));
    e->Step();
    level->GenerateMapMedal();
    EXPECT_LT(math::Distance(map->transform().position(), placed), 1e-3f);
    EXPECT_EQ(map->transform().localScale(), Vector3(1.f));
    EXPECT_TRUE(level->mapMedal->GetComponent<engine::Collider>()->enabled());
    EXPECT_FALSE(map->collecting());
    e->DestroyImmediate(rock);

    Touch(*pup, *map);
    EXPECT_TRUE(map->collecting()) << "collectable again";
    e->RunSeconds(1.1);
    EXPECT_EQ(map->transform().localScale(), Vector3(0.f));
    EXPECT_EQ(engine::Log::Count(Medal::mapMedalLog), 1u) << "the collection cut short reported nothing";
    EXPECT_EQ(engine::Log::Count(Medal::homeMedalLog), 0u);
}

}  // namespace
