// The physics world: ray casts, sphere casts and overlaps with their filters, trigger and collision events,
// rigid bodies and fixed joints. Ragdoll puppets, aim constraints and scene data are in PhysicsRigTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/services/Log.h"
#include "engine/PhysicsFixture.h"
#include "support/TestSupport.h"

namespace {

using engine::GameObject;
using engine::LayerMask;
using engine::Physics;
using engine::QueryTriggerInteraction;
using engine::Vector3;
using Journal = physics_test::Journal;
using physics_test::EventNotes;
using physics_test::ExpectNear;
using physics_test::PhysicsFixture;

// ---- ray casts ----

class RaycastTest : public PhysicsFixture {
protected:
    // Four boxes stand in a row on the +z axis, so a single ray from the origin meets them in a
    // known order. Zone is the trigger, Pond is the one on the Water layer, and both carry the tag
    // "Wet", which lets a tagged ray choose between a trigger and a solid. Moving a box changes
    // the distances expected throughout this suite.
    void SetUp() override {
        PhysicsFixture::SetUp();
        Box("Near", {0, 0, 5});
        Box("Zone", {0, 0, 7}, Vector3(1.f), true).gameObject().setTag("Wet");
        Box("Far", {0, 0, 10});
        GameObject& pond = Box("Pond", {0, 0, 12}).gameObject();
        // NameToLayer returns an optional, dereferenced here without a check: the layer must be
        // registered with the running engine, as Water is by the game's registration.
        pond.setLayer(*engine::NameToLayer("Water"));
        pond.setTag("Wet");
    }
};

// The engine names only its own layers; the game's come from the game's registration, per engine.
TEST(Layers, TheEngineNamesItsOwnLayersAndTheGameNamesTheRest) {
    engine::Log::SetStderrEnabled(false);
    // An engine built directly, without the game's registration, so the game's names are unknown
    // to it. NameToLayer, LayerToName and GetMask take no engine argument; they answer from the
    // table of whichever engine is current.
    engine::Engine bare;
    EXPECT_EQ(engine::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(engine::NameToLayer("UI"), 5);
    for (const char* game : {"Water", "terrain", "Tree", "bossArea", "minimap", "Ragdoll"})
        EXPECT_FALSE(engine::NameToLayer(game)) << game;
    bare.layers().Define(20, "Lava");
    EXPECT_EQ(engine::NameToLayer("Lava"), 20);
    EXPECT_EQ(engine::LayerToName(20), "Lava");
    // Each known name sets the bit of its layer: Lava is 20 and Default is 0, giving (1 << 20) |
    // 1. The unknown name adds no bit and raises no error.
    EXPECT_EQ(engine::LayerMask::GetMask({"Lava", "Default", "Nope"}).value, (1u << 20) | 1u);
    EXPECT_NO_THROW(bare.layers().Define(20, "Lava")) << "naming a layer again alike does nothing";
    // Four ways to be refused: layer 20 already has a different name, the name "Lava" already
    // belongs to layer 20, layer 0 is one the engine names itself, and 32 lies past the last bit,
    // 31, of a 32-bit mask.
    EXPECT_THROW(bare.layers().Define(20, "Magma"), engine::FatalError);
    EXPECT_THROW(bare.layers().Define(21, "Lava"), engine::FatalError);
    EXPECT_THROW(bare.layers().Define(0, "Ground"), engine::FatalError);
    EXPECT_THROW(bare.layers().Define(32, "Sky"), engine::FatalError);
    {
        // While this second engine lives, the free functions read its table, so Lava, which was
        // defined on the first engine only, is unknown here.
        auto game = test::MakeEngine();
        EXPECT_EQ(engine::NameToLayer("Water"), 4);
        EXPECT_EQ(engine::NameToLayer("terrain"), 8);
        EXPECT_EQ(engine::NameToLayer("Ragdoll"), 12);
        EXPECT_FALSE(engine::NameToLayer("Lava")) << "each engine has its own table";
    }
    // The inner engine was destroyed at the end of the block, and the lookups must fall back to
    // the outer engine with its table unchanged.
    EXPECT_EQ(engine::NameToLayer("Lava"), 20);
}

// Each row goes through RaycastAll, Raycast and RaycastTagged with the same origin, limit, mask
// and trigger setting, so the three queries are held to one set of expectations: Raycast must
// return the front of the RaycastAll list, and RaycastTagged the first entry that carries the tag.
TEST_F(RaycastTest, FindsTheClosestHitAndEveryHitInOrderWithTheirFilters) {
    const LayerMask all = Physics::kAllLayers;
    const LayerMask water = LayerMask::GetMask({"Water"});
    // Inverting the Water mask sets every other bit, so Pond drops out and the three boxes on
    // other layers remain.
    const LayerMask noWater{~water.value};
    struct Case {
        const char* name;
        Vector3 origin;
        float maxDistance;
        LayerMask mask;
        QueryTriggerInteraction triggers;
        // The expected names and distances run in parallel, nearest first; an empty list means
        // that the single ray must miss too.
        std::vector<std::string> hits;
        std::vector<float> distances;
    };
    // Distances run to the near face, half a unit before each centre: Near at z = 5 gives 4.5.
    // Starting at z = 5.2, inside Near (4.5 to 5.5), the first face ahead is Zone's at 6.5, hence
    // 1.3. A limit of 7 ends between Zone at 6.5 and Far at 9.5, and a limit of 4 ends before
    // Near.
    const Case cases[] = {
        {"every collider, nearest first", {0, 0, 0}, 100, all, QueryTriggerInteraction::UseGlobal,
         {"Near", "Zone", "Far", "Pond"}, {4.5f, 6.5f, 9.5f, 11.5f}},
        {"a ray from inside a collider does not report it", {0, 0, 5.2f}, 100, all,
         QueryTriggerInteraction::UseGlobal, {"Zone", "Far", "Pond"}, {1.3f, 4.3f, 6.3f}},
        {"triggers ignored on request", {0, 0, 0}, 100, all, QueryTriggerInteraction::Ignore,
         {"Near", "Far", "Pond"}, {4.5f, 9.5f, 11.5f}},
        {"only the layers in the mask", {0, 0, 0}, 100, water, QueryTriggerInteraction::Collide, {"Pond"}, {11.5f}},
        {"every layer but one", {0, 0, 0}, 100, noWater, QueryTriggerInteraction::Collide,
         {"Near", "Zone", "Far"}, {4.5f, 6.5f, 9.5f}},
        {"the default mask leaves out Ignore Raycast only", {0, 0, 0}, 100, Physics::kDefaultRaycastLayers,
         QueryTriggerInteraction::UseGlobal, {"Near", "Zone", "Far", "Pond"}, {4.5f, 6.5f, 9.5f, 11.5f}},
        {"the distance limits the ray", {0, 0, 0}, 7, all, QueryTriggerInteraction::Collide, {"Near", "Zone"},
         {4.5f, 6.5f}},
        {"too short to reach anything", {0, 0, 0}, 4, all, QueryTriggerInteraction::Collide, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto all_hits = Physics::RaycastAll(c.origin, {0, 0, 1}, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(Names(all_hits), c.hits);
        // The name comparison above does not stop the test on a mismatch, so the loop is bounded
        // by both lists and a wrong number of hits cannot read past the shorter one.
        for (std::size_t i = 0; i < all_hits.size() && i < c.distances.size(); ++i)
            EXPECT_NEAR(all_hits[i].distance, c.distances[i], 1e-3f);
        // The direction has length 2 here and 3 for the tagged ray, yet limits and distances stay
        // in world units. Were the direction not normalised, the limit of 4 would stretch to 8 and
        // the "too short" row would hit Near.
        auto first = Physics::Raycast(c.origin, {0, 0, 2}, c.maxDistance, c.mask, c.triggers);
        // This has to be an ASSERT: with an unexpected hit on an empty row, the calls to front()
        // below would read from empty vectors.
        ASSERT_EQ(first.has_value(), !c.hits.empty());
        if (first) {
            EXPECT_EQ(first->collider->name(), c.hits.front());
            EXPECT_NEAR(first->distance, c.distances.front(), 1e-3f);
        }
        // A tagged ray passes through the others to the first collider carrying the tag.
        auto wet = std::find_if(c.hits.begin(), c.hits.end(), [](const std::string& n) { return n == "Zone" || n == "Pond"; });
        // The mask and trigger setting still apply to a tagged ray. With triggers ignored, Zone
        // drops out although it carries the tag, and the answer becomes Pond behind Far.
        auto tagged = Physics::RaycastTagged(c.origin, {0, 0, 3}, c.maxDistance, "Wet", c.mask, c.triggers);
        // Stopping here on a mismatch also protects the dereference of wet below, which may be the
        // end iterator.
        ASSERT_EQ(tagged.has_value(), wet != c.hits.end());
        if (tagged) {
            EXPECT_EQ(tagged->collider->name(), *wet);
        }
        // No box carries "Dry". A tag without a match has to give no hit, not fall back to the
        // nearest collider.
        EXPECT_FALSE(Physics::RaycastTagged(c.origin, {0, 0, 1}, c.maxDistance, "Dry", c.mask, c.triggers));
        EXPECT_FALSE(Physics::RaycastTagged(c.origin, {0, 0, 1}, c.maxDistance, "", c.mask, c.triggers));
    }
}

// The ray is shifted by (0.2, 0.1), still within Near's half size of 0.5, so the hit point has to
// keep that offset on the front face at z = 4.5. The normal faces back towards the ray's origin.
// Near has no Rigidbody, so that reference is empty.
TEST_F(RaycastTest, AHitCarriesPointNormalColliderAndTransform) {
    auto hit = Physics::Raycast({0.2f, 0.1f, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    ExpectNear(hit->point, {0.2f, 0.1f, 4.5f});
    ExpectNear(hit->normal, {0, 0, -1});
    EXPECT_EQ(hit->transform.get(), &hit->collider->transform());
    EXPECT_FALSE(hit->rigidbody);
}

TEST_F(RaycastTest, TriggersCountByDefaultUnlessTheGlobalSwitchSaysOtherwise) {
    ASSERT_TRUE(Physics::queriesHitTriggers());
    // Only queries left at the default setting follow this switch. The first one below loses Zone,
    // while the second asks for Collide explicitly and still finds it.
    Physics::setQueriesHitTriggers(false);
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), (std::vector<std::string>{"Near", "Far", "Pond"}));
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, QueryTriggerInteraction::Collide)),
              (std::vector<std::string>{"Near", "Zone", "Far", "Pond"}));
}

// No fixed step runs anywhere in this test, so each change must reach the very next query by
// itself. With Near gone the closest hit is Zone, since triggers count by default.
TEST_F(RaycastTest, CollidersLeaveTheWorldWhenDisabledOrDeactivatedAndFollowTheirTransforms) {
    auto& near = *e->Find("Near")->GetComponent<engine::BoxCollider>();
    near.setEnabled(false);
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1})->collider->name(), "Zone");
    near.setEnabled(true);
    // The collider's own enabled flag is true again at this point; only the inactive object keeps
    // it out of the world.
    near.gameObject().SetActive(false);
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1})->collider->name(), "Zone");
    near.gameObject().SetActive(true);
    near.transform().setPosition({0, 0, 2});  // moved this frame: found where it now is
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 1.5f, 1e-3f);
}

// Between steps a query takes only the colliders whose transform chain or layer changed since the last sync:
// every way of changing one must reach the query, also after a sync earlier in the same frame.
TEST_F(PhysicsFixture, QueriesBetweenStepsSeeEveryChangeOfATransformChainOrLayer) {
    const LayerMask water = LayerMask::GetMask({"Water"});
    struct Case {
        const char* name;
        // Receives the chain Root > Mid > Box after one step has already taken it into the world,
        // and makes changes without stepping again.
        std::function<void(GameObject& root, GameObject& mid, engine::BoxCollider& box)> change;
        float distance;  // of the box along +z from the origin, or -1 when the ray (Water only) misses
    };
    // The box sits 2 below the middle along z with a half size of 0.5, so with nothing turned its
    // near face is at root z + 1.5. Root at 8 gives 9.5. With the middle turned round, 10 - 2 -
    // 0.5 = 7.5. "Late" sits at the middle itself: 4 - 0.5 = 3.5. Under its new parent the box
    // gives 30 + 2 - 0.5 = 31.5.
    const Case cases[] = {
        {"the root moves twice, a query between",
         [](GameObject& root, GameObject&, engine::BoxCollider&) {
             root.transform().setPosition({0, 0, 3});
             (void)Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers);
             // The query just before has already taken the first move, so this second one must
             // mark the chain as changed once more; otherwise the box would still be found at 4.5.
             root.transform().setPosition({0, 0, 8});
         },
         9.5f},
        {"the middle turns, the root moves",
         [](GameObject& root, GameObject& mid, engine::BoxCollider&) {
             mid.transform().setLocalEulerAngles({0, 180, 0});  // the box goes from +2 to -2 along z
             root.transform().setPosition({0, 0, 10});
         },
         7.5f},
        {"a collider made under a parent moved this round, then the parent moves on",
         [this](GameObject& root, GameObject& mid, engine::BoxCollider& box) {
             // With the box switched off, the new collider is the one thing the ray can meet, so
             // the distance speaks for it alone.
             box.setEnabled(false);
             root.transform().setPosition({0, 0, 1});
             // This collider is created while its ancestors already have a move that no query has
             // taken. The root's later move must still reach it, although it was not there for the
             // first one.
             GameObject& late = e->CreateGameObject("Late", &mid.transform());  // at the middle's place
             late.AddComponent<engine::BoxCollider>().size = Vector3(1.f);
             root.transform().setPosition({0, 0, 4});
         },
         3.5f},
        {"the box changes parents, then its new parent moves",
         [this](GameObject&, GameObject&, engine::BoxCollider& box) {
             GameObject& other = Object("Other", {0, 0, 20});
             (void)Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers);
             // Passing false keeps the local position instead of the world position, so the box
             // jumps from z = 2 to 22, and the move of its new parent carries it on to 32.
             box.transform().SetParent(&other.transform(), false);  // at (0, 0, 2) below it
             other.transform().setPosition({0, 0, 30});
         },
         31.5f},
        {"the box's layer changes without a move",
         [](GameObject&, GameObject&, engine::BoxCollider& box) { box.gameObject().setLayer(0); },
         -1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& root = Object("Root", {0, 0, 0});
        GameObject& mid = e->CreateGameObject("Mid", &root.transform());
        GameObject& boxObject = e->CreateGameObject("Box", &mid.transform());
        boxObject.transform().setLocalPosition({0, 0, 2});
        boxObject.setLayer(*engine::NameToLayer("Water"));
        auto& box = boxObject.AddComponent<engine::BoxCollider>();
        box.size = Vector3(1.f);
        // The step brings the collider into the world in its starting state, so that what follows
        // is a change to a known collider, not a first registration. The check after it proves
        // that the box can be seen on its Water layer to begin with.
        FixedSteps(1);
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, water));
        c.change(root, mid, box);
        // The layer row must look through Water alone, because a box moved to layer 0 would still
        // be hit by a ray on all layers. The other rows need all layers, as "Late" is not put on
        // Water.
        const auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.distance < 0 ? water : Physics::kAllLayers);
        if (c.distance < 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        }
        // Clear the world for the next case.
        for (const char* name : {"Root", "Other"})
            if (auto g = e->Find(name)) e->DestroyImmediate(*g);
        // Both names are cleared above because in the reparenting row the box ends up under Other
        // and no longer under Root. The step lets the world settle before objects with the same
        // names are made again.
        FixedSteps(1);
    }
}

TEST_F(PhysicsFixture, ShapesFollowCentreRotationAndScale) {
    auto& box = Box("Box", {0, 0, 10}, {1, 1, 1});
    box.transform().setLocalScale({4, 1, 1});
    // The turn applies after the scale: the box is stretched to 4 along its own x, which then
    // points along world z. Its bounds, checked at the end, are world sized and so read 4 along z
    // and 1 along x.
    box.transform().setEulerAngles({0, 90, 0});  // the long side now lies along z
    auto& sphere = Object("Sphere", {5, 0, 0}).AddComponent<engine::SphereCollider>();
    sphere.radius = 1;
    sphere.center = {0, 0, 1};
    // The centre offset is scaled per axis and stays at z = 1, while the radius takes the largest
    // factor and becomes 2. The ray from z = 5 thus meets the sphere at z = 3, a distance of 2.
    sphere.transform().setLocalScale({1, 2, 1});  // scales the radius by the largest axis
    auto& capsule = Object("Capsule", {0, 0, -10}).AddComponent<engine::CapsuleCollider>();
    capsule.radius = 0.5f;
    // The height counts the round caps, so the capsule reaches 2 from its centre, not 2 plus the
    // radius: its near end is at z = -8.
    capsule.height = 4;
    capsule.direction = engine::CapsuleDirection::Z;
    struct Case {
        Vector3 origin, direction;
        const char* collider;  // null: nothing is hit
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, "Box", 8.f},             // 10 - 4 / 2 along the turned long side
        {{0, 0.6f, 0}, {0, 0, 1}, nullptr, 0.f},        // the box is only 1 high
        {{5, 0, 5}, {0, 0, -1}, "Sphere", 2.f},         // centre at z 1, radius 2
        {{0, 0, 0}, {0, 0, -1}, "Capsule", 8.f},        // 10 - 4 / 2
        {{0.4f, 0, -10}, {-1, 0, 0}, nullptr, 0.f},     // starts inside the capsule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collider ? c.collider : "nothing");
        auto hit = Physics::Raycast(c.origin, c.direction, 100, Physics::kAllLayers);
        // A wrong answer stops the test here, so below this point a hit implies that the row names
        // a collider.
        ASSERT_EQ(hit.has_value(), c.collider != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->collider->name(), c.collider);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    }
    EXPECT_NEAR(box.bounds().size().z, 4.f, 1e-3f);
    EXPECT_NEAR(box.bounds().size().x, 1.f, 1e-3f);
}

TEST_F(PhysicsFixture, QueriesWithUnusableInputFindNothing) {
    // The box stands in the way of the good ray at the end, which proves that the empty results
    // come from the bad input and not from an empty scene. Zero direction, negative distance, NaN
    // and a zero radius must give no hit rather than throw.
    Box("Near", {0, 0, 5});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {nan, 0, 1}));
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0, {0, 0, 1}));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, nan).empty());
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));  // an infinite distance is fine
}

// ---- sphere casts and overlaps ----

TEST_F(PhysicsFixture, SphereCastStopsWhereTheSphereTouchesAndSkipsWhatItStartsIn) {
    Box("Near", {0, 0, 5});
    Box("Far", {0, 0, 10});
    Box("Zone", {0, 0, 7}, Vector3(1.f), true);
    // The distance is the travel of the sphere's centre: it stops one radius before the face at
    // 4.5, so at 4.0. The contact point lies on the box itself and keeps the sphere's height of
    // 0.3.
    auto hit = Physics::SphereCast({0, 0.3f, 0}, 0.5f, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->name(), "Near");
    EXPECT_NEAR(hit->distance, 4.f, 2e-3f);
    ExpectNear(hit->point, {0, 0.3f, 4.5f}, 2e-3f);
    ExpectNear(hit->normal, {0, 0, -1}, 2e-3f);

    // At z = 5.2 with radius 0.5 the sphere covers 4.7 to 5.7 and overlaps Near, which ends at
    // 5.5. A collider overlapped at the start is skipped, so the next one along the path is
    // reported: Zone, or Far when triggers are ignored.
    auto fromInside = Physics::SphereCast({0, 0, 5.2f}, 0.5f, {0, 0, 1});  // overlaps Near at the start
    ASSERT_TRUE(fromInside);
    EXPECT_EQ(fromInside->collider->name(), "Zone");
    auto solidsOnly = Physics::SphereCast({0, 0, 5.2f}, 0.5f, {0, 0, 1}, 100, Physics::kAllLayers,
                                          QueryTriggerInteraction::Ignore);
    ASSERT_TRUE(solidsOnly);
    EXPECT_EQ(solidsOnly->collider->name(), "Far");
    // The lowest point of the sphere travels at y = 1.5, well over the boxes' tops at 0.5.
    EXPECT_FALSE(Physics::SphereCast({0, 2, 0}, 0.5f, {0, 0, 1}));  // passes above everything
}

TEST_F(PhysicsFixture, OverlapSphereFindsWhatItTouchesWithTheFilters) {
    Box("Near", {0, 0, 5});
    Box("Zone", {0, 0, 6}, Vector3(1.f), true);
    Box("Pond", {1.f, 0, 5}).gameObject().setLayer(*engine::NameToLayer("Water"));
    // The lists below are compared with their order, which is the order in which the boxes were
    // made.
    auto names = [](const std::vector<engine::Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->name());
        return out;
    };
    using V = std::vector<std::string>;
    // The query centre is inside Near, and the closest faces of Zone (z = 5.5) and Pond (x = 0.5)
    // are both 0.5 away. A radius of 0.7 therefore reaches all three, and 0.3 reaches Near alone.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 0.7f)), (V{"Near", "Zone", "Pond"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 0.7f, Physics::kAllLayers, QueryTriggerInteraction::Ignore)),
              (V{"Near", "Pond"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 0.7f, LayerMask::GetMask({"Default"}))), (V{"Near", "Zone"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 0.3f)), (V{"Near"}));
    EXPECT_TRUE(Physics::OverlapSphere({0, 3, 5}, 0.7f).empty());
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 5}, 0.1f));
}

// ---- trigger events ----

class TriggerTest : public PhysicsFixture {
protected:
    // Zone spans -1 to 1 on each axis, and the wolf starts at x = 10, far outside. Both objects
    // write what they hear into the shared journal, so one overlap normally leaves two lines, one
    // from each side.
    void SetUp() override {
        PhysicsFixture::SetUp();
        zone = &Box("Zone", {0, 0, 0}, Vector3(2.f), true);
        Notes(zone->gameObject(), "zone");
        wolf = &Object("Wolf", {10, 0, 0});
        wolf->AddComponent<engine::CharacterController>();
        Notes(*wolf, "wolf");
    }
    // Both pointers belong to the current engine and are set again by each SetUp; one of the tests
    // below rebuilds the world several times and relies on that.
    engine::BoxCollider* zone = nullptr;
    GameObject* wolf = nullptr;
};

TEST_F(TriggerTest, EnterStayAndExitFollowATeleportInAndOut) {
    FixedSteps(1);
    EXPECT_TRUE(journal.empty());
    wolf->transform().setPosition({0.5f, 0, 0});
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Wolf", "wolf enter Zone"}));
    journal.clear();
    // Two steps give two pairs of stay lines and no second enter: events come per fixed step, and
    // a pair enters once for as long as it keeps touching.
    FixedSteps(2);
    EXPECT_EQ(journal, (Journal{"zone stay Wolf", "wolf stay Zone", "zone stay Wolf", "wolf stay Zone"}));
    journal.clear();
    wolf->transform().setPosition({10, 0, 0});
    // The second step is there to show that the exit is reported once and is followed by silence.
    FixedSteps(2);
    EXPECT_EQ(journal, (Journal{"zone exit Wolf", "wolf exit Zone"}));
    journal.clear();
    wolf->transform().setPosition({0.5f, 0, 0});  // the pair again: it enters afresh
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Wolf", "wolf enter Zone"}));
}

// The step takes the world frame of a collider without a body only when its transform changed, but it takes
// every change of a standing collider's shape, parent chain or layer.
TEST_F(TriggerTest, AStandingZoneThatGrowsMovesWithItsParentOrChangesLayerIsTakenAtTheNextStep) {
    // The wolf's half width is 0.5. Grown to size 6 the zone reaches x = 3 and overlaps it; back
    // at size 2 it ends at 1 and lets go again. The wolf stands still throughout, so each event
    // comes from the zone's change alone.
    wolf->transform().setPosition({2.5f, 0, 0});  // the wolf's capsule reaches x = 2, the zone x = 1
    FixedSteps(2);
    EXPECT_TRUE(journal.empty());
    zone->size = Vector3(6.f);
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Wolf", "wolf enter Zone"}));
    journal.clear();
    zone->size = Vector3(2.f);
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone exit Wolf", "wolf exit Zone"}));

    journal.clear();
    GameObject& holder = Object("Holder", {0, 0, 0});
    // Taking a parent that sits at the origin leaves the zone where it was, so no event may
    // follow. When the parent then moves to x = 2 the zone spans 1 to 3 and meets the wolf, though
    // the zone's own local position has not changed.
    zone->transform().SetParent(&holder.transform());
    FixedSteps(1);
    EXPECT_TRUE(journal.empty());
    holder.transform().setPosition({2, 0, 0});
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Wolf", "wolf enter Zone"}));

    journal.clear();
    engine::Physics::IgnoreLayerCollision(0, 1, true);
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone stay Wolf", "wolf stay Zone"})) << "both on layer 0 still";
    journal.clear();
    // Layers 0 and 1 already ignore each other, so changing the layer is enough to end the pair:
    // both sides hear an exit although nothing has moved.
    zone->gameObject().setLayer(1);
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone exit Wolf", "wolf exit Zone"}));
    engine::Physics::IgnoreLayerCollision(0, 1, false);
}

// The new object does not move after it is made, so its first step alone must report the overlap.
// The journal has one line because Pup has no note taker. A kinematic body keeps it from falling.
TEST_F(TriggerTest, AnObjectMadeInsideEntersAtTheNextStep) {
    GameObject& pup = Object("Pup", {0, 0.5f, 0});
    pup.AddComponent<engine::Rigidbody>().isKinematic = true;
    pup.AddComponent<engine::SphereCollider>().radius = 0.3f;
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Pup"}));
}

TEST_F(TriggerTest, TheyExitWhenEitherSideLeavesTheWorld) {
    struct Case {
        const char* name;
        std::function<void(engine::Engine&, GameObject& wolf, engine::BoxCollider& zone)> leave;
        // The order is part of the expectation: when a collider is disabled, its own side speaks
        // first. A wolf that is inactive or destroyed hears nothing, so only the zone's line
        // remains. Destroying just the trigger's collider leaves its object alive to hear the
        // exit.
        Journal expected;
    };
    const Case cases[] = {
        {"the wolf's collider is disabled",
         [](auto&, GameObject& wolf, auto&) { wolf.GetComponent<engine::CharacterController>()->setEnabled(false); },
         {"wolf exit Zone", "zone exit Wolf"}},
        {"the trigger is disabled", [](auto&, auto&, engine::BoxCollider& zone) { zone.setEnabled(false); },
         {"zone exit Wolf", "wolf exit Zone"}},
        {"the wolf is deactivated", [](auto&, GameObject& wolf, auto&) { wolf.SetActive(false); }, {"zone exit Wolf"}},
        {"the wolf is destroyed", [](engine::Engine& e, GameObject& wolf, auto&) { e.Destroy(wolf); }, {"zone exit Wolf"}},
        {"the trigger's collider is destroyed", [](engine::Engine& e, auto&, engine::BoxCollider& zone) { e.Destroy(zone); },
         {"zone exit Wolf", "wolf exit Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is taken down and set up by hand to give every row a fresh engine, wolf and
        // zone. The journal is cleared in between, so nothing noted while the old world goes down
        // can count towards the new row.
        TearDown();
        journal.clear();
        SetUp();
        wolf->transform().setPosition({0, 0, 0});
        FixedSteps(1);
        ASSERT_EQ(journal.size(), 2u);
        journal.clear();
        c.leave(*e, *wolf, *zone);
        // No physics step runs here, so the exit has to come from leaving the world itself. The
        // two fixed steps further down then prove that the same pair is not reported a second
        // time.
        e->Step(0);  // the end of a frame without a fixed step: deferred destruction
        EXPECT_EQ(journal, c.expected);
        journal.clear();
        FixedSteps(2);
        // The message is evaluated only when the expectation fails, that is when the journal has
        // an entry, so front() is not called on an empty vector.
        EXPECT_TRUE(journal.empty()) << journal.front();
    }
}

TEST_F(TriggerTest, TwoTriggersReportToEachOtherWhenOneOfThemMoves) {
    GameObject& scent = Object("Scent", {0.5f, 0, 0});
    auto& box = scent.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    Notes(scent, "scent");
    FixedSteps(1);
    EXPECT_TRUE(journal.empty()) << "two triggers without a body or controller do not report";
    // A kinematic body is enough to make the pair of triggers report; the overlap itself already
    // existed in the step before.
    scent.AddComponent<engine::Rigidbody>().isKinematic = true;
    FixedSteps(1);
    EXPECT_EQ(journal, (Journal{"zone enter Scent", "scent enter Zone"}));
}

TEST_F(TriggerTest, EventsReachEveryComponentOfBothObjectsButNotPartsOfTheSameBody) {
    auto& second = Notes(zone->gameObject(), "zone2");
    second.setEnabled(false);  // disabled components hear about triggers too
    GameObject& nose = e->CreateGameObject("Nose", &wolf->transform());
    nose.transform().setLocalPosition({0, 0, 0});
    // Nose overlaps the wolf's controller as well as the zone. Since it hangs under the wolf it
    // counts as part of the same body, so no line pairs the two, while the zone hears of Nose and
    // Wolf separately.
    nose.AddComponent<engine::SphereCollider>().isTrigger = true;  // overlaps its own controller
    wolf->transform().setPosition({0.5f, 0, 0});
    FixedSteps(1);
    // Sorting takes the order between different pairs out of the check, leaving only which events
    // came and how often.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Journal{"wolf enter Zone", "zone enter Nose", "zone enter Wolf", "zone2 enter Nose",
                                "zone2 enter Wolf"}));
}

TEST_F(TriggerTest, IgnoredLayerPairsRaiseNoEvents) {
    wolf->setLayer(*engine::NameToLayer("Predator"));
    // The pair is set in one order and read back in the other, so the ignore table has to be
    // symmetric.
    Physics::IgnoreLayerCollision(0, *engine::NameToLayer("Predator"));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(*engine::NameToLayer("Predator"), 0));
    wolf->transform().setPosition({0, 0, 0});
    FixedSteps(1);
    EXPECT_TRUE(journal.empty());
}

// ---- rigid bodies, collisions and joints ----

TEST_F(PhysicsFixture, GravityPullsADynamicBodyAndNotOneWithoutGravity) {
    GameObject& rock = Object("Rock", {0, 100, 0});
    auto& body = rock.AddComponent<engine::Rigidbody>();
    rock.AddComponent<engine::SphereCollider>();
    GameObject& feather = Object("Feather", {5, 100, 0});
    feather.AddComponent<engine::Rigidbody>().useGravity = false;
    FixedSteps(50);  // one second
    EXPECT_NEAR(body.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(rock.transform().position().y, 100.f - 0.5f * 9.81f, 0.1f);
    EXPECT_FLOAT_EQ(feather.transform().position().y, 100.f);
}

TEST_F(PhysicsFixture, ForcesChangeVelocityByTheirMode) {
    struct Case {
        engine::ForceMode mode;
        // Zero steps means that the velocity must change within AddForce itself, as it does for
        // the two instant modes. The other two need a step to act over.
        int steps;
        Vector3 expected;
    };
    // Mass 2, push (4, 0, 0); Force and Acceleration act over one fixed step of 0.02 s.
    const Case cases[] = {
        {engine::ForceMode::Impulse, 0, {2, 0, 0}},
        {engine::ForceMode::VelocityChange, 0, {4, 0, 0}},
        {engine::ForceMode::Force, 1, {0.04f, 0, 0}},
        {engine::ForceMode::Acceleration, 1, {0.08f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        GameObject& g = Object("Body", {0, 0, 0});
        auto& body = g.AddComponent<engine::Rigidbody>();
        body.mass = 2;
        body.useGravity = false;
        g.AddComponent<engine::BoxCollider>();
        body.AddForce({4, 0, 0}, c.mode);
        FixedSteps(c.steps);
        ExpectNear(body.velocity(), c.expected, 1e-4f);
        // Each body is made at the origin, so the previous one must be gone at once or the next
        // would start inside it and be pushed.
        e->DestroyImmediate(g);
    }
    GameObject& wall = Object("Wall", {0, 0, 0});
    auto& kinematic = wall.AddComponent<engine::Rigidbody>();
    kinematic.isKinematic = true;
    kinematic.AddForce({100, 0, 0}, engine::ForceMode::Impulse);
    FixedSteps(1);
    EXPECT_EQ(wall.transform().position(), Vector3(0.f)) << "kinematic bodies ignore forces";
}

TEST_F(PhysicsFixture, ADroppedBodyHitsTheGroundRestsAndReportsTheCollision) {
    auto& ground = Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    Notes(ground.gameObject(), "ground");
    GameObject& ball = Object("Ball", {0, 2, 0});
    auto& body = ball.AddComponent<engine::Rigidbody>();
    ball.AddComponent<engine::SphereCollider>().radius = 0.5f;
    auto& notes = Notes(ball, "ball");
    // The ball has 1.5 to fall before its underside meets the ground, about 0.55 s or 28 steps.
    // The loop stops at the first event, so the journal holds the hit alone, and the limit of 60
    // keeps a missed collision from looping forever.
    for (int i = 0; i < 60 && journal.empty(); ++i) FixedSteps(1);
    ASSERT_EQ(journal, (Journal{"ground hit Ball", "ball hit Ground"}));
    EXPECT_LT(notes.lastCollision.relativeVelocity.y, -3.f) << "the ball was falling onto the ground";
    ASSERT_GT(notes.lastCollision.contactCount(), 0);
    // Seen from the ball, the contact normal points from the ground up towards it, and
    // thisCollider is the ball's own collider rather than the other one.
    ExpectNear(notes.lastCollision.contacts[0].normal, {0, 1, 0}, 1e-2f);
    EXPECT_EQ(notes.lastCollision.contacts[0].thisCollider.get(), ball.GetComponent<engine::Collider>());
    journal.clear();
    FixedSteps(100);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body.velocity().y, 0.f, 0.05f);
    EXPECT_EQ(journal.back(), "ball touch Ground");
    // Holding up a body of mass 1 against gravity takes an impulse of 9.81 * 0.02, about 0.196, in
    // each step.
    EXPECT_NEAR(notes.lastStay.impulse.y, 9.81f * 0.02f, 0.05f) << "the ground holds the ball up";
    journal.clear();
    ground.setEnabled(false);
    // The parting lines are expected with no step after setEnabled: removing a collider ends its
    // contacts at once.
    EXPECT_EQ(journal, (Journal{"ground part Ball", "ball part Ground"}));
    journal.clear();
    ball.transform().setPosition({0, 0.5f, 0});
    ground.setEnabled(true);  // the pair again: it starts with a hit, not a touch
    FixedSteps(1);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "ground hit Ball");
    EXPECT_EQ(journal[1], "ball hit Ground");
}

// Static colliders rest between steps (their boxes are not refreshed each step); one that the game moves is
// found where it now stands, by queries and by bodies, and a body resting on static ground goes on resting.
TEST_F(PhysicsFixture, AMovedStaticColliderIsFoundWhereItNowStands) {
    auto& ground = Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    auto& shelf = Box("Shelf", {0, 5, 0}, {2, 0.2f, 2});
    FixedSteps(2);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
    EXPECT_EQ(Physics::Raycast({0, 10, 0}, {0, -1, 0})->collider->name(), "Shelf");
    // The shelf has no body, so its stored box has to be refreshed because its transform changed.
    // If that were missed, the downward ray at x = 0 would still find it here.
    shelf.transform().setPosition({30, 5, 0});
    FixedSteps(1);
    EXPECT_EQ(Physics::Raycast({0, 10, 0}, {0, -1, 0})->collider->name(), "Ground") << "gone from its old place";
    ASSERT_TRUE(Physics::Raycast({30, 10, 0}, {0, -1, 0}));
    EXPECT_EQ(Physics::Raycast({30, 10, 0}, {0, -1, 0})->collider->name(), "Shelf");

    GameObject& ball = Object("Ball", {30, 7, 0});
    ball.AddComponent<engine::Rigidbody>();
    ball.AddComponent<engine::SphereCollider>().radius = 0.5f;
    FixedSteps(300);
    // The shelf's top is at 5 + 0.1 and the ball's radius is 0.5, so it rests at 5.6. Six seconds
    // is ample time for it to settle.
    EXPECT_NEAR(ball.transform().position().y, 5.6f, 0.03f) << "the ball lies on the moved shelf";
    // The ball has been lying still for a while by now; moving it through its transform must set
    // it falling again, not leave it hanging at y = 2.
    ball.transform().setPosition({0, 2, 0});
    FixedSteps(300);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f) << "and then on the ground";
    (void)ground;
}

TEST_F(PhysicsFixture, SettingTheTransformTeleportsADynamicBody) {
    GameObject& rock = Object("Rock", {0, 0, 0});
    auto& body = rock.AddComponent<engine::Rigidbody>();
    body.useGravity = false;
    rock.AddComponent<engine::SphereCollider>();
    body.setVelocity({1, 0, 0});
    FixedSteps(1);
    rock.transform().setPosition({50, 0, 0});
    FixedSteps(1);
    // One step at speed 1 adds 0.02 to the new place. The jump of about 50 units must not be
    // turned into velocity, so the old speed is expected unchanged.
    EXPECT_NEAR(rock.transform().position().x, 50.02f, 1e-4f);
    ExpectNear(body.velocity(), {1, 0, 0});
}

TEST_F(PhysicsFixture, AFixedJointKeepsTwoBodiesTogether) {
    GameObject& head = Object("Head", {0, 10, 0});
    auto& headBody = head.AddComponent<engine::Rigidbody>();
    head.AddComponent<engine::SphereCollider>().radius = 0.3f;
    GameObject& tail = Object("Tail", {1, 10, 0});
    tail.AddComponent<engine::Rigidbody>();
    tail.AddComponent<engine::BoxCollider>().size = Vector3(0.4f);
    // The shapes reach 0.3 and 0.2 towards each other across a distance of 1, so they do not
    // touch, and only the joint can pass the push on to the tail.
    tail.AddComponent<engine::FixedJoint>().connectedBody = headBody;
    FixedSteps(1);
    headBody.AddForce({0, 0, 3}, engine::ForceMode::VelocityChange);  // only the head is pushed
    FixedSteps(50);
    const Vector3 apart = tail.transform().position() - head.transform().position();
    EXPECT_NEAR(glm::length(apart), 1.f, 0.02f);
    EXPECT_GT(head.transform().position().z, 0.5f) << "the push moved both";
    EXPECT_GT(tail.transform().position().z, 0.5f);
    EXPECT_LT(head.transform().position().y, 8.f) << "and they fall together";
    // The push acts on one end and may set the pair turning, so what is checked is that both
    // bodies keep the same rotation, not that they keep their first one.
    EXPECT_LT(engine::math::Angle(head.transform().rotation(), tail.transform().rotation()), 1.f);

    // Joined to the world, a body stays where it is.
    GameObject& lamp = Object("Lamp", {20, 5, 0});
    lamp.AddComponent<engine::Rigidbody>();
    lamp.AddComponent<engine::SphereCollider>();
    // With no connectedBody the joint holds the body to the world. Gravity is on, so without the
    // joint the lamp would drop about 5 units in the second that follows.
    lamp.AddComponent<engine::FixedJoint>();
    FixedSteps(50);
    ExpectNear(lamp.transform().position(), {20, 5, 0}, 0.02f);
}

TEST_F(PhysicsFixture, CollidersUnderABodyMoveWithIt) {
    GameObject& cart = Object("Cart", {0, 0, 0});
    auto& body = cart.AddComponent<engine::Rigidbody>();
    body.useGravity = false;
    GameObject& wheel = e->CreateGameObject("Wheel", &cart.transform());
    wheel.transform().setLocalPosition({0, 0, 2});
    auto& wheelCollider = wheel.AddComponent<engine::SphereCollider>();
    FixedSteps(1);
    // The wheel has no Rigidbody of its own; its collider belongs to the one on its parent, and
    // the ray hit below names that body as well.
    EXPECT_EQ(wheelCollider.attachedRigidbody(), &body);
    auto hit = Physics::Raycast({0, 0, -5}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &wheelCollider);
    EXPECT_EQ(hit->rigidbody.get(), &body);
    body.setVelocity({0, 0, 5});
    FixedSteps(50);
    // After one second at speed 5 the wheel's centre is at z = 7, which is 12 from the ray's
    // start, less the radius of 0.5: 11.5.
    EXPECT_NEAR(Physics::Raycast({0, 0, -5}, {0, 0, 1})->distance, 5 + 5 + 2 - 0.5f, 0.01f);

    // Without its body the wheel is a collider of its own, and a falling ball lands on it.
    body.setEnabled(false);
    EXPECT_EQ(wheelCollider.attachedRigidbody(), nullptr);
    // The ball is placed exactly over the wheel, which stopped at z = 7, so it comes to rest on
    // top without rolling off, at the sum of the radii, 0.5 + 0.5.
    GameObject& ball = Object("Ball", {0, 3, 7});
    ball.AddComponent<engine::Rigidbody>();
    ball.AddComponent<engine::SphereCollider>().radius = 0.5f;
    FixedSteps(100);
    EXPECT_NEAR(ball.transform().position().y, 1.f, 0.05f);
}

}  // namespace
