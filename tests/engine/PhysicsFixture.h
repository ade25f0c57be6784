/*
 * Gives each test a fresh engine and an empty journal. Object() places a game object, Box() builds
 * on it to add a collider, and Notes() attaches a component whose callbacks write to the fixture's
 * journal. Components made by Notes() share that journal, so its lines keep the order of events
 * across objects. FixedSteps() then moves time on.
 */
#pragma once
// The physics tests' world: an engine with two game layers named, objects and boxes made in one call, and a
// component that notes every trigger and collision event it gets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/services/Log.h"

namespace physics_test {

using engine::GameObject;
using engine::Vector3;
using Journal = std::vector<std::string>;

// Checks each axis on its own without stopping, so a failure shows which ones are off.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Notes every trigger and collision event it gets as "<label> <event> <other>".
class EventNotes : public engine::Component {
public:
    std::string label;
    // While this is null no lines are written, but the last collisions are still kept.
    Journal* journal = nullptr;
    void OnTriggerEnter(engine::Collider& o) override { note("enter", o.name()); }
    void OnTriggerStay(engine::Collider& o) override { note("stay", o.name()); }
    void OnTriggerExit(engine::Collider& o) override { note("exit", o.name()); }
    void OnCollisionEnter(engine::Collision& c) override {
        note("hit", c.gameObject() ? c.gameObject()->name() : "?");
        // A copy, so a test can look at the contact after the callback has returned; the next
        // enter replaces it.
        lastCollision = c;
    }
    void OnCollisionStay(engine::Collision& c) override {
        note("touch", c.gameObject() ? c.gameObject()->name() : "?");
        lastStay = c;
    }
    void OnCollisionExit(engine::Collision& c) override { note("part", c.gameObject() ? c.gameObject()->name() : "?"); }
    engine::Collision lastCollision;
    engine::Collision lastStay;

private:
    void note(const char* what, const std::string& other) {
        // Label "zone" and a trigger enter from "Box" give "zone enter Box".
        if (journal) journal->push_back(label + " " + what + " " + other);
    }
};

class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        // The log is shared by the whole process, so messages from an earlier test are dropped
        // here.
        engine::Log::Clear();
        e = std::make_unique<engine::Engine>();
        e->layers().Define(4, "Water");  // as a game names its layers
        e->layers().Define(15, "Predator");
    }
    // Members are destroyed in reverse order, which would take the journal before the engine.
    // Resetting the engine here lets its components go while their journal pointer is still good.
    void TearDown() override { e.reset(); }

    GameObject& Object(const std::string& name, const Vector3& position) {
        GameObject& g = e->CreateGameObject(name);
        g.transform().setPosition(position);
        return g;
    }
    engine::BoxCollider& Box(const std::string& name, const Vector3& position, const Vector3& size = Vector3(1.f),
                             bool trigger = false) {
        auto& box = Object(name, position).AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return box;
    }
    EventNotes& Notes(GameObject& g, const std::string& label) {
        auto& n = g.AddComponent<EventNotes>();
        n.label = label;
        n.journal = &journal;
        return n;
    }
    // Keeps the order of the hits, so a test can compare order as well as content.
    static std::vector<std::string> Names(const std::vector<engine::RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.collider ? h.collider->name() : "?");
        return out;
    }
    // Each frame lasts one fixed step, so n frames advance physics time by n steps.
    void FixedSteps(int n) { e->RunFrames(n, engine::Clock::kFixedDeltaTime); }

    std::unique_ptr<engine::Engine> e;
    Journal journal;
};

}  // namespace physics_test
