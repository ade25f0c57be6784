// A player who has beaten the Giant Moose, with the guard switched on remotely, runs from where the last run
// ended up to the gate into Deepwood Forest, listens to the guard, pays the fee, walks into the new region under
// its banner, stops at the merchant stall and buys a level of Speed; then quits. A second run from that folder
// starts at the stall and buys the next level at its compounded price. Played by one input script, through the
// driver in process (to watch the screen) and through the executable (to read what the runs leave behind).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "app/InputScript.h"
#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/SceneManager.h"
#include "framework/PersistentDataRecords.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "ui/UpgradesMenu.h"
#include "world/GameplayManager2.h"
#include "world/MerchantStall.h"
#include "world/WorldGate.h"

namespace {

using engine::Vector3;

constexpr const char* kRemote =
    R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"rememberLastPosition": true, "pandaGuardEnabled": true}}})";

// Eastward to the gate; the guard stops the pack, its bubbles are tapped away and the fee is paid once the menu
// is up; then on to the stall, the buy button, one level of Speed, and the menu closed again.
std::string GateScript() {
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

// Back at the stall: the button is up at once; the next level, and quit.
constexpr const char* kStallAgain = R"(# the stall again
2 press LandmarkHUD/BuyUpgradesButton
2.5 press UpgradesMenu/Container/Rows/Speed/UpgradeButton
3 press UpgradesMenu/Container/CloseButton
4 quit
)";

float GroundAt(float x, float z) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    return engine::Terrain::activeTerrain()->SampleHeight(Vector3{x, 0.f, z});
}

// The data folder of a player who beat the Giant Moose with 400 meat, the pack of two last standing 12 units
// before the gate, facing it.
void PrepareFolder(const std::filesystem::path& data, float ground) {
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "isBossMooseCleared": 1, "meat": 400}})");
    scenario::WriteSave(data, {.unlocked = {{AnimalType::AlphaWolf}, {AnimalType::PuppyWolf}},
                               .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf},
                               .pose = Vector3{244.f, ground + 0.05f, 128.f},
                               .poseYawDegrees = 90.f});
}

int IntPref(const std::filesystem::path& data, const std::string& key) {
    const auto prefs = nlohmann::json::parse(test::ReadFile(data / "prefs.json"));
    return prefs.at("int").value(key, 0);
}

Vector3 SavedLeader(const std::filesystem::path& data) {
    const auto decoded = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    EXPECT_TRUE(decoded.data && decoded.data->lastPredatorLeaderPosition) << decoded.error;
    if (!decoded.data || !decoded.data->lastPredatorLeaderPosition) return Vector3{0.f};
    const auto& p = *decoded.data->lastPredatorLeaderPosition;
    return {p.x, p.y, p.z};
}

TEST(GateRun, ThePackPaysTheGuardEntersTheNextRegionAndBuysASpeedLevelAtTheStallTwice) {
    test::TempDir data, scratch;
    const float ground = GroundAt(244.f, 128.f);
    test::WriteFile(scratch / "remote.json", kRemote);
    test::WriteFile(scratch / "gate.txt", GateScript());
    test::WriteFile(scratch / "stall.txt", kStallAgain);

    // In process, watching the screen.
    {
        PrepareFolder(data.path(), ground);
        auto parsed = app::ParseInputScript(GateScript(), "gate.txt");
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        app::ScriptInput script(std::move(parsed.commands), "gate.txt");
        struct Seen {
            std::string feeLabel;
            bool payable = false, bannerInRegion = false, stallButton = false, menuOpen = false;
        } seen;
        scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
            script.Due(now, commands);
            const auto level = GameplayManager2::Instance();
            if (!level || !level->predatorLeader) return;
            engine::Engine& e = engine::Engine::Current();
            const auto gate = e.Find("WorldGates/GateDeepwood")->GetComponent<WorldGate>();
            const auto stall = e.Find("MerchantStall")->GetComponent<MerchantStall>();
            if (gate->canvasGroup->gameObject().activeSelf() && seen.feeLabel.empty()) {
                seen.feeLabel = gate->payFeeButtonText->text;
                seen.payable = gate->payFeeButton->interactable;
            }
            seen.bannerInRegion = seen.bannerInRegion || (level->predatorLeader->curWorldId == 1 &&
                                                          level->worldNameText->text == "Deepwood Forest");
            seen.stallButton = seen.stallButton || stall->buyUpgradesButtonAnimator->gameObject().activeSelf();
            seen.menuOpen = seen.menuOpen || stall->upgradesMenu->isOpen();
        });
        auto game = scenario::StartGame(scenario::OptionsFor(data.path(), scratch / "remote.json"));
        ASSERT_EQ(scenario::Play(*game, player), app::kExitOk);
        EXPECT_EQ(seen.feeLabel, "Pay <sprite=0> 150");
        EXPECT_TRUE(seen.payable);
        EXPECT_TRUE(seen.bannerInRegion) << "the banner of the region entered";
        EXPECT_TRUE(seen.stallButton);
        EXPECT_TRUE(seen.menuOpen);
    }
    std::filesystem::remove_all(data.path());
    std::filesystem::create_directories(data.path());

    // Through the executable, twice.
    PrepareFolder(data.path(), ground);
    const std::string common = " --data-dir " + test::Quote(data.path()) + " --remote-config " + test::Quote(scratch / "remote.json");
    const auto first = test::RunExecutable(common + " --input " + test::Quote(scratch / "gate.txt"), scratch.path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(IntPref(data.path(), "Deepwood_ForestWorldGateOpen"), 1);
    EXPECT_EQ(IntPref(data.path(), "Speed"), 1);
    EXPECT_EQ(IntPref(data.path(), "meat"), 400 - 150 - 50);
    EXPECT_EQ(IntPref(data.path(), "preyAdjustLevel"), 0) << "a level-1 leader is below the region's level";
    const Vector3 atStall = SavedLeader(data.path());
    EXPECT_GT(atStall.x, 268.f) << "the leader quit at the stall, in the new region";

    const auto second = test::RunExecutable(common + " --input " + test::Quote(scratch / "stall.txt"), scratch.path());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(IntPref(data.path(), "Deepwood_ForestWorldGateOpen"), 1);
    EXPECT_EQ(IntPref(data.path(), "Speed"), 2);
    EXPECT_EQ(IntPref(data.path(), "meat"), 400 - 150 - 50 - 62) << "the second level at its compounded price";
    EXPECT_LT(glm::distance(SavedLeader(data.path()), atStall), 0.3f);
}

}  // namespace
