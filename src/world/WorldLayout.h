#pragma once
// The layout of the open world, read from a JSON asset (assets/world/Regions.json): the terrain's size and grid,
// the four regions with their ground height, roughness and tree density, the lakes, the canyons and the
// clearings kept free of trees, and the fixed seed of the generator. TerrainGenerator turns it into the
// terrain's heightmap, its painted trees and the water volumes.
//
//   {"seed": 7411, "size": [512, 80, 512], "resolution": 257, "blendWidth": 32,
//    "noiseCellSize": 40, "noiseOctaves": 3, "treeSpacing": 7, "maxTreeSlope": 24,
//    "treePrototypes": ["Pine", "Birch"],
//    "regions": [{"name": "Evergreen_Glade", "min": [0, 0], "max": [256, 256],
//                 "height": 8, "roughness": 1.2, "treeDensity": 0.004}, ...],
//    "lakes": [{"center": [128, 172], "radius": 16, "bottom": 3, "waterLevel": 6.5}],
//    "canyons": [{"from": [30, 400], "to": [230, 430], "width": 36, "depth": 16}],
//    "clearings": [{"center": [128, 120], "radius": 14}]}
//
// Positions are metres from the terrain's corner in x and z; heights are metres above it. Bad data fails the
// load naming the file and the JSON pointer.

#include <cstdint>
#include <string>
#include <vector>

#include "Data/WorldName.h"
#include "engine/core/Math.h"
#include "engine/scene/Binding.h"

struct RegionLayout {
    std::string name;  // one of the four region names, e.g. "Evergreen_Glade"
    engine::Vector2 min{0.f};
    engine::Vector2 max{0.f};
    float height = 0.f;       // ground height of the region
    float roughness = 0.f;    // amplitude of the rolling noise, metres
    float treeDensity = 0.f;  // painted trees per square metre

    WorldName world() const;

    static void DescribeFields(engine::FieldBinder<RegionLayout>& b) {
        b("name", &RegionLayout::name)("min", &RegionLayout::min)("max", &RegionLayout::max);
        b("height", &RegionLayout::height)("roughness", &RegionLayout::roughness);
        b("treeDensity", &RegionLayout::treeDensity);
    }
};

struct LakeLayout {
    engine::Vector2 center{0.f};
    float radius = 0.f;
    float bottom = 0.f;      // ground height at the lake's centre
    float waterLevel = 0.f;  // height of the water surface

    static void DescribeFields(engine::FieldBinder<LakeLayout>& b) {
        b("center", &LakeLayout::center)("radius", &LakeLayout::radius)("bottom", &LakeLayout::bottom);
        b("waterLevel", &LakeLayout::waterLevel);
    }
};

struct CanyonLayout {
    engine::Vector2 from{0.f};
    engine::Vector2 to{0.f};
    float width = 0.f;  // across the top
    float depth = 0.f;  // below the surrounding ground, at its middle line

    static void DescribeFields(engine::FieldBinder<CanyonLayout>& b) {
        b("from", &CanyonLayout::from)("to", &CanyonLayout::to)("width", &CanyonLayout::width);
        b("depth", &CanyonLayout::depth);
    }
};

struct ClearingLayout {
    engine::Vector2 center{0.f};
    float radius = 0.f;

    static void DescribeFields(engine::FieldBinder<ClearingLayout>& b) {
        b("center", &ClearingLayout::center)("radius", &ClearingLayout::radius);
    }
};

struct WorldLayout {
    static constexpr int kMaxTreeCandidates = 1 << 20;

    std::uint64_t seed = 0;
    engine::Vector3 size{512.f, 80.f, 512.f};  // x and z extent, y the largest height
    int resolution = 257;
    float blendWidth = 32.f;     // regions blend into each other over this distance on each side of a border
    float noiseCellSize = 40.f;  // metres per cell of the coarsest noise octave
    int noiseOctaves = 3;
    float treeSpacing = 7.f;    // metres between tree candidates
    float maxTreeSlope = 24.f;  // degrees; steeper ground gets no tree
    std::vector<std::string> treePrototypes;
    std::vector<RegionLayout> regions;
    std::vector<LakeLayout> lakes;
    std::vector<CanyonLayout> canyons;
    std::vector<ClearingLayout> clearings;

    // The region of a kind; the layout holds each of the four exactly once.
    const RegionLayout& Region(WorldName world) const;

    static void DescribeFields(engine::FieldBinder<WorldLayout>& b) {
        b("seed", &WorldLayout::seed)("size", &WorldLayout::size)("resolution", &WorldLayout::resolution);
        b("blendWidth", &WorldLayout::blendWidth)("noiseCellSize", &WorldLayout::noiseCellSize);
        b("noiseOctaves", &WorldLayout::noiseOctaves)("treeSpacing", &WorldLayout::treeSpacing);
        b("maxTreeSlope", &WorldLayout::maxTreeSlope)("treePrototypes", &WorldLayout::treePrototypes);
        b("regions", &WorldLayout::regions)("lakes", &WorldLayout::lakes)("canyons", &WorldLayout::canyons);
        b("clearings", &WorldLayout::clearings);
    }
};

// Binds the members, then checks them against each other: the grid, a positive size, four regions (one per
// region name) inside the terrain, lakes with their water above their bottom, canyons and clearings with
// positive sizes, at most kMaxTreeCandidates tree candidates, and tree prototypes when any region has trees.
namespace engine {
template <>
struct Codec<WorldLayout> {
    static void Read(const Json& j, WorldLayout& v, BindContext& c);
};
}  // namespace engine
