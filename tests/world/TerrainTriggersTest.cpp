// The ground's helpers: cliff volumes switch slope mode for pack members only, painted trees become obstacles
// with colliders (on a small terrain of the test's own, and on the world's), the world's ground tells its
// regions, and the world's edge keeps the pack on the ground.

#include <gtest/gtest.h>

#include <memory>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/services/JsonText.h"
#include "world/CliffTrigger.h"
#include "world/TerrainInfo.h"
#include "world/TerrainTreesConverter.h"

namespace {

using engine::Vector3;

// Puts animals on the ground of the world scene, runs a few frames so that physics and triggers
// respond, and reads the outcome from the level or from the animal's body. Volume builds a trigger
// box and Enter moves an animal into it; the cliff tests then watch the level's single
// rotateWithSlope flag, which keeps its last value until another volume changes it. The converter
// test at the end uses no scene: it builds a small terrain in an engine of its own, where expected
// positions can be worked out by hand.
class WorldGround : public packtest::PackWorld {
protected:
    // A cliff volume of 4 × 4 × 4 at (x, z) on the ground.
    engine::GameObject& Volume(float x, float z, bool enter) {
        engine::GameObject& v = e->CreateGameObject(enter ? "SlopeOn" : "SlopeOff");
        v.setLayer(engine::NameToLayer("Ignore Raycast").value());
        v.transform().setPosition(OnGround(x, z));
        auto& box = v.AddComponent<engine::BoxCollider>();
        box.size = {4.f, 4.f, 4.f};
        // As a trigger the box reports an animal inside it without pushing it out.
        box.isTrigger = true;
        // The direction is set before any frame runs, so the trigger never acts with a default
        // value.
        v.AddComponent<CliffTrigger>().enter = enter;
        return v;
    }
    // The animal put into the volume until a physics step has run.
    void Enter(Animal& animal, const engine::GameObject& volume) {
        // Only x and z come from the volume; the height is taken from the ground, so the animal
        // stands in the box.
        const Vector3 at = volume.transform().position();
        Place(animal, OnGround(at.x, at.z));
        e->RunFrames(2);
    }
};

TEST_F(WorldGround, ACliffVolumeSetsSlopeModeWhenAPackMemberEntersIt) {
    engine::GameObject& on = Volume(100.f, 150.f, true);
    engine::GameObject& off = Volume(110.f, 150.f, false);
    // The stranger is a PredatorAnimal like the leader and the pup, so its cases show that being a
    // wolf is not enough to switch the mode.
    PredatorAnimal& stranger = Spawn<PredatorAnimal>("templates/wolves/WhiteWolf", OnGround(90.f, 140.f));
    stranger.canBuy = true;
    PreyAnimal& deer = Spawn<PreyAnimal>("templates/prey/Deer", OnGround(90.f, 145.f));
    e->Step();
    struct Case {
        const char* who;
        Animal* animal;
        const engine::GameObject* volume;
        bool before, after;
    };
    // Where no change is expected, the flag starts opposite to what the volume would set. The
    // stranger goes into the end volume with true, so a wrongly accepted entry would show as
    // false.
    const Case cases[] = {
        {"the leader into the start", leader.get(), &on, false, true},
        {"the leader into the end", leader.get(), &off, true, false},
        {"the pup into the start", pup.get(), &on, false, true},
        {"a stranger into the end", &stranger, &off, true, true},
        {"a deer into the end", &deer, &off, true, true},
        {"a stranger into the start", &stranger, &on, false, false},
    };
    for (const Case& c : cases) {
        // Everyone first goes back to around (90, 120), clear of the volumes, whose nearest edges
        // are at x 98 and z 148. Each case thus begins with a real entry. The pup stands 2 aside
        // in x and the deer 3 in z.
        for (Animal* a : {static_cast<Animal*>(leader.get()), static_cast<Animal*>(pup.get()),
                          static_cast<Animal*>(&stranger), static_cast<Animal*>(&deer)})
            Place(*a, OnGround(90.f + 2.f * static_cast<float>(a == pup.get()), 120.f + 3.f * static_cast<float>(a == &deer)));
        e->RunFrames(2);
        // Set after the animals have moved back and the frames have run, so nothing in that move
        // can alter the starting value.
        level->rotateWithSlope = c.before;
        Enter(*c.animal, *c.volume);
        EXPECT_EQ(level->rotateWithSlope, c.after) << c.who;
        // Leaving changes nothing.
        Place(*c.animal, OnGround(90.f, 110.f));
        e->RunFrames(2);
        EXPECT_EQ(level->rotateWithSlope, c.after) << c.who << ", after leaving";
    }
    // Two volumes in a row: the second one's value stays.
    level->rotateWithSlope = false;
    // The flag goes from false to true and back to false; the leader's first case in the table
    // covers the switch to true.
    Enter(*leader, on);
    Enter(*leader, off);
    EXPECT_FALSE(level->rotateWithSlope);
}

// The world places cliff volumes on the ridge's flanks and around the canyon: walking up onto the ridge turns
// slope mode on, walking back down off it.
TEST_F(WorldGround, TheWorldsCliffVolumesTurnSlopeModeOnOverTheRidgeAndOffBelowIt) {
    level->rotateWithSlope = false;
    // The leader is set down at each stop and not walked there, so a volume takes effect only if
    // it covers one of the stops. Changing these z values, or moving a volume in the scene, can
    // make the path miss it.
    for (const float z : {200.f, 215.f, 222.f, 230.f, 242.f, 260.f}) {
        Place(*leader, OnGround(380.f, z));
        e->RunFrames(2);
    }
    EXPECT_TRUE(level->rotateWithSlope) << "up on the ridge";
    // The last volume entered decides, so the way back must end with one that turns the mode off.
    for (const float z : {242.f, 230.f, 222.f, 210.f}) {
        Place(*leader, OnGround(380.f, z));
        e->RunFrames(2);
    }
    EXPECT_FALSE(level->rotateWithSlope) << "back in the forest";
}

TEST_F(WorldGround, TheWorldsGroundTellsItsRegionsAndItsTreesStandWherePaintedWithColliders) {
    auto terrain = engine::Terrain::activeTerrain();
    auto info = terrain->GetComponent<TerrainInfo>();
    ASSERT_TRUE(info);
    // One point in each quarter of the map: the ids run from low x and low z to high x, then high
    // z, then back to low x.
    EXPECT_EQ(info->WorldIdAt({60.f, 0.f, 60.f}), 0);
    EXPECT_EQ(info->WorldIdAt({400.f, 0.f, 60.f}), 1);
    EXPECT_EQ(info->WorldIdAt({400.f, 0.f, 400.f}), 2);
    EXPECT_EQ(info->WorldIdAt({60.f, 0.f, 400.f}), 3);

    const auto& painted = terrain->terrainData.treeInstances;
    // Keeps the comparison below from passing on a terrain with no painted trees.
    ASSERT_GT(painted.size(), 100u);
    std::size_t trees = 0;
    const int treeLayer = engine::NameToLayer("Tree").value();
    for (std::size_t i = 0; i < terrain->transform().childCount(); ++i) {
        engine::GameObject& child = terrain->transform().GetChild(i).gameObject();
        // The terrain may have other children; only those on the tree layer are counted.
        if (child.layer() != treeLayer) continue;
        const auto capsule = child.GetComponent<engine::CapsuleCollider>();
        ASSERT_TRUE(capsule && !capsule->isTrigger) << child.name();
        // The running count is also the index of the painted tree, so the objects must follow the
        // painted order.
        EXPECT_EQ(child.transform().position(), terrain->TreeWorldPosition(painted[trees])) << trees;
        ++trees;
    }
    EXPECT_EQ(trees, painted.size());
}

TEST_F(WorldGround, TheWorldsEdgeStopsALeaderRunningOffIt) {
    FreezeCamera({20.f, 14.f, 100.f}, -90.f);  // looking along -x, toward the western edge
    Place(*leader, OnGround(6.f, 100.f), -90.f);
    e->Step();
    // Stick forward is taken relative to the camera, which looks along -x, so the leader runs at
    // the edge at x 0.
    leader->joystickDir = {0.f, 1.f};
    e->RunSeconds(4.0);
    const Vector3 p = leader->body().position();
    // From x 6 it has to cover more than 4 units, so a leader that never moved fails here.
    EXPECT_LT(p.x, 2.f) << "it ran up to the edge";
    EXPECT_GT(p.x, 0.f) << "and stays over the terrain";
    EXPECT_NEAR(p.y, Ground(p.x, p.z), 0.3f) << "on the ground";
}

// A terrain of the test's own: two prototypes (the second without a template), three painted trees.
TEST(TreeConverter, EachPaintedTreeWithATemplateBecomesItsObjectWithoutItsActiveChildren) {
    auto e = test::MakeEngine();
    auto tree = std::make_shared<engine::TemplateAsset>();
    tree->id = "test/Tree";
    tree->file = "test";
    // The parser's result is true on an error, so false means the text was read.
    ASSERT_FALSE(engine::ParseJson(R"({"name": "Tree", "layer": "Tree",
        "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 4, "center": [0, 2, 0]}],
        "children": [{"name": "Crown", "components": [{"type": "MeshRenderer"}],
                      "children": [{"name": "Leaves"}]},
                     {"name": "Stump", "active": false, "children": [{"name": "Roots"}]}]})",
                                   tree->root));
    engine::GameObject& ground = e->CreateGameObject("Terrain");
    // An offset on all three axes, so a position that ignored the terrain's own place would fail
    // below.
    ground.transform().setPosition({10.f, 2.f, -4.f});
    auto& terrain = ground.AddComponent<engine::Terrain>();
    terrain.terrainData = engine::TerrainData::FromFunction(3, {20.f, 5.f, 40.f}, [](float, float) { return 0.f; });
    terrain.terrainData.treePrototypes = {{"Pine"}, {"Bush"}};
    // Positions are fractions of the terrain's size. The first tree lies at 0.5 × 20 + 10 = 20,
    // 0.2 × 5 + 2 = 3 and 0.25 × 40 - 4 = 6. The ground is flat at 0, so that 3 comes from the
    // painted height and not from sampling.
    terrain.terrainData.treeInstances = {{0, {0.5f, 0.2f, 0.25f}, 1.2f, 0.8f, 40.f},
                                         {1, {0.1f, 0.f, 0.1f}},
                                         {0, {1.f, 0.f, 1.f}}};
    auto& converter = ground.AddComponent<TerrainTreesConverter>();
    // One template for two prototypes: index 0 gets the tree, index 1 has none.
    converter.TreePrototypes = {tree};
    e->Step();  // the start step converts; the removed parts go at the frame's end

    ASSERT_EQ(ground.transform().childCount(), 2u) << "the bush has no template";
    const Vector3 expected[] = {{20.f, 3.f, 6.f}, {30.f, 2.f, 36.f}};
    // The bush leaves no gap: child 1 is the third painted tree, at (30, 2, 36).
    for (std::size_t i = 0; i < 2; ++i) {
        engine::GameObject& made = ground.transform().GetChild(i).gameObject();
        EXPECT_EQ(made.transform().position(), expected[i]);
        EXPECT_EQ(made.transform().rotation(), engine::math::Identity()) << "the painted tree's turn is not taken";
        EXPECT_EQ(made.transform().localScale(), Vector3(1.f)) << "nor its scales";
        EXPECT_TRUE(made.GetComponent<engine::CapsuleCollider>());
        ASSERT_EQ(made.transform().childCount(), 1u) << "the active crown went with what is under it";
        EXPECT_EQ(made.transform().GetChild(0).gameObject().name(), "Stump");
        EXPECT_EQ(made.transform().GetChild(0).childCount(), 1u) << "an inactive child keeps its own";
    }
}

}  // namespace
