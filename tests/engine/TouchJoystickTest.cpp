// The touch joystick: pointer drags over its rectangle, the range multiplier and its hook, release and
// deactivation, the scripted drag of the headless driver, and its fields in data.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/scene/ComponentRegistry.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

std::string Text(Vector2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_LE(glm::distance(actual, expected), 1e-4f) << what << ": " << Text(actual) << " vs " << Text(expected);
}

// A joystick over the 400 × 400 pixels at the lower left, base radius 100, with every callback journalled.
struct Rig {
    std::unique_ptr<Engine> e = test::MakeEngine();
    GameObject& parent = e->CreateGameObject("HUD");
    GameObject& object = e->CreateGameObject("Joystick", &parent.transform());
    TouchJoystick& stick = object.AddComponent<TouchJoystick>();
    std::vector<Vector2> moves, releases;
    std::vector<JoystickPhase> executedPhases;
    std::vector<Vector2> executed;

    Rig() {
        stick.rectangle = {0, 0, 400, 400};
        stick.rangeRadius = 100.f;
        stick.onJoystickMove = [this](Vector2 v) { moves.push_back(v); };
        stick.onJoystickRelease = [this](Vector2 v) { releases.push_back(v); };
        stick.onJoystickExecuted = [this](TouchJoystick& j, Vector2 v) {
            executedPhases.push_back(j.phase());
            executed.push_back(v);
        };
    }
    Input& input() { return e->input(); }
    void Press(Vector2 p) {
        input().PointerDown(p);
        e->Step();
    }
    void MoveTo(Vector2 p) {
        input().PointerMove(p);
        e->Step();
    }
    void Release() {
        input().PointerUp();
        e->Step();
    }
    void Script(std::optional<Vector2> v) {
        input().SetJoystickDrag(v);
        e->Step();
    }
};

TEST(TouchJoystickTest, PointerDragsMeasureFromThePressPointAndClampToOne) {
    struct Case {
        const char* name;
        Vector2 press, to;
        bool drags;
        Vector2 vector, knob;
    };
    const Case cases[] = {
        {"half a radius right", {100, 100}, {150, 100}, true, {0.5f, 0}, {50, 0}},
        {"up and left", {200, 200}, {170, 240}, true, {-0.3f, 0.4f}, {-30, 40}},
        {"beyond the ring, clamped", {100, 100}, {100, 400}, true, {0, 1}, {0, 100}},
        {"diagonal beyond the ring", {100, 100}, {400, 400}, true, {0.70710678f, 0.70710678f}, {70.710678f, 70.710678f}},
        {"leaving the rectangle keeps the drag", {100, 100}, {900, 100}, true, {1, 0}, {100, 0}},
        {"the lower left corner is inside", {0, 0}, {0, 25}, true, {0, 0.25f}, {0, 25}},
        {"outside", {500, 100}, {550, 100}, false, {0, 0}, {0, 0}},
        {"the right edge is outside", {400, 100}, {350, 100}, false, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Press(c.press);
        EXPECT_EQ(rig.stick.isDragging(), c.drags);
        rig.MoveTo(c.to);
        EXPECT_EQ(rig.stick.isDragging(), c.drags);
        ExpectNear(rig.stick.vector(), c.vector, "vector");
        ExpectNear(rig.stick.knobOffset(), c.knob, "knob");
        if (!c.drags) {
            EXPECT_TRUE(rig.moves.empty());
            EXPECT_EQ(rig.stick.phase(), JoystickPhase::Idle);
            continue;
        }
        // One callback per frame of the drag: the press frame (at the press point), then the move.
        ASSERT_EQ(rig.moves.size(), 2u);
        ExpectNear(rig.moves[0], {0, 0}, "press frame");
        ExpectNear(rig.moves[1], c.vector, "move frame");
        EXPECT_EQ(rig.executed, rig.moves);
        EXPECT_LE(glm::length(rig.moves[1]), 1.f + 1e-6f);
    }
}

// Reads the stick in its own update step.
struct StickReader : Component {
    TouchJoystick* stick = nullptr;
    std::vector<Vector2> seen;
    void Update() override { seen.push_back(stick->vector()); }
};

TEST(TouchJoystickTest, TheStickIsUpdatedInTheInputStepBeforeUpdate) {
    Rig rig;
    auto& reader = rig.e->CreateGameObject("Reader").AddComponent<StickReader>();
    reader.stick = &rig.stick;
    rig.e->Step();  // starts the reader
    rig.Press({100, 100});
    rig.MoveTo({130, 100});
    ASSERT_EQ(reader.seen.size(), 3u);
    ExpectNear(reader.seen[2], {0.3f, 0}, "seen in the frame of the move");
}

TEST(TouchJoystickTest, TheHookChangesTheRangeForOneUpdateBeforeTheClamp) {
    // The game's sprint zone: with the long range, the knob keeps it only within 22.5° of straight up and at
    // least 0.95 of the long range out; elsewhere it is held to the normal ring for that update.
    const auto sprintZone = [](TouchJoystick&, JoystickUpdate& u) {
        float angle = glm::degrees(std::acos(glm::clamp(glm::normalize(u.offset).y, -1.f, 1.f)));
        if (angle > 22.5f || glm::length(u.offset) < 0.95f * u.maxDistance()) u.rangeMultiplier = 1;
    };
    struct Case {
        const char* name;
        float degreesFromUp, radii;  // finger position, in base radii
        float knobLength;
    };
    const Case cases[] = {
        {"23 degrees left of up at 2.4 radii", 23, 2.4f, 100},
        {"22 degrees left of up at 2.4 radii", 22, 2.4f, 240},
        {"straight up at 2.3 radii", 0, 2.3f, 100},
        {"straight up at 3 radii, clamped to the long range", 0, 3, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.stick.rangeMultiplier = 2.5f;
        rig.stick.onBeforeClamp = sprintZone;
        float a = glm::radians(c.degreesFromUp);
        rig.Press({200, 50});
        rig.MoveTo(Vector2(200, 50) + Vector2(-std::sin(a), std::cos(a)) * (c.radii * 100));
        EXPECT_NEAR(glm::length(rig.stick.knobOffset()), c.knobLength, 1e-3f);
        // The stick vector is measured against the base radius either way.
        EXPECT_NEAR(glm::length(rig.stick.vector()), 1.f, 1e-5f);
        EXPECT_EQ(rig.stick.rangeMultiplier, 2.5f);
    }

    // The hook sees the update before the clamp and before the move callback, and its change lasts one update.
    Rig rig;
    rig.stick.rangeMultiplier = 2.5f;
    std::vector<std::string> order;
    bool shortenNext = true;
    JoystickUpdate seen;
    rig.stick.onBeforeClamp = [&](TouchJoystick&, JoystickUpdate& u) {
        order.push_back("hook");
        seen = u;
        if (shortenNext) u.rangeMultiplier = 1;
    };
    rig.stick.onJoystickMove = [&](Vector2) { order.push_back("move"); };
    rig.Press({100, 100});
    rig.MoveTo({100, 340});
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "move", "hook", "move"}));
    ExpectNear(seen.offset, {0, 240}, "offset the hook saw");
    EXPECT_EQ(seen.baseRadius, 100.f);
    EXPECT_EQ(seen.rangeMultiplier, 2.5f);
    ExpectNear(rig.stick.knobOffset(), {0, 100}, "knob with the shortened range");
    ExpectNear(rig.stick.fingerOffset(), {0, 240}, "finger");
    shortenNext = false;
    rig.e->Step();
    ExpectNear(rig.stick.knobOffset(), {0, 240}, "knob the update after");
}

TEST(TouchJoystickTest, ReleaseEndsTheDragWithTheLastVector) {
    Rig rig;
    rig.Press({100, 100});
    rig.MoveTo({160, 100});
    rig.input().PointerMove({100, 190});  // where the finger leaves the screen does not count
    rig.Release();
    EXPECT_EQ(rig.stick.phase(), JoystickPhase::Ended);
    EXPECT_FALSE(rig.stick.isDragging());
    ExpectNear(rig.stick.vector(), {0, 0}, "vector after the release");
    ASSERT_EQ(rig.releases.size(), 1u);
    ExpectNear(rig.releases[0], {0.6f, 0}, "released with");
    // The ending update goes to the executed callback too, in the ended phase.
    ASSERT_EQ(rig.executedPhases.size(), 3u);
    EXPECT_EQ(rig.executedPhases.back(), JoystickPhase::Ended);
    ExpectNear(rig.executed.back(), {0.6f, 0}, "last executed");
    EXPECT_EQ(rig.executedPhases[1], JoystickPhase::Dragging);

    rig.e->RunFrames(3);
    EXPECT_EQ(rig.moves.size(), 2u);
    EXPECT_EQ(rig.releases.size(), 1u);
    EXPECT_EQ(rig.stick.phase(), JoystickPhase::Ended);

    // A tap (down and up within one frame) is a drag of one update.
    rig.input().PointerDown({50, 50});
    rig.input().PointerUp();
    rig.e->Step();
    EXPECT_EQ(rig.moves.size(), 3u);
    EXPECT_EQ(rig.releases.size(), 2u);
    EXPECT_TRUE(rig.stick.ended());
}

TEST(TouchJoystickTest, DeactivationEndsTheDrag) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> stop, resume;
        bool reported;
    };
    const Case cases[] = {
        {"object deactivated", [](Rig& r) { r.object.SetActive(false); }, [](Rig& r) { r.object.SetActive(true); },
         true},
        {"component disabled", [](Rig& r) { r.stick.setEnabled(false); }, [](Rig& r) { r.stick.setEnabled(true); },
         true},
        {"parent deactivated", [](Rig& r) { r.parent.SetActive(false); }, [](Rig& r) { r.parent.SetActive(true); },
         true},
        {"deactivated by its own move callback",
         [](Rig& r) {
             r.stick.onJoystickMove = [&r](Vector2 v) {
                 r.moves.push_back(v);
                 r.object.SetActive(false);
             };
             r.MoveTo({150, 100});
         },
         [](Rig& r) {
             r.stick.onJoystickMove = nullptr;
             r.object.SetActive(true);
         },
         true},
        {"parent destroyed", [](Rig& r) { r.e->Destroy(r.parent); }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Press({100, 100});
        rig.MoveTo({130, 100});
        c.stop(rig);
        rig.e->Step();
        if (!c.reported) {  // the object is gone: nothing may be called on its behalf
            EXPECT_TRUE(rig.releases.empty());
            for (JoystickPhase p : rig.executedPhases) EXPECT_NE(p, JoystickPhase::Ended);
            rig.e->Step();
            EXPECT_TRUE(rig.releases.empty());
            continue;
        }
        EXPECT_EQ(rig.stick.phase(), JoystickPhase::Ended);
        ASSERT_EQ(rig.releases.size(), 1u);
        EXPECT_EQ(rig.executedPhases.back(), JoystickPhase::Ended);
        // Back on with the finger still down: no drag until a new press.
        c.resume(rig);
        rig.MoveTo({200, 100});
        EXPECT_FALSE(rig.stick.isDragging());
        EXPECT_EQ(rig.releases.size(), 1u);
        rig.Release();
        rig.Press({100, 100});
        EXPECT_TRUE(rig.stick.isDragging());
    }
}

TEST(TouchJoystickTest, TheScriptedDragIsTheStickVector) {
    Rig rig;
    rig.Script(Vector2(0.25f, 0.5f));
    EXPECT_TRUE(rig.stick.scripted());
    EXPECT_EQ(rig.stick.vector(), Vector2(0.25f, 0.5f));  // exactly, not through pixels
    ExpectNear(rig.stick.knobOffset(), {25, 50}, "knob");

    // The pointer does not take over a scripted drag.
    rig.Press({300, 300});
    rig.MoveTo({390, 300});
    EXPECT_EQ(rig.stick.vector(), Vector2(0.25f, 0.5f));
    rig.input().PointerUp();

    rig.Script(Vector2(-1, 0));
    EXPECT_EQ(rig.stick.vector(), Vector2(-1, 0));
    // The range hook applies to scripted drags as well.
    rig.stick.onBeforeClamp = [](TouchJoystick&, JoystickUpdate& u) { u.rangeMultiplier = 0.5f; };
    rig.e->Step();
    ExpectNear(rig.stick.vector(), {-0.5f, 0}, "with half the range");
    rig.stick.onBeforeClamp = nullptr;

    rig.Script(std::nullopt);
    EXPECT_TRUE(rig.stick.ended());
    ASSERT_EQ(rig.releases.size(), 1u);
    ExpectNear(rig.releases[0], {-0.5f, 0}, "released with");
    EXPECT_EQ(rig.moves.size(), 5u);

    // A held scripted drag starts again when the joystick comes back (the driver's drag is a held state).
    rig.object.SetActive(false);
    rig.Script(Vector2(0, 1));
    EXPECT_FALSE(rig.stick.isDragging());
    rig.object.SetActive(true);
    rig.e->Step();
    EXPECT_TRUE(rig.stick.scripted());
    EXPECT_EQ(rig.stick.vector(), Vector2(0, 1));
}

TEST(TouchJoystickTest, FieldsBindFromData) {
    auto e = test::MakeEngine();
    auto bind = [&](const char* json, TouchJoystick& target) {
        BindContext c;
        c.file = "scenes/Test.json";
        c.assets = &e->assets();
        e->registry().Bind("TouchJoystick", Json::parse(json), &target, c);
    };
    TouchJoystick& stick = e->CreateGameObject("Joystick").AddComponent<TouchJoystick>();
    bind(R"({"rectangle": {"x": 10, "y": 20, "width": 300, "height": 500}, "rangeMultiplier": 2.5})", stick);
    EXPECT_EQ(stick.rectangle, (Rect{10, 20, 300, 500}));
    EXPECT_EQ(stick.rangeMultiplier, 2.5f);
    EXPECT_EQ(stick.baseRadius(), 200.f);  // (width + height) / 4 without a radius
    bind(R"({"rangeRadius": 64})", stick);
    EXPECT_EQ(stick.baseRadius(), 64.f);

    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"rectangle": {"x": 0, "y": 0, "width": 10}})", "scenes/Test.json: /rectangle: missing \"height\""},
        {R"({"rectangle": {"x": 0, "y": 0, "width": -1, "height": 5}})", "/rectangle: a rectangle's width"},
        {R"({"rectangle": {"x": 0, "y": 0, "w": 1, "width": 1, "height": 5}})", "/rectangle/w: unknown field"},
        {R"({"rectangle": [0, 0, 1, 1]})", "/rectangle: expected a rectangle"},
        {R"({"rangeRadius": "big"})", "/rangeRadius: expected a number"},
    };
    for (const Case& c : cases) {
        try {
            bind(c.json, stick);
            ADD_FAILURE() << c.json << " loaded";
        } catch (const LoadError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
