// The terrain's heightfield shape passes over triangles a capsule sweep cannot hit: every sweep must find the
// same hit, to the bit, as on the physics library's plain heightfield; and where it finds a capsule clear of
// the ground, a contact test finds no contact nearer than that.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include "engine/physics/HeightfieldShape.h"

namespace {

constexpr int kResolution = 33;
constexpr float kCell = 2.f;
constexpr float kTop = 12.f;

// Rolling ground with steep flanks, ridges and small bumps.
std::vector<float> Heights() {
    std::vector<float> h(kResolution * kResolution);
    std::mt19937 bumps(7);
    std::uniform_real_distribution<float> bump(0.f, 0.4f);
    for (int z = 0; z < kResolution; ++z)
        for (int x = 0; x < kResolution; ++x)
            h[z * kResolution + x] = 5.f + 3.f * std::sin(x * 0.45f) * std::cos(z * 0.3f) + (x > 20 ? 2.5f : 0.f) +
                                     bump(bumps);
    return h;
}

struct Hit {
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

Hit Sweep(const btCapsuleShape& capsule, const btVector3& from, const btVector3& to, btCollisionObject& ground) {
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    btCollisionWorld::objectQuerySingle(&capsule, a, b, &ground, ground.getCollisionShape(), ground.getWorldTransform(),
                                        cb, 0);
    return {cb.hasHit(), cb.m_closestHitFraction, cb.m_hitNormalWorld, cb.m_hitPointWorld};
}

TEST(HeightfieldShape, CapsuleSweepsFindTheSameHitsAsOnThePlainHeightfield) {
    const std::vector<float> heights = Heights();
    btHeightfieldTerrainShape plain(kResolution, kResolution, heights.data(), 0, kTop, 1, false);
    engine::HeightfieldShape culled(kResolution, kResolution, heights.data(), 0, kTop, 1, false);
    const btVector3 scaling(kCell, 1, kCell);
    plain.setLocalScaling(scaling);
    culled.setLocalScaling(scaling);
    const btTransform pose(btQuaternion::getIdentity(), btVector3(3.f, kTop * 0.5f - 1.f, -2.f));
    btCollisionObject plainGround, culledGround;
    plainGround.setCollisionShape(&plain);
    culledGround.setCollisionShape(&culled);
    plainGround.setWorldTransform(pose);
    culledGround.setWorldTransform(pose);

    // Capsules resting just above the ground (as a character does) or a little in it, moved the ways a character
    // moves: straight up, straight down, along the ground and at random.
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float half = (kResolution - 1) * kCell * 0.5f;
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const float radius = uniform(0.25f, 0.9f);
        const btCapsuleShape capsule(radius, uniform(0.f, 2.f));
        const float gx = uniform(-half + 3, half - 3), gz = uniform(-half + 3, half - 3);
        // The ground under the centre, from the plain heightfield.
        const Hit under = Sweep(btCapsuleShape(0.01f, 0), pose * btVector3(gx, kTop, gz), pose * btVector3(gx, -kTop, gz),
                                plainGround);
        ASSERT_TRUE(under.hit);
        const float lift = (i % 4 == 0) ? uniform(-0.3f, 0.f) : (i % 4 == 1) ? 1e-3f : uniform(0.f, 1.2f);
        const btVector3 from(under.point.x(), under.point.y() + capsule.getHalfHeight() + radius + lift, under.point.z());
        btVector3 motion;
        const float length = (i % 7 == 0) ? 3e-3f : uniform(0.f, 1.5f);
        const float heading = uniform(0.f, 6.2832f);
        switch (i % 5) {
            case 0: motion = btVector3(0, length, 0); break;
            case 1: motion = btVector3(0, -length, 0); break;
            case 2: motion = btVector3(std::cos(heading), 0, std::sin(heading)) * length; break;
            case 3: motion = btVector3(std::cos(heading), uniform(-0.5f, 0.5f), std::sin(heading)) * length; break;
            default: motion = btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * length; break;
        }
        const Hit expected = Sweep(capsule, from, from + motion, plainGround);
        const Hit actual = Sweep(capsule, from, from + motion, culledGround);
        hits += expected.hit;
        ASSERT_EQ(actual.hit, expected.hit) << "sweep " << i;
        if (!expected.hit) continue;
        EXPECT_EQ(actual.fraction, expected.fraction) << "sweep " << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(actual.normal[k], expected.normal[k]) << "sweep " << i;
            EXPECT_EQ(actual.point[k], expected.point[k]) << "sweep " << i;
        }
    }
    // Both kinds of sweep were tried: many hit the ground, many passed clear of it.
    EXPECT_GT(hits, 800);
    EXPECT_LT(hits, 3200);
}

// The nearest contact a contact test finds between a capsule and the ground, if any.
struct NearestContact : btCollisionWorld::ContactResultCallback {
    bool found = false;
    btScalar distance = BT_LARGE_FLOAT;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        found = true;
        distance = std::min(distance, cp.getDistance());
        return 0;
    }
};

TEST(HeightfieldShape, ACapsuleFoundClearHasNoContactWithTheGroundNearerThanTheClearance) {
    const std::vector<float> heights = Heights();
    engine::HeightfieldShape field(kResolution, kResolution, heights.data(), 0, kTop, 1, false);
    field.setLocalScaling(btVector3(kCell, 1, kCell));
    btCollisionObject ground;
    ground.setCollisionShape(&field);
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-4.f, kTop * 0.5f + 2.f, 1.f)));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    world.addCollisionObject(&ground);

    std::mt19937 rng(5);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float half = (kResolution - 1) * kCell * 0.5f;
    int clear = 0, notClear = 0;
    for (int i = 0; i < 3000; ++i) {
        const float radius = uniform(0.25f, 0.9f);
        btCapsuleShape capsule(radius, uniform(0.f, 2.f));
        const btVector3 axis(0, capsule.getHalfHeight(), 0);
        const float gx = uniform(-half + 3, half - 3), gz = uniform(-half + 3, half - 3);
        btCollisionWorld::ClosestRayResultCallback down(ground.getWorldTransform() * btVector3(gx, kTop, gz),
                                                        ground.getWorldTransform() * btVector3(gx, -kTop, gz));
        world.rayTest(down.m_rayFromWorld, down.m_rayToWorld, down);
        ASSERT_TRUE(down.hasHit());
        // Resting a millimetre or two above the ground (as a character does), nearer, in it or well above it.
        const float lift = (i % 3 == 0) ? uniform(1e-3f, 2e-3f) : (i % 3 == 1) ? uniform(-0.05f, 0.01f) : uniform(0.f, 0.6f);
        const btVector3 at = down.m_hitPointWorld + btVector3(0, capsule.getHalfHeight() + radius + lift, 0);
        const btScalar tolerance = (i % 2) ? btScalar(5e-4f) : btScalar(-1e-4f);

        btCollisionObject probe;
        probe.setCollisionShape(&capsule);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        NearestContact contact;
        world.contactPairTest(&probe, &ground, contact);
        if (field.Clears(ground.getWorldTransform(), at - axis, at + axis, capsule.getMargin(), tolerance)) {
            ++clear;
            if (contact.found) {
                EXPECT_GT(contact.distance, tolerance) << "capsule " << i;
            }
        } else {
            ++notClear;
        }
    }
    // Both answers came up often, the resting capsules among those found clear.
    EXPECT_GT(clear, 800);
    EXPECT_GT(notClear, 300);
}

}  // namespace
