// What the window leaves out of a frame: boxes against a camera's frustum, the level of detail a terrain chunk
// is drawn at, and the skirts that keep neighbouring chunks of different detail from showing gaps.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/display/Frustum.h"
#include "engine/display/WorldMesh.h"
#include "engine/physics/Terrain.h"
#include "engine/services/Log.h"

namespace {

using engine::Bounds;
using engine::Matrix4;
using engine::Vector3;
using engine::display::Frustum;
using Side = engine::display::Frustum::Side;

// A camera at the origin looking along +z with a 90° vertical field, a square view, from 1 to 100 metres:
// at depth d the frustum spans -d to d across and up.
Frustum StraightAhead() {
    return Frustum(glm::perspectiveLH_NO(glm::radians(90.f), 1.f, 1.f, 100.f));
}

TEST(Culling, BoxesAgainstTheFrustum) {
    const Frustum frustum = StraightAhead();
    const struct {
        const char* what;
        Bounds box;
        Side side;
    } cases[] = {
        {"ahead, well inside", {{0, 0, 50}, {2, 2, 2}}, Side::Inside},
        {"behind the eye", {{0, 0, -10}, {2, 2, 2}}, Side::Outside},
        {"between the eye and the near plane", {{0, 0, 0.4f}, {0.2f, 0.2f, 0.2f}}, Side::Outside},
        {"beyond the far plane", {{0, 0, 110}, {5, 5, 5}}, Side::Outside},
        {"left of the left plane", {{-40, 0, 20}, {5, 5, 5}}, Side::Outside},
        {"above the top plane", {{0, 40, 20}, {5, 5, 5}}, Side::Outside},
        {"across the left plane", {{-20, 0, 20}, {2, 2, 2}}, Side::Straddling},
        {"across the far plane", {{0, 0, 100}, {2, 2, 2}}, Side::Straddling},
        {"across the near plane", {{0, 0, 1}, {0.5f, 0.5f, 0.5f}}, Side::Straddling},
        {"around the whole frustum", {{0, 0, 50}, {500, 500, 500}}, Side::Straddling},
        {"a flat chunk under the eye, ahead of it", {{0, -5, 40}, {16, 0, 16}}, Side::Inside},
        {"a flat chunk under the eye, reaching behind it", {{0, -5, 10}, {16, 0, 16}}, Side::Straddling},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frustum.Classify(c.box), c.side) << c.what;
        EXPECT_EQ(frustum.Sees(c.box), c.side != Side::Outside) << c.what;
    }
}

TEST(Culling, TheFrustumFollowsTheCameraAndAMovedBoxItsModel) {
    // Turned to look along +x from (100, 0, 0): a box ahead of it is seen, the box the straight camera saw is not.
    const Matrix4 pose = glm::translate(Matrix4(1.f), Vector3(100, 0, 0)) *
                         glm::rotate(Matrix4(1.f), glm::radians(90.f), Vector3(0, 1, 0));
    const Frustum turned(glm::perspectiveLH_NO(glm::radians(90.f), 1.f, 1.f, 100.f) * glm::inverse(pose));
    EXPECT_EQ(turned.Classify({{150, 0, 0}, {2, 2, 2}}), Side::Inside);
    EXPECT_EQ(turned.Classify({{0, 0, 50}, {2, 2, 2}}), Side::Outside);

    // A unit box turned 45° about y and stretched: the world box holds its corners exactly.
    const Matrix4 model = glm::translate(Matrix4(1.f), Vector3(1, 2, 3)) *
                          glm::rotate(Matrix4(1.f), glm::radians(45.f), Vector3(0, 1, 0)) *
                          glm::scale(Matrix4(1.f), Vector3(2, 4, 2));
    const Bounds world = engine::display::TransformBounds({{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, model);
    EXPECT_NEAR(glm::distance(world.center, Vector3(1, 2, 3)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(world.extents, Vector3(std::sqrt(2.f), 2.f, std::sqrt(2.f))), 0.f, 1e-5f);
}

class WorldMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        e = std::make_unique<engine::Engine>();
    }
    void TearDown() override { e.reset(); }

    // Two chunks by two of a bumpy field (and a last, narrower row and column: 70 cells do not split in 32s).
    engine::Terrain& MakeTerrain() {
        engine::GameObject& g = e->CreateGameObject("Terrain");
        g.transform().setPosition({-10, 2, 5});
        auto& terrain = g.AddComponent<engine::Terrain>();
        terrain.terrainData = engine::TerrainData::FromFunction(71, {140, 20, 140}, [](float x01, float z01) {
            return 8.f + 4.f * std::sin(x01 * 13.f) * std::cos(z01 * 9.f) + 2.f * std::sin((x01 - z01) * 37.f);
        });
        return terrain;
    }

    std::unique_ptr<engine::Engine> e;
};

// The height of a level's surface over a point on a chunk's edge: the edge's triangle side through the two
// kept samples around it.
float EdgeSurface(int level, int from, int to, int i, auto height) {
    const int step = 1 << level;
    const int a = from + (i - from) / step * step, b = std::min(a + step, to);
    if (a == i || a == b) return height(i);
    const float t = float(i - a) / float(b - a);
    return height(a) + t * (height(b) - height(a));
}

TEST_F(WorldMeshTest, ChunksCoverTheTerrainAndTheirSkirtsCloseEveryGapBetweenLevels) {
    engine::Terrain& terrain = MakeTerrain();
    const engine::TerrainData& data = terrain.terrainData;
    const engine::display::WorldMesh mesh = engine::display::BuildWorldMesh(terrain, {});
    ASSERT_EQ(mesh.chunks.size(), 9u);  // 32, 32 and 6 cells on each side
    const Vector3 origin = terrain.GetPosition();

    std::size_t finestTriangles = 0;
    for (const auto& chunk : mesh.chunks) {
        for (int level = 1; level < engine::display::kDetailLevels; ++level)
            EXPECT_GE(chunk.error[std::size_t(level)], chunk.error[std::size_t(level - 1)]);
        EXPECT_EQ(chunk.error[0], 0.f);
        EXPECT_GT(chunk.error.back(), 0.f) << "a bumpy field loses height at the coarsest level";
        // The finest level: two triangles a cell, on the heightmap's own samples.
        const auto& fine = chunk.ground[0];
        for (std::uint32_t k = fine.first; k < fine.first + fine.count; ++k) {
            const Vector3 p = mesh.vertices[mesh.indices[k]].position - origin;
            const float x = p.x / 2.f, z = p.z / 2.f;  // 2 m cells
            if (std::abs(x - std::round(x)) > 1e-3f || std::abs(z - std::round(z)) > 1e-3f) continue;
            const float h = data.GetHeight(int(std::round(x)), int(std::round(z)));
            if (p.y >= h - 1e-3f) continue;  // on the surface, else a skirt's lowered vertex
            EXPECT_GT(h - p.y, 0.09f) << "a skirt hangs at least its margin";
        }
        finestTriangles += fine.count / 3;
    }
    EXPECT_GE(finestTriangles, 70u * 70u * 2u) << "every cell drawn at the finest level, skirts besides";

    // Along the edge between two chunks, whatever levels meet there, each side's skirt reaches down to the other
    // side's surface. A skirt's depth is how far its lowest vertex hangs under an edge sample.
    auto lowestUnder = [&](float wx, float wz, std::size_t chunk) {
        float lowest = 1e9f;
        for (const auto& r : mesh.chunks[chunk].ground)
            for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
                const Vector3 p = mesh.vertices[mesh.indices[k]].position;
                if (std::abs(p.x - wx) < 1e-3f && std::abs(p.z - wz) < 1e-3f) lowest = std::min(lowest, p.y);
            }
        return lowest;
    };
    // The edge at sample x = 32 between chunk 0 (samples 0 to 32) and chunk 1 (32 to 64), z from 0 to 32.
    auto height = [&](int z) { return data.GetHeight(32, z); };
    const float wx = origin.x + 64.f, wz = origin.z + 2.f;  // the edge's sample z = 1, away from the corners
    const float depthLeft = origin.y + height(1) - lowestUnder(wx, wz, 0);
    const float depthRight = origin.y + height(1) - lowestUnder(wx, wz, 1);
    EXPECT_GT(depthLeft, 0.1f);
    EXPECT_GT(depthRight, 0.1f);
    for (int z = 0; z <= 32; ++z)
        for (int a = 0; a < engine::display::kDetailLevels; ++a)
            for (int b = 0; b < engine::display::kDetailLevels; ++b) {
                const float left = EdgeSurface(a, 0, 32, z, height), right = EdgeSurface(b, 0, 32, z, height);
                EXPECT_LE(left - depthLeft, right + 1e-4f) << "z " << z << ", levels " << a << " and " << b;
                EXPECT_LE(right - depthRight, left + 1e-4f) << "z " << z << ", levels " << a << " and " << b;
            }
}

TEST_F(WorldMeshTest, DistantChunksAreDrawnCoarserAndNearOnesInFull) {
    engine::Terrain& terrain = MakeTerrain();
    const engine::display::WorldMesh mesh = engine::display::BuildWorldMesh(terrain, {});
    const auto& chunk = mesh.chunks[4];  // the middle one
    const float pixelsPerMetre = 1000.f;
    const Vector3 centre = chunk.bounds.center;
    const struct {
        Vector3 eye;
        int level;
    } cases[] = {
        {centre, 0},                                                                        // inside it
        {centre + Vector3(0, 0, chunk.bounds.extents.z + 1.f), 0},                          // next to it
        {centre + Vector3(0, 0, chunk.bounds.extents.z + chunk.error.back() * 500.f + 1), 3},  // far enough
    };
    for (const auto& c : cases) EXPECT_EQ(engine::display::DetailLevelFor(chunk, c.eye, pixelsPerMetre, 2.f), c.level);
    // The level never falls as the eye moves away.
    int last = 0;
    for (float d = 0; d < chunk.error.back() * 600.f + 200.f; d += 5.f) {
        const int level = engine::display::DetailLevelFor(chunk, centre + Vector3(d, 0, 0), pixelsPerMetre, 2.f);
        EXPECT_GE(level, last);
        last = level;
    }
    EXPECT_EQ(last, engine::display::kDetailLevels - 1);
}

}  // namespace
