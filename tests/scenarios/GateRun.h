#pragma once
// The run to the gate into Deepwood Forest and on to the merchant stall, shared by its scenario and its
// screenshots: the data folder of a player who beat the Giant Moose with 400 meat, the remote configuration with
// the guard on, and the input script.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/SceneManager.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"

namespace gaterun {

using engine::Vector3;

inline constexpr const char* kRemote =
    R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"rememberLastPosition": true, "pandaGuardEnabled": true}}})";

// Eastward to the gate; the guard stops the pack, its bubbles are tapped away and the fee is paid once the menu
// is up; then on to the stall, the buy button, one level of Speed, and the menu closed again.
inline std::string GateScript() {
    std::vector<std::pair<double, std::string>> lines = {
        {1.0, "drag 0 1"},
        {3.5, "release"},
        {15.0, "drag 0 1"},
        {18.2, "release"},
        {19.0, "press LandmarkHUD/BuyUpgradesButton"},
        {19.5, "press UpgradesMenu/Container/Rows/Speed/UpgradeButton"},
        {20.0, "press UpgradesMenu/Container/CloseButton"},
        {21.0, "quit"},
    };
    for (int i = 0; i < 37; ++i) lines.emplace_back(3.6 + 0.3 * i, "tap 540 1750");
    for (double t : {9.05, 9.55, 10.05, 10.55}) lines.emplace_back(t, "press LandmarkHUD/GateDeepwood/PayFeeButton");
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s = "# to the gate, through the guard, to the stall\n";
    for (const auto& [t, command] : lines) s += std::to_string(t) + " " + command + "\n";
    return s;
}

inline float GroundAt(float x, float z) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    return engine::Terrain::activeTerrain()->SampleHeight(Vector3{x, 0.f, z});
}

// The data folder of a player who beat the Giant Moose with 400 meat, the pack of two last standing 12 units
// before the gate, facing it.
inline void PrepareFolder(const std::filesystem::path& data, float ground) {
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "isBossMooseCleared": 1, "meat": 400}})");
    scenario::WriteSave(data, {.unlocked = {{AnimalType::AlphaWolf}, {AnimalType::PuppyWolf}},
                               .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf},
                               .pose = Vector3{244.f, ground + 0.05f, 128.f},
                               .poseYawDegrees = 90.f});
}

}  // namespace gaterun
