// The relay components: collider and pointer callbacks, the stay cooldown, animation events, and the three
// followers (camera, object, per-axis offset).

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/services/Log.h"
#include "framework/AnimatorEventListener.h"
#include "framework/ColliderHandler.h"
#include "framework/LookAtCamera.h"
#include "framework/LookAtObject.h"
#include "framework/ObjectFollower.h"
#include "framework/PointerHandler.h"
#include "support/TestSupport.h"

namespace {

using Journal = std::vector<std::string>;

struct RelayFixture : ::testing::Test {
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::GameObject& Object(const char* name, engine::GameObject* parent = nullptr) {
        return e->CreateGameObject(name, parent ? &parent->transform() : nullptr);
    }
};

// ---- collider handler ----

// A body resting in a trigger: one stay contact on every physics step.
class RestingBody : public engine::Component {
public:
    ColliderHandler* handler = nullptr;
    int* forwarded = nullptr;
    bool collision = false;
    void FixedUpdate() override {
        auto count = [this] { ++*forwarded; };
        if (collision)
            handler->ForwardCollisionStay(count);
        else
            handler->ForwardTriggerStay(count);
    }
};

struct CooldownCase {
    const char* name;
    float cooldown;
    bool collision;
    int forwardedIn3Seconds;  // 150 physics steps
};
void PrintTo(const CooldownCase& c, std::ostream* os) { *os << c.name; }

class StayCooldownTest : public RelayFixture, public ::testing::WithParamInterface<CooldownCase> {};

TEST_P(StayCooldownTest, StayContactsAreThinnedOutByTheCooldown) {
    const CooldownCase& c = GetParam();
    auto& trigger = Object("Trigger");
    auto& handler = trigger.AddComponent<ColliderHandler>();
    if (c.collision)
        handler.collisionStayDetectionCooldown = c.cooldown;
    else
        handler.triggerStayDetectionCooldown = c.cooldown;
    int forwarded = 0;
    auto& body = Object("Body").AddComponent<RestingBody>();
    body.handler = &handler;
    body.forwarded = &forwarded;
    body.collision = c.collision;
    e->RunSeconds(3.0);
    EXPECT_EQ(forwarded, c.forwardedIn3Seconds);
    // Each kind of stay has its own switch.
    if (c.cooldown > 0) {
        EXPECT_NE(handler.isDetectingTriggerStay, handler.isDetectingCollisionStay);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StayCooldownTest,
                         ::testing::Values(CooldownCase{"everyStep", -1.f, false, 150},
                                           CooldownCase{"zeroCooldown", 0.f, false, 150},
                                           CooldownCase{"oncePerSecond", 1.f, false, 3},
                                           CooldownCase{"twicePerSecond", 0.5f, false, 6},
                                           CooldownCase{"collisionOncePerSecond", 1.f, true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayFixture, TheCooldownStandsStillWithGameTime) {
    auto& handler = Object("Trigger").AddComponent<ColliderHandler>();
    handler.triggerStayDetectionCooldown = 1.f;
    int forwarded = 0;
    handler.ForwardTriggerStay([&] { ++forwarded; });
    e->Step();
    EXPECT_FALSE(handler.isDetectingTriggerStay);
    engine::Time::setTimeScale(0.f);
    e->RunSeconds(2.0);
    EXPECT_FALSE(handler.isDetectingTriggerStay);
    engine::Time::setTimeScale(1.f);
    e->RunSeconds(1.05);
    EXPECT_TRUE(handler.isDetectingTriggerStay);
    EXPECT_EQ(forwarded, 1);
}

TEST_F(RelayFixture, PointerContactsReachTheirCallbacksAndAReassignmentReplacesTheFirst) {
    auto& handler = Object("Stall").AddComponent<ColliderHandler>();
    engine::PointerEventData data;
    // Nothing assigned: every contact is ignored.
    handler.OnPointerDown(data);
    handler.OnMouseDrag();
    handler.OnPointerClick(data);
    handler.ForwardTriggerStay({});

    Journal journal;
    handler.onMouseDownFunction = [&] { journal.push_back("first"); };
    handler.onMouseDownFunction = [&] { journal.push_back("down"); };
    handler.onMouseDragFunction = [&] { journal.push_back("drag"); };
    handler.onMouseEnterFunction = [&] { journal.push_back("enter"); };
    handler.onMouseExitFunction = [&] { journal.push_back("exit"); };
    handler.onMouseOverFunction = [&] { journal.push_back("over"); };
    handler.onMouseUpFunction = [&] { journal.push_back("up"); };
    handler.onMouseUpAsButtonFunction = [&] { journal.push_back("upAsButton"); };
    handler.OnMouseEnter();
    handler.OnMouseOver();
    handler.OnPointerDown(data);
    handler.OnMouseDrag();
    handler.OnPointerUp(data);
    handler.OnPointerClick(data);
    handler.OnMouseExit();
    EXPECT_EQ(journal, (Journal{"enter", "over", "down", "drag", "up", "upAsButton", "exit"}));
}

// A trigger with a handler, and a kinematic wolf that the test moves in and out of it.
struct TriggerScene {
    engine::GameObject* gate;
    ColliderHandler* handler;
    engine::GameObject* wolf;
};

TriggerScene MakeTriggerScene(RelayFixture& f) {
    auto& gate = f.Object("Gate");
    auto& box = gate.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {4, 4, 4};
    gate.AddComponent<engine::SphereCollider>().isTrigger = true;
    auto& handler = gate.AddComponent<ColliderHandler>();  // gathers the colliders before it
    auto& wolf = f.Object("Wolf");
    wolf.transform().setPosition({10, 0, 0});
    auto& body = wolf.AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    wolf.AddComponent<engine::SphereCollider>();
    return {&gate, &handler, &wolf};
}

TEST_F(RelayFixture, TriggerContactsReachTheOwnersCallbacks) {
    TriggerScene scene = MakeTriggerScene(*this);
    ColliderHandler& handler = *scene.handler;
    ASSERT_EQ(handler.colliders.size(), 2u);
    EXPECT_NE(dynamic_cast<engine::BoxCollider*>(handler.colliders[0].get()), nullptr) << "boxes first";
    EXPECT_NE(dynamic_cast<engine::SphereCollider*>(handler.colliders[1].get()), nullptr);

    e->RunFrames(3);  // no callbacks assigned: the wolf may come and go unnoticed
    scene.wolf->transform().setPosition({0, 0, 0});
    e->RunFrames(3);
    scene.wolf->transform().setPosition({10, 0, 0});
    e->RunFrames(3);

    Journal journal;
    handler.onTriggerEnterFunction = [&](engine::Collider&) { journal.push_back("replaced"); };
    handler.onTriggerEnterFunction = [&](engine::Collider& other) { journal.push_back("enter " + other.name()); };
    handler.onTriggerExitFunction = [&](engine::Collider& other) { journal.push_back("exit " + other.name()); };
    scene.wolf->transform().setPosition({0, 0, 0});
    e->RunFrames(3);
    // Both of the gate's triggers see the wolf.
    EXPECT_EQ(journal, (Journal{"enter Wolf", "enter Wolf"}));
    journal.clear();
    scene.wolf->transform().setPosition({10, 0, 0});
    e->RunFrames(3);
    EXPECT_EQ(journal, (Journal{"exit Wolf", "exit Wolf"}));
}

TEST_F(RelayFixture, ResetCollidersReportsAWolfAlreadyInsideAgain) {
    TriggerScene scene = MakeTriggerScene(*this);
    int enters = 0;
    scene.handler->onTriggerEnterFunction = [&](engine::Collider&) { ++enters; };
    scene.wolf->transform().setPosition({0, 0, 0});
    e->RunFrames(3);
    ASSERT_EQ(enters, 2);
    e->RunFrames(30);
    EXPECT_EQ(enters, 2) << "resting inside is no new enter";
    scene.handler->ResetColliders();
    for (auto& c : scene.handler->colliders) EXPECT_TRUE(c->enabled());
    e->RunFrames(3);
    EXPECT_EQ(enters, 4);
}

TEST_F(RelayFixture, ARestingWolfIsForwardedAboutOncePerCooldown) {
    TriggerScene scene = MakeTriggerScene(*this);
    scene.gate->GetComponent<engine::SphereCollider>()->setEnabled(false);
    scene.handler->triggerStayDetectionCooldown = 1.f;
    int stays = 0;
    scene.handler->onTriggerStayFunction = [&](engine::Collider&) { ++stays; };
    scene.wolf->transform().setPosition({0, 0, 0});
    e->RunSeconds(3.0);
    EXPECT_GE(stays, 3);
    EXPECT_LE(stays, 4);
    scene.handler->triggerStayDetectionCooldown = ColliderHandler::noStayCooldown;
    e->RunSeconds(1.05);  // the last cooldown runs out, then every physics step counts
    stays = 0;
    e->RunSeconds(1.0);
    EXPECT_EQ(stays, 50);
}

TEST_F(RelayFixture, CollisionContactsReachTheOwnersCallbacks) {
    auto& ground = Object("Ground");
    ground.AddComponent<engine::BoxCollider>().size = {20, 1, 20};
    auto& handler = ground.AddComponent<ColliderHandler>();
    Journal journal;
    int stays = 0;
    handler.onCollisionEnterFunction = [&](engine::Collision& c) {
        journal.push_back("enter " + (c.gameObject() ? c.gameObject()->name() : std::string("?")));
    };
    handler.onCollisionStayFunction = [&](engine::Collision&) { ++stays; };
    auto& ball = Object("Ball");
    ball.transform().setPosition({0, 2, 0});
    ball.AddComponent<engine::Rigidbody>();
    ball.AddComponent<engine::SphereCollider>();
    e->RunSeconds(2.0);
    EXPECT_EQ(journal, Journal{"enter Ball"});
    EXPECT_GT(stays, 10) << "the ball rests on the ground";
}

// ---- pointer handler ----

TEST_F(RelayFixture, PointerHandlerForwardsEachEventWithItsData) {
    auto& handler = Object("Panel").AddComponent<PointerHandler>();
    engine::PointerEventData data;
    data.position = {12, 34};
    handler.OnPointerClick(data);  // nothing set: ignored
    Journal journal;
    auto note = [&](const char* what) {
        return [&journal, what](const engine::PointerEventData& d) {
            journal.push_back(std::string(what) + "@" + std::to_string(int(d.position.x)));
        };
    };
    handler.onPointerClickFunction = note("click");
    handler.onPointerDownFunction = note("down");
    handler.onPointerEnterFunction = note("enter");
    handler.onPointerExitFunction = note("exit");
    handler.onPointerUpFunction = note("up");
    handler.onPointerDragFunction = note("drag");
    handler.OnPointerEnter(data);
    handler.OnPointerDown(data);
    handler.OnDrag(data);
    handler.OnPointerUp(data);
    handler.OnPointerClick(data);
    handler.OnPointerExit(data);
    EXPECT_EQ(journal, (Journal{"enter@12", "down@12", "drag@12", "up@12", "click@12", "exit@12"}));
}

// ---- animation events ----

class AnimalReceiver : public AnimalAnimationEvents {
public:
    Journal* journal = nullptr;
    void OnAnimationReachedStep() override { journal->push_back("step"); }
    void OnAnimationReachedYawn() override { journal->push_back("yawn"); }
};
class GestureReceiver : public FingerGesturesAnimationEvents {
public:
    Journal* journal = nullptr;
    void OnAnimationFinished() override { journal->push_back("gestureFinished"); }
};
class GuardReceiver : public GuardPandaAnimationEvents {
public:
    Journal* journal = nullptr;
    void OnGuardPandaReachedJumpAnimationLaunchFrame() override { journal->push_back("launch"); }
};

std::shared_ptr<engine::AnimatorController> EventController(const std::vector<std::string>& events) {
    auto controller = std::make_shared<engine::AnimatorController>();
    engine::AnimatorLayerSpec layer;
    engine::AnimatorStateSpec walk;
    walk.name = "Walk";
    walk.length = 1.f;
    walk.loop = true;
    float at = 0.1f;
    for (const auto& name : events) {
        engine::AnimationEventSpec ev;
        ev.function = name;
        ev.time = at;
        at += 0.2f;
        walk.events.push_back(ev);
    }
    layer.states = {walk};
    controller->layers = {layer};
    return controller;
}

TEST_F(RelayFixture, AnimationEventsReachTheirHandlersThroughTheRelay) {
    Journal journal;
    auto& wolf = Object("Wolf");
    auto& animal = wolf.AddComponent<AnimalReceiver>();
    animal.journal = &journal;
    auto& hint = Object("Hint").AddComponent<GestureReceiver>();
    hint.journal = &journal;
    auto& guard = Object("Guard").AddComponent<GuardReceiver>();
    guard.journal = &journal;

    auto& model = Object("Model", &wolf);
    auto& animator = model.AddComponent<engine::Animator>();
    animator.controller = EventController({std::string(AnimatorEventListener::animalStepEvent),
                                           std::string(AnimatorEventListener::animalYawnEvent),
                                           std::string(AnimatorEventListener::fingerGesturesFinishedEvent),
                                           std::string(AnimatorEventListener::guardPandaLaunchEvent)});
    auto& relay = model.AddComponent<AnimatorEventListener>();
    relay.animal = engine::Ref<AnimalAnimationEvents>(&animal);
    relay.fingerGesturesVisualizer = engine::Ref<FingerGesturesAnimationEvents>(&hint);
    relay.guardPanda = engine::Ref<GuardPandaAnimationEvents>(&guard);

    e->RunSeconds(1.0);
    EXPECT_EQ(journal, (Journal{"step", "yawn", "gestureFinished", "launch"}));
    EXPECT_FALSE(engine::Log::Contains("no receiver"));

    // Empty targets: the events are the relay's and go nowhere, without a complaint.
    journal.clear();
    engine::Destroy(hint);
    relay.animal.reset();
    relay.guardPanda.reset();
    e->RunSeconds(1.0);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(engine::Log::Contains("no receiver"));
}

TEST_F(RelayFixture, AnEventThatIsNotARelayIsNotHandled) {
    auto& model = Object("Model");
    auto& relay = model.AddComponent<AnimatorEventListener>();
    engine::AnimationEvent ev;
    ev.function = "OnSomethingElse";
    EXPECT_FALSE(relay.OnAnimationEvent(ev));
    ev.function = std::string(AnimatorEventListener::animalStepEvent);
    EXPECT_TRUE(relay.OnAnimationEvent(ev));
}

// ---- followers ----

struct FollowCase {
    const char* name;
    bool x, y, z;
    engine::Vector3 expected;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class ObjectFollowerTest : public RelayFixture, public ::testing::WithParamInterface<FollowCase> {};

// Follower at (0, 0, 0), target from (1, 2, 3) to (11, 12, 13): followed axes keep the offset (-1, -2, -3).
TEST_P(ObjectFollowerTest, FollowsOnlyTheChosenAxes) {
    const FollowCase& c = GetParam();
    auto& target = Object("Target");
    target.transform().setPosition({1, 2, 3});
    auto& object = Object("Tag");
    object.SetActive(false);  // as in a scene: the target is set before the creation step
    auto& follower = object.AddComponent<ObjectFollower>();
    follower.followX = c.x;
    follower.followY = c.y;
    follower.followZ = c.z;
    follower.target = engine::Ref<engine::Transform>(&target.transform());
    object.SetActive(true);
    EXPECT_EQ(follower.startPositionDifference, engine::Vector3(-1, -2, -3));
    target.transform().setPosition({11, 12, 13});
    e->Step();
    EXPECT_EQ(object.transform().position(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectFollowerTest,
                         ::testing::Values(FollowCase{"allAxes", true, true, true, {10, 10, 10}},
                                           FollowCase{"keepsItsHeight", true, false, true, {10, 0, 10}},
                                           FollowCase{"onlyX", true, false, false, {10, 0, 0}},
                                           FollowCase{"onlyZ", false, false, true, {0, 0, 10}},
                                           FollowCase{"none", false, false, false, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayFixture, SetTargetIgnoresAnEmptyTargetAndCanSnapOntoTheTarget) {
    auto& a = Object("A");
    a.transform().setPosition({5, 0, 0});
    auto& b = Object("B");
    b.transform().setPosition({0, 7, 0});
    auto& object = Object("Follower");
    auto& follower = object.AddComponent<ObjectFollower>();
    e->Step();
    EXPECT_EQ(object.transform().position(), engine::Vector3(0.f)) << "no target: stays";
    follower.SetTarget(engine::Ref<engine::Transform>(&a.transform()), false);
    follower.SetTarget({}, true);
    EXPECT_EQ(follower.target.get(), &a.transform()) << "an empty target is ignored";
    EXPECT_EQ(follower.startPositionDifference, engine::Vector3(-5, 0, 0));
    follower.SetTarget(engine::Ref<engine::Transform>(&b.transform()), true);
    EXPECT_EQ(object.transform().position(), engine::Vector3(0, 7, 0));
    EXPECT_EQ(follower.startPositionDifference, engine::Vector3(0.f));
    b.transform().setPosition({1, 1, 1});
    engine::Destroy(a);
    e->Step();
    EXPECT_EQ(object.transform().position(), engine::Vector3(1, 1, 1));
    engine::Destroy(b);
    e->Step();
    e->Step();
    EXPECT_EQ(object.transform().position(), engine::Vector3(1, 1, 1)) << "a destroyed target is no target";
}

constexpr std::string_view kMainCameraTag = "MainCamera";

struct LookCase {
    const char* name;
    engine::Vector3 target;
    engine::Vector3 forward;
};

const LookCase kLookCases[] = {
    {"ahead", {0, 0, 5}, {0, 0, 1}},
    {"right", {3, 0, 0}, {1, 0, 0}},
    {"behindAndUp", {0, 4, -3}, {0, 0.8f, -0.6f}},
    {"onItself", {0, 0, 0}, {0, 0, 1}},  // no direction: the rotation stays
};

// The target is the main camera, so both followers face the same point.
TEST_F(RelayFixture, LookAtObjectAndLookAtCameraFaceTheirTargetAfterAllMovement) {
    for (const auto& c : kLookCases) {
        auto& target = Object("Target");
        target.setTag(std::string(kMainCameraTag));
        target.AddComponent<engine::Camera>();
        auto& looker = Object("Looker");
        auto& cameraFacing = Object("Marker");
        looker.AddComponent<LookAtObject>().target = engine::Ref<engine::GameObject>(&target);
        cameraFacing.AddComponent<LookAtCamera>();
        e->Step();
        target.transform().setPosition(c.target);  // moves before the late step of the next frame
        e->Step();
        for (auto* o : {&looker, &cameraFacing}) {
            engine::Vector3 f = o->transform().forward();
            EXPECT_NEAR(engine::math::Distance(f, c.forward), 0.f, 1e-4f) << c.name << " " << o->name();
            EXPECT_GE(o->transform().up().y, 0.f) << "world up stays up";
        }
        for (auto* o : {&target, &looker, &cameraFacing}) engine::Destroy(*o);
        e->Step();
    }
}

TEST_F(RelayFixture, LookAtCameraWithoutAMainCameraKeepsItsRotation) {
    auto& untagged = Object("Camera");
    untagged.AddComponent<engine::Camera>();
    untagged.transform().setPosition({5, 0, 0});
    auto& marker = Object("Marker");
    marker.transform().setRotation(engine::math::Euler(0, 30, 0));
    const engine::Quaternion before = marker.transform().rotation();
    marker.AddComponent<LookAtCamera>();
    e->RunFrames(3);
    EXPECT_EQ(marker.transform().rotation(), before);
}

}  // namespace
