// The world layout asset and the terrain made from it: bad layouts fail naming the file and place; the terrain
// is the same on every run, has its regions, lakes and canyon where the layout puts them, and its painted trees
// stand on dry, gentle ground outside the clearings.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/scene/AssetDatabase.h"
#include "support/TestSupport.h"
#include "world/TerrainGenerator.h"
#include "world/WorldLayout.h"

namespace {

// The id carries no extension. Load takes it as it stands, while code that reads or writes the raw
// file adds ".json" itself.
constexpr const char* kLayoutId = "world/Regions";

// Each test gets its own engine and loads the layout through it. The layout is a const reference,
// so a test that wants other values must change a copy.
class WorldLayoutAsset : public ::testing::Test {
protected:
    // Must stay declared before layout: members are initialised in declaration order, and layout's
    // initialiser already calls into this engine.
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    const WorldLayout& layout = *e->assets().Load<WorldLayout>(kLayoutId);
};

TEST(WorldLayoutData, BadLayoutsFailNamingTheFileAndThePlace) {
    // The raw JSON is read instead of a loaded WorldLayout, because the cases need to write values
    // and types that a WorldLayout would not accept or could not hold. The lambda returns by
    // value, so the document outlives the engine that read it.
    const engine::Json good = [] {
        auto e = test::MakeEngine();
        return e->assets().ReadJson(std::string(kLayoutId) + ".json");
    }();
    struct Case {
        const char* name;
        std::function<void(engine::Json&)> corrupt;
        // A substring of the expected error, beginning with the path of the offending member
        // inside the JSON.
        std::string message;
    };
    // The edits lean on the real layout's contents. They need four regions, two lakes and a
    // canyon, and "region twice" needs Evergreen_Glade to be an earlier entry than index 3, since
    // the error is expected at the second occurrence. Changing the asset can therefore break a
    // case without the loader having changed.
    const Case cases[] = {
        {"grid too small", [](engine::Json& j) { j["resolution"] = 1; }, "/resolution: the grid needs"},
        {"flat size", [](engine::Json& j) { j["size"][1] = 0; }, "/size: the terrain's size must be positive"},
        {"three regions", [](engine::Json& j) { j["regions"].erase(3); },
         "/regions: the world has exactly four regions"},
        {"unknown region", [](engine::Json& j) { j["regions"][2]["name"] = "Moon"; },
         "/regions/2/name: \"Moon\" is not one of the four regions"},
        {"region twice", [](engine::Json& j) { j["regions"][3]["name"] = "Evergreen_Glade"; },
         "/regions/3/name: region \"Evergreen_Glade\" is listed twice"},
        {"region outside", [](engine::Json& j) { j["regions"][1]["max"][0] = 600; },
         "/regions/1/min: a region must lie inside the terrain"},
        {"region inside out", [](engine::Json& j) { j["regions"][0]["max"] = {0, 0}; },
         "/regions/0/max: a region's max must lie beyond its min"},
        {"dry lake", [](engine::Json& j) { j["lakes"][1]["waterLevel"] = 5; },
         "/lakes/1/waterLevel: the water level must lie above the lake's bottom"},
        {"no radius", [](engine::Json& j) { j["lakes"][0]["radius"] = 0; },
         "/lakes/0/radius: the radius must be positive"},
        {"thin canyon", [](engine::Json& j) { j["canyons"][0]["width"] = -1; }, "/canyons/0/width"},
        {"trees without kinds", [](engine::Json& j) { j["treePrototypes"] = engine::Json::array(); },
         "/treePrototypes: regions with trees need at least one tree prototype"},
        {"too many candidates", [](engine::Json& j) { j["treeSpacing"] = 0.1; },
         "/treeSpacing: the tree spacing gives more"},
        {"unknown member", [](engine::Json& j) { j["lakez"] = engine::Json::array(); }, "/lakez: unknown field"},
        {"wrong type", [](engine::Json& j) { j["regions"][0]["height"] = "high"; },
         "/regions/0/height: expected a number"},
    };
    for (const Case& c : cases) {
        test::TempDir assets;
        // A fresh copy for each case, so that one corruption never hides or triggers the error of
        // another.
        engine::Json j = good;
        c.corrupt(j);
        test::WriteFile(assets / "world/Regions.json", j.dump());
        // The engine is pointed at the temporary folder, so the load finds the corrupted file and
        // not the real one.
        auto e = test::MakeEngine({.assetsFolder = assets.path()});
        try {
            e->assets().Load<WorldLayout>(kLayoutId);
            // Reached only when the load did not throw. The failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const engine::LoadError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("Regions.json"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        }
    }
}

TEST_F(WorldLayoutAsset, TheSameLayoutGivesTheSameTerrainAndAnotherSeedAnotherOne) {
    // Two separate generators are used, so state left in one of them cannot make the results
    // agree.
    const engine::TerrainData first = TerrainGenerator(layout).Generate();
    const engine::TerrainData second = TerrainGenerator(layout).Generate();
    ASSERT_EQ(first.heightmapResolution(), layout.resolution);
    // Folded into one flag, so a mismatch gives a single failure instead of one for each sample.
    bool same = true;
    for (int z = 0; z < layout.resolution; ++z)
        for (int x = 0; x < layout.resolution; ++x) same = same && first.GetHeight(x, z) == second.GetHeight(x, z);
    EXPECT_TRUE(same);
    // Fatal on a mismatch, because the loop below indexes both lists by the first one's size.
    ASSERT_EQ(first.treeInstances.size(), second.treeInstances.size());
    for (std::size_t i = 0; i < first.treeInstances.size(); ++i)
        EXPECT_EQ(first.treeInstances[i].position, second.treeInstances[i].position) << i;

    WorldLayout reseeded = layout;
    reseeded.seed += 1;
    const engine::TerrainData other = TerrainGenerator(reseeded).Generate();
    int differing = 0;
    // Looks at every eighth sample in both directions. More than 100 must differ, so the grid
    // needs at least 81 samples a side: 81 gives 11 x 11 = 121 looked at, 80 gives only 100.
    for (int z = 0; z < layout.resolution; z += 8)
        for (int x = 0; x < layout.resolution; x += 8) differing += other.GetHeight(x, z) != first.GetHeight(x, z);
    EXPECT_GT(differing, 100);
}

// The heightmap keeps the noise cells of a row between samples: it must be the formula's height at every
// sample, to the bit.
TEST_F(WorldLayoutAsset, TheHeightmapIsTheFormulasHeightAtEverySample) {
    const TerrainGenerator g(layout);
    const engine::TerrainData generated = g.Generate();
    // FromFunction hands over coordinates as fractions of the terrain, so they are scaled by its
    // size before Height sees them.
    const engine::TerrainData pointwise = engine::TerrainData::FromFunction(
        layout.resolution, layout.size, [&](float x01, float z01) { return g.Height(x01 * layout.size.x, z01 * layout.size.z); });
    int differing = 0;
    for (int z = 0; z < layout.resolution; ++z)
        for (int x = 0; x < layout.resolution; ++x) differing += generated.GetHeight(x, z) != pointwise.GetHeight(x, z);
    EXPECT_EQ(differing, 0);
}

TEST_F(WorldLayoutAsset, RegionsLakesAndTheCanyonShapeTheGround) {
    const TerrainGenerator g(layout);
    for (const RegionLayout& r : layout.regions) {
        // A point well inside the region, clear of its lakes and the canyon.
        const engine::Vector2 inside = r.min + (r.max - r.min) * engine::Vector2{0.3f, 0.3f};
        EXPECT_EQ(g.RegionAt(inside.x, inside.y), r.world()) << r.name;
        // The noise may move the ground by up to the region's roughness either way; the extra 1e-3
        // absorbs float rounding.
        EXPECT_NEAR(g.Height(inside.x, inside.y), r.height, r.roughness + 1e-3f) << r.name;
    }
    for (const LakeLayout& lake : layout.lakes) {
        EXPECT_NEAR(g.Height(lake.center.x, lake.center.y), lake.bottom, 1e-3f);
        EXPECT_GT(g.Height(lake.center.x + lake.radius + 1.f, lake.center.y), lake.waterLevel) << "a dry shore";
    }
    const auto volumes = g.WaterVolumes();
    ASSERT_EQ(volumes.size(), layout.lakes.size());
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        // A volume is stored as centre and full size, so its surface is the centre plus half the
        // height: centre 10 and height 4 put the water at 12 and the underside at 8.
        EXPECT_FLOAT_EQ(volumes[i].center.y + volumes[i].size.y / 2.f, layout.lakes[i].waterLevel);
        // The underside must lie strictly below the lake bed, so the water reaches the ground even
        // at the deepest point.
        EXPECT_LT(volumes[i].center.y - volumes[i].size.y / 2.f, layout.lakes[i].bottom);
    }
    const CanyonLayout& canyon = layout.canyons.at(0);
    const engine::Vector2 middle = (canyon.from + canyon.to) * 0.5f;
    // Steps a full width from the middle along z only, which leaves the canyon only if it does not
    // run mainly along z.
    const engine::Vector2 rim = middle + engine::Vector2{0.f, canyon.width};
    // Allows 4 units of slack: a canyon 30 deep must show a drop of more than 26.
    EXPECT_GT(g.Height(rim.x, rim.y) - g.Height(middle.x, middle.y), canyon.depth - 4.f);
}

TEST_F(WorldLayoutAsset, PaintedTreesStandOnDryGentleGroundOutsideTheClearings) {
    const TerrainGenerator g(layout);
    const engine::TerrainData terrain = g.Generate();
    // Without trees the loop below would check nothing and pass.
    ASSERT_FALSE(terrain.treeInstances.empty());
    EXPECT_FALSE(terrain.FirstBadTreeInstance().has_value());
    // Indexed by the numeric value of WorldName, which must therefore stay within 0 to 3.
    int perRegion[4] = {0, 0, 0, 0};
    for (const engine::TreeInstance& tree : terrain.treeInstances) {
        // Tree positions are fractions of the terrain's size. The vector's y holds the world z.
        const engine::Vector2 at{tree.position.x * layout.size.x, tree.position.z * layout.size.z};
        // Compared with the surface of the generated heightmap, not with the formula's Height,
        // which can differ between samples.
        EXPECT_NEAR(tree.position.y * layout.size.y, terrain.SurfaceHeight(at.x, at.y), 1e-3f);
        EXPECT_LE(g.SlopeDegrees(at.x, at.y), layout.maxTreeSlope);
        for (const LakeLayout& lake : layout.lakes) EXPECT_GE(glm::length(at - lake.center), lake.radius);
        for (const ClearingLayout& c : layout.clearings) EXPECT_GE(glm::length(at - c.center), c.radius);
        ++perRegion[static_cast<int>(g.RegionAt(at.x, at.y))];
    }
    const int deepwood = perRegion[static_cast<int>(WorldName::Deepwood_Forest)];
    for (int r = 0; r < 4; ++r) {
        EXPECT_GT(perRegion[r], 0) << kWorldNameIds[static_cast<std::size_t>(r)];
        if (r != static_cast<int>(WorldName::Deepwood_Forest)) {
            // Compares plain tree counts, not trees per area, so resizing a region in the layout
            // can change the outcome too.
            EXPECT_GT(deepwood, perRegion[r]) << "the forest is densest";
        }
    }
}

}  // namespace
