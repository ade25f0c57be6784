#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/services/Random.h"

using namespace engine;
using namespace engine::math;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_LE(glm::distance(actual, expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
        << ", " << expected.z << ")";
}

void ExpectSameRotation(Quaternion actual, Quaternion expected, float degrees = 1e-3f) {
    EXPECT_LE(Angle(actual, expected), degrees);
}

bool HasNaN(Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
bool HasNaN(Quaternion q) { return std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z); }

// Angles equal on the circle.
void ExpectSameAngles(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(DeltaAngle(actual.x, expected.x), 0.f, tolerance) << "x " << actual.x << " vs " << expected.x;
    EXPECT_NEAR(DeltaAngle(actual.y, expected.y), 0.f, tolerance) << "y " << actual.y << " vs " << expected.y;
    EXPECT_NEAR(DeltaAngle(actual.z, expected.z), 0.f, tolerance) << "z " << actual.z << " vs " << expected.z;
}

} // namespace

TEST(MathTest, APositiveTurnAboutUpTakesForwardTowardRight) {
    ExpectNear(Rotate(AngleAxis(90.f, Up()), Forward()), Right());
    ExpectNear(Rotate(Euler(0.f, 90.f, 0.f), Forward()), Right());
    ExpectSameRotation(LookRotation(Right()), Euler(0.f, 90.f, 0.f));
    EXPECT_NEAR(EulerAngles(LookRotation(Right())).y, 90.f, 1e-3f);
    EXPECT_NEAR(SignedAngle(Forward(), Right(), Up()), 90.f, 1e-4f);
    // Positive x pitches forward down; positive z rolls up toward left.
    ExpectNear(Rotate(Euler(90.f, 0.f, 0.f), Forward()), Down());
    ExpectNear(Rotate(Euler(0.f, 0.f, 90.f), Up()), Left());
}

TEST(MathTest, EulerAppliesZThenXThenY) {
    // Roll up onto left, then pitch (no effect on left), then yaw left onto forward.
    ExpectNear(Rotate(Euler(90.f, 0.f, 90.f), Up()), Left());
    ExpectNear(Rotate(Euler(0.f, 90.f, 90.f), Up()), Forward());
    // Pitch forward down, then yaw: straight down stays down.
    ExpectNear(Rotate(Euler(90.f, 90.f, 0.f), Forward()), Down());
    ExpectNear(Rotate(Euler(Vector3(0.f, 90.f, 90.f)), Up()), Forward());
}

TEST(MathTest, EulerAnglesInvertsEuler) {
    const Vector3 angles[] = {{0, 0, 0},      {30, 45, 60},   {-30, 200, -10}, {10, 359.5f, 0.5f},
                              {89, 10, 20},   {-89.9f, 5, 5}, {45, -135, 170}, {0, 180, 0},
                              {720, 725, -5}, {0.01f, 0, 0}};
    for (const Vector3& a : angles) {
        SCOPED_TRACE(std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.z));
        const Vector3 back = EulerAngles(Euler(a));
        ExpectSameAngles(back, a, 2e-3f);
        for (float value : {back.x, back.y, back.z}) {
            EXPECT_GE(value, 0.f);
            EXPECT_LT(value, 360.f);
        }
    }
    // Any rotation, including straight up and down, comes back as the same rotation.
    Random random(11);
    std::vector<Quaternion> rotations = {Euler(90, 30, 40), Euler(-90, 30, 40), Euler(89.9999f, 10, 80),
                                         Euler(270, 0, 15), Identity()};
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 axis = random.OnUnitSphere();
        rotations.push_back(AngleAxis(random.Range(-180.f, 180.f), axis));
    }
    for (const Quaternion& q : rotations) ExpectSameRotation(Euler(EulerAngles(q)), q, 0.01f);
    ExpectSameAngles(EulerAngles(Euler(90, 30, 0)), {90, 30, 0});
}

TEST(MathTest, LookRotationPointsForwardAndKeepsUpright) {
    const Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {3, -4, 12}, {-1, 2, 0.5f}, {0.001f, 0, 0}};
    for (const Vector3& d : directions) {
        const Quaternion q = LookRotation(d);
        ExpectNear(Rotate(q, Forward()), glm::normalize(d));
        const Vector3 up = Rotate(q, Up());
        EXPECT_GE(up.y, 0.f);
        EXPECT_NEAR(glm::dot(up, glm::normalize(d)), 0.f, 1e-5f);
        EXPECT_NEAR(Rotate(q, Right()).y, 0.f, 1e-5f) << "no roll";
    }
}

TEST(MathTest, LookRotationWithoutADirectionKeepsTheCurrentRotation) {
    const Quaternion current = Euler(10.f, 20.f, 30.f);
    for (const Vector3& zero : {Vector3(0.f), Vector3(1e-7f, 0.f, -1e-7f)}) {
        const Quaternion kept = LookRotation(zero, Up(), current);
        EXPECT_EQ(kept.w, current.w);
        EXPECT_EQ(kept.x, current.x);
        EXPECT_EQ(kept.y, current.y);
        EXPECT_EQ(kept.z, current.z);
        ExpectSameRotation(LookRotation(zero), Identity(), 0.f);
    }
}

TEST(MathTest, LookRotationAlongUpPicksASaneUp) {
    const Quaternion facingNorthEast = Euler(30.f, 45.f, 0.f);
    for (const Vector3& along : {Down(), Up(), Vector3(0, 5, 0)}) {
        for (const Vector3& up : {Up(), Vector3(0.f), Vector3(0, -2, 0)}) {
            const Quaternion q = LookRotation(along, up, facingNorthEast);
            ASSERT_FALSE(HasNaN(q));
            ExpectNear(Rotate(q, Forward()), glm::normalize(along));
            ASSERT_FALSE(HasNaN(LookRotation(along, up)));
            ExpectNear(Rotate(LookRotation(along, up), Forward()), glm::normalize(along));
        }
    }
    // Tipping straight down keeps the heading: the top now points where the face pointed.
    const Quaternion down = LookRotation(Down(), Up(), facingNorthEast);
    ExpectNear(Rotate(down, Up()), glm::normalize(Vector3(1, 0, 1)), 1e-4f);
}

TEST(MathTest, FromToRotationTakesOneVectorOntoAnother) {
    const std::pair<Vector3, Vector3> pairs[] = {{Forward(), Right()}, {Forward(), Back()}, {Up(), Down()},
                                                 {{1, 2, 3}, {-2, 0.5f, 1}}, {{1, 2, 3}, {-1, -2, -3}},
                                                 {Right(), Right()}};
    for (const auto& [from, to] : pairs) {
        const Quaternion q = FromToRotation(from, to);
        ExpectNear(Rotate(q, glm::normalize(from)), glm::normalize(to));
    }
    // Turning around prefers a turn about up.
    ExpectNear(Rotate(FromToRotation(Forward(), Back()), Up()), Up());
    ExpectSameRotation(FromToRotation(Vector3(0.f), Right()), Identity(), 0.f);
}

TEST(MathTest, AngleIsZeroForAZeroVectorAndExactNearTheEnds) {
    struct Case {
        Vector3 a, b;
        float degrees;
    };
    const Case cases[] = {
        {Vector3(0.f), Right(), 0.f},
        {Right(), Vector3(0.f), 0.f},
        {Vector3(1e-7f), Right(), 0.f},
        {Forward(), Right(), 90.f},
        {{2, 0, 0}, {2, 0, 0}, 0.f},
        {{1, 2, 3}, {-1, -2, -3}, 180.f},
        {{1, 0, 0}, {1, 1e-4f, 0}, 1e-4f * Rad2Deg},
        {{1e30f, 0, 0}, {0, 1e30f, 0}, 90.f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Angle(c.a, c.b), c.degrees, 1e-4f) << c.degrees;

    EXPECT_NEAR(Angle(Identity(), Euler(0, 90, 0)), 90.f, 1e-4f);
    EXPECT_NEAR(Angle(Euler(0, 10, 0), -Euler(0, 10, 0)), 0.f, 1e-4f); // q and -q are one rotation
    EXPECT_NEAR(Angle(Euler(0, 0, 0), Euler(0, 0, 0.01f)), 0.01f, 1e-5f);
}

TEST(MathTest, SignedAngleTakesTheSideOfTheAxis) {
    struct Case {
        Vector3 from, to, axis;
        float degrees;
    };
    const Case cases[] = {
        {Forward(), Right(), Up(), 90.f},   {Right(), Forward(), Up(), -90.f}, {Forward(), Right(), Down(), -90.f},
        {Forward(), Left(), Up(), -90.f},   {Forward(), Back(), Up(), 180.f},  {Forward(), Forward(), Up(), 0.f},
        {Forward(), {1, 0, 1}, Up(), 45.f}, {Forward(), Vector3(0.f), Up(), 0.f},
    };
    for (const Case& c : cases) EXPECT_NEAR(SignedAngle(c.from, c.to, c.axis), c.degrees, 1e-4f) << c.degrees;
}

TEST(MathTest, SmoothDampStandsStillWithoutTimeAndNeverOvershoots) {
    for (float dt : {0.f, -0.1f}) {
        float velocity = 3.f;
        EXPECT_EQ(SmoothDamp(1.f, 10.f, velocity, 0.3f, 100.f, dt), 1.f);
        EXPECT_EQ(velocity, 3.f);
        Vector3 velocity3(1.f, 2.f, 3.f);
        ExpectNear(SmoothDamp(Vector3(1.f), Vector3(10.f), velocity3, 0.3f, 100.f, dt), Vector3(1.f), 0.f);
        ExpectNear(velocity3, Vector3(1.f, 2.f, 3.f), 0.f);
    }

    struct Case {
        float from, to, smoothTime, maxSpeed, dt;
    };
    const Case cases[] = {{0, 10, 0.3f, 1e9f, 1 / 60.f}, {10, -5, 0.1f, 1e9f, 0.25f}, {0, 10, 0.f, 1e9f, 1 / 60.f},
                          {0, 100, 0.5f, 2.f, 1 / 60.f}, {0, 1, 1e-6f, 1e9f, 1e6f}};
    for (const Case& c : cases) {
        float value = c.from, velocity = 0.f;
        Vector3 value3(c.from), velocity3(0.f);
        for (int step = 0; step < 2000; ++step) {
            const float next = SmoothDamp(value, c.to, velocity, c.smoothTime, c.maxSpeed, c.dt);
            ASSERT_FALSE(std::isnan(next));
            ASSERT_LE(std::fabs(c.to - next), std::fabs(c.to - value) + 1e-6f) << "moved away at step " << step;
            ASSERT_GE((c.to - next) * (c.to - c.from), 0.f) << "overshot at step " << step;
            value = next;
            value3 = SmoothDamp(value3, Vector3(c.to), velocity3, c.smoothTime, c.maxSpeed, c.dt);
            ASSERT_GE(glm::dot(Vector3(c.to) - value3, Vector3(c.to - c.from)), 0.f) << "overshot at step " << step;
        }
        if (c.maxSpeed > 1e6f) {
            EXPECT_NEAR(value, c.to, 1e-3f);
            ExpectNear(value3, Vector3(c.to), 1e-3f);
        }
    }
    // A speed limit slows the approach.
    float slow = 0.f, fast = 0.f, slowVelocity = 0.f, fastVelocity = 0.f;
    for (int step = 0; step < 30; ++step) {
        slow = SmoothDamp(slow, 100.f, slowVelocity, 0.5f, 2.f, 1 / 60.f);
        fast = SmoothDamp(fast, 100.f, fastVelocity, 0.5f, 1e9f, 1 / 60.f);
    }
    EXPECT_LT(slow, 2.f);
    EXPECT_GT(fast, 10.f);
}

TEST(MathTest, PingPongAndRepeat) {
    struct Case {
        float t, length, pingPong, repeat;
    };
    const Case cases[] = {
        {0, 3, 0, 0},     {1, 3, 1, 1},         {3, 3, 3, 0},      {4, 3, 2, 1},    {6, 3, 0, 0},
        {7.5f, 3, 1.5f, 1.5f}, {-1, 3, 1, 2}, {-4, 3, 2, 2},     {2.5f, 0, 0, 0}, {2.5f, -1, 0, 0},
        {1e9f, 360, 80, 280}, {370, 360, 350, 10},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PingPong(c.t, c.length), c.pingPong, 1e-4f) << c.t << " over " << c.length;
        EXPECT_NEAR(Repeat(c.t, c.length), c.repeat, 1e-4f) << c.t << " over " << c.length;
    }
    const float justBelowZero = -1e-9f;
    EXPECT_GE(Repeat(justBelowZero, 360.f), 0.f);
    EXPECT_LT(Repeat(justBelowZero, 360.f), 360.f);
}

TEST(MathTest, AnglesOnTheCircle) {
    struct Case {
        float current, target, delta;
    };
    const Case cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {720, 45, 45}, {0, 540.5f, -179.5f}};
    for (const Case& c : cases) EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << "→" << c.target;

    EXPECT_EQ(MoveTowardsAngle(350.f, 10.f, 30.f), 10.f);
    EXPECT_NEAR(MoveTowardsAngle(350.f, 10.f, 5.f), 355.f, 1e-4f);
    EXPECT_NEAR(LerpAngle(350.f, 10.f, 0.5f), 360.f, 1e-4f);
    EXPECT_NEAR(LerpAngle(350.f, 10.f, 2.f), 370.f, 1e-4f);
}

TEST(MathTest, StepsTowardAGoal) {
    EXPECT_EQ(MoveTowards(0.f, 10.f, 3.f), 3.f);
    EXPECT_EQ(MoveTowards(0.f, 10.f, 30.f), 10.f);
    EXPECT_EQ(MoveTowards(0.f, -10.f, 3.f), -3.f);
    EXPECT_EQ(MoveTowards(0.f, 10.f, -3.f), 0.f); // a negative step moves nothing
    ExpectNear(MoveTowards(Vector3(0.f), Vector3(3, 4, 0), 1.f), Vector3(0.6f, 0.8f, 0));
    ExpectNear(MoveTowards(Vector3(0.f), Vector3(3, 4, 0), 10.f), Vector3(3, 4, 0), 0.f);

    const Quaternion target = Euler(0.f, 90.f, 0.f);
    EXPECT_NEAR(Angle(RotateTowards(Identity(), target, 10.f), Identity()), 10.f, 1e-3f);
    ExpectSameRotation(RotateTowards(Identity(), target, 100.f), target, 0.f);

    // Directions turn by at most the step (radians); opposite ones still turn.
    const Vector3 turned = RotateTowards(Forward() * 2.f, Right() * 4.f, 0.5f * Pi, 1.f);
    ExpectNear(turned, Right() * 3.f);
    const Vector3 half = RotateTowards(Forward(), Back(), 0.25f * Pi, 0.f);
    EXPECT_NEAR(Angle(half, Forward()), 45.f, 1e-3f);
    EXPECT_NEAR(Magnitude(half), 1.f, 1e-5f);
}

TEST(MathTest, InterpolationClampsAndTakesTheShortArc) {
    EXPECT_EQ(Lerp(2.f, 4.f, 0.5f), 3.f);
    EXPECT_EQ(Lerp(2.f, 4.f, 2.f), 4.f);
    EXPECT_EQ(Lerp(2.f, 4.f, -1.f), 2.f);
    EXPECT_EQ(Lerp(0.1f, 0.7f, 1.f), 0.7f);
    EXPECT_EQ(LerpUnclamped(2.f, 4.f, 2.f), 6.f);
    EXPECT_EQ(LerpUnclamped(5.f, 5.f, 1e30f), 5.f);
    const float big = std::numeric_limits<float>::max();
    EXPECT_EQ(Lerp(-big, big, 0.5f), 0.f);
    EXPECT_EQ(InverseLerp(2.f, 4.f, 3.f), 0.5f);
    EXPECT_EQ(InverseLerp(2.f, 2.f, 3.f), 0.f);
    EXPECT_EQ(InverseLerp(2.f, 4.f, 9.f), 1.f);

    const Quaternion quarter = Euler(0.f, 90.f, 0.f);
    for (const auto& blend : {std::function(Slerp), std::function(Nlerp)}) {
        ExpectSameRotation(blend(Identity(), quarter, 0.5f), Euler(0.f, 45.f, 0.f), 0.01f);
        ExpectSameRotation(blend(Identity(), -quarter, 0.5f), Euler(0.f, 45.f, 0.f), 0.01f); // same rotation
        ExpectSameRotation(blend(Identity(), quarter, 3.f), quarter, 0.f);
        ExpectSameRotation(blend(quarter, quarter, 0.5f), quarter, 1e-3f);
    }
    ExpectSameRotation(Slerp(Identity(), Euler(0.f, 170.f, 0.f), 0.25f), Euler(0.f, 42.5f, 0.f), 1e-3f);
}

TEST(MathTest, NoHelperReturnsNaNForDegenerateInput) {
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<Vector3> vectors = {Vector3(0.f), Vector3(tiny), Vector3(1e-6f, 0, 0), Up(), Down(),
                                          Vector3(big), Vector3(-big, big, 0), Vector3(1, 1e-7f, 0)};
    const std::vector<float> scalars = {0.f, -0.f, tiny, 1.f, -1.f, 1e-6f, 1e30f, -1e30f, big, -big};
    const std::vector<Quaternion> rotations = {Identity(), Quaternion(0, 0, 0, 0), Quaternion(1e-30f, 0, 0, 0),
                                               Quaternion(big, big, 0, 0), Euler(0, 180, 0), -Identity()};

    std::vector<std::pair<std::string, Vector3>> results;
    auto add = [&results](const char* name, Vector3 v) { results.emplace_back(name, v); };
    auto addScalar = [&add](const char* name, float v) { add(name, Vector3(v, 0, 0)); };
    auto addRotation = [&results](const char* name, Quaternion q) {
        results.emplace_back(name, Vector3(q.x, q.y, q.z));
        results.emplace_back(name, Vector3(q.w, 0, 0));
    };
    for (const Vector3& a : vectors) {
        addRotation("LookRotation", LookRotation(a));
        addRotation("LookRotationCurrent", LookRotation(a, a, Euler(10, 20, 30)));
        addRotation("AngleAxis", AngleAxis(90.f, a));
        add("Normalized", Normalized(a));
        addScalar("Magnitude", Magnitude(a));
        addScalar("SqrMagnitude", SqrMagnitude(a));
        for (const Vector3& b : vectors) {
            addRotation("LookRotationUp", LookRotation(a, b));
            addRotation("FromToRotation", FromToRotation(a, b));
            addScalar("Angle", Angle(a, b));
            addScalar("SignedAngle", SignedAngle(a, b, Up()));
            add("ProjectOnPlane", ProjectOnPlane(a, b));
            add("Project", Project(a, b));
            add("Cross", Cross(a, b));
            addScalar("Dot", Dot(a, b));
            addScalar("Distance", Distance(a, b));
            add("Lerp", Lerp(a, b, 0.5f));
            add("RotateTowards", RotateTowards(a, b, 0.1f, 1.f));
            add("MoveTowards", MoveTowards(a, b, 1.f));
            Vector3 velocity(0.f);
            add("SmoothDamp", SmoothDamp(a, b, velocity, 0.f, big, 1.f));
            add("SmoothDampVelocity", velocity);
        }
        for (const Quaternion& q : rotations) add("Rotate", Rotate(q, a));
        for (float s : scalars) add("ClampMagnitude", ClampMagnitude(a, s));
    }
    for (const Quaternion& q : rotations) {
        add("EulerAngles", EulerAngles(q));
        for (const Quaternion& r : rotations) {
            addScalar("AngleQ", Angle(q, r));
            addRotation("Slerp", Slerp(q, r, 0.5f));
            addRotation("Nlerp", Nlerp(q, r, 0.5f));
            addRotation("RotateTowardsQ", RotateTowards(q, r, 10.f));
        }
    }
    for (float a : scalars) {
        addRotation("Euler", Euler(a, a, a));
        for (float b : scalars) {
            addScalar("LerpUnclamped", LerpUnclamped(a, b, b));
            addScalar("InverseLerp", InverseLerp(a, b, 0.5f));
            addScalar("MoveTowards", MoveTowards(a, b, 1.f));
            addScalar("DeltaAngle", DeltaAngle(a, b));
            addScalar("MoveTowardsAngle", MoveTowardsAngle(a, b, 5.f));
            addScalar("LerpAngle", LerpAngle(a, b, 0.5f));
            addScalar("PingPong", PingPong(a, b));
            addScalar("Repeat", Repeat(a, b));
            float velocity = a;
            addScalar("SmoothDamp", SmoothDamp(a, b, velocity, a, b, 1.f));
            addScalar("SmoothDampVelocity", velocity);
        }
    }
    for (const auto& [name, v] : results) EXPECT_FALSE(HasNaN(v)) << name;
}
