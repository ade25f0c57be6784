#include "world/WorldLayout.h"

#include <cmath>
#include <stdexcept>

#include "engine/physics/TerrainData.h"

WorldName RegionLayout::world() const {
    for (std::size_t i = 0; i < kWorldNameIds.size(); ++i)
        if (kWorldNameIds[i] == name) return static_cast<WorldName>(i);
    throw std::logic_error("region \"" + name + "\" is not one of the four regions");
}

const RegionLayout& WorldLayout::Region(WorldName world) const {
    for (const RegionLayout& r : regions)
        if (r.name == WorldNameId(world)) return r;
    throw std::logic_error("the layout has no region \"" + std::string(WorldNameId(world)) + "\"");
}

namespace {
bool Finite(float v) { return std::isfinite(v); }
bool Finite(engine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void Check(bool ok, engine::BindContext& c, const std::string& member, const std::string& message) {
    if (ok) return;
    engine::BindContext::Scope scope(c, member);
    c.Fail(message);
}
}  // namespace

namespace engine {
void Codec<WorldLayout>::Read(const Json& j, WorldLayout& v, BindContext& c) {
    FieldsOf<WorldLayout>().Read(j, c.checkOnly ? nullptr : &v, c);
    if (c.checkOnly) return;

    Check(v.resolution >= TerrainData::kMinResolution && v.resolution <= TerrainData::kMaxResolution, c, "resolution",
          "the grid needs " + std::to_string(TerrainData::kMinResolution) + " to " +
              std::to_string(TerrainData::kMaxResolution) + " samples a side");
    Check(Finite(v.size.x) && Finite(v.size.y) && Finite(v.size.z) && v.size.x > 0 && v.size.y > 0 && v.size.z > 0, c,
          "size", "the terrain's size must be positive in x, y and z");
    Check(Finite(v.blendWidth) && v.blendWidth > 0, c, "blendWidth", "the blend width must be positive");
    Check(Finite(v.noiseCellSize) && v.noiseCellSize > 0, c, "noiseCellSize", "the noise cell size must be positive");
    Check(v.noiseOctaves >= 1 && v.noiseOctaves <= 8, c, "noiseOctaves", "the noise needs 1 to 8 octaves");
    Check(Finite(v.maxTreeSlope) && v.maxTreeSlope >= 0 && v.maxTreeSlope <= 90, c, "maxTreeSlope",
          "the tree slope limit must lie between 0 and 90 degrees");
    Check(Finite(v.treeSpacing) && v.treeSpacing > 0, c, "treeSpacing", "the tree spacing must be positive");
    const double candidates = std::ceil(v.size.x / v.treeSpacing) * std::ceil(v.size.z / v.treeSpacing);
    Check(candidates <= WorldLayout::kMaxTreeCandidates, c, "treeSpacing",
          "the tree spacing gives more than " + std::to_string(WorldLayout::kMaxTreeCandidates) + " tree candidates");

    bool anyTrees = false;
    {
        BindContext::Scope list(c, "regions");
        if (v.regions.size() != kWorldNameIds.size()) c.Fail("the world has exactly four regions");
        bool seen[4] = {false, false, false, false};
        for (std::size_t i = 0; i < v.regions.size(); ++i) {
            BindContext::Scope item(c, std::to_string(i));
            const RegionLayout& r = v.regions[i];
            std::size_t k = 0;
            while (k < kWorldNameIds.size() && kWorldNameIds[k] != r.name) ++k;
            Check(k < kWorldNameIds.size(), c, "name", "\"" + r.name + "\" is not one of the four regions");
            Check(!seen[k], c, "name", "region \"" + r.name + "\" is listed twice");
            seen[k] = true;
            Check(Finite(r.min) && Finite(r.max) && r.min.x < r.max.x && r.min.y < r.max.y, c, "max",
                  "a region's max must lie beyond its min in x and z");
            Check(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= v.size.x && r.max.y <= v.size.z, c, "min",
                  "a region must lie inside the terrain");
            Check(Finite(r.height) && r.height >= 0 && r.height <= v.size.y, c, "height",
                  "a region's height must lie between 0 and the terrain's height");
            Check(Finite(r.roughness) && r.roughness >= 0, c, "roughness", "the roughness must not be negative");
            Check(Finite(r.treeDensity) && r.treeDensity >= 0 && r.treeDensity * v.treeSpacing * v.treeSpacing <= 1, c,
                  "treeDensity", "the tree density must lie between 0 and one tree per candidate cell");
            anyTrees = anyTrees || r.treeDensity > 0;
        }
    }
    Check(!anyTrees || !v.treePrototypes.empty(), c, "treePrototypes",
          "regions with trees need at least one tree prototype");
    {
        BindContext::Scope list(c, "lakes");
        for (std::size_t i = 0; i < v.lakes.size(); ++i) {
            BindContext::Scope item(c, std::to_string(i));
            const LakeLayout& l = v.lakes[i];
            Check(Finite(l.center), c, "center", "the centre must be finite");
            Check(Finite(l.radius) && l.radius > 0, c, "radius", "the radius must be positive");
            Check(Finite(l.bottom) && l.bottom >= 0, c, "bottom", "the bottom must not be below the terrain");
            Check(Finite(l.waterLevel) && l.waterLevel > l.bottom && l.waterLevel <= v.size.y, c, "waterLevel",
                  "the water level must lie above the lake's bottom and within the terrain's height");
        }
    }
    {
        BindContext::Scope list(c, "canyons");
        for (std::size_t i = 0; i < v.canyons.size(); ++i) {
            BindContext::Scope item(c, std::to_string(i));
            const CanyonLayout& k = v.canyons[i];
            Check(Finite(k.from) && Finite(k.to), c, "to", "the ends must be finite");
            Check(Finite(k.width) && k.width > 0, c, "width", "the width must be positive");
            Check(Finite(k.depth) && k.depth >= 0, c, "depth", "the depth must not be negative");
        }
    }
    {
        BindContext::Scope list(c, "clearings");
        for (std::size_t i = 0; i < v.clearings.size(); ++i) {
            BindContext::Scope item(c, std::to_string(i));
            Check(Finite(v.clearings[i].center), c, "center", "the centre must be finite");
            Check(Finite(v.clearings[i].radius) && v.clearings[i].radius > 0, c, "radius",
                  "the radius must be positive");
        }
    }
}
}  // namespace engine
