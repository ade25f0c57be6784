#pragma once
// Every key of the preference store, defined once. All values are 32-bit integers; flags are 1 when set.
// Reads default to 0, except "tutorial", which defaults to 1.

#include <string>
#include <string_view>

#include "Data/WorldName.h"

namespace PrefKeys {

inline constexpr const char* kMeat = "meat";
inline constexpr const char* kTutorial = "tutorial";
inline constexpr int kTutorialDefault = 1;
inline constexpr const char* kHomeCaveIndex = "homeCaveIndex";
inline constexpr const char* kHasVisitedCave2 = "hasVisitedCave2";
inline constexpr const char* kHasVisitedCave3 = "hasVisitedCave3";
inline constexpr const char* kHasVisitedCave4 = "hasVisitedCave4";
inline constexpr const char* kHomeEnabled = "homeEnabled";
inline constexpr const char* kHasFirstKill = "hasFirstKill";
inline constexpr const char* kIsBossMooseCleared = "isBossMooseCleared";
inline constexpr const char* kIsBossGorillaCleared = "isBossGorillaCleared";
inline constexpr const char* kIsBossLionCleared = "isBossLionCleared";
inline constexpr const char* kIsRhinoCleared = "isRhinoCleared";
inline constexpr const char* kMinimap = "minimap";
inline constexpr const char* kUnlockedSprint = "UnlockedSprint";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kPreyAdjustLevel = "preyAdjustLevel";
inline constexpr const char* kSpeed = "Speed";
inline constexpr const char* kStamina = "Stamina";
inline constexpr const char* kAccuracy = "Accuracy";
inline constexpr const char* kBitten = "bitten";
inline constexpr const char* kRotateMinimap = "rotateMinimap";
inline constexpr const char* kBoughtSuffix = "_bought";
inline constexpr const char* kWorldGateOpenSuffix = "WorldGateOpen";
inline constexpr const char* kBlackWolfStrangerName = "BlackWolf_Lowpoly";

// "hasVisitedCave2" .. "hasVisitedCave4" for cave index 1 .. 3; null for any other index.
inline const char* HasVisitedCaveKey(int caveIndex) {
    switch (caveIndex) {
        case 1: return kHasVisitedCave2;
        case 2: return kHasVisitedCave3;
        case 3: return kHasVisitedCave4;
        default: return nullptr;
    }
}

// A stranger wolf has joined: scene object name + "_bought".
inline std::string BoughtKey(std::string_view objectName) { return std::string(objectName) + kBoughtSuffix; }

// A region gate is paid for: region name + "WorldGateOpen", for example "Deepwood_ForestWorldGateOpen".
inline std::string WorldGateOpenKey(WorldName region) { return std::string(WorldNameId(region)) + kWorldGateOpenSuffix; }

}  // namespace PrefKeys
