// Shortcut tweens on transforms, colours and counters, relative and looping tweens, and kill by target.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/packages/TweenShortcuts.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::string Text(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-3f) {
    EXPECT_LE(glm::distance(actual, expected), tolerance) << what << ": " << Text(actual) << " vs " << Text(expected);
}
// Angle between two rotations, in degrees.
float Off(Quaternion a, Quaternion b) { return math::Angle(a, b); }

// A child under a moved, scaled and turned parent, so world and local values differ.
struct TweenKindsTest : ::testing::Test {
    std::unique_ptr<Engine> e = test::MakeEngine();
    GameObject& parent = e->CreateGameObject("Parent");
    GameObject& object = e->CreateGameObject("Mover", &parent.transform());
    Transform& t = object.transform();
    void SetUp() override {
        parent.transform().setPosition({10, 0, 0});
        parent.transform().setLocalScale(Vector3(2.f));
        t.setLocalPosition({1, 1, 1});  // world (12, 2, 2)
    }
    void Frames(int n) { e->RunFrames(n); }
};

TEST_F(TweenKindsTest, MovesAndScalesReachTheirMidpointsAndEnds) {
    using Read = std::function<Vector3(const Transform&)>;
    const Read world = [](const Transform& x) { return x.position(); };
    const Read local = [](const Transform& x) { return x.localPosition(); };
    const Read scale = [](const Transform& x) { return x.localScale(); };
    struct Case {
        const char* name;
        std::function<TweenHandle(Transform&)> make;
        Read read;
        Vector3 mid, end;  // after 0.5 s and after the 1 s tween
    };
    const Case cases[] = {
        {"Move", [](Transform& x) { return tween::Move(x, {2, 4, 6}, 1).SetEase(Ease::Linear); }, world, {7, 3, 4},
         {2, 4, 6}},
        {"MoveY in-quad", [](Transform& x) { return tween::MoveY(x, 10, 1).SetEase(Ease::InQuad); }, world,
         {12, 4, 2}, {12, 10, 2}},
        {"LocalMove out-quad", [](Transform& x) { return tween::LocalMove(x, {3, 1, 1}, 1).SetEase(Ease::OutQuad); },
         local, {2.5f, 1, 1}, {3, 1, 1}},
        {"LocalMoveZ", [](Transform& x) { return tween::LocalMoveZ(x, 5, 1).SetEase(Ease::Linear); }, local,
         {1, 1, 3}, {1, 1, 5}},
        {"relative Move", [](Transform& x) { return tween::Move(x, {0, 2, 0}, 1).SetRelative().SetEase(Ease::Linear); },
         world, {12, 3, 2}, {12, 4, 2}},
        {"relative LocalMoveX out-quad",
         [](Transform& x) { return tween::LocalMoveX(x, -2, 1).SetRelative().SetEase(Ease::OutQuad); }, local,
         {-0.5f, 1, 1}, {-1, 1, 1}},
        {"uniform Scale", [](Transform& x) { return tween::Scale(x, 3.f, 1).SetEase(Ease::Linear); }, scale,
         Vector3(2.f), Vector3(3.f)},
        {"vector Scale in-quad", [](Transform& x) { return tween::Scale(x, Vector3(1, 2, 4), 1).SetEase(Ease::InQuad); },
         scale, {1, 1.25f, 1.75f}, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.setLocalPosition({1, 1, 1});
        t.setLocalScale(Vector3(1.f));
        TweenHandle h = c.make(t);
        Frames(30);
        ExpectNear(c.read(t), c.mid, "midpoint");
        EXPECT_TRUE(tween::IsTweening(t));
        Frames(31);
        ExpectNear(c.read(t), c.end, "end", 1e-5f);
        EXPECT_FALSE(h.IsActive());
        EXPECT_FALSE(tween::IsTweening(t));
    }
}

TEST_F(TweenKindsTest, ScalePunchesSwingOutAndEndOnTheStartScale) {
    struct Case {
        float elasticity;
        bool goesBelowStart;
    };
    for (const Case c : {Case{0.f, false}, Case{1.f, true}}) {
        SCOPED_TRACE(c.elasticity);
        t.setLocalScale(Vector3(2.f));
        tween::PunchScale(t, Vector3(0.5f), 0.5f, 5, c.elasticity);
        float highest = 2.f, lowest = 2.f;
        for (int frame = 0; frame < 30; ++frame) {
            Frames(1);
            highest = std::max(highest, t.localScale().x);
            lowest = std::min(lowest, t.localScale().x);
            EXPECT_LE(t.localScale().x, 2.5f + 1e-4f);
        }
        EXPECT_GT(highest, 2.25f) << "it swings out";
        EXPECT_EQ(lowest < 2.f - 1e-3f, c.goesBelowStart);
        Frames(1);
        ExpectNear(t.localScale(), Vector3(2.f), "the start scale at the end");
    }
}

TEST_F(TweenKindsTest, RotationsFollowTheirMode) {
    parent.transform().setRotation(math::Euler(0, 90, 0));
    struct Case {
        const char* name;
        std::function<TweenHandle(Transform&)> make;
        bool local;
        float midYaw, endYaw;
    };
    const Case cases[] = {
        {"Fast", [](Transform& x) { return tween::Rotate(x, {0, 200, 0}, 1); }, false, 145, 200},
        {"Fast the short way", [](Transform& x) { return tween::Rotate(x, {0, 0, 0}, 1); }, false, 45, 0},
        {"Fast ignores full turns", [](Transform& x) { return tween::Rotate(x, {0, 450, 0}, 1); }, false, 90, 90},
        {"FastBeyond360 makes a full turn",
         [](Transform& x) { return tween::Rotate(x, {0, 450, 0}, 1, RotateMode::FastBeyond360); }, false, 270, 90},
        {"local Fast", [](Transform& x) { return tween::LocalRotate(x, {0, 60, 0}, 1); }, true, 30, 60},
        {"local axis add", [](Transform& x) { return tween::LocalRotate(x, {0, -90, 0}, 1, RotateMode::LocalAxisAdd); },
         true, -45, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.setLocalRotation(math::Identity());  // world yaw 90
        c.make(t).SetEase(Ease::Linear);
        Frames(30);
        Quaternion now = c.local ? t.localRotation() : t.rotation();
        EXPECT_LE(Off(now, math::Euler(0, c.midYaw, 0)), 0.05f) << "mid yaw " << math::EulerAngles(now).y;
        Frames(31);
        now = c.local ? t.localRotation() : t.rotation();
        EXPECT_LE(Off(now, math::Euler(0, c.endYaw, 0)), 0.01f) << "end yaw " << math::EulerAngles(now).y;
    }
}

TEST_F(TweenKindsTest, RelativeTurnOf720DegreesSpinsTwice) {
    struct Case {
        const char* name;
        std::function<TweenHandle(Transform&)> make;
        float turned;
    };
    const Case cases[] = {
        {"local axis add", [](Transform& x) { return tween::LocalRotate(x, {0, 720, 0}, 2, RotateMode::LocalAxisAdd); },
         720},
        {"world axis add", [](Transform& x) { return tween::Rotate(x, {0, 720, 0}, 2, RotateMode::WorldAxisAdd); }, 720},
        {"relative beyond 360",
         [](Transform& x) { return tween::Rotate(x, {0, 720, 0}, 2, RotateMode::FastBeyond360).SetRelative(); }, 720},
        {"relative fast takes the shortest way", [](Transform& x) { return tween::Rotate(x, {0, 720, 0}, 2).SetRelative(); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.setRotation(math::Euler(0, 30, 0));
        c.make(t).SetEase(Ease::Linear);
        float turned = 0;
        Vector3 before = t.forward();
        for (int i = 0; i < 125; ++i) {
            Frames(1);
            turned += math::SignedAngle(before, t.forward(), math::Up());
            before = t.forward();
        }
        EXPECT_NEAR(turned, c.turned, 0.1f);
        EXPECT_LE(Off(t.rotation(), math::Euler(0, 30, 0)), 0.01f);
    }
}

TEST_F(TweenKindsTest, LookAtAboutTheVerticalAxisKeepsThePitch) {
    t.setPosition({0, 0, 0});
    t.setRotation(math::Euler(20, 0, 0));
    tween::LookAt(t, {10, 50, 10}, 1, true).SetEase(Ease::Linear);
    Frames(30);
    Vector3 mid = math::EulerAngles(t.rotation());
    EXPECT_NEAR(mid.x, 20, 1e-2f);
    EXPECT_NEAR(mid.y, 22.5f, 1e-2f);
    EXPECT_NEAR(mid.z, 0, 1e-2f);
    Frames(31);
    EXPECT_LE(Off(t.rotation(), math::Euler(20, 45, 0)), 0.01f);

    // A full look-at points the forward at the point; one straight above keeps the rotation.
    tween::LookAt(t, {0, 10, 10}, 0.5f);
    Frames(31);
    ExpectNear(t.forward(), math::Normalized({0, 10, 10}), "full look-at", 1e-4f);
    Quaternion kept = t.rotation();
    tween::LookAt(t, {0, 30, 0}, 0.5f, true);
    Frames(31);
    EXPECT_LE(Off(t.rotation(), kept), 1e-3f);
}

TEST_F(TweenKindsTest, EndsWithItsObjectWithoutFurtherCalls) {
    int updates = 0;
    bool completed = false;
    tween::Move(t, {0, 5, 0}, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { completed = true; });
    Frames(10);
    EXPECT_EQ(updates, 10);
    e->Destroy(object);
    Frames(1);  // the object goes at the end of this frame; its tween still runs in it
    EXPECT_EQ(updates, 11);
    Frames(60);
    EXPECT_EQ(updates, 11);
    EXPECT_FALSE(completed);
    EXPECT_EQ(e->tweens().activeCount(), 0u);
}

TEST_F(TweenKindsTest, KillByTargetEndsOnlyThatTargetsTweens) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completing" : "not completing");
        t.setLocalPosition({1, 1, 1});
        bool completed = false;
        tween::LocalMove(t, {1, 9, 1}, 1).OnComplete([&] { completed = true; });
        float other = 0;
        tween::To<float>([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.f).SetTarget(Ref<Object>(&object));
        Frames(5);
        EXPECT_EQ(tween::Kill(t, complete), 1);
        EXPECT_FALSE(tween::IsTweening(t));
        EXPECT_TRUE(tween::IsTweening(object)) << "a tween targeting the object, not its transform, goes on";
        EXPECT_EQ(completed, complete);
        if (complete) ExpectNear(t.localPosition(), {1, 9, 1}, "completed");
        Vector3 at = t.localPosition();
        Frames(5);
        ExpectNear(t.localPosition(), at, "no further writes", 0.f);
        tween::Kill(object);
    }
}

TEST_F(TweenKindsTest, LoopsRestartRetraceOrBuildOn) {
    struct Case {
        LoopType type;
        Ease ease;
        int frames;
        float expected;
    };
    // A 0→1 tween of 1 s, three loops.
    const Case cases[] = {
        {LoopType::Restart, Ease::Linear, 75, 0.25f},
        {LoopType::Restart, Ease::Linear, 200, 1.f},
        {LoopType::Yoyo, Ease::OutQuad, 45, 1 - 0.25f * 0.25f},   // forward at 0.75
        {LoopType::Yoyo, Ease::OutQuad, 75, 1 - 0.25f * 0.25f},   // back at 0.25: where it was at 0.75
        {LoopType::Yoyo, Ease::Linear, 200, 1.f},                 // three passes end forward
        {LoopType::Incremental, Ease::Linear, 90, 1.5f},
        {LoopType::Incremental, Ease::Linear, 200, 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "loop type " << int(c.type) << ", " << c.frames << " frames");
        float v = 0;
        tween::To<float>([&] { return v; }, [&](float x) { v = x; }, 1.f, 1.f).SetLoops(3, c.type).SetEase(c.ease);
        Frames(c.frames);
        EXPECT_NEAR(v, c.expected, 1e-3f);
        e->tweens().KillAll();
    }
    // Whole numbers and vectors build on too; endless loops never finish.
    int n = 0;
    tween::To<int>([&] { return n; }, [&](int x) { n = x; }, 10, 0.5f).SetLoops(2, LoopType::Incremental);
    tween::MoveX(t, 1, 0.5f).SetRelative().SetLoops(2, LoopType::Incremental).SetEase(Ease::Linear);
    TweenHandle endless = tween::LocalMoveY(t, 3, 0.25f).SetLoops(-1, LoopType::Yoyo);
    Frames(65);
    EXPECT_EQ(n, 20);
    EXPECT_NEAR(t.position().x, 14, 1e-4f);
    EXPECT_TRUE(endless.IsActive());
}

TEST_F(TweenKindsTest, ColoursAndFadesThroughGetterAndSetter) {
    Vector4 colour(1, 0.5f, 0.25f, 1);
    tween::FadeColor([&] { return colour; }, [&](Vector4 c) { colour = c; }, 0.f, 1).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(colour.w, 0.5f, 1e-3f);
    EXPECT_EQ(Vector3(colour), Vector3(1, 0.5f, 0.25f));
    Frames(31);
    EXPECT_EQ(colour.w, 0.f);

    tween::Color([&] { return colour; }, [&](Vector4 c) { colour = c; }, Vector4(0, 0, 1, 1), 0.5f);
    float alpha = 1, fill = 0;
    tween::Fade([&] { return alpha; }, [&](float a) { alpha = a; }, -3.f, 0.5f);
    tween::Fill([&] { return fill; }, [&](float f) { fill = f; }, 2.f, 0.5f);
    Frames(31);
    EXPECT_EQ(colour, Vector4(0, 0, 1, 1));
    EXPECT_EQ(alpha, 0.f) << "fades end inside [0, 1]";
    EXPECT_EQ(fill, 1.f);
}

TEST_F(TweenKindsTest, CounterWritesThousandsSeparatedText) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},
                          {999, "999"},
                          {1000, "1,000"},
                          {-1234, "-1,234"},
                          {1234567, "1,234,567"},
                          {-999999, "-999,999"},
                          {INT_MIN, "-2,147,483,648"},
                          {INT_MAX, "2,147,483,647"},
                          {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tween::ThousandsText(c.value), c.text);
        if (c.value < INT_MIN || c.value > INT_MAX) continue;
        std::string text;
        tween::Counter(0, int(c.value), 0.5f, [&](const std::string& s) { text = s; }).SetEase(Ease::OutBack);
        Frames(31);
        EXPECT_EQ(text, c.text);
    }
    // An overshooting ease near the end of the range stays inside it.
    std::string text;
    tween::Counter(INT_MAX - 10, INT_MAX, 1, [&](const std::string& s) { text = s; }).SetEase(Ease::OutBack);
    Frames(48);
    EXPECT_EQ(text, "2,147,483,647");
    tween::Counter(INT_MIN, INT_MAX, 1, [&](const std::string& s) { text = s; }).SetEase(Ease::InBack);
    Frames(61);
    EXPECT_EQ(text, "2,147,483,647");
}

}  // namespace
