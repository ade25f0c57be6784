#pragma once

#include <cstdint>

#include "engine/core/EnumNames.h"

// The animal kinds, in the order of their stored values (the save file keeps the number).
enum class AnimalType : std::int32_t {
    AlphaWolf = 0,
    PuppyWolf,
    BlackWolf,
    WhiteWolf,
    Deer,
    Moose,
    WhiteMoose,
    Boar,
    Horse,
    Bear,
    Gorilla,
    Goat,
    Giraffe,
    Hippo,
    Lion,
    Buffalo,
    Ostrich,
    Rhino,
};
inline ENGINE_ENUM_NAMES(AnimalType, AlphaWolf, PuppyWolf, BlackWolf, WhiteWolf, Deer, Moose, WhiteMoose, Boar, Horse,
                         Bear, Gorilla, Goat, Giraffe, Hippo, Lion, Buffalo, Ostrich, Rhino)

inline constexpr int AnimalTypeCount = 18;

// A value of the kinds above (data may hold any number).
inline constexpr bool IsKnownAnimalType(AnimalType type) {
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value < AnimalTypeCount;
}
