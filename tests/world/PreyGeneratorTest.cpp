// The prey spawner of the world scene: which sides a spawned prey blocks, where an attempt places prey, when it
// gives up, that it waits while the pack chases, the species by region, ground tag and pack strength, and how a
// spawned prey stands.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "world/PreyGenerator.h"

namespace {

using engine::Vector3;
namespace math = engine::math;

class Spawner : public packtest::PackWorld {
protected:
    engine::Ref<PreyGenerator> spawner;

    bool KeepsSpawner() const override { return true; }

    void SetUp() override {
        PackWorld::SetUp();
        if (HasFatalFailure()) return;
        spawner = PreyGenerator::Instance();
        ASSERT_TRUE(spawner);
        // The scene's loop has made its first attempt at the start: its prey go, and the tests make attempts.
        spawner->StopAllCoroutines();
        ClearSpawned();
    }

    void ClearSpawned() {
        for (const auto& model : spawner->preySet.Snapshot())
            if (auto prey = model->GetComponentInParent<PreyAnimal>()) e->DestroyImmediate(prey->gameObject());
        spawner->preySet.Clear();
    }

    // The leader at (x, z) with the camera behind it looking along +z.
    Vector3 LeaderAt(float x, float z) {
        const Vector3 spot = OnGround(x, z);
        FreezeCamera({x, spot.y + 6.f, z - 20.f}, 0.f);
        Place(*leader, spot);
        e->Step();
        return leader->body().position();
    }

    // The spawned prey's models, in the order they were made.
    std::vector<engine::Ref<engine::GameObject>> Spawned() { return spawner->preySet.Snapshot(); }

    // A box on `layer` around the ground ahead of `from`, where both sides' spots lie (the ground rises there).
    engine::GameObject& BoxAhead(const Vector3& from, const char* layer, bool trigger) {
        engine::GameObject& box = e->CreateGameObject(std::string("Box on ") + layer);
        box.setLayer(engine::NameToLayer(layer).value());
        box.transform().setPosition(from + Vector3{0.f, 0.f, spawner->spawnDistance});
        auto& collider = box.AddComponent<engine::BoxCollider>();
        collider.size = {40.f, 20.f, 30.f};
        collider.isTrigger = trigger;
        return box;
    }
};

// Open ground in the big clearing south of the lake: no tree, rock or water within reach of the spots.
constexpr float kClearX = 128.f, kClearZ = 210.f;

TEST_F(Spawner, AFreeAttemptPlacesOnePreyOnEachSideAtTheSpawnDistance) {
    const Vector3 p = LeaderAt(kClearX, kClearZ);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClearSpawned();
        spawner->SpawnAttempt();
        const auto made = Spawned();
        ASSERT_EQ(made.size(), 2u) << "attempt " << attempt;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Vector3 at = made[i]->transform().position();
            EXPECT_NEAR(packtest::FlatDistance(at, p), spawner->spawnDistance, 1e-3f);
            EXPECT_NEAR(at.y, Ground(at.x, at.z), 0.02f) << "on the ground";
            const float signedAngle = math::SignedAngle(math::Forward(), Vector3{at.x - p.x, 0.f, at.z - p.z}, math::Up());
            // The left one first: a negative turn, toward -x.
            EXPECT_EQ(signedAngle < 0.f, i == 0) << signedAngle;
            EXPECT_GE(std::abs(signedAngle), PreyGenerator::minSideAngle - 1e-3f);
            EXPECT_LE(std::abs(signedAngle), PreyGenerator::maxSideAngle + 1e-3f);
            auto prey = made[i]->GetComponentInParent<PreyAnimal>();
            ASSERT_TRUE(prey);
            const AnimalType kind = prey->animalSettings->type;
            EXPECT_TRUE(kind == AnimalType::Deer || kind == AnimalType::Moose) << "the glade's prey for one wolf";
        }
    }
    spawner->SpawnAttempt();
    EXPECT_EQ(Spawned().size(), 2u) << "both sides are taken by the last attempt's prey";
}

// Which sides a spawned prey at a bearing (degrees, negative to the left) and distance from the member blocks.
TEST_F(Spawner, APreyBlocksItsSideOnlyBetweenTwoAndTwentyFiveDegreesAndInsideTheCrowdingRange) {
    struct Case {
        float bearing;
        float beyondSpawnDistance;
        bool leftFree, rightFree;
    };
    const Case cases[] = {
        {0.f, 4.9f, true, true},      {-1.9f, 4.9f, true, true},   {-2.f, 4.9f, false, true},
        {-25.f, 4.9f, false, true},   {-25.1f, 4.9f, true, true},  {1.9f, 4.9f, true, true},
        {2.f, 4.9f, true, false},     {25.f, 4.9f, true, false},   {25.1f, 4.9f, true, true},
        {-10.f, 5.f, true, true},     {10.f, 5.f, true, true},     {-10.f, -20.f, false, true},
        {-10.f, 4.999f, false, true},
        {170.f, 1.f, true, true},
    };
    const float d0 = spawner->spawnDistance;
    const Vector3 p{100.f, 50.f, 100.f};
    for (const bool slope : {false, true}) {
        // In slope mode everything is judged in the plane of the ground normal, here tilted about the heading.
        const Vector3 up = slope ? math::Normalized(Vector3{0.4f, 1.f, 0.f}) : math::Up();
        const Vector3 cameraForward{0.f, -0.3f, 1.f};
        const Vector3 heading = math::Normalized(math::ProjectOnPlane(cameraForward, up));
        const Vector3 across = math::Normalized(math::Cross(up, heading));  // to the right about `up`
        for (const Case& c : cases) {
            ClearSpawned();
            engine::GameObject& prey = e->CreateGameObject("Prey");
            // Positions in floats carry a rounding of their own: a bearing or distance on a bound is placed a
            // hair inside the range it belongs to (2 and 25 degrees block, spawnDistance + 5 does not).
            double bearing = c.bearing;
            if (std::abs(bearing) == 2.0) bearing *= 1.0005;
            if (std::abs(bearing) == 25.0) bearing *= 0.99995;
            const double a = bearing * 3.14159265358979323846 / 180.0;
            const float r = d0 + c.beyondSpawnDistance + (c.beyondSpawnDistance == 5.f ? 1e-3f : 0.f);
            prey.transform().setPosition(p + (heading * static_cast<float>(std::cos(a)) +
                                              across * static_cast<float>(std::sin(a))) * r);
            spawner->preySet.Add(prey);
            Vector3 h{0.f};
            const auto sides = spawner->SideTest(p, cameraForward, slope ? std::optional(up) : std::nullopt, h);
            EXPECT_EQ(sides.left, c.leftFree) << c.bearing << " deg, +" << c.beyondSpawnDistance << ", slope " << slope;
            EXPECT_EQ(sides.right, c.rightFree) << c.bearing << " deg, +" << c.beyondSpawnDistance << ", slope " << slope;
            EXPECT_NEAR(math::Dot(h, up), 0.f, 1e-5f) << "the heading lies in the ground's plane";
            e->DestroyImmediate(prey);
        }
    }
}

TEST_F(Spawner, GivesUpASideWithoutGroundWithoutARegionTagOrWithoutRoom) {
    struct Case {
        const char* what;
        float x, z;
        const char* layer;  // a box ahead on this layer, or none
        bool trigger;
    };
    const Case cases[] = {
        {"beyond the terrain's edge", kClearX, 500.f, nullptr, false},
        {"ground without a region tag", kClearX, kClearZ, "terrain", false},
        {"an obstacle", kClearX, kClearZ, "Default", false},
        {"a boss arena", kClearX, kClearZ, "bossArea", true},
        {"a minimap piece", kClearX, kClearZ, "minimap", true},
        {"a tree", kClearX, kClearZ, "Tree", false},
        {"water", kClearX, kClearZ, "Water", true},
    };
    for (const Case& c : cases) {
        ClearSpawned();
        const Vector3 p = LeaderAt(c.x, c.z);
        engine::GameObject* box = c.layer ? &BoxAhead(p, c.layer, c.trigger) : nullptr;
        spawner->SpawnAttempt();
        EXPECT_TRUE(Spawned().empty()) << c.what << " at " << p.x << " " << p.z;
        if (box) e->DestroyImmediate(*box);
    }
    LeaderAt(kClearX, kClearZ);
    spawner->SpawnAttempt();
    EXPECT_EQ(Spawned().size(), 2u) << "with the obstacles gone";
}

TEST_F(Spawner, NoPreyAppearWhileTheCurrentMemberChasesAndTheIntervalRunsOn) {
    LeaderAt(kClearX, kClearZ);
    spawner->spawnInterval = 1.f;
    leader->predatorState = PredatorAnimal::PredatorState::Chasing;
    spawner->Start();  // the loop again, its first attempt at once
    e->RunSeconds(2.5);
    EXPECT_TRUE(Spawned().empty());
    leader->predatorState = PredatorAnimal::PredatorState::None;
    e->RunSeconds(0.4);
    EXPECT_TRUE(Spawned().empty()) << "the next attempt comes on the interval";
    e->RunSeconds(0.2);
    EXPECT_EQ(Spawned().size(), 2u);
}

TEST(PreySpecies, TheRegionsRowsByPackStrengthAndDraw) {
    using P = PreyGenerator;
    using W = WorldName;
    struct Case {
        W region;
        const char* tag;
        int strength;
        float r;
        P::SpeciesField species;
    };
    const Case cases[] = {
        {W::Evergreen_Glade, "", 1, 0.099f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 1, 0.1f, &P::deerPrefab},
        {W::Evergreen_Glade, "", 2, 0.05f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 3, 0.049f, &P::whiteMoosePrefab},
        {W::Evergreen_Glade, "", 3, 0.05f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 4, 0.249f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 4, 0.25f, &P::deerPrefab},
        {W::Evergreen_Glade, "", 5, 0.099f, &P::boarPrefab},
        {W::Evergreen_Glade, "", 5, 0.1f, &P::whiteMoosePrefab},
        {W::Evergreen_Glade, "", 5, 0.15f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 5, 0.399f, &P::moosePrefab},
        {W::Evergreen_Glade, "", 5, 0.4f, &P::deerPrefab},
        {W::Deepwood_Forest, "", 9, 0.049f, &P::gorillaPrefab},
        {W::Deepwood_Forest, "", 9, 0.05f, &P::bearPrefab},
        {W::Deepwood_Forest, "", 9, 0.25f, &P::horsePrefab},
        {W::Deepwood_Forest, "", 10, 0.399f, &P::bearPrefab},
        {W::Deepwood_Forest, "", 11, 0.4f, &P::horsePrefab},
        {W::Deepwood_Forest, "", 11, 0.8f, &P::gorillaPrefab},
        {W::Deepwood_Forest, "", 12, 0.199f, &P::bearPrefab},
        {W::Deepwood_Forest, "", 12, 0.2f, &P::horsePrefab},
        {W::Deepwood_Forest, "", 12, 0.6f, &P::gorillaPrefab},
        {W::Deepwood_Forest, P::hipposSpawnAreaTag, 12, 0.f, &P::bearPrefab},
        {W::Cliffhanger_Ridge, P::hipposSpawnAreaTag, 1, 0.f, &P::hippoPrefab},
        {W::Cliffhanger_Ridge, P::hipposSpawnAreaTag, 40, 0.99f, &P::hippoPrefab},
        {W::Cliffhanger_Ridge, P::goatSpawnAreaTag, 40, 0.99f, &P::goatPrefab},
        {W::Cliffhanger_Ridge, "", 14, 0.499f, &P::goatPrefab},
        {W::Cliffhanger_Ridge, "", 14, 0.5f, &P::horsePrefab},
        {W::Cliffhanger_Ridge, "", 14, 0.75f, &P::giraffePrefab},
        {W::Cliffhanger_Ridge, "", 15, 0.249f, &P::goatPrefab},
        {W::Cliffhanger_Ridge, "", 15, 0.25f, &P::horsePrefab},
        {W::Cliffhanger_Ridge, "", 15, 0.5f, &P::giraffePrefab},
        {W::The_Great_Fissure, "", 1, 0.249f, &P::ostrichPrefab},
        {W::The_Great_Fissure, P::goatSpawnAreaTag, 30, 0.25f, &P::buffaloPrefab},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::ChooseSpecies(c.region, c.tag, c.strength, c.r), c.species)
            << WorldNameId(c.region) << " tag \"" << c.tag << "\" s " << c.strength << " r " << c.r;
}

TEST_F(Spawner, GoatsAlwaysStandOnTheSlopeOtherPreyOnlyInSlopeMode) {
    // A steep spot on the ridge's flank.
    Vector3 spot{0.f}, normal{0.f};
    for (float z = 230.f; z < 290.f && math::Angle(normal, math::Up()) < 8.f; z += 2.f) {
        spot = OnGround(400.f, z);
        const auto hit = engine::Physics::Raycast(spot + Vector3{0.f, 1.f, 0.f}, math::Down(), 5.f,
                                                  engine::LayerMask::GetMask({"terrain"}));
        ASSERT_TRUE(hit);
        normal = hit->normal;
    }
    ASSERT_GE(math::Angle(normal, math::Up()), 8.f) << "the ridge has a slope";
    struct Case {
        PreyGenerator::SpeciesField species;
        bool slopeMode;
        bool onSlope;
    };
    const Case cases[] = {{&PreyGenerator::goatPrefab, false, true},
                          {&PreyGenerator::goatPrefab, true, true},
                          {&PreyGenerator::horsePrefab, false, false},
                          {&PreyGenerator::horsePrefab, true, true}};
    for (const Case& c : cases) {
        ClearSpawned();
        spawner->CreatePrey(c.species, spot, c.slopeMode, WorldName::Cliffhanger_Ridge);
        const auto made = Spawned();
        ASSERT_EQ(made.size(), 1u);
        auto prey = made[0]->GetComponentInParent<PreyAnimal>();
        const Vector3 up = math::Rotate(prey->transform().rotation(), math::Up());
        EXPECT_NEAR(math::Angle(up, c.onSlope ? normal : math::Up()), 0.f, 0.05f)
            << prey->LogName() << ", slope mode " << c.slopeMode;
    }
}

}  // namespace
