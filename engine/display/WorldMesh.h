#pragma once
// The terrain and its painted trees as one static mesh, cut into square chunks so that a frame draws only the
// chunks its camera sees. Each chunk holds its ground at several levels of detail (every sample, every second,
// fourth, eighth), with the largest height error of each, and skirts: strips hanging below its inner edges that
// hide the gaps where neighbouring chunks of different detail meet. The finest level is the terrain collider's
// own triangulation. A chunk's trees follow its ground in the index list.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/display/GlMesh.h"
#include "engine/physics/Bounds.h"

namespace engine {
class Terrain;
}

namespace engine::display {

// Multiplies the ground colour of a terrain at a world point; empty: no tint.
using GroundTint = std::function<Vector3(const Terrain& terrain, Vector3 world)>;

inline constexpr int kChunkCells = 32;   // heightmap cells along a chunk's side (the last ones may be fewer)
inline constexpr int kDetailLevels = 4;  // level l takes every (2^l)th sample

struct WorldChunk {
    Bounds bounds;  // its ground, skirts and trees
    std::array<IndexRange, kDetailLevels> ground;
    // The largest distance, in metres, between level l's surface and the heightmap's samples; never smaller
    // at a coarser level.
    std::array<float, kDetailLevels> error{};
    IndexRange trees;
};

struct WorldMesh {
    std::vector<LitVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<WorldChunk> chunks;
};

WorldMesh BuildWorldMesh(const Terrain& terrain, const GroundTint& tint);

// The coarsest level of the chunk whose error, seen from `eye`, spans at most `maxPixels` pixels, where a
// metre at a distance of one metre spans `pixelsPerMetre` pixels (viewport height / (2 tan(fov / 2))).
int DetailLevelFor(const WorldChunk& chunk, Vector3 eye, float pixelsPerMetre, float maxPixels);

}  // namespace engine::display
