/*
 * Computes the ground, trees and water as functions of the layout, with hashes of seed, purpose
 * and cell in place of random numbers. Height blends the regions, adds noise, then applies the
 * lakes and after them the canyons. Generate samples Height into a grid first and hands that grid
 * to Trees, which reads the sampled surface from it. RegionAt uses the same region weights as
 * Height, so tree density changes where the ground blend tips over. The NoiseCells passed down is
 * a cache owned by the caller and does not alter results.
 */
#include "world/TerrainGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::Vector2;

// Purposes of the hash, so that different uses of one cell do not repeat each other.
enum Salt : std::uint64_t {
    kJitterX = 1,
    kJitterZ = 2,
    kTreeChance = 3,
    kPrototype = 4,
    kWidth = 5,
    kHeightScale = 6,
    kRotation = 7,
    // Octave 2 hashes with salt 102. A new purpose needs a number below 100, or it could share its
    // hashes with an octave.
    kNoise = 100,  // + octave
};

// Clamps first, so callers may pass values far out of range: 0.25 gives 0.0625 * 2.5 = 0.15625,
// and 1 or more gives 1.
double SmoothStep01(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Inside the rectangle or on its edge the 0.0 wins on both axes and the distance is 0. From (0, 0)
// to (10, 10), the point (13, 14) gives dx 3, dz 4 and distance 5. The y of a Vector2 holds the
// ground's z.
double DistanceToRect(const Vector2& p, const Vector2& min, const Vector2& max) {
    const double dx = std::max({static_cast<double>(min.x) - p.x, 0.0, static_cast<double>(p.x) - max.x});
    const double dz = std::max({static_cast<double>(min.y) - p.y, 0.0, static_cast<double>(p.y) - max.y});
    return std::sqrt(dx * dx + dz * dz);
}

// Projects p onto the line and clamps t, so a point past an end is measured to that end.
double DistanceToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
    const double abx = b.x - a.x, abz = b.y - a.y;
    const double length2 = abx * abx + abz * abz;
    double t = 0;
    // Equal end points would divide by zero; t then stays 0 and the distance is the one to a.
    if (length2 > 0) t = std::clamp(((p.x - a.x) * abx + (p.y - a.y) * abz) / length2, 0.0, 1.0);
    const double dx = p.x - (a.x + t * abx), dz = p.y - (a.y + t * abz);
    return std::sqrt(dx * dx + dz * dz);
}

double Distance(const Vector2& a, const Vector2& b) {
    const double dx = static_cast<double>(a.x) - b.x, dz = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dz * dz);
}

// Unsigned arithmetic wraps by definition, so the mix gives the same bits on every platform.
// Changing a constant changes every generated world.
std::uint64_t SplitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The hash of a purpose and the seed, the start of every hash of a cell for that purpose.
std::uint64_t SaltedSeed(std::uint64_t seed, std::uint64_t salt) { return SplitMix64(seed ^ SplitMix64(salt)); }

// Mixes ix fully before iz comes in, so swapping the two coordinates does not simply give the same
// value. Negative cells work too, as the casts wrap.
double CellHash01(std::uint64_t salted, std::int64_t ix, std::int64_t iz) {
    std::uint64_t h = SplitMix64(salted ^ static_cast<std::uint64_t>(ix));
    h = SplitMix64(h ^ static_cast<std::uint64_t>(iz));
    // A double holds 53 bits exactly and the factor is 2^-53, so the result stays below 1.
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);  // 53 bits
}

// Each region's weight at a point: 1 inside it, falling smoothly to 0 at blendWidth outside.
template <class F>
void ForEachRegionWeight(const WorldLayout& layout, const Vector2& p, F&& f) {
    // Two passes are needed because a weight can be divided by the total only after every region
    // is measured: weights 1 and 0.5 reach f as 2/3 and 1/3.
    constexpr std::size_t kKept = 8;  // the distances of the first regions are kept for the second pass
    double kept[kKept];
    double total = 0;
    std::size_t nearest = 0;
    double nearestDistance = 0;
    for (std::size_t i = 0; i < layout.regions.size(); ++i) {
        const RegionLayout& r = layout.regions[i];
        const double d = DistanceToRect(p, r.min, r.max);
        if (i < kKept) kept[i] = d;
        if (i == 0 || d < nearestDistance) {
            nearest = i;
            nearestDistance = d;
        }
        // Needs a positive blendWidth. Halfway through the blend the weight is 0.5.
        const double w = SmoothStep01(1.0 - d / layout.blendWidth);
        total += w;
    }
    for (std::size_t i = 0; i < layout.regions.size(); ++i) {
        const RegionLayout& r = layout.regions[i];
        const double d = i < kKept ? kept[i] : DistanceToRect(p, r.min, r.max);
        double w = SmoothStep01(1.0 - d / layout.blendWidth);
        // Far from every region (a gap in the layout) the nearest one counts alone.
        if (total <= 0) w = i == nearest ? 1.0 : 0.0;
        f(r, total > 0 ? w / total : w);
    }
}

}  // namespace

double TerrainGenerator::Hash01(std::int64_t ix, std::int64_t iz, std::uint64_t salt) const {
    // Salts the seed at every call; Noise salts once for the four corners of a cell instead.
    return CellHash01(SaltedSeed(layout_.seed, salt), ix, iz);
}

// Halves amplitude and cell size at each octave and divides by the summed amplitudes, which keeps
// the result within -1 to 1: three octaves weigh 1, 0.5 and 0.25 over 1.75. Zero octaves give 0.
float TerrainGenerator::Noise(float x, float z, NoiseCells& cells) const {
    double sum = 0, weight = 0, amplitude = 1, cell = layout_.noiseCellSize;
    for (int octave = 0; octave < layout_.noiseOctaves; ++octave) {
        const double u = x / cell, v = z / cell;
        // Uses floor because a plain cast rounds towards zero: -0.3 must fall in cell -1 with
        // fraction 0.7. SlopeDegrees asks for such points near the edges.
        const double fu = std::floor(u), fv = std::floor(v);
        const auto iu = static_cast<std::int64_t>(fu), iv = static_cast<std::int64_t>(fv);
        const double su = SmoothStep01(u - fu), sv = SmoothStep01(v - fv);
        NoiseCells::Cell scratch;
        // Octaves past the cache get a scratch cell that starts unknown, so their corners are
        // hashed at every call.
        NoiseCells::Cell& known = octave < NoiseCells::kOctaves ? cells.cells[octave] : scratch;
        // The cell is compared but the seed is not, so one NoiseCells must serve a single layout.
        if (!known.known || known.iu != iu || known.iv != iv) {
            const std::uint64_t salted = SaltedSeed(layout_.seed, kNoise + static_cast<std::uint64_t>(octave));
            auto corner = [&](std::int64_t a, std::int64_t b) { return CellHash01(salted, a, b) * 2.0 - 1.0; };
            known = {true, iu, iv, {corner(iu, iv), corner(iu + 1, iv), corner(iu, iv + 1), corner(iu + 1, iv + 1)}};
        }
        const double* c = known.corners;
        const double bottom = c[0] + (c[1] - c[0]) * su;
        const double top = c[2] + (c[3] - c[2]) * su;
        sum += amplitude * (bottom + (top - bottom) * sv);
        weight += amplitude;
        amplitude *= 0.5;
        cell *= 0.5;
    }
    return static_cast<float>(weight > 0 ? sum / weight : 0.0);
}

float TerrainGenerator::Height(float x, float z) const {
    NoiseCells cells;
    return Height(x, z, cells);
}

float TerrainGenerator::Height(float x, float z, NoiseCells& cells) const {
    const Vector2 p{x, z};
    double ground = 0, roughness = 0;
    ForEachRegionWeight(layout_, p, [&](const RegionLayout& r, double w) {
        ground += w * r.height;
        roughness += w * r.roughness;
    });
    double h = ground + roughness * Noise(x, z, cells);
    for (const LakeLayout& lake : layout_.lakes) {
        const double bowl = SmoothStep01(1.0 - Distance(p, lake.center) / lake.radius);
        // Moves the height by a share of the way to the bottom: from 20 with bottom 4, a bowl of
        // 0.5 gives 12 and a bowl of 1 gives 4.
        h += (lake.bottom - h) * bowl;
    }
    for (const CanyonLayout& canyon : layout_.canyons) {
        // Full depth on the centre line, none from half the width outwards: with width 20, a point
        // 5 away gives 0.5 and loses half the depth. Coming after the lakes, a canyon can cut
        // below a lake's bottom.
        const double cut = SmoothStep01(1.0 - DistanceToSegment(p, canyon.from, canyon.to) / (0.5 * canyon.width));
        h -= canyon.depth * cut;
    }
    return static_cast<float>(std::clamp(h, 0.0, static_cast<double>(layout_.size.y)));
}

WorldName TerrainGenerator::RegionAt(float x, float z) const {
    // The result for a layout without regions. On equal weights the earlier region stays, as only
    // a greater weight replaces it.
    WorldName best = WorldName::Evergreen_Glade;
    double bestWeight = -1;
    ForEachRegionWeight(layout_, Vector2{x, z}, [&](const RegionLayout& r, double w) {
        if (w > bestWeight) {
            bestWeight = w;
            best = r.world();
        }
    });
    return best;
}

float TerrainGenerator::SlopeDegrees(float x, float z) const {
    // The resolution counts samples, so there is one cell fewer; the max keeps the divisor above
    // zero.
    const int cells = std::max(layout_.resolution - 1, 1);
    const float dx = layout_.size.x / static_cast<float>(cells);
    const float dz = layout_.size.z / static_cast<float>(cells);
    const double gx = (Height(x + dx, z) - Height(x - dx, z)) / (2.0 * dx);
    const double gz = (Height(x, z + dz) - Height(x, z - dz)) / (2.0 * dz);
    return static_cast<float>(std::atan(std::sqrt(gx * gx + gz * gz)) * 180.0 / 3.14159265358979323846);
}

engine::TerrainData TerrainGenerator::Generate() const {
    NoiseCells cells;  // the samples go along rows: each noise cell is hashed once a row
    engine::TerrainData data = engine::TerrainData::FromFunction(
        layout_.resolution, layout_.size,
        [this, &cells](float x01, float z01) { return Height(x01 * layout_.size.x, z01 * layout_.size.z, cells); });
    for (const std::string& name : layout_.treePrototypes) data.treePrototypes.push_back(engine::TreePrototype{name});
    // Must follow the sampling, since Trees reads its heights from data.
    data.treeInstances = Trees(data);
    return data;
}

std::vector<engine::TreeInstance> TerrainGenerator::Trees(const engine::TerrainData& terrain) const {
    std::vector<engine::TreeInstance> trees;
    if (layout_.treePrototypes.empty()) return trees;
    const double spacing = layout_.treeSpacing;
    const auto nx = static_cast<std::int64_t>(std::ceil(layout_.size.x / spacing));
    const auto nz = static_cast<std::int64_t>(std::ceil(layout_.size.z / spacing));
    const auto prototypes = static_cast<double>(layout_.treePrototypes.size());
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            // Jitter moves a tree at most 0.4 of a cell from the middle, so trees of neighbouring
            // cells keep at least 0.2 of the spacing apart. With spacing 10, cell 3 gives an x
            // between 31 and 39.
            const double x = (static_cast<double>(ix) + 0.5 + (Hash01(ix, iz, kJitterX) - 0.5) * 0.8) * spacing;
            const double z = (static_cast<double>(iz) + 0.5 + (Hash01(ix, iz, kJitterZ) - 0.5) * 0.8) * spacing;
            // The cell counts are rounded up, so the last cells can reach past the edge: size 25
            // with spacing 10 makes a third cell from 20 to 30.
            if (x < 0 || z < 0 || x >= layout_.size.x || z >= layout_.size.z) continue;
            const Vector2 p{static_cast<float>(x), static_cast<float>(z)};
            const double density = layout_.Region(RegionAt(p.x, p.y)).treeDensity;
            // Density times the cell's area is the chance of a tree: 0.01 with spacing 5 gives
            // 0.25. A cell holds one tree at most, so a chance above 1 adds nothing.
            if (Hash01(ix, iz, kTreeChance) >= density * spacing * spacing) continue;
            bool blocked = false;
            for (const ClearingLayout& clearing : layout_.clearings)
                blocked = blocked || Distance(p, clearing.center) < clearing.radius;
            for (const LakeLayout& lake : layout_.lakes) blocked = blocked || Distance(p, lake.center) < lake.radius;
            for (const CanyonLayout& canyon : layout_.canyons)
                blocked = blocked || DistanceToSegment(p, canyon.from, canyon.to) < 0.5 * canyon.width;
            // The slope takes four height evaluations, so it is tested last and skipped for
            // blocked points.
            if (blocked || SlopeDegrees(p.x, p.y) > layout_.maxTreeSlope) continue;

            engine::TreeInstance tree;
            // The hash is below 1, but the product can still round up to the count; the min keeps
            // the index valid.
            tree.prototypeIndex =
                std::min(static_cast<int>(Hash01(ix, iz, kPrototype) * prototypes), static_cast<int>(prototypes) - 1);
            tree.position = {p.x / layout_.size.x, terrain.SurfaceHeight(p.x, p.y) / layout_.size.y,
                             p.y / layout_.size.z};
            tree.widthScale = static_cast<float>(0.8 + 0.4 * Hash01(ix, iz, kWidth));
            tree.heightScale = static_cast<float>(0.8 + 0.4 * Hash01(ix, iz, kHeightScale));
            tree.rotation = static_cast<float>(360.0 * Hash01(ix, iz, kRotation));
            trees.push_back(tree);
        }
    }
    return trees;
}

std::vector<WaterVolume> TerrainGenerator::WaterVolumes() const {
    std::vector<WaterVolume> volumes;
    for (const LakeLayout& lake : layout_.lakes) {
        WaterVolume w;
        // The box reaches 1 below the lake's bottom: bottom 4 and water level 10 give a box from 3
        // to 10, with height 7 and centre 6.5.
        const float bottom = lake.bottom - 1.f;
        w.surface = lake.waterLevel;
        w.size = {2.f * lake.radius, lake.waterLevel - bottom, 2.f * lake.radius};
        w.center = {lake.center.x, 0.5f * (lake.waterLevel + bottom), lake.center.y};
        volumes.push_back(w);
    }
    return volumes;
}
