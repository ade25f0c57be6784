// The camera rig's states in the world scene: the chase blend and lock, the jump slide and the attack
// pull-back, the feast and fail turns, the fixed shots, holding the pose when a state's subject is missing,
// looks along a zero direction and the one-state-at-a-time switch.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "animals/PackWorld.h"
#include "engine/core/Time.h"

namespace {

using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
using packtest::PackWorld;
namespace math = engine::math;

class CameraStates : public PackWorld {
protected:
    Ref<CameraBehaviour> rig;
    Vector3 origin{0.f};

    void SetUp() override {
        PackWorld::SetUp();
        rig = CameraBehaviour::Instance();
        ASSERT_TRUE(rig);
        // No pack state runs, so that the members stand where the test puts them.
        leader->ChangeState(leader->Stop());
        pup->ChangeState(pup->Stop());
        e->Step();
        origin = leader->body().position();
        leader->curSpeed = 0.f;
    }
    Transform& camera() const { return rig->transform(); }
    Transform& Marker(const std::string& name, Vector3 position) {
        engine::GameObject& o = e->CreateGameObject(name);
        o.transform().setPosition(position);
        return o.transform();
    }
    // Puts the camera at `offset` from the leader, looking along +z pitched down 20 degrees.
    void CameraAt(Vector3 offset) {
        camera().SetPositionAndRotation(origin + offset, math::Euler(20.f, 0.f, 0.f));
    }
    static float Degrees(const Quaternion& a, const Quaternion& b) { return math::Angle(a, b); }
};

// ---- chase shot ----

struct ChaseCase {
    float preyBearing;  // degrees about world up from the chaser's +z
};

class ChaseShot : public CameraStates, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(ChaseShot, BlendsHalfwayAtHalfTimeThenLocksBehindTheChaserOnThePreysBearing) {
    const float bearing = GetParam().preyBearing;
    const Quaternion L = math::Euler(0.f, bearing, 0.f);
    const Vector3 step = math::Rotate(L, Vector3{0.f, 0.f, 0.05f});  // the chaser runs straight at the prey
    auto& deer = Spawn<PreyAnimal>("templates/prey/Deer", origin + math::Rotate(L, Vector3{0.f, 0.f, 30.f}), bearing);
    level->preyAnimal = deer;
    CameraAt({2.f, 6.f, -9.f});
    const Vector3 s = camera().position() - origin;
    const Quaternion r0 = camera().rotation();
    const Quaternion locked = L * math::Euler(rig->chaseXRot, 0.f, 0.f);

    rig->StartChaseCam();
    for (int frame = 1; frame <= 30; ++frame) {
        // The deer stands level with the chaser, so that the bearing has no pitch.
        Place(deer, {deer.body().position().x, leader->body().position().y, deer.body().position().z}, bearing);
        Place(*leader, leader->body().position() + step, bearing);
        e->Step();
        const Vector3 p = leader->body().position();
        const Vector3 lockedAt = p + math::Rotate(L, rig->chaseDiff);
        if (frame == 9) {  // 0.15 s
            EXPECT_LT(math::Distance(camera().position(), p + s + (lockedAt - p - s) * 0.5f), 1e-3f);
            EXPECT_LT(Degrees(camera().rotation(), math::Nlerp(r0, locked, 0.5f)), 0.05f);
        }
        if (frame >= 18) {  // 0.3 s and after
            EXPECT_LT(math::Distance(camera().position(), lockedAt), 1e-3f) << "frame " << frame;
            EXPECT_LT(Degrees(camera().rotation(), locked), 0.05f) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bearings, ChaseShot, ::testing::Values(ChaseCase{0.f}, ChaseCase{90.f}, ChaseCase{-135.f}));

// ---- jump slide and attack pull-back ----

struct SlideCase {
    const char* name;
    std::function<void(CameraBehaviour&, Ref<Transform>)> start;
    // The camera's world position at progress t, from the member's position p, the bite target b and the offset
    // o the camera had at the start.
    std::function<Vector3(Vector3 p, Vector3 b, Vector3 o, float t)> expected;
};

TEST_F(CameraStates, SlidesWriteWorldPositionsUnderARotatedParentAndKeepTheRotation) {
    const SlideCase cases[] = {
        {"jump slide", [](CameraBehaviour& r, Ref<Transform> b) { r.StartJumpCam(b); },
         [](Vector3 p, Vector3 b, Vector3 o, float t) { return p + (b - p) * t + o; }},
        {"attack pull-back", [](CameraBehaviour& r, Ref<Transform>) { r.StartAttackCam(); },
         [](Vector3 p, Vector3, Vector3 o, float t) { return p + o * (1.f + 0.5f * t); }},
    };
    Transform& parent = Marker("CameraParent", origin + Vector3{5.f, 1.f, -3.f});
    parent.setRotation(math::Euler(10.f, 70.f, 0.f));
    camera().SetParent(&parent);
    Transform& biteTarget = Marker("BiteTarget", origin + Vector3{1.f, 0.5f, 4.f});
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CameraAt({0.f, 5.f, -7.f});
        const Vector3 o = camera().position() - origin;
        const Quaternion rotation = camera().rotation();
        c.start(*rig, biteTarget);
        for (int frame = 1; frame <= 90; ++frame) {
            Place(*leader, origin + Vector3{0.f, 0.f, 0.02f * frame});
            e->Step();
            if (frame % 15 != 0) continue;
            const float t = std::min(frame / 60.f, 1.f);
            EXPECT_LT(math::Distance(camera().position(), c.expected(leader->body().position(),
                                                                     biteTarget.position(), o, t)),
                      1e-3f)
                << "frame " << frame;
            EXPECT_LT(Degrees(camera().rotation(), rotation), 1e-3f);
        }
        Place(*leader, origin);
    }
}

// ---- feast and fail turns ----

struct TurnCase {
    const char* name;
    bool feast;
    float maxDegreesPerFrame;
    float timeScale;
};

TEST_F(CameraStates, FeastAndFailTurnsAreLimitedPerFrameAndGoOnAtTimeScaleZero) {
    const TurnCase cases[] = {
        {"feast", true, 2.f, 1.f},
        {"fail", false, 1.f, 1.f},
        {"fail, paused", false, 1.f, 0.f},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The target lies off to the right, so the turn takes many frames.
        Transform& target = Marker("Target", origin + Vector3{12.f, 0.f, 3.f});
        CameraAt({0.f, 4.f, -6.f});
        const Vector3 start = camera().position();
        engine::Time::setTimeScale(c.timeScale);
        if (c.feast) {
            rig->StartFeastCam(target);
        } else {
            rig->StartFailCam(target);
        }
        Quaternion before = camera().rotation();
        float largest = 0.f;
        for (int frame = 0; frame < 240; ++frame) {
            e->Step();
            largest = std::max(largest, Degrees(before, camera().rotation()));
            before = camera().rotation();
        }
        engine::Time::setTimeScale(1.f);
        EXPECT_LE(largest, c.maxDegreesPerFrame + 1e-3f);
        EXPECT_GT(largest, c.maxDegreesPerFrame - 1e-2f) << "turns at the limit while far off";
        const Quaternion look = math::LookRotation(target.position() - camera().position());
        EXPECT_LT(Degrees(camera().rotation(), look), 1e-2f) << "ends exactly on the look";
        if (!c.feast) {
            EXPECT_EQ(camera().position(), start) << "the fail shot does not move";
        }
        e->DestroyImmediate(target.gameObject());
    }
}

TEST_F(CameraStates, FeastArrivesAboveAndBehindTheCarcassAndKeepsTheLastLookPointWhenItShrinks) {
    Transform& carcass = Marker("Carcass", origin + Vector3{3.f, 0.f, 8.f});
    camera().SetPositionAndRotation(origin + Vector3{0.f, 4.f, -6.f}, math::Euler(20.f, 90.f, 0.f));  // heading +x
    const Vector3 goal = carcass.position() + Vector3{0.f, 2.f, 0.f} - 3.f * Vector3{1.f, 0.f, 0.f};
    rig->StartFeastCam(carcass);
    e->RunFrames(30);
    // Shrunk carcass: the look point stays where it was.
    const Vector3 lookPoint = carcass.position();
    carcass.setLocalScale(Vector3{0.01f});
    carcass.setPosition(carcass.position() + Vector3{0.f, 0.f, 20.f});
    e->RunFrames(60);
    EXPECT_LT(math::Distance(camera().position(), goal), 1e-3f);
    e->RunFrames(120);
    const Quaternion look = math::LookRotation(lookPoint - camera().position());
    EXPECT_LT(Degrees(camera().rotation(), look), 1e-2f);
}

// ---- fixed shots ----

TEST_F(CameraStates, FixedShotsSettleOnTheirSpotLookingAtTheirPointAndTheObjectShotEndsWithItsObject) {
    const Vector3 offset{0.f, 1.f, 0.f};
    Transform& spot = Marker("Spot", origin + Vector3{-4.f, 3.f, 2.f});
    Transform& a = Marker("A", origin + Vector3{4.f, 0.f, 6.f});
    Transform& b = Marker("B", origin + Vector3{8.f, 0.f, 2.f});
    struct FixedCase {
        const char* name;
        std::function<engine::Routine()> shot;
        Vector3 lookPoint;
    };
    const Vector3 fixedSpot = spot.position();
    const FixedCase cases[] = {
        {"point, object", [&] { return rig->FixedCam(fixedSpot, Ref<Transform>(a), offset); }, a.position()},
        {"point, point", [&] { return rig->FixedCam(fixedSpot, b.position(), offset); }, b.position()},
        {"object, two objects", [&] { return rig->FixedCam(Ref<Transform>(spot), a, b, offset); },
         (a.position() + b.position()) * 0.5f},
        {"object, object", [&] { return rig->FixedCam(Ref<Transform>(spot), Ref<Transform>(b), offset); },
         b.position()},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CameraAt({0.f, 5.f, -7.f});
        rig->curVel = Vector3{3.f, 0.f, 0.f};  // left over from the free follow; the shot starts from rest
        rig->ChangeState(c.shot());
        e->RunSeconds(4.0);
        EXPECT_LT(math::Distance(camera().position(), spot.position()), 1e-2f);
        const Quaternion look = math::LookRotation(c.lookPoint + offset - camera().position());
        EXPECT_LT(Degrees(camera().rotation(), look), 0.05f);
        EXPECT_TRUE(rig->currentState.running());
    }
    // The point-and-object shot ends when its object goes; the camera stays where it is.
    rig->ChangeState(rig->FixedCam(fixedSpot, Ref<Transform>(a), offset));
    e->Step();
    e->DestroyImmediate(a.gameObject());
    const Vector3 at = camera().position();
    const Quaternion turned = camera().rotation();
    e->RunFrames(3);
    EXPECT_FALSE(rig->currentState.running());
    EXPECT_LT(math::Distance(camera().position(), at), 0.05f) << "at most the last frame's smoothing";
    EXPECT_EQ(camera().rotation(), turned);
}

// ---- holding the pose ----

struct HoldCase {
    const char* name;
    std::function<void()> start;  // starts the state, then takes away what it needs
};

TEST_F(CameraStates, StatesThatFindNoMemberLeaderPreyOrTargetHoldThePose) {
    auto noMember = [this] { level->curPredator = nullptr; };
    const HoldCase cases[] = {
        {"free follow without a member", [&] { noMember(); rig->StartFreeCam(); }},
        {"free follow without a leader", [this] {
             level->predatorLeader = nullptr;
             rig->StartFreeCam();
         }},
        {"chase without prey", [this] {
             level->preyAnimal = nullptr;
             rig->StartChaseCam();
         }},
        {"chase without a member", [&] { noMember(); rig->StartChaseCam(); }},
        {"jump without a member", [&] {
             noMember();
             rig->StartJumpCam(Marker("Bite", origin));
         }},
        {"jump without a bite target", [this] {
             Transform& bite = Marker("Bite", origin + Vector3{0.f, 0.f, 5.f});
             rig->StartJumpCam(bite);
             e->DestroyImmediate(bite.gameObject());
         }},
        {"attack without a member", [&] { rig->StartAttackCam(); noMember(); }},
        {"feast without a carcass", [this] { rig->StartFeastCam(nullptr); }},
        {"fail without a target", [this] { rig->StartFailCam(nullptr); }},
        {"fixed shot without its spot", [this] {
             rig->ChangeState(rig->FixedCam(Ref<Transform>(), Marker("Look", origin), Vector3{0.f}));
         }},
    };
    const Ref<PredatorAnimal> member = level->curPredator;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        level->curPredator = member;
        level->predatorLeader = leader;
        level->preyAnimal = nullptr;
        Place(*leader, origin, 90.f);  // turned away from the camera, so a follow would swing and move
        leader->curSpeed = 6.f;
        CameraAt({3.f, 5.f, -7.f});
        const Vector3 position = camera().position();
        const Quaternion rotation = camera().rotation();
        c.start();
        e->RunFrames(20);
        EXPECT_EQ(camera().position(), position);
        EXPECT_EQ(camera().rotation(), rotation);
    }
    level->curPredator = member;
    level->predatorLeader = leader;
}

// ---- a look along a zero direction ----

TEST_F(CameraStates, ALookAlongAZeroDirectionKeepsTheCurrentRotation) {
    const HoldCase cases[] = {
        {"free follow straight above the member", [this] {
             CameraAt({0.f, 6.f, 0.f});
             rig->diff = Vector3{0.f, 6.f, 0.f};
             rig->curVel = Vector3{0.f};
             rig->StartFreeCam();
         }},
        {"chase with the prey on the chaser", [this] {
             CameraAt({0.f, 5.f, -7.f});
             rig->chaseDiff = Vector3{0.f, 5.f, -7.f};
             auto& deer = Spawn<PreyAnimal>("templates/prey/Deer", origin);
             // Exactly on the chaser and held there: no escape from the leader in its trigger, no shove apart.
             deer.touchTriggerHandler->gameObject().SetActive(false);
             deer.controller->setEnabled(false);
             deer.body().setPosition(leader->body().position());
             level->preyAnimal = engine::Ref<PreyAnimal>(&deer);
             rig->chaseXRot = 20.f;
             rig->StartChaseCam();
         }},
        {"fail with the target on the camera", [this] {
             CameraAt({0.f, 5.f, -7.f});
             rig->StartFailCam(Marker("AtCamera", camera().position()));
         }},
        {"fixed shot looking at its own spot", [this] {
             CameraAt({0.f, 5.f, -7.f});
             const Vector3 at = camera().position();
             rig->ChangeState(rig->FixedCam(at, at - Vector3{0.f, 1.f, 0.f}, Vector3{0.f, 1.f, 0.f}));
         }},
    };
    ASSERT_TRUE(leader->isGrounded);
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        const Quaternion rotation = camera().rotation();
        e->RunFrames(30);
        EXPECT_LT(Degrees(camera().rotation(), rotation), 1e-3f);
        if (auto prey = level->preyAnimal) {
            // The deer that stood on the chaser goes, so that it stays out of the cases after it.
            e->DestroyImmediate(prey->gameObject());
            level->preyAnimal = nullptr;
        }
    }
}

// ---- one state at a time ----

TEST_F(CameraStates, SwitchingStopsThePreviousRoutineAndSetCamLeavesNoneRunning) {
    Transform& target = Marker("Target", origin + Vector3{10.f, 0.f, 10.f});
    const engine::RoutineHandle freeFollow = rig->currentState;
    ASSERT_TRUE(freeFollow.running()) << "the free follow runs from creation";

    rig->ChangeState(rig->FixedCam(origin + Vector3{0.f, 20.f, 0.f}, target.position(), Vector3{0.f}));
    const engine::RoutineHandle fixed = rig->currentState;
    EXPECT_FALSE(freeFollow.running());
    EXPECT_TRUE(fixed.running());

    CameraAt({0.f, 4.f, -6.f});
    const Vector3 at = camera().position();
    rig->StartFailCam(target);
    EXPECT_FALSE(fixed.running());
    e->RunFrames(30);
    EXPECT_EQ(camera().position(), at) << "only the fail shot runs, and it does not move the camera";

    Transform& view = Marker("View", origin + Vector3{-3.f, 7.f, 1.f});
    view.setRotation(math::Euler(30.f, 45.f, 0.f));
    const engine::RoutineHandle fail = rig->currentState;
    rig->SetCam(view);
    EXPECT_FALSE(fail.running());
    EXPECT_FALSE(rig->currentState.running());
    e->RunFrames(10);
    EXPECT_LT(math::Distance(camera().position(), view.position()), 1e-4f);
    EXPECT_LT(Degrees(camera().rotation(), view.rotation()), 1e-3f);

    rig->StartFreeCam();
    EXPECT_TRUE(rig->currentState.running());
    rig->StopState();
    EXPECT_FALSE(rig->currentState.running());
}

// ---- free follow ----

struct SwingCase {
    float memberYaw;           // the camera starts straight behind a member of yaw 0
    float speed;
    float degreesPerSecond;    // expected turn of the offset about world up
};

TEST_F(CameraStates, FreeFollowSwingsTheOffsetBySineOfTheAngleTimesSpeed) {
    const SwingCase cases[] = {
        {90.f, 4.f, 60.f},  {-90.f, 4.f, -60.f}, {90.f, 2.f, 30.f}, {30.f, 4.f, 30.f},
        {90.f, 0.f, 0.f},   {0.f, 6.f, 0.f},     {180.f, 6.f, 0.f},
    };
    for (const SwingCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.memberYaw << " speed " << c.speed);
        rig->diff = Vector3{0.f, 4.f, -7.f};
        Place(*leader, origin, c.memberYaw);
        leader->curSpeed = c.speed;
        rig->StartFreeCam();  // first step at once
        const float turned = math::SignedAngle(Vector3{0.f, 0.f, -7.f}, Vector3{rig->diff.x, 0.f, rig->diff.z},
                                               math::Up());
        EXPECT_NEAR(turned, c.degreesPerSecond * Dt(), 1e-3f);
    }
}

TEST_F(CameraStates, FreeFollowSettlesPitchedDownInSlopeModeAndRisesBehindALeaderInTheAir) {
    rig->diff = Vector3{0.f, 4.f, -7.f};
    // Slope mode on level ground: 15 degrees down.
    level->rotateWithSlope = true;
    leader->curUp = math::Up();
    rig->StartFreeCam();
    e->RunSeconds(6.0);
    const Vector3 f = camera().forward();
    EXPECT_NEAR(std::atan2(-f.y, std::hypot(f.x, f.z)) * math::Rad2Deg, 15.f, 0.1f);
    level->rotateWithSlope = false;

    // In the air: the camera looks straight at the member from 4 up and 3 back along its own axes.
    leader->isGrounded = false;
    e->RunSeconds(6.0);
    const Vector3 toMember = leader->body().position() - camera().position();
    EXPECT_LT(math::Angle(camera().forward(), toMember), 0.1f);
    const Vector3 goal = leader->body().position() + rig->diff + 4.f * camera().up() - 3.f * camera().forward();
    EXPECT_LT(math::Distance(camera().position(), goal), 0.01f);
    leader->isGrounded = true;
}

}  // namespace
