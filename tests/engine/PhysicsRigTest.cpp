// Ragdoll puppets and aim constraints on physics bones, and the physics components as scene data.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/packages/AimConstraint.h"
#include "engine/packages/RagdollPuppet.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/PhysicsFixture.h"
#include "support/TestSupport.h"

namespace {

using engine::GameObject;
using engine::Physics;
using engine::Vector3;
using physics_test::PhysicsFixture;

// ---- ragdoll puppet and aim constraint ----

TEST_F(PhysicsFixture, APuppetsModesSwitchItsBodyParts) {
    GameObject& puppetObject = Object("Wolf", {0, 0, 0});
    auto& puppet = puppetObject.AddComponent<engine::RagdollPuppet>();
    std::vector<GameObject*> parts;
    for (int i = 0; i < 2; ++i) {
        GameObject& part = e->CreateGameObject("Part" + std::to_string(i), &puppetObject.transform());
        // The parts stand 2 apart at height 5: the rays below, at x = 0, aim at the first, and the
        // second shows whether a part falls.
        part.transform().setPosition({float(i) * 2.f, 5, 0});
        part.AddComponent<engine::Rigidbody>();
        part.AddComponent<engine::BoxCollider>();
        puppet.bodyParts.emplace_back(part.GetComponent<engine::Rigidbody>());
        parts.push_back(&part);
    }
    puppet.SetMode(engine::PuppetMode::Kinematic);
    FixedSteps(10);
    // Compared exactly: even a slight drop under gravity in the ten steps would fail.
    EXPECT_EQ(parts[0]->transform().position(), Vector3(0, 5, 0)) << "kinematic parts follow their transforms";
    // The ray has to hit here, or the miss after disabling would prove nothing.
    EXPECT_TRUE(Physics::Raycast({0, 5, -5}, {0, 0, 1}));

    puppet.SetMode(engine::PuppetMode::Disabled);
    // No step runs in between, so the switch must take effect at once.
    EXPECT_FALSE(Physics::Raycast({0, 5, -5}, {0, 0, 1})) << "disabled parts leave the world";
    FixedSteps(10);
    EXPECT_EQ(parts[1]->transform().position(), Vector3(2, 5, 0));

    // Called while the puppet is disabled, so Kill() also has to bring the parts back into the
    // simulation: it sets the mode to Active, drops the pin weight to 0 and takes the dead muscle
    // weight.
    puppet.Kill();
    EXPECT_FALSE(puppet.isAlive());
    EXPECT_EQ(puppet.mode, engine::PuppetMode::Active);
    EXPECT_FLOAT_EQ(puppet.pinWeight, 0.f);
    EXPECT_FLOAT_EQ(puppet.muscleWeight, puppet.deadMuscleWeight);
    FixedSteps(10);
    EXPECT_LT(parts[1]->transform().position().y, 5.f) << "a dead puppet falls";

    puppet.Resurrect();
    EXPECT_TRUE(puppet.isAlive());
    EXPECT_FLOAT_EQ(puppet.pinWeight, 1.f);
    puppet.setMuscleWeight(3.f);
    // The setter limits the weight to 1, so 3 ends as 1.
    EXPECT_FLOAT_EQ(puppet.muscleWeight, 1.f);
}

TEST_F(PhysicsFixture, AnAimConstraintTurnsTheBoneTowardTheSourceByWeightWithoutBuildingUp) {
    GameObject& body = Object("Body", {0, 0, 0});
    GameObject& head = e->CreateGameObject("Head", &body.transform());
    GameObject& prey = Object("Prey", {10, 0, 0});
    auto& aim = head.AddComponent<engine::AimConstraint>();
    aim.source = prey.transform();
    struct Case {
        float weight;
        float degreesFromForward;  // toward +x
    };
    // The prey is at +x and the head starts along +z, a turn of 90 degrees, so weight 0.5 gives
    // 45. The cases share one head and run from full weight down, so it must also come back from
    // an earlier, larger turn.
    for (const Case& c : {Case{1.f, 90.f}, Case{0.5f, 45.f}, Case{0.f, 0.f}}) {
        SCOPED_TRACE(c.weight);
        aim.weight = c.weight;
        // Several frames show that each aim starts from the rest pose. Starting from the last
        // result, weight 0.5 would give 45, then 67.5, then 78.75.
        for (int frame = 0; frame < 3; ++frame) {
            e->Step();
            const Vector3 f = head.transform().forward();
            EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, f, {0, 1, 0}), c.degreesFromForward, 0.05f);
            // The prey is level with the head, so the turn must not tilt it.
            EXPECT_NEAR(f.y, 0.f, 1e-4f);
        }
    }
    // A pose set by something else (an animation) is where the aim starts from.
    aim.weight = 0.5f;
    head.transform().setLocalEulerAngles({0, 90, 0});
    e->Step();
    // The pose already faces the prey, so there is nothing left to turn at any weight.
    EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), 90.f, 0.05f);
    body.transform().setEulerAngles({0, -90, 0});  // now the posed head looks along +z, the prey is at +x
    e->Step();
    // The body's -90 and the head's local 90 cancel to 0, the prey is 90 away, and half of that is
    // 45.
    EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), 45.f, 0.05f);
    // With no source the result falls from 45 back to 0, the sum of the body's and the head's own
    // turns.
    aim.source = nullptr;
    e->Step();
    EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), 0.f, 0.05f)
        << "without a source the posed rotation is back";
}

// A rig rebuild makes the constraint aim from the pose the bone has at that moment.
TEST_F(PhysicsFixture, ARigRebuildTakesTheCurrentPoseAsTheRest) {
    GameObject& body = Object("Body", {0, 0, 0});
    GameObject& head = e->CreateGameObject("Head", &body.transform());
    GameObject& prey = Object("Prey", {10, 0, 0});
    auto& aim = head.AddComponent<engine::AimConstraint>();
    auto& rig = body.AddComponent<engine::RigBuilder>();
    aim.source = prey.transform();
    e->Step();
    // Stops the test if the head hasn't turned, since the rebuild below has to pick up this 90.
    ASSERT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), 90.f, 0.05f);
    rig.Build();  // every aim constraint below the rig, as none is listed
    // At weight 0 the head shows its bare rest pose: 90 if the rebuild took the turned head, 0 if
    // the old rest were still in use.
    aim.weight = 0.f;
    e->Step();
    EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), 90.f, 0.05f);
    // The second rebuild goes through an explicit list instead of the search below the rig.
    rig.constraints = {engine::Ref<engine::AimConstraint>(&aim)};
    head.transform().setLocalEulerAngles({0, -30, 0});
    rig.Build();
    e->Step();
    // The body isn't turned and the weight is still 0, so the local -30 shows unchanged.
    EXPECT_NEAR(engine::math::SignedAngle({0, 0, 1}, head.transform().forward(), {0, 1, 0}), -30.f, 0.05f);
}

// ---- scene data ----

class PhysicsSceneTest : public ::testing::Test {
protected:
    test::TempDir dir;  // outlives the engine
    std::unique_ptr<engine::Engine> e;
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>(engine::EngineOptions{.assetsFolder = dir.path()});
        // Has to come before Load(), because the scene gives the layer by name.
        e->layers().Define(13, "Obstacle");  // as a game names its layers
    }
    // Takes the text of a JSON array, wraps it as the scene's "objects" and loads it through a
    // real file. A LoadError passes through to the caller.
    void Load(const std::string& objects) {
        test::WriteFile(dir / "scenes/Den.json", R"({"objects": )" + objects + "}");
        e->scenes().LoadScene("Den");
    }
};

TEST_F(PhysicsSceneTest, PhysicsComponentsLoadWithTheirFields) {
    Load(R"([
      {"name": "Rock", "position": [0, 0, 5], "layer": "Obstacle", "components": [
         {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 2, 2], "isTrigger": false},
         {"type": "Rigidbody", "mass": 3, "isKinematic": true, "useGravity": false}]},
      {"name": "Log", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": "Z"},
                                     {"type": "SphereCollider", "radius": 1, "isTrigger": true, "enabled": false}]},
      {"name": "Wolf", "components": [
         {"type": "CharacterController", "radius": 0.4, "height": 1.2, "center": [0, 0.6, 0], "skinWidth": 0.05,
          "stepOffset": 0.2, "slopeLimit": 50},
         {"type": "RagdollPuppet", "mode": "Kinematic", "pinWeight": 0.5, "bodyParts": [{"ref": "Rock"}]},
         {"type": "AimConstraint", "weight": 0.25, "source": {"ref": "Log"}}]},
      {"name": "Tail", "components": [{"type": "Rigidbody"}, {"type": "FixedJoint", "connectedBody": {"ref": "Rock"}}]}
    ])");
    // The box is centred at (0, 1, 5) and is 2 deep, so its near face is at z = 4 and the distance
    // is 4. The ray runs at y = 1, above the capsule lying along z at the origin with a radius of
    // 0.2.
    auto hit = Physics::Raycast({0, 1, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->name(), "Rock");
    EXPECT_NEAR(hit->distance, 4.f, 1e-3f);
    EXPECT_TRUE(e->Find("Rock")->GetComponent<engine::Rigidbody>()->isKinematic);
    auto capsule = e->Find("Log")->GetComponent<engine::CapsuleCollider>();
    EXPECT_EQ(capsule->direction, engine::CapsuleDirection::Z);
    // This sphere of radius 1 would touch the ray's start if it were enabled.
    EXPECT_FALSE(e->Find("Log")->GetComponent<engine::SphereCollider>()->enabled());
    auto cc = e->Find("Wolf")->GetComponent<engine::CharacterController>();
    EXPECT_FLOAT_EQ(cc->slopeLimit, 50.f);
    auto puppet = e->Find("Wolf")->GetComponent<engine::RagdollPuppet>();
    EXPECT_EQ(puppet->mode, engine::PuppetMode::Kinematic);
    // Stops here when the list is empty, as the next line reads its first element.
    ASSERT_EQ(puppet->bodyParts.size(), 1u);
    // The scene names just the object; the reference resolves to the component of the field's
    // type, here the Rigidbody. For the aim source below it is the transform.
    EXPECT_EQ(puppet->bodyParts[0].get(), e->Find("Rock")->GetComponent<engine::Rigidbody>());
    EXPECT_EQ(e->Find("Wolf")->GetComponent<engine::AimConstraint>()->source.get(), &e->Find("Log")->transform());
    EXPECT_EQ(e->Find("Tail")->GetComponent<engine::FixedJoint>()->connectedBody.get(),
              e->Find("Rock")->GetComponent<engine::Rigidbody>());
}

TEST_F(PhysicsSceneTest, BadValuesFailNamingThePlace) {
    struct Case {
        const char* component;
        const char* where;
    };
    // Covers an unknown name and a bad number for a direction, an unknown mode, and fields the
    // component doesn't have. "radius" is a field of other colliders, but not of the box.
    const Case cases[] = {
        {R"({"type": "CapsuleCollider", "direction": "W"})", "/objects/0/components/0/direction"},
        {R"({"type": "CapsuleCollider", "direction": 3})", "/objects/0/components/0/direction"},
        {R"({"type": "RagdollPuppet", "mode": "Floppy"})", "/objects/0/components/0/mode"},
        {R"({"type": "RagdollPuppet", "state": 1})", "/objects/0/components/0/state"},
        {R"({"type": "BoxCollider", "radius": 1})", "/objects/0/components/0/radius"},
    };
    // The cases share one engine, so a failed load must leave it able to try the next scene.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        try {
            // The component is the first of the first object, which is why each expected place
            // begins with /objects/0/components/0.
            Load(std::string(R"([{"name": "Thing", "components": [)") + c.component + "]}]");
            // Reached only when the load didn't throw. It records a failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const engine::LoadError& error) {
            // Looks for the place anywhere in the message, leaving the rest of the wording free.
            EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
        }
    }
}

}  // namespace
