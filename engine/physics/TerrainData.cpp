#include "engine/physics/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/Collider.h"

namespace engine {
namespace {

void CheckResolution(int resolution) {
    if (resolution < TerrainData::kMinResolution || resolution > TerrainData::kMaxResolution)
        throw std::invalid_argument("terrain heightmap resolution must be between " +
                                    std::to_string(TerrainData::kMinResolution) + " and " +
                                    std::to_string(TerrainData::kMaxResolution) + ", not " + std::to_string(resolution));
}

void CheckSize(const Vector3& size) {
    const bool finite = std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z);
    if (!finite || !(size.x > 0) || !(size.z > 0) || size.y < 0)
        throw std::invalid_argument("terrain size must be finite, positive in x and z and not negative in y");
}

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }

}  // namespace

TerrainData::TerrainData() : heights_(4, 0.f) {}

TerrainData TerrainData::FromFunction(int resolution, const Vector3& size,
                                      const std::function<float(float, float)>& height) {
    CheckResolution(resolution);
    CheckSize(size);
    TerrainData data;
    data.SetSize(size);
    std::vector<float> normalized(std::size_t(resolution) * std::size_t(resolution));
    const float last = float(resolution - 1);
    for (int z = 0; z < resolution; ++z)
        for (int x = 0; x < resolution; ++x) {
            float h = height ? height(float(x) / last, float(z) / last) : 0.f;
            h = std::isfinite(h) ? std::clamp(h, 0.f, size.y) : 0.f;
            normalized[std::size_t(z) * std::size_t(resolution) + std::size_t(x)] = size.y > 0 ? h / size.y : 0.f;
        }
    data.SetHeights(resolution, std::move(normalized));
    return data;
}

void TerrainData::SetHeights(int resolution, std::vector<float> normalized) {
    CheckResolution(resolution);
    const std::size_t count = std::size_t(resolution) * std::size_t(resolution);
    if (normalized.size() != count)
        throw std::invalid_argument("terrain heights: expected " + std::to_string(count) + " values, got " +
                                    std::to_string(normalized.size()));
    for (float& v : normalized) {
        if (!std::isfinite(v)) throw std::invalid_argument("terrain heights must be finite");
        v = std::clamp(v, 0.f, 1.f);
    }
    resolution_ = resolution;
    heights_ = std::move(normalized);
    ++revision_;
}

void TerrainData::SetSize(const Vector3& size) {
    CheckSize(size);
    size_ = size;
    ++revision_;
}

float TerrainData::GetNormalizedHeight(int x, int z) const {
    x = std::clamp(x, 0, resolution_ - 1);
    z = std::clamp(z, 0, resolution_ - 1);
    return heights_[std::size_t(z) * std::size_t(resolution_) + std::size_t(x)];
}

float TerrainData::GetInterpolatedHeight(float x01, float z01) const {
    const float last = float(resolution_ - 1);
    const float u = Clamp01(x01) * last, v = Clamp01(z01) * last;
    const int x0 = std::min(int(u), resolution_ - 2), z0 = std::min(int(v), resolution_ - 2);
    const float fx = u - float(x0), fz = v - float(z0);
    const float h0 = math::LerpUnclamped(GetHeight(x0, z0), GetHeight(x0 + 1, z0), fx);
    const float h1 = math::LerpUnclamped(GetHeight(x0, z0 + 1), GetHeight(x0 + 1, z0 + 1), fx);
    return math::LerpUnclamped(h0, h1, fz);
}

Vector3 TerrainData::GetInterpolatedNormal(float x01, float z01) const {
    const float cellX = size_.x / float(resolution_ - 1), cellZ = size_.z / float(resolution_ - 1);
    auto sampleNormal = [&](int x, int z) {
        const int xl = std::max(x - 1, 0), xr = std::min(x + 1, resolution_ - 1);
        const int zl = std::max(z - 1, 0), zr = std::min(z + 1, resolution_ - 1);
        const float dx = (GetHeight(xr, z) - GetHeight(xl, z)) / (float(xr - xl) * cellX);
        const float dz = (GetHeight(x, zr) - GetHeight(x, zl)) / (float(zr - zl) * cellZ);
        return Vector3(-dx, 1.f, -dz);
    };
    const float last = float(resolution_ - 1);
    const float u = Clamp01(x01) * last, v = Clamp01(z01) * last;
    const int x0 = std::min(int(u), resolution_ - 2), z0 = std::min(int(v), resolution_ - 2);
    const float fx = u - float(x0), fz = v - float(z0);
    const Vector3 n0 = math::LerpUnclamped(sampleNormal(x0, z0), sampleNormal(x0 + 1, z0), fx);
    const Vector3 n1 = math::LerpUnclamped(sampleNormal(x0, z0 + 1), sampleNormal(x0 + 1, z0 + 1), fx);
    const Vector3 n = math::Normalized(math::LerpUnclamped(n0, n1, fz));
    return glm::length(n) > 0 ? n : math::Up();
}

float TerrainData::SurfaceHeight(float x, float z) const {
    const float last = float(resolution_ - 1);
    const float u = std::isfinite(x) ? std::clamp(x / size_.x, 0.f, 1.f) * last : 0.f;
    const float v = std::isfinite(z) ? std::clamp(z / size_.z, 0.f, 1.f) * last : 0.f;
    const int x0 = std::min(int(u), resolution_ - 2), z0 = std::min(int(v), resolution_ - 2);
    const float fx = u - float(x0), fz = v - float(z0);
    const float h00 = GetHeight(x0, z0), h10 = GetHeight(x0 + 1, z0);
    const float h01 = GetHeight(x0, z0 + 1), h11 = GetHeight(x0 + 1, z0 + 1);
    // The cell's two triangles meet along the diagonal from (x0, z0 + 1) to (x0 + 1, z0).
    if (fx + fz <= 1.f) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1.f - fx) * (h01 - h11) + (1.f - fz) * (h10 - h11);
}

std::shared_ptr<const HeightfieldSamples> TerrainData::samples() const {
    if (samples_ && samplesRevision_ == revision_) return samples_;
    auto s = std::make_shared<HeightfieldSamples>();
    s->resolution = resolution_;
    s->size = size_;
    s->heights.resize(heights_.size());
    for (std::size_t i = 0; i < heights_.size(); ++i) s->heights[i] = heights_[i] * size_.y;
    samples_ = std::move(s);
    samplesRevision_ = revision_;
    return samples_;
}

std::optional<std::size_t> TerrainData::FirstBadTreeInstance() const {
    for (std::size_t i = 0; i < treeInstances.size(); ++i) {
        const int p = treeInstances[i].prototypeIndex;
        if (p < 0 || std::size_t(p) >= treePrototypes.size()) return i;
    }
    return std::nullopt;
}

void Codec<TerrainData>::Read(const Json& j, TerrainData& v, BindContext& c) {
    if (!j.is_object()) c.Fail("expected a terrain data object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* known[] = {"heightmapResolution", "size", "heights", "treePrototypes", "treeInstances"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
            std::end(known)) {
            BindContext::Scope scope(c, it.key());
            c.Fail("unknown field \"" + it.key() + "\"");
        }
    }
    TerrainData data;
    if (j.contains("size")) {
        BindContext::Scope scope(c, "size");
        Vector3 size{1.f};
        Codec<Vector3>::Read(j["size"], size, c);
        try {
            data.SetSize(size);
        } catch (const std::invalid_argument& e) {
            c.Fail(e.what());
        }
    }
    std::optional<int> resolution;
    if (j.contains("heightmapResolution")) {
        BindContext::Scope scope(c, "heightmapResolution");
        int r = 0;
        Codec<int>::Read(j["heightmapResolution"], r, c);
        if (r < TerrainData::kMinResolution || r > TerrainData::kMaxResolution)
            c.Fail("expected a resolution between " + std::to_string(TerrainData::kMinResolution) + " and " +
                   std::to_string(TerrainData::kMaxResolution));
        resolution = r;
    }
    if (j.contains("heights")) {
        BindContext::Scope scope(c, "heights");
        const Json& rows = j["heights"];
        if (!rows.is_array()) c.Fail("expected a list of rows");
        if (!resolution) {
            if (rows.size() < std::size_t(TerrainData::kMinResolution) ||
                rows.size() > std::size_t(TerrainData::kMaxResolution))
                c.Fail("expected between " + std::to_string(TerrainData::kMinResolution) + " and " +
                       std::to_string(TerrainData::kMaxResolution) + " rows");
            resolution = int(rows.size());
        }
        const std::size_t n = std::size_t(*resolution);
        if (rows.size() != n) c.Fail("expected " + std::to_string(n) + " rows (the heightmap resolution)");
        std::vector<float> heights;
        heights.reserve(n * n);
        for (std::size_t z = 0; z < n; ++z) {
            BindContext::Scope row(c, std::to_string(z));
            const Json& r = rows[z];
            if (!r.is_array() || r.size() != n) c.Fail("expected a row of " + std::to_string(n) + " heights");
            for (std::size_t x = 0; x < n; ++x) {
                BindContext::Scope cell(c, std::to_string(x));
                if (!r[x].is_number()) c.Fail("expected a number");
                const double h = r[x].get<double>();
                if (!(h >= 0 && h <= 1)) c.Fail("expected a normalized height from 0 to 1");
                heights.push_back(float(h));
            }
        }
        if (!c.checkOnly) data.SetHeights(*resolution, std::move(heights));
    } else if (resolution && !c.checkOnly) {
        data.SetHeights(*resolution, std::vector<float>(std::size_t(*resolution) * std::size_t(*resolution), 0.f));
    }
    if (j.contains("treePrototypes")) {
        BindContext::Scope scope(c, "treePrototypes");
        Codec<std::vector<TreePrototype>>::Read(j["treePrototypes"], data.treePrototypes, c);
    }
    if (j.contains("treeInstances")) {
        BindContext::Scope scope(c, "treeInstances");
        const Json& list = j["treeInstances"];
        Codec<std::vector<TreeInstance>>::Read(list, data.treeInstances, c);
        if (list.is_array()) {
            // Check from the JSON so that check-only reads (which fill no values) report the same errors.
            const std::size_t prototypes = j.contains("treePrototypes") && j["treePrototypes"].is_array()
                                               ? j["treePrototypes"].size()
                                               : 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                BindContext::Scope item(c, std::to_string(i));
                const Json& t = list[i];
                if (t.contains("prototypeIndex")) {
                    BindContext::Scope field(c, "prototypeIndex");
                    const Json& p = t["prototypeIndex"];
                    if (!p.is_number_integer() || p.get<std::int64_t>() < 0 ||
                        std::uint64_t(p.get<std::int64_t>()) >= prototypes)
                        c.Fail("tree prototype index out of range (there are " + std::to_string(prototypes) +
                               " prototypes)");
                } else if (prototypes == 0) {
                    c.Fail("a tree instance needs a tree prototype");
                }
                if (t.contains("position")) {
                    BindContext::Scope field(c, "position");
                    Vector3 p{0.f};
                    Codec<Vector3>::Read(t["position"], p, c);
                    if (!(p.x >= 0 && p.x <= 1 && p.z >= 0 && p.z <= 1) || !std::isfinite(p.y))
                        c.Fail("expected x and z from 0 to 1 and a finite y");
                }
            }
        }
    }
    if (!c.checkOnly) v = std::move(data);
}

}  // namespace engine
