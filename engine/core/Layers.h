#pragma once
// The 32 physics layers by name, and layer masks built from names.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace engine {

inline constexpr std::array<std::string_view, 32> kLayerNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "terrain", "Tree", "bossArea", "minimap", "Ragdoll", "Obstacle", "Prey", "Predator",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", ""};

inline std::optional<int> NameToLayer(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 0; i < kLayerNames.size(); ++i)
        if (kLayerNames[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

inline std::string_view LayerToName(int layer) {
    return (layer >= 0 && layer < 32) ? kLayerNames[static_cast<std::size_t>(layer)] : std::string_view{};
}

struct LayerMask {
    std::uint32_t value = 0;
    static constexpr LayerMask Everything() { return {0xFFFFFFFFu}; }
    // Unknown names add nothing.
    static LayerMask GetMask(std::initializer_list<std::string_view> names) {
        LayerMask m;
        for (auto n : names)
            if (auto l = NameToLayer(n)) m.value |= 1u << *l;
        return m;
    }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
};

}  // namespace engine
