// Terrain data, height sampling and its agreement with the terrain collider, tree placement, and terrain data in
// scene files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>


#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "support/TestSupport.h"

namespace {

using engine::Physics;
using engine::TerrainData;
using engine::Vector3;

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>();
    }
    void TearDown() override { e.reset(); }

    engine::Terrain& MakeTerrain(const TerrainData& data, const Vector3& position) {
        engine::GameObject& g = e->CreateGameObject("Terrain");
        g.transform().setPosition(position);
        auto& terrain = g.AddComponent<engine::Terrain>();
        terrain.terrainData = data;
        g.AddComponent<engine::TerrainCollider>();
        return terrain;
    }

    std::unique_ptr<engine::Engine> e;
};

// A bumpy field: hills of a few metres with a different slope in every cell.
float Bumps(float x01, float z01) {
    return 5.f + 3.f * std::sin(x01 * 17.f) * std::cos(z01 * 11.f) + 1.5f * std::sin((x01 + z01) * 41.f);
}

TEST_F(TerrainTest, ADownwardRayHitsTheColliderAtTheSampledHeightEverywhere) {
    const Vector3 origin{-20, 3, -10};
    auto& terrain = MakeTerrain(TerrainData::FromFunction(33, {64, 10, 48}, Bumps), origin);
    int checked = 0;
    for (float x = -19.9f; x < 44; x += 0.73f)
        for (float z = -9.9f; z < 38; z += 0.61f) {
            auto hit = Physics::Raycast({x, 50, z}, {0, -1, 0});
            ASSERT_TRUE(hit) << x << ", " << z;
            ASSERT_EQ(hit->collider.get(), terrain.GetComponent<engine::TerrainCollider>().get());
            ASSERT_NEAR(hit->point.y, origin.y + terrain.SampleHeight({x, 0, z}), 1e-3f) << x << ", " << z;
            ASSERT_GT(hit->normal.y, 0.f);
            ++checked;
        }
    EXPECT_GT(checked, 5000);
    // At the samples themselves the height is the data's.
    for (int i = 0; i < 33; i += 4) {
        const float x = origin.x + 64.f * float(i) / 32.f, z = origin.z + 48.f * float(32 - i) / 32.f;
        EXPECT_NEAR(terrain.SampleHeight({x, 0, z}), terrain.terrainData.GetHeight(i, 32 - i), 1e-4f);
    }
}

TEST_F(TerrainTest, SamplingClampsToTheEdgesAndRaysFromBelowPassThrough) {
    const Vector3 origin{0, -2, 0};
    auto& terrain = MakeTerrain(TerrainData::FromFunction(9, {16, 4, 16}, [](float x01, float) { return 4 * x01; }),
                                origin);
    EXPECT_NEAR(terrain.SampleHeight({-5, 0, 8}), 0.f, 1e-5f);
    EXPECT_NEAR(terrain.SampleHeight({30, 0, 8}), 4.f, 1e-5f);
    EXPECT_NEAR(terrain.SampleHeight({8, 100, 8}), 2.f, 1e-5f) << "the height is measured from the terrain's own y";
    EXPECT_FALSE(Physics::Raycast({8, -10, 8}, {0, 1, 0})) << "the surface has no underside";
    EXPECT_FALSE(Physics::Raycast({30, 50, 8}, {0, -1, 0})) << "nothing beyond the edge";
    auto hit = Physics::Raycast({8, 50, 8}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.f, 1e-3f);
    const Vector3 n = engine::math::Normalized({-0.25f, 1, 0});  // rises 4 over 16 along x
    EXPECT_NEAR(engine::math::Angle(hit->normal, n), 0.f, 0.1f);
}

TEST_F(TerrainTest, InterpolationAndNormalsOfTheData) {
    const TerrainData plane = TerrainData::FromFunction(5, {8, 10, 8}, [](float x01, float z01) {
        return 2.f + 4.f * x01 + 2.f * z01;  // rises 0.5 per metre along x and 0.25 along z
    });
    EXPECT_NEAR(plane.GetInterpolatedHeight(0.5f, 0.5f), 5.f, 1e-4f);
    EXPECT_NEAR(plane.GetInterpolatedHeight(0.3f, 0.9f), 2 + 1.2f + 1.8f, 1e-4f);
    EXPECT_NEAR(plane.SurfaceHeight(2.4f, 7.2f), 2 + 1.2f + 1.8f, 1e-4f) << "on a plane both agree";
    const Vector3 expected = engine::math::Normalized({-0.5f, 1, -0.25f});
    for (float t : {0.f, 0.37f, 1.f}) EXPECT_LT(engine::math::Angle(plane.GetInterpolatedNormal(t, 1 - t), expected), 0.01f);
    EXPECT_NEAR(plane.GetNormalizedHeight(4, 4), 0.8f, 1e-6f);
    EXPECT_NEAR(plane.GetHeight(99, -3), plane.GetHeight(4, 0), 1e-6f) << "indices are clamped";

    TerrainData d;
    EXPECT_THROW(d.SetHeights(3, std::vector<float>(8, 0.f)), std::invalid_argument);
    EXPECT_THROW(d.SetHeights(1, {0.f}), std::invalid_argument);
    EXPECT_THROW(d.SetHeights(2, {0.f, 0.f, NAN, 0.f}), std::invalid_argument);
    EXPECT_THROW(d.SetSize({0, 1, 1}), std::invalid_argument);
    EXPECT_THROW(TerrainData::FromFunction(5000, {1, 1, 1}, nullptr), std::invalid_argument);
}

TEST_F(TerrainTest, TreesStandOnTheirNormalizedPositions) {
    auto& terrain = MakeTerrain(TerrainData::FromFunction(3, {100, 20, 50}, nullptr), {10, 1, 20});
    terrain.terrainData.treePrototypes = {{"Pine"}};
    terrain.terrainData.treeInstances = {{0, {0.5f, 0.25f, 1.f}}};
    EXPECT_EQ(terrain.TreeWorldPosition(terrain.terrainData.treeInstances[0]), Vector3(60, 6, 70));
    EXPECT_FALSE(terrain.terrainData.FirstBadTreeInstance());
    terrain.terrainData.treeInstances.push_back({1, {0, 0, 0}});
    EXPECT_EQ(terrain.terrainData.FirstBadTreeInstance(), 1u);
}

TEST_F(TerrainTest, AControllerLandsOnTheBumpySurface) {
    auto& terrain = MakeTerrain(TerrainData::FromFunction(33, {64, 10, 48}, Bumps), {0, 0, 0});
    engine::GameObject& wolf = e->CreateGameObject("Wolf");
    wolf.transform().setPosition({30, 20, 20});
    auto& cc = wolf.AddComponent<engine::CharacterController>();
    cc.center = {0, 1, 0};
    for (int i = 0; i < 60 && !cc.isGrounded(); ++i) cc.Move({0, -0.5f, 0});
    ASSERT_TRUE(cc.isGrounded());
    const float ground = terrain.SampleHeight(wolf.transform().position());
    EXPECT_GE(wolf.transform().position().y, ground);
    EXPECT_LT(wolf.transform().position().y, ground + 0.5f);
    for (int i = 0; i < 50; ++i) cc.Move({0.1f, -0.1f, 0});
    EXPECT_GE(wolf.transform().position().y, terrain.SampleHeight(wolf.transform().position()))
        << "it walks on the surface, never under it";
}

// ---- scene data ----

class TerrainDataFileTest : public ::testing::Test {
protected:
    test::TempDir dir;  // outlives the engine
    std::unique_ptr<engine::Engine> e;
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>(engine::EngineOptions{.assetsFolder = dir.path()});
    }
    void Scene(const std::string& data) {
        test::WriteFile(dir / "scenes/Field.json", R"({"objects": [{"name": "Field", "components": [
            {"type": "Terrain", "terrainData": )" + data + R"(}, {"type": "TerrainCollider"}]}]})");
        e->scenes().LoadScene("Field");
    }
};

TEST_F(TerrainDataFileTest, InlineHeightsAndTreesLoad) {
    Scene(R"({"size": [4, 2, 4], "heights": [[0, 0, 0], [0, 0.5, 1], [0, 0, 0]],
              "treePrototypes": [{"prefab": "Pine"}, {"prefab": "Oak"}],
              "treeInstances": [{"prototypeIndex": 1, "position": [0.5, 0, 0.5], "heightScale": 1.5}]})");
    auto terrain = e->Find("Field")->GetComponent<engine::Terrain>();
    ASSERT_TRUE(terrain);
    EXPECT_EQ(terrain->terrainData.heightmapResolution(), 3);
    EXPECT_NEAR(terrain->SampleHeight({2, 0, 2}), 1.f, 1e-5f);
    EXPECT_NEAR(terrain->SampleHeight({4, 0, 2}), 2.f, 1e-5f);
    ASSERT_EQ(terrain->terrainData.treeInstances.size(), 1u);
    EXPECT_EQ(terrain->terrainData.treePrototypes[1].prefab, "Oak");
    EXPECT_FLOAT_EQ(terrain->terrainData.treeInstances[0].heightScale, 1.5f);
    auto hit = Physics::Raycast({3.9f, 10, 2}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1.95f, 1e-3f);
}

TEST_F(TerrainDataFileTest, BadDataFailsNamingTheFileAndThePlace) {
    struct Case {
        const char* data;
        const char* where;
    };
    const Case cases[] = {
        {R"({"heights": [[0, 0], [0]]})", "/heights/1"},
        {R"({"heightmapResolution": 3, "heights": [[0, 0], [0, 0]]})", "/heights"},
        {R"({"heights": [[0, 0], [0, 1.5]]})", "/heights/1/1"},
        {R"({"heights": [[0]]})", "/heights"},
        {R"({"heightmapResolution": 1})", "/heightmapResolution"},
        {R"({"size": [0, 1, 1]})", "/size"},
        {R"({"treePrototypes": [{"prefab": "Pine"}], "treeInstances": [{"prototypeIndex": 1}]})",
         "/treeInstances/0/prototypeIndex"},
        {R"({"treePrototypes": [{"prefab": "Pine"}], "treeInstances": [{"position": [2, 0, 0]}]})",
         "/treeInstances/0/position"},
        {R"({"hills": 3})", "/hills"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        try {
            Scene(c.data);
            ADD_FAILURE() << "loaded";
        } catch (const engine::LoadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Field.json"), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("/objects/0/components/0/terrainData") + c.where), std::string::npos)
                << message;
        }
    }
}

}  // namespace
