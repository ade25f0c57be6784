#pragma once
// Materials: a name and named colour, float and vector properties, as a shader would read them.
//
// Materials come from the material table (assets/materials/materials.json):
//
//   {"materials": [{"name": "WolfGlow",
//                   "colors": {"_Color2": [1, 0.98, 0, 1]},
//                   "floats": {"_Brightness": 2},
//                   "vectors": {"_LightDir": [0, 1, 0, 0]}}, ...]}
//
// Each engine keeps one shared runtime material per table entry (MaterialLibrary), made on first use, so every
// renderer that names "WolfGlow" in its data shares it and a change to it shows on all of them. Renderers make
// per-instance copies on request (Renderer::materials). The table codec, the library and the material-name codec
// are implemented in Renderer.cpp.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/scene/Binding.h"

namespace engine {

class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Colours are RGBA. A property of each kind has its own name space: a colour "_X" is not a float "_X".
    void SetColor(std::string_view property, Vector4 rgba) { Put(colors_, property, rgba); }
    void SetFloat(std::string_view property, float value) { Put(floats_, property, value); }
    void SetVector(std::string_view property, Vector4 value) { Put(vectors_, property, value); }

    std::optional<Vector4> FindColor(std::string_view property) const { return Get(colors_, property); }
    std::optional<float> FindFloat(std::string_view property) const { return Get(floats_, property); }
    std::optional<Vector4> FindVector(std::string_view property) const { return Get(vectors_, property); }
    // The value, or zero when the material has no such property.
    Vector4 GetColor(std::string_view property) const { return FindColor(property).value_or(Vector4(0.f)); }
    float GetFloat(std::string_view property) const { return FindFloat(property).value_or(0.f); }
    Vector4 GetVector(std::string_view property) const { return FindVector(property).value_or(Vector4(0.f)); }

    bool HasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
    bool HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }
    bool HasVector(std::string_view property) const { return vectors_.find(property) != vectors_.end(); }
    // A property of any kind.
    bool HasProperty(std::string_view property) const {
        return HasColor(property) || HasFloat(property) || HasVector(property);
    }

    // The main colour, property "_Color".
    Vector4 color() const { return GetColor(kMainColor); }
    void setColor(Vector4 rgba) { SetColor(kMainColor, rgba); }
    static constexpr std::string_view kMainColor = "_Color";

    template <class V>
    using PropertyMap = std::map<std::string, V, std::less<>>;
    const PropertyMap<Vector4>& colors() const { return colors_; }
    const PropertyMap<float>& floats() const { return floats_; }
    const PropertyMap<Vector4>& vectors() const { return vectors_; }

    bool operator==(const Material&) const = default;

private:
    template <class V>
    static void Put(PropertyMap<V>& map, std::string_view property, V value) {
        if (auto it = map.find(property); it != map.end())
            it->second = value;
        else
            map.emplace(std::string(property), value);
    }
    template <class V>
    static std::optional<V> Get(const PropertyMap<V>& map, std::string_view property) {
        if (auto it = map.find(property); it != map.end()) return it->second;
        return std::nullopt;
    }

    std::string name_;
    PropertyMap<Vector4> colors_;
    PropertyMap<float> floats_;
    PropertyMap<Vector4> vectors_;
};

// A material slot: shared between every holder of the pointer; null is an empty slot.
using MaterialRef = std::shared_ptr<Material>;

// The material table asset, read-only: the records the runtime materials start from.
struct MaterialTable {
    static constexpr const char* kAssetId = "materials/materials";
    std::vector<Material> materials;
    const Material* Find(std::string_view name) const;
};

// {"materials": [{"name": text, "colors": {name: [r, g, b, a]}, "floats": {name: number},
// "vectors": {name: [x, y, z, w]}}]}: names non-empty and unique, property names non-empty.
template <>
struct Codec<MaterialTable> {
    static void Read(const Json& j, MaterialTable& v, BindContext& c);
};

// A material name from data (or null for an empty slot), bound to the engine's shared runtime material of that
// name. An unknown name, or a missing or broken table, fails the load naming the file and the JSON pointer.
template <>
struct Codec<MaterialRef> {
    static void Read(const Json& j, MaterialRef& v, BindContext& c);
};

// The shared runtime materials of one engine, by table name, made from the table on first request.
class MaterialLibrary : public EngineSystem {
public:
    explicit MaterialLibrary(Engine& engine) : engine_(&engine) {}
    // Null for a name the table does not have; a missing or broken table throws LoadError.
    MaterialRef Shared(std::string_view name);

private:
    Engine* engine_;
    std::map<std::string, MaterialRef, std::less<>> shared_;
};

// The current engine's shared material of that name; null when the table has none.
MaterialRef FindSharedMaterial(std::string_view name);

}  // namespace engine
