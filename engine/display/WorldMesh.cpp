#include "engine/display/WorldMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/physics/Terrain.h"

namespace engine::display {

namespace {

// How far a skirt reaches below the largest gap its edge can have, metres: it also covers the pixels that
// rounding leaves open where an edge vertex of one chunk lies on an edge of its neighbour.
constexpr float kSkirtMargin = 0.1f;

// Grass low down, earth on the slopes, rock high up and where it is steep, snow on the tops.
Vector3 GroundColor(float height01, float steepness) {
    const Vector3 grass(0.34f, 0.56f, 0.24f), meadow(0.52f, 0.58f, 0.3f), rock(0.5f, 0.47f, 0.43f),
        snow(0.93f, 0.94f, 0.96f);
    Vector3 c = height01 < 0.35f ? glm::mix(grass, meadow, height01 / 0.35f)
                                 : glm::mix(meadow, rock, std::min(1.f, (height01 - 0.35f) / 0.4f));
    if (height01 > 0.8f) c = glm::mix(c, snow, std::min(1.f, (height01 - 0.8f) / 0.1f));
    return glm::mix(c, rock, std::clamp((steepness - 0.35f) * 2.5f, 0.f, 1.f));
}

// A chunk's samples, first to last inclusive on each axis.
struct Span {
    int x0, z0, x1, z1;
};

// The samples a level keeps along one side: every `step`th from `first`, and `last`.
void LevelSamples(int first, int last, int step, std::vector<int>& out) {
    out.clear();
    for (int i = first; i < last; i += step) out.push_back(i);
    out.push_back(last);
}

// The largest height difference between the samples and the surface of the cells between the kept samples,
// each cell split from (xa, zb) to (xb, za) as the full grid is.
float LevelError(const TerrainData& data, const std::vector<int>& xs, const std::vector<int>& zs) {
    float worst = 0.f;
    for (std::size_t j = 0; j + 1 < zs.size(); ++j)
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            const int xa = xs[i], xb = xs[i + 1], za = zs[j], zb = zs[j + 1];
            const float a = data.GetHeight(xa, za), b = data.GetHeight(xb, za), c = data.GetHeight(xa, zb),
                        d = data.GetHeight(xb, zb);
            for (int z = za; z <= zb; ++z)
                for (int x = xa; x <= xb; ++x) {
                    const float u = float(x - xa) / float(xb - xa), v = float(z - za) / float(zb - za);
                    const float surface = u + v <= 1.f ? a + u * (b - a) + v * (c - a)
                                                       : d + (1.f - u) * (c - d) + (1.f - v) * (b - d);
                    worst = std::max(worst, std::abs(data.GetHeight(x, z) - surface));
                }
        }
    return worst;
}

// The largest gap, at any level, between an edge's samples and the line through the samples the level keeps.
// Neighbours share their edge's samples, and so this depth; where they meet at different levels, the coarser
// level keeps a subset of the finer one's samples, so the gap between their edges is at most this.
float EdgeError(const TerrainData& data, bool alongX, int fixed, int from, int to, std::vector<int>& kept) {
    auto height = [&](int i) { return alongX ? data.GetHeight(i, fixed) : data.GetHeight(fixed, i); };
    float worst = 0.f;
    for (int level = 1; level < kDetailLevels; ++level) {
        LevelSamples(from, to, 1 << level, kept);
        for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
            const float a = height(kept[k]), b = height(kept[k + 1]);
            for (int i = kept[k] + 1; i < kept[k + 1]; ++i) {
                const float t = float(i - kept[k]) / float(kept[k + 1] - kept[k]);
                worst = std::max(worst, std::abs(height(i) - (a + t * (b - a))));
            }
        }
    }
    return worst;
}

// Painted trees: a trunk and a crown, pines dark and pointed, the other kinds lighter.
void AppendTree(std::vector<LitVertex>& into, const MeshData& trunk, const MeshData& crown, Vector3 base,
                const TreeInstance& tree) {
    const float h = 6.f * std::max(0.2f, tree.heightScale), w = 1.4f * std::max(0.2f, tree.widthScale);
    const bool pine = tree.prototypeIndex % 2 == 0;
    const Vector3 crownColor = pine ? Vector3(0.12f, 0.32f, 0.16f) : Vector3(0.38f, 0.55f, 0.2f);
    AppendTransformed(into, trunk,
                      glm::translate(Matrix4(1.f), base + Vector3(0, h * 0.15f, 0)) *
                          glm::scale(Matrix4(1.f), Vector3(0.18f * w, h * 0.3f, 0.18f * w)),
                      Vector3(0.4f, 0.28f, 0.18f));
    AppendTransformed(into, crown,
                      glm::translate(Matrix4(1.f), base + Vector3(0, h * 0.25f, 0)) *
                          glm::scale(Matrix4(1.f), Vector3(w, h * 0.75f, w)),
                      crownColor);
}

}  // namespace

WorldMesh BuildWorldMesh(const Terrain& terrain, const GroundTint& tint) {
    const TerrainData& data = terrain.terrainData;
    const int last = data.heightmapResolution() - 1;
    const Vector3 size = data.size();
    const Vector3 origin = terrain.GetPosition();
    auto sample = [&](int x, int z) {
        const float x01 = float(x) / float(last), z01 = float(z) / float(last);
        const Vector3 p = origin + Vector3(x01 * size.x, data.GetHeight(x, z), z01 * size.z);
        const Vector3 n = data.GetInterpolatedNormal(x01, z01);
        Vector3 color = GroundColor(size.y > 0 ? data.GetNormalizedHeight(x, z) : 0.f, 1.f - n.y);
        if (tint) color *= tint(terrain, p);
        return LitVertex{p, n, color};
    };

    const int across = (last + kChunkCells - 1) / kChunkCells;
    std::vector<Span> spans;
    spans.reserve(std::size_t(across) * std::size_t(across));
    for (int cz = 0; cz < across; ++cz)
        for (int cx = 0; cx < across; ++cx)
            spans.push_back({cx * kChunkCells, cz * kChunkCells, std::min(last, (cx + 1) * kChunkCells),
                             std::min(last, (cz + 1) * kChunkCells)});

    WorldMesh mesh;
    mesh.chunks.resize(spans.size());
    std::vector<int> xs, zs, kept;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Span& s = spans[k];
        WorldChunk& chunk = mesh.chunks[k];
        for (int level = 0; level < kDetailLevels; ++level) {
            LevelSamples(s.x0, s.x1, 1 << level, xs);
            LevelSamples(s.z0, s.z1, 1 << level, zs);
            chunk.error[std::size_t(level)] = std::max(LevelError(data, xs, zs), level ? chunk.error[std::size_t(level - 1)] : 0.f);
        }
    }

    // The trees by the chunk they stand in.
    std::vector<std::size_t> treeChunk(data.treeInstances.size()), treeOrder(data.treeInstances.size());
    for (std::size_t t = 0; t < data.treeInstances.size(); ++t) {
        const Vector3 p = data.treeInstances[t].position;
        const int cellX = std::clamp(int(std::floor(p.x * float(last))), 0, last - 1);
        const int cellZ = std::clamp(int(std::floor(p.z * float(last))), 0, last - 1);
        treeChunk[t] = std::size_t(cellZ / kChunkCells) * std::size_t(across) + std::size_t(cellX / kChunkCells);
    }
    std::iota(treeOrder.begin(), treeOrder.end(), std::size_t(0));
    std::stable_sort(treeOrder.begin(), treeOrder.end(),
                     [&](std::size_t a, std::size_t b) { return treeChunk[a] < treeChunk[b]; });
    const MeshData trunk = UnitCylinder(6), crown = UnitCone(8);
    std::size_t nextTree = 0;

    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Span& s = spans[k];
        WorldChunk& chunk = mesh.chunks[k];
        const auto base = std::uint32_t(mesh.vertices.size());
        const int width = s.x1 - s.x0 + 1;
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) mesh.vertices.push_back(sample(x, z));
        auto at = [&](int x, int z) { return base + std::uint32_t((z - s.z0) * width + (x - s.x0)); };

        // Skirts on the inner edges only: the terrain's own border has no neighbour to meet. Each hangs a
        // lowered copy of every sample of its edge; `lowered(i)` is the copy of the edge's ith sample.
        struct Edge {
            bool alongX;
            int fixed;  // the z of an edge along x, the x of one along z
            std::uint32_t first = 0;
        };
        Edge edges[] = {{true, s.z0}, {true, s.z1}, {false, s.x0}, {false, s.x1}};
        const auto inner = [&](const Edge& e) { return e.fixed > 0 && e.fixed < last; };
        for (Edge& e : edges) {
            if (!inner(e)) continue;
            e.first = std::uint32_t(mesh.vertices.size());
            const int from = e.alongX ? s.x0 : s.z0, to = e.alongX ? s.x1 : s.z1;
            const float depth = EdgeError(data, e.alongX, e.fixed, from, to, kept) + kSkirtMargin;
            for (int i = from; i <= to; ++i) {
                LitVertex v = mesh.vertices[e.alongX ? at(i, e.fixed) : at(e.fixed, i)];
                v.position.y -= depth;
                mesh.vertices.push_back(v);
            }
        }

        for (int level = 0; level < kDetailLevels; ++level) {
            const auto first = std::uint32_t(mesh.indices.size());
            LevelSamples(s.x0, s.x1, 1 << level, xs);
            LevelSamples(s.z0, s.z1, 1 << level, zs);
            auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                mesh.indices.insert(mesh.indices.end(), {a, b, c});
            };
            for (std::size_t j = 0; j + 1 < zs.size(); ++j)
                for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                    const std::uint32_t a = at(xs[i], zs[j]), b = at(xs[i + 1], zs[j]), c = at(xs[i], zs[j + 1]),
                                        d = at(xs[i + 1], zs[j + 1]);
                    triangle(a, c, b);
                    triangle(b, c, d);
                }
            for (const Edge& e : edges) {
                if (!inner(e)) continue;
                const std::vector<int>& along = e.alongX ? xs : zs;
                const int from = e.alongX ? s.x0 : s.z0;
                for (std::size_t i = 0; i + 1 < along.size(); ++i) {
                    const std::uint32_t p = e.alongX ? at(along[i], e.fixed) : at(e.fixed, along[i]);
                    const std::uint32_t q = e.alongX ? at(along[i + 1], e.fixed) : at(e.fixed, along[i + 1]);
                    const std::uint32_t pLow = e.first + std::uint32_t(along[i] - from);
                    const std::uint32_t qLow = e.first + std::uint32_t(along[i + 1] - from);
                    triangle(p, q, pLow);
                    triangle(q, qLow, pLow);
                }
            }
            chunk.ground[std::size_t(level)] = {first, std::uint32_t(mesh.indices.size()) - first};
        }

        const auto treesFrom = std::uint32_t(mesh.vertices.size()), treesFirst = std::uint32_t(mesh.indices.size());
        for (; nextTree < treeOrder.size() && treeChunk[treeOrder[nextTree]] == k; ++nextTree) {
            const TreeInstance& tree = data.treeInstances[treeOrder[nextTree]];
            AppendTree(mesh.vertices, trunk, crown, terrain.TreeWorldPosition(tree), tree);
        }
        for (auto v = treesFrom; v < std::uint32_t(mesh.vertices.size()); ++v) mesh.indices.push_back(v);
        chunk.trees = {treesFirst, std::uint32_t(mesh.indices.size()) - treesFirst};
        chunk.bounds = BoundsOf(mesh.vertices.data() + base, mesh.vertices.size() - base);
    }
    return mesh;
}

int DetailLevelFor(const WorldChunk& chunk, Vector3 eye, float pixelsPerMetre, float maxPixels) {
    const Vector3 nearest = glm::clamp(eye, chunk.bounds.min(), chunk.bounds.max());
    const float allowed = maxPixels * glm::distance(eye, nearest) / pixelsPerMetre;
    int level = 0;
    while (level + 1 < kDetailLevels && chunk.error[std::size_t(level + 1)] <= allowed) ++level;
    return level;
}

}  // namespace engine::display
