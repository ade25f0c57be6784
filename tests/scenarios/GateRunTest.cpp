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
#include "scenarios/GateRun.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "ui/UpgradesMenu.h"
#include "world/GameplayManager2.h"
#include "world/MerchantStall.h"
#include "world/WorldGate.h"

namespace {

using engine::Vector3;

// Back at the stall: the button is up at once; the next level, and quit.
constexpr const char* kStallAgain = R"(# the stall again
2 press LandmarkHUD/BuyUpgradesButton
2.5 press UpgradesMenu/Container/Rows/Speed/UpgradeButton
3 press UpgradesMenu/Container/CloseButton
4 quit
)";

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
    const float ground = gaterun::GroundAt(244.f, 128.f);
    test::WriteFile(scratch / "remote.json", gaterun::kRemote);
    test::WriteFile(scratch / "gate.txt", gaterun::GateScript());
    test::WriteFile(scratch / "stall.txt", kStallAgain);

    // In process, watching the screen.
    {
        gaterun::PrepareFolder(data.path(), ground);
        auto parsed = app::ParseInputScript(gaterun::GateScript(), "gate.txt");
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
    gaterun::PrepareFolder(data.path(), ground);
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
