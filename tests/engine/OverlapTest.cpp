// The yes-or-no overlap test behind trigger pairs, against Bullet's own contact test: for random poses and sizes
// of every pair of shapes, away from touching, both give the same answer.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/services/Log.h"

namespace {

using engine::Vector3;

// Name() uses these values as indexes into its array of words, so the order here must match the
// order there, and a new shape also needs a case in Make().
enum class Shape { Sphere, Box, Capsule, Terrain };

// Bullet's signed distance between two collision objects when within `reach`: the smallest over its contacts.
struct Distance : btCollisionWorld::ContactResultCallback {
    // Stays empty when no contact is reported, which the test reads as farther apart than the
    // threshold it set.
    std::optional<btScalar> closest;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Penetration counts as a negative distance, so the smallest is the deepest: contacts at
        // 0.01 and then -0.02 leave -0.02.
        if (!closest || cp.getDistance() < *closest) closest = cp.getDistance();
        return 0;
    }
};

class OverlapTest : public ::testing::TestWithParam<std::pair<Shape, Shape>> {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>();
    }

    // Hands back the base type, so the test body can treat each pair alike; Scatter() finds the
    // real type again by casting.
    engine::Collider& Make(Shape shape, const std::string& name) {
        engine::GameObject& g = e->CreateGameObject(name);
        switch (shape) {
            case Shape::Sphere:
                return g.AddComponent<engine::SphereCollider>();
            case Shape::Box:
                return g.AddComponent<engine::BoxCollider>();
            case Shape::Capsule:
                return g.AddComponent<engine::CapsuleCollider>();
            case Shape::Terrain: {
                // Hills with a different slope in every 1-unit cell.
                g.transform().setPosition({-8.f, -3.f, -8.f});
                auto& terrain = g.AddComponent<engine::Terrain>();
                // 17 samples over 16 units give the 1-unit cells. The function stays between 0.7
                // and 5.3, within the height of 6, and the object's offset of -3 brings that to
                // -2.3 to 2.3, around the heights where Scatter() puts the other shape.
                terrain.terrainData = engine::TerrainData::FromFunction(17, {16.f, 6.f, 16.f}, [](float x, float z) {
                    return 3.f + 1.5f * std::sin(x * 13.f) * std::cos(z * 9.f) + 0.8f * std::sin((x + z) * 29.f);
                });
                return g.AddComponent<engine::TerrainCollider>();
            }
        }
        // Each case returns, so only a value outside the enum gets here; without the throw the
        // function could end with no reference to return.
        throw std::logic_error("shape");
    }

    // A random size and pose near the origin (the terrain stays where it is).
    void Scatter(engine::Collider& c, std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.f, 1.f), spread(-1.6f, 1.6f);
        // From 0.1 to 1.5, so no shape shrinks to nothing. A sphere's radius then runs from 0.06
        // to 0.9.
        auto size = [&] { return 0.1f + unit(random) * 1.4f; };
        if (auto* s = dynamic_cast<engine::SphereCollider*>(&c)) s->radius = size() * 0.6f;
        if (auto* b = dynamic_cast<engine::BoxCollider*>(&c)) b->size = {size(), size(), size()};
        if (auto* k = dynamic_cast<engine::CapsuleCollider*>(&c)) {
            k->radius = size() * 0.4f;
            // Derived from the radius just drawn, so the height exceeds the diameter by at least
            // 0.1: a radius of 0.4 gives 0.9 to 2.3.
            k->height = k->radius * 2.f + size();
            k->direction = engine::CapsuleDirection(random() % 3);
        }
        if (dynamic_cast<engine::TerrainCollider*>(&c)) return;
        c.transform().setPosition({spread(random), spread(random), spread(random)});
        // The small offset keeps three draws of zero from giving a vector without length, which
        // can't be normalized.
        const Vector3 axis = engine::math::Normalized(Vector3(spread(random), spread(random), spread(random)) + 1e-3f);
        c.transform().setRotation(glm::angleAxis(unit(random) * 6.28f, axis));
    }

    std::unique_ptr<engine::Engine> e;
};

TEST_P(OverlapTest, AgreesWithBulletsContactTestAwayFromTouching) {
    const auto [first, second] = GetParam();
    engine::Collider& a = Make(first, "A");
    engine::Collider& b = Make(second, "B");
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    // Nothing is added to this world: contactPairTest is handed the two objects directly. The
    // world keeps pointers to the three objects above, so they are declared first and destroyed
    // after it.
    btCollisionWorld bullet(&dispatcher, &broadphase, &configuration);
    constexpr float kBoundary = 2e-3f;
    // The fixed seed repeats the same samples on each run, so the sample number in a failure
    // message leads back to the same pose.
    std::mt19937 random(7);
    int overlapping = 0, apart = 0, unsure = 0;
    for (int sample = 0; sample < 3000; ++sample) {
        Scatter(a, random);
        Scatter(b, random);
        // The poses just set have to reach physics before the records are read and compared.
        e->system<engine::PhysicsSystem>().SyncTransforms();
        const engine::ColliderRecord& ra = *a.record();
        const engine::ColliderRecord& rb = *b.record();
        // A new one for each sample, since a distance left from the last pose would pass for a
        // contact of this one.
        Distance distance;
        // Makes Bullet report gaps up to 0.05 as well as penetration. It has to stay above
        // kBoundary and the 0.03 checked below, or near misses would look like no contact.
        distance.m_closestDistanceThreshold = 0.05f;
        bullet.contactPairTest(ra.object.get(), rb.object.get(), distance);
        // Within 0.002 of touching, rounding may tip either answer, so 0.0015 and -0.0015 are both
        // skipped and counted nowhere, while 0.01 and -0.01 are compared.
        if (distance.closest && std::abs(*distance.closest) < kBoundary) continue;
        const bool expected = distance.closest && *distance.closest <= 0;
        // Three outcomes: true, false, or empty when the test doesn't decide.
        const std::optional<bool> overlap = engine::Overlaps(ra, rb);
        if (!overlap) {
            // Left to Bullet only where a box's rounded edge decides.
            EXPECT_TRUE(first == Shape::Box || second == Shape::Box) << "sample " << sample;
            // With no contact in reach the distance counts as 1, so an undecided answer for shapes
            // that far apart fails here.
            EXPECT_LT(std::abs(distance.closest.value_or(1.f)), 0.03f) << "sample " << sample;
            ++unsure;
            continue;
        }
        EXPECT_EQ(*overlap, expected) << "sample " << sample << ", Bullet's distance "
                                      << (distance.closest ? std::to_string(*distance.closest) : "beyond 0.05");
        // Compares the optionals themselves, so a swapped pair that comes back undecided fails
        // too.
        EXPECT_EQ(engine::Overlaps(rb, ra), overlap) << "sample " << sample << ": the order of the two matters";
        (expected ? overlapping : apart)++;
    }
    // The poses cover both answers well, and few are left to Bullet.
    EXPECT_GT(overlapping, 200);
    // Without these minimums, a test that gave one constant answer could pass on poses that lean
    // one way.
    EXPECT_GT(apart, 200);
    EXPECT_LT(unsure, 100);
}

std::string Name(const testing::TestParamInfo<std::pair<Shape, Shape>>& info) {
    const char* names[] = {"Sphere", "Box", "Capsule", "Terrain"};
    // The pair of Sphere and Box becomes "SphereBox". GoogleTest needs these names unique and free
    // of spaces and punctuation.
    return std::string(names[int(info.param.first)]) + names[int(info.param.second)];
}

// One order of each pair is enough, as the test body also asks with the two swapped. Capsule with
// terrain is absent because it gets no answer, which the test below checks.
INSTANTIATE_TEST_SUITE_P(Shapes, OverlapTest,
                         testing::Values(std::pair{Shape::Sphere, Shape::Sphere}, std::pair{Shape::Sphere, Shape::Box},
                                         std::pair{Shape::Box, Shape::Box}, std::pair{Shape::Sphere, Shape::Capsule},
                                         std::pair{Shape::Box, Shape::Capsule},
                                         std::pair{Shape::Capsule, Shape::Capsule},
                                         std::pair{Shape::Sphere, Shape::Terrain},
                                         std::pair{Shape::Box, Shape::Terrain}),
                         Name);

TEST(OverlapLeftToBullet, ACapsuleAgainstTheTerrainIsNotAnswered) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine e;
    engine::GameObject& ground = e.CreateGameObject("Ground");
    ground.AddComponent<engine::Terrain>().terrainData =
        engine::TerrainData::FromFunction(3, {4.f, 1.f, 4.f}, [](float, float) { return 0.5f; });
    auto& field = ground.AddComponent<engine::TerrainCollider>();
    auto& capsule = e.CreateGameObject("Capsule").AddComponent<engine::CapsuleCollider>();
    e.system<engine::PhysicsSystem>().SyncTransforms();
    // An empty result is the expected one here: a plain "false" would claim that the two are
    // apart.
    EXPECT_FALSE(engine::Overlaps(*field.record(), *capsule.record()).has_value());
}

}  // namespace
