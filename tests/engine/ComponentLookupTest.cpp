// Component lookups by kind: every engine component, made as the scene loader makes it, is found by exactly the
// classes it is one of, and the caches keyed on which components exist where follow adds, removals and parents.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"

namespace {

// What the lookups of one class find on the object, against what dynamic_cast says of its components.
template <class T>
void ExpectLookupAgrees(const engine::GameObject& object, const std::string& typeName) {
    std::vector<engine::Ref<T>> expected;
    for (const auto& c : object.components())
        if (auto* t = dynamic_cast<T*>(c.get())) expected.emplace_back(t);
    EXPECT_EQ(object.GetComponents<T>(), expected) << typeName << " as " << typeid(T).name();
    EXPECT_EQ(object.GetComponent<T>().get(), expected.empty() ? nullptr : expected.front().get()) << typeName;
}

TEST(ComponentLookup, EveryEngineComponentIsFoundByTheClassesItIsOneOf) {
    engine::Log::SetStderrEnabled(false);
    auto e = test::MakeEngine();
    const std::vector<std::string> names = {
        "Animator", "AudioSource", "Camera", "MeshRenderer", "SkinnedMeshRenderer", "ParticleSystem",
        "TouchJoystick", "CameraShaker", "GrassExtrusion", "BoxCollider", "SphereCollider", "CapsuleCollider",
        "TerrainCollider", "CharacterController", "Rigidbody", "FixedJoint", "Terrain", "RagdollPuppet",
        "AimConstraint", "RigBuilder", "RectTransform", "Canvas", "CanvasGroup", "Image", "Text", "Button", "Toggle",
        "Slider", "ScrollRect", "GridLayout"};
    for (const std::string& name : names) {
        auto made = e->registry().Create(name);
        ASSERT_TRUE(made) << name;
        engine::GameObject& object = e->CreateGameObject(name);
        object.SetActive(false);  // no steps: only what the object carries matters here
        object.AddComponent(std::move(made));
        ExpectLookupAgrees<engine::Transform>(object, name);
        ExpectLookupAgrees<engine::Collider>(object, name);
        ExpectLookupAgrees<engine::Rigidbody>(object, name);
        ExpectLookupAgrees<engine::CharacterController>(object, name);
        ExpectLookupAgrees<engine::RectTransform>(object, name);
        ExpectLookupAgrees<engine::Canvas>(object, name);
        ExpectLookupAgrees<engine::Graphic>(object, name);
        ExpectLookupAgrees<engine::CanvasGroup>(object, name);
        ExpectLookupAgrees<engine::SphereCollider>(object, name);  // a class without a kind of its own
    }
}

// The body of a collider is the nearest Rigidbody above it, whatever came or went since the last step.
TEST(ComponentLookup, AColliderTakesTheNearestBodyAboveItAsBodiesComeAndGo) {
    engine::Log::SetStderrEnabled(false);
    auto e = test::MakeEngine();
    engine::GameObject& top = e->CreateGameObject("Top");
    auto& outer = top.AddComponent<engine::Rigidbody>();
    outer.useGravity = false;
    engine::GameObject& middle = e->CreateGameObject("Middle", &top.transform());
    engine::GameObject& leaf = e->CreateGameObject("Leaf", &middle.transform());
    auto& ball = leaf.AddComponent<engine::SphereCollider>();
    e->Step();
    EXPECT_EQ(ball.attachedRigidbody(), &outer);

    auto& inner = middle.AddComponent<engine::Rigidbody>();
    inner.useGravity = false;
    EXPECT_EQ(ball.attachedRigidbody(), &inner);
    e->Step();
    inner.setEnabled(false);
    EXPECT_EQ(ball.attachedRigidbody(), nullptr) << "a disabled body in between holds it";
    inner.setEnabled(true);
    EXPECT_EQ(ball.attachedRigidbody(), &inner);
    inner.setEnabled(false);
    e->Step();
    e->Destroy(inner);  // gone while disabled: nothing leaves the physics world
    e->Step();
    EXPECT_EQ(ball.attachedRigidbody(), &outer);

    // A second collider made under the same body, and the body gone with its object's children staying put.
    engine::GameObject& other = e->CreateGameObject("Other", &top.transform());
    auto& box = other.AddComponent<engine::SphereCollider>();
    EXPECT_EQ(box.attachedRigidbody(), &outer);
    e->Destroy(outer);
    e->Step();
    EXPECT_EQ(ball.attachedRigidbody(), nullptr);
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
}

}  // namespace
