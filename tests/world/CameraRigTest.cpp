// The camera rig's free follow behind the current member: the offset the scene gives is kept, it swings
// toward the member's back at a rate that grows with the member's speed, and over level ground the view looks
// 25 degrees down at the member.

#include <gtest/gtest.h>

#include <cmath>

#include "animals/PackWorld.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

class FreeFollow : public PackWorld {
protected:
    engine::Ref<CameraBehaviour> rig;
    void SetUp() override {
        PackWorld::SetUp();
        rig = CameraBehaviour::Instance();
        ASSERT_TRUE(rig);
        // The leader stands in no state, so that its speed and heading are the test's.
        leader->ChangeState(leader->Stop());
        e->Step();
    }
    float FlatAngle(const Vector3& a, const Vector3& b) const {
        return engine::math::Angle(Vector3{a.x, 0.f, a.z}, Vector3{b.x, 0.f, b.z});
    }
};

TEST_F(FreeFollow, StartsFromTheScenesOffsetAndAStandingMemberDoesNotSwingIt) {
    EXPECT_NEAR(rig->startDiff.x, 0.f, 1e-3f);
    EXPECT_NEAR(rig->startDiff.z, -7.f, 1e-3f);
    EXPECT_GT(rig->startDiff.y, 3.f);
    Place(*leader, leader->body().position(), 90.f);
    leader->curSpeed = 0.f;
    const Vector3 before = rig->diff;
    e->RunSeconds(1.0);
    EXPECT_EQ(rig->diff, before);
}

TEST_F(FreeFollow, SwingsBehindATurnedMemberFasterTheFasterItRuns) {
    auto swingAfter = [&](float speed, double seconds) {
        rig->diff = rig->startDiff;
        Place(*leader, leader->body().position(), 90.f);  // now facing +x; behind it is -x
        leader->curSpeed = speed;
        e->RunSeconds(seconds);
        return FlatAngle(-rig->diff, leader->body().forward());
    };
    const float slow = swingAfter(2.f, 0.5);
    const float fast = swingAfter(6.f, 0.5);
    EXPECT_LT(fast, slow);
    EXPECT_LT(slow, 90.f);
    EXPECT_LT(swingAfter(6.f, 6.0), 3.f) << "at rest straight behind";
    EXPECT_NEAR(glm::length(rig->diff), glm::length(rig->startDiff), 1e-3f) << "a swing keeps the distance";
}

TEST_F(FreeFollow, OverLevelGroundTheCameraSettlesAtItsOffsetLookingDownAtTheMember) {
    leader->curSpeed = 0.f;
    e->RunSeconds(3.0);
    const engine::Transform& camera = rig->transform();
    const Vector3 goal = leader->body().position() + rig->diff;
    EXPECT_LT(glm::length(camera.position() - goal), 0.01f);
    const Vector3 f = camera.forward();
    const float pitch = std::atan2(-f.y, std::sqrt(f.x * f.x + f.z * f.z)) * engine::math::Rad2Deg;
    EXPECT_NEAR(pitch, CameraBehaviour::groundPitch, 0.1f);
    EXPECT_LT(FlatAngle(f, leader->body().position() - camera.position()), 0.1f);
}

}  // namespace
