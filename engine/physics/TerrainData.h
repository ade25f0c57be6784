#pragma once
// A terrain's heightmap and trees.
//
// The heightmap is a square grid of `resolution` × `resolution` samples spread evenly over size.x (along x) and
// size.z (along z); sample (x, z) lies at (x / (resolution - 1) × size.x, z / (resolution - 1) × size.z) from the
// terrain's origin. Heights are kept normalized (0 to 1) and scaled by size.y, the largest height.
//
// Between samples the surface is made of two triangles per grid cell, split along the diagonal from sample
// (x, z + 1) to (x + 1, z); SurfaceHeight follows those triangles, so it is the height the terrain collider
// has at that point. GetInterpolatedHeight and GetInterpolatedNormal interpolate bilinearly instead (smooth,
// for placing things and shading; on a bumpy field they can differ from the collider inside a cell).
//
// JSON form (all members but "heights" optional; "heights" and "heightmapResolution" go together):
//   {"heightmapResolution": 3, "size": [10, 2, 10],
//    "heights": [[0, 0, 0], [0, 0.5, 0], [0, 0, 1]],        // rows along z, each row along x, values 0..1
//    "treePrototypes": [{"prefab": "Pine"}],
//    "treeInstances": [{"prototypeIndex": 0, "position": [0.5, 0, 0.25], "heightScale": 1.2}]}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Binding.h"

namespace engine {

struct HeightfieldSamples;

struct TreePrototype {
    std::string prefab;  // name of the tree's template or mesh
    static void DescribeFields(FieldBinder<TreePrototype>& b) { b("prefab", &TreePrototype::prefab); }
};

struct TreeInstance {
    int prototypeIndex = 0;
    // x and z normalized over the terrain's size (0 to 1); y the normalized height (0 to 1 of size.y).
    Vector3 position{0.f};
    float widthScale = 1.f;
    float heightScale = 1.f;
    float rotation = 0.f;  // degrees about the vertical
    static void DescribeFields(FieldBinder<TreeInstance>& b) {
        b("prototypeIndex", &TreeInstance::prototypeIndex)("position", &TreeInstance::position);
        b("widthScale", &TreeInstance::widthScale)("heightScale", &TreeInstance::heightScale);
        b("rotation", &TreeInstance::rotation);
    }
};

class TerrainData {
public:
    static constexpr int kMinResolution = 2;
    static constexpr int kMaxResolution = 4097;

    // A flat field of 2 × 2 samples over 1 × 1 × 1.
    TerrainData();

    // `height(x01, z01)` gives the height in world units at each sample; results are clamped to [0, size.y].
    // Throws std::invalid_argument for a resolution outside [kMinResolution, kMaxResolution], a size that is
    // not finite or not positive in x and z, or a negative size.y.
    static TerrainData FromFunction(int resolution, const Vector3& size,
                                    const std::function<float(float x01, float z01)>& height);

    int heightmapResolution() const { return resolution_; }
    const Vector3& size() const { return size_; }
    // Replaces the grid: `normalized` holds resolution² values, row by row along z; values are clamped to
    // [0, 1]. Throws std::invalid_argument on a bad resolution, a wrong count or a value that is not finite.
    void SetHeights(int resolution, std::vector<float> normalized);
    // Throws std::invalid_argument as FromFunction does.
    void SetSize(const Vector3& size);

    // The normalized height of a sample; indices are clamped into the grid.
    float GetNormalizedHeight(int x, int z) const;
    // The world height of a sample above the terrain's origin; indices are clamped into the grid.
    float GetHeight(int x, int z) const { return GetNormalizedHeight(x, z) * size_.y; }
    // Bilinear height above the origin at normalized coordinates (clamped to [0, 1]).
    float GetInterpolatedHeight(float x01, float z01) const;
    // Unit normal, bilinear over the samples' normals (central differences), at normalized coordinates.
    Vector3 GetInterpolatedNormal(float x01, float z01) const;
    // Height above the origin of the collider's surface at local metres (x, z), clamped onto the terrain.
    float SurfaceHeight(float x, float z) const;

    // The heights in world units for the collider; rebuilt when the grid or size changes.
    std::shared_ptr<const HeightfieldSamples> samples() const;
    // Changes whenever the grid or the size changes.
    std::uint64_t revision() const { return revision_; }

    std::vector<TreePrototype> treePrototypes;
    std::vector<TreeInstance> treeInstances;
    // The instances whose prototypeIndex is outside treePrototypes are a data error: this names the first one.
    std::optional<std::size_t> FirstBadTreeInstance() const;

private:
    int resolution_ = 2;
    Vector3 size_{1.f, 1.f, 1.f};
    std::vector<float> heights_;  // normalized, resolution_², row by row along z
    std::uint64_t revision_ = 0;
    mutable std::shared_ptr<const HeightfieldSamples> samples_;
    mutable std::uint64_t samplesRevision_ = 0;
};

// Reads the JSON form above; bad data fails naming the JSON pointer.
template <>
struct Codec<TerrainData> {
    static void Read(const Json& j, TerrainData& v, BindContext& c);
};

}  // namespace engine
