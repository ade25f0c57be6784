#pragma once
// The 32 physics layers by name, and layer masks built from names. The engine names its own layers ("Default",
// "TransparentFX", "Ignore Raycast", "UI"); the game names the rest at start-up (Engine::layers().Define). The free
// lookups read the current engine's table (the engine's own names when no engine runs).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class LayerTable {
public:
    static constexpr int kCount = 32;
    LayerTable();  // the engine's own layers
    // Names a free layer. Renaming a layer or giving one name two layers is a programming error (FatalError);
    // naming a layer again with its own name does nothing.
    void Define(int layer, std::string_view name);
    std::optional<int> Find(std::string_view name) const;
    std::string_view Name(int layer) const;

private:
    std::array<std::string, kCount> names_;
};

std::optional<int> NameToLayer(std::string_view name);
std::string_view LayerToName(int layer);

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
