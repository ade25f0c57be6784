#pragma once
// The four regions; the region number doubles as the home-cave index.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/EnumNames.h"

enum class WorldName : int { Evergreen_Glade = 0, Deepwood_Forest = 1, Cliffhanger_Ridge = 2, The_Great_Fissure = 3 };
inline ENGINE_ENUM_NAMES(WorldName, Evergreen_Glade, Deepwood_Forest, Cliffhanger_Ridge, The_Great_Fissure)

inline constexpr std::array<std::string_view, 4> kWorldNameIds = {"Evergreen_Glade", "Deepwood_Forest",
                                                                  "Cliffhanger_Ridge", "The_Great_Fissure"};

// The value's name, as keys are built from it; empty for a value outside the four regions.
inline std::string_view WorldNameId(WorldName world) {
    auto i = static_cast<int>(world);
    return (i >= 0 && i < 4) ? kWorldNameIds[static_cast<std::size_t>(i)] : std::string_view{};
}

// The name as shown: each underscore replaced by a blank.
inline std::string WorldDisplayName(WorldName world) {
    std::string name(WorldNameId(world));
    for (char& c : name)
        if (c == '_') c = ' ';
    return name;
}
