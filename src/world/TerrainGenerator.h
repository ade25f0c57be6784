#pragma once
// Turns a world layout into terrain data: the height at every grid sample, the painted trees, and the water
// volumes of the lakes. Everything follows from the layout and its seed alone (a hash of the seed and the grid
// cell, no library random numbers), so the same layout gives the same world on every machine and every run.
//
// Height at a point: the ground height of the regions, blended near their borders (each region weighs in with
// a smooth step over `blendWidth` outside its rectangle), plus rolling value noise scaled by the blended
// roughness, then lowered into each lake's bowl towards its bottom and cut down by each canyon, clamped to
// [0, size.y].

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/TerrainData.h"
#include "world/WorldLayout.h"

// A box of water whose top is the lake's surface, in metres from the terrain's corner.
struct WaterVolume {
    engine::Vector3 center{0.f};
    engine::Vector3 size{0.f};
    float surface = 0.f;
};

class TerrainGenerator {
public:
    explicit TerrainGenerator(const WorldLayout& layout) : layout_(layout) {}

    // Height above the terrain's corner at local metres (x, z), from the layout's formula.
    float Height(float x, float z) const;
    // The region that weighs most at (x, z).
    WorldName RegionAt(float x, float z) const;
    // Slope of the formula's surface in degrees, by central differences over one grid cell.
    float SlopeDegrees(float x, float z) const;

    // The heightmap sampled from Height, with the painted trees and their prototypes.
    engine::TerrainData Generate() const;
    // Tree instances, normalized over the terrain (y from the sampled grid of `terrain`).
    std::vector<engine::TreeInstance> Trees(const engine::TerrainData& terrain) const;
    std::vector<WaterVolume> WaterVolumes() const;

    // A deterministic value in [0, 1) for a grid cell and a purpose.
    double Hash01(std::int64_t ix, std::int64_t iz, std::uint64_t salt) const;

private:
    // The corner values of the noise cell last met at each octave: neighbouring samples share cells, so the
    // heightmap hashes each cell once.
    struct NoiseCells {
        static constexpr int kOctaves = 8;  // octaves past these are not kept
        struct Cell {
            bool known = false;
            std::int64_t iu = 0, iv = 0;
            double corners[4] = {};  // (iu, iv), (iu + 1, iv), (iu, iv + 1), (iu + 1, iv + 1)
        };
        Cell cells[kOctaves];
    };
    float Height(float x, float z, NoiseCells& cells) const;
    float Noise(float x, float z, NoiseCells& cells) const;
    const WorldLayout& layout_;
};
