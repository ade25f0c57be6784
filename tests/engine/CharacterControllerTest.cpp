// The character controller's collide-and-slide: walls, thin walls at speed, ground, steps, slopes, triggers,
// starting inside something, and poses set while it is switched off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/services/Log.h"

namespace {

using engine::CollisionFlags;
using engine::HasFlag;
using engine::Physics;
using engine::Vector3;

constexpr float kSkin = 0.08f;     // the controller's default skin width
constexpr float kReach = 0.5f + kSkin;  // from the capsule's axis to what it touches

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>();
        Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
        engine::GameObject& wolf = e->CreateGameObject("Wolf");
        cc = &wolf.AddComponent<engine::CharacterController>();
        cc->center = {0, 1, 0};  // the transform is at the feet
        Place({0, kSkin, 0});
    }
    void TearDown() override { e.reset(); }

    engine::BoxCollider& Box(const std::string& name, const Vector3& position, const Vector3& size,
                             const Vector3& euler = Vector3(0.f)) {
        engine::GameObject& g = e->CreateGameObject(name);
        g.transform().setPosition(position);
        g.transform().setEulerAngles(euler);
        auto& box = g.AddComponent<engine::BoxCollider>();
        box.size = size;
        return box;
    }
    void Place(const Vector3& feet) { cc->transform().setPosition(feet); }
    Vector3 Feet() const { return cc->transform().position(); }
    // Walks `steps` moves of `stride` along x, with a little gravity each time, as a game would.
    void Walk(int steps, float stride = 0.1f) {
        for (int i = 0; i < steps; ++i) cc->Move({stride, -0.05f, 0});
    }

    std::unique_ptr<engine::Engine> e;
    engine::CharacterController* cc = nullptr;
};

TEST_F(ControllerTest, IsGroundedOnlyAfterAMoveThatTouchedGroundBelow) {
    struct Case {
        const char* name;
        Vector3 motion;
        bool grounded;
        CollisionFlags flags;
        float feetY;
    };
    Place({0, 1, 0});
    EXPECT_FALSE(cc->isGrounded()) << "before any move";
    const Case cases[] = {
        {"falling, still in the air", {0, -0.5f, 0}, false, CollisionFlags::None, 0.5f},
        {"falling onto the ground", {0, -1, 0}, true, CollisionFlags::Below, kSkin},
        {"walking on it", {0.2f, 0, 0}, true, CollisionFlags::Below, kSkin},
        {"jumping", {0, 0.5f, 0}, false, CollisionFlags::None, kSkin + 0.5f},
        {"moving sideways in the air", {0.2f, 0, 0}, false, CollisionFlags::None, kSkin + 0.5f},
        {"pushing down while standing", {0, -0.6f, 0}, true, CollisionFlags::Below, kSkin},
        {"pushing down again", {0, -0.01f, 0}, true, CollisionFlags::Below, kSkin},
        {"standing still", {0, 0, 0}, true, CollisionFlags::Below, kSkin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cc->Move(c.motion), c.flags);
        EXPECT_EQ(cc->isGrounded(), c.grounded);
        EXPECT_EQ(cc->collisionFlags(), c.flags);
        EXPECT_NEAR(Feet().y, c.feetY, 3e-3f);
    }
}

TEST_F(ControllerTest, SlidesAlongAWallItIsPushedInto) {
    Box("Wall", {3, 1, 0}, {1, 2, 40});  // its face is at x = 2.5
    const CollisionFlags flags = cc->Move({3, 0, 3});
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    EXPECT_NEAR(Feet().x, 2.5f - kReach, 3e-3f) << "blocked by the wall";
    EXPECT_NEAR(Feet().z, 3.f, 3e-3f) << "the motion along the wall is kept";
    cc->Move({1, 0, 0});  // straight into it
    EXPECT_NEAR(Feet().x, 2.5f - kReach, 3e-3f);
    EXPECT_NEAR(Feet().z, 3.f, 3e-3f);
}

TEST_F(ControllerTest, StopsInACornerWithoutJitter) {
    Box("East", {3, 1, 0}, {1, 2, 40});
    Box("North", {0, 1, 3}, {40, 2, 1});
    for (int i = 0; i < 20; ++i) cc->Move({0.3f, -0.05f, 0.3f});
    const Vector3 corner{2.5f - kReach, kSkin, 2.5f - kReach};
    EXPECT_NEAR(Feet().x, corner.x, 3e-3f);
    EXPECT_NEAR(Feet().z, corner.z, 3e-3f);
    EXPECT_NEAR(Feet().y, corner.y, 3e-3f);
}

TEST_F(ControllerTest, DoesNotPassThroughAThinWallAtHighSpeed) {
    Box("Fence", {5, 1, 0}, {0.05f, 2, 40});
    const CollisionFlags flags = cc->Move({100, 0, 0});
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    EXPECT_NEAR(Feet().x, 5 - 0.025f - kReach, 3e-3f);
}

TEST_F(ControllerTest, ClimbsAStepUpToStepOffsetButNotAHigherOne) {
    ASSERT_FLOAT_EQ(cc->stepOffset, 0.3f);
    struct Case {
        float height;
        bool climbs;
    };
    // 0.35 and 0.45 are within the reach of the rounded bottom (0.3 + 0.58 × (1 - cos 45°) = 0.47): an edge above
    // stepOffset still blocks.
    const Case cases[] = {{0.1f, true}, {0.28f, true}, {0.35f, false}, {0.45f, false}, {0.8f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto& step = Box("Step", {6.5f, c.height / 2, 0}, {10, c.height, 10});  // front face at x = 1.5
        Place({0, kSkin, 0});
        cc->Move({0, -0.1f, 0});
        Walk(40);
        if (c.climbs) {
            EXPECT_GT(Feet().x, 3.f);
            EXPECT_NEAR(Feet().y, c.height + kSkin, 5e-3f);
            EXPECT_TRUE(cc->isGrounded());
        } else {
            // Against the face, or against the edge when that is below the middle of the capsule's rounded end.
            const float below = std::max(kReach - c.height, 0.f);
            const float touching = 1.5f - std::sqrt(kReach * kReach - below * below);
            EXPECT_NEAR(Feet().x, touching, 0.02f);
            EXPECT_NEAR(Feet().y, kSkin, 5e-3f);
        }
        e->DestroyImmediate(step.gameObject());
    }
}

TEST_F(ControllerTest, WalksUpSlopesUpToTheSlopeLimitButNotSteeperOnes) {
    ASSERT_FLOAT_EQ(cc->slopeLimit, 45.f);
    struct Case {
        float degrees;
        bool climbs;
    };
    const Case cases[] = {{20, true}, {40, true}, {50, false}, {70, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // A ramp whose top face rises along +x from the ground at x = 2.
        const float a = c.degrees * engine::math::Deg2Rad;
        const Vector3 normal{-std::sin(a), std::cos(a), 0};
        auto& ramp = Box("Ramp", Vector3(2, 0, 0) - normal * 0.5f, {30, 1, 10}, {0, 0, c.degrees});
        Place({0, kSkin, 0});
        cc->Move({0, -0.1f, 0});
        Walk(60);
        if (c.climbs) {
            EXPECT_GT(Feet().x, 5.f);
            EXPECT_GT(Feet().y, (Feet().x - 2.f - kReach) * std::tan(a));
            EXPECT_TRUE(cc->isGrounded());
        } else {
            EXPECT_LT(Feet().x, 2.f);
            EXPECT_LT(Feet().y, kSkin + 0.05f) << "no creeping up in small steps";
            cc->Move({0.1f, 0, 0});
            EXPECT_TRUE(cc->isGrounded()) << "pushing against it, still on the ground";
            EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
        }
        e->DestroyImmediate(ramp.gameObject());
    }
}

TEST_F(ControllerTest, SlidesDownASlopeTooSteepToStandOn) {
    const float a = 60 * engine::math::Deg2Rad;
    const Vector3 normal{-std::sin(a), std::cos(a), 0};
    Box("Scree", Vector3(2, 0, 0) - normal * 0.5f, {30, 1, 10}, {0, 0, 60});
    Place({5, 8, 0});
    for (int i = 0; i < 100; ++i) cc->Move({0, -0.2f, 0});
    EXPECT_LT(Feet().x, 2.f) << "it ended at the foot of the slope";
    EXPECT_NEAR(Feet().y, kSkin, 0.05f);
}

TEST_F(ControllerTest, IgnoresTriggersAndWhatItCarriesAndIsPushedOutOfWhatItStartsIn) {
    Box("Zone", {2, 1, 0}, {1, 2, 10}).isTrigger = true;
    engine::GameObject& pelvis = e->CreateGameObject("Pelvis", &cc->transform());
    pelvis.transform().setLocalPosition({0.3f, 0.8f, 0});
    pelvis.AddComponent<engine::BoxCollider>().size = Vector3(0.4f);  // a solid part inside its capsule
    cc->Move({4, 0, 0});
    EXPECT_NEAR(Feet().x, 4.f, 1e-3f);
    EXPECT_NEAR(Feet().z, 0.f, 1e-3f);
    Box("Rock", {4.9f, 1, 0}, {1, 2, 10});  // overlaps the capsule by 0.1
    cc->Move({0, -0.01f, 0});
    EXPECT_NEAR(Feet().x, 4.4f - kReach, 2e-3f) << "pushed back to its skin's clearance";
}

TEST_F(ControllerTest, APoseSetWhileDisabledIsKeptWhenEnabled) {
    e->RunFrames(1, engine::Clock::kFixedDeltaTime);
    cc->setEnabled(false);
    EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(Feet().x, 0.f, 1e-6f) << "a disabled controller does not move";
    EXPECT_FALSE(Physics::Raycast({0, 1, -5}, {0, 0, 1})) << "nor is it in the world";
    Place({10, kSkin, 3});
    e->RunFrames(3, engine::Clock::kFixedDeltaTime);
    cc->setEnabled(true);
    e->RunFrames(3, engine::Clock::kFixedDeltaTime);
    EXPECT_EQ(Feet(), Vector3(10, kSkin, 3));
    cc->Move({0, 0, 1});
    EXPECT_NEAR(Feet().x, 10.f, 1e-4f);
    EXPECT_NEAR(Feet().z, 4.f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({10, 1, -5}, {0, 0, 1}));
    EXPECT_EQ(Physics::Raycast({10, 1, -5}, {0, 0, 1})->collider.get(), cc);
}

TEST_F(ControllerTest, VelocityIsTheLastMoveOverTheFrameTime) {
    e->RunFrames(1, engine::Clock::kFixedDeltaTime);
    cc->Move({0, -0.1f, 0});  // settle on the ground
    cc->Move({0.1f, 0, 0});
    EXPECT_NEAR(cc->velocity().x, 0.1f / 0.02f, 1e-3f);
    EXPECT_NEAR(cc->velocity().y, 0.f, 1e-3f);
}

}  // namespace
