// Runs of the game from a data folder where the tutorial is done and the map found, with the remote switch
// that turns the minimap on. The first run, the executable on an input script, opens the settings, switches
// the sound off and closes them; quitting saves the switch. The second run, through the executable's own
// driver, starts muted, the minimap turning with the camera as the leader circles, and switches the sound on
// again; the third starts with sound, the toggle's preference kept across all three.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "ui/Minimap.h"
#include "ui/SettingsMenu.h"
#include "world/GameplayManager2.h"

namespace {

constexpr const char* kRotateMap = R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"rotateMap": true}}})";
constexpr const char* kButton = "Interface/SafeArea/SettingsButton";
constexpr const char* kPanel = "Interface/SafeArea/SettingsMenu/Panel/";

// Opens the settings, switches the sound off and the minimap toggle on, closes them, quits.
constexpr const char* kMuteScript = R"(1 press Interface/SafeArea/SettingsButton
1.5 press Interface/SafeArea/SettingsMenu/Panel/SoundButton
1.7 tap 540 940
2 press Interface/SafeArea/SettingsMenu/Panel/CloseButton
2.5 quit
)";

PersistentData Saved(const test::TempDir& data) {
    auto decoded = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    EXPECT_TRUE(decoded.data) << decoded.error;
    return decoded.data.value_or(PersistentData{});
}

// The minimap's turn about the screen normal, in degrees [0, 360).
float MapTurn(const Minimap& map) { return engine::math::EulerAngles(map.transform().rotation()).z; }

float AngleBetween(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.f);
    return std::min(d, 360.f - d);
}

TEST(SettingsRun, TheSoundSwitchedOffInOneRunStaysOffInTheNextAndTheMinimapTurnsWithTheLeader) {
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "hasFirstKill": 1, "minimap": 1}})");
    test::WriteFile(scratch / "remote.json", kRotateMap);
    test::WriteFile(scratch / "mute.txt", kMuteScript);

    // Run 1: the executable on the script.
    const auto first = test::RunExecutable(" --data-dir " + test::Quote(data.path()) + " --remote-config " +
                                               test::Quote(scratch / "remote.json") + " --input " +
                                               test::Quote(scratch / "mute.txt"),
                                           scratch.path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output.find("[warning]"), std::string::npos) << first.output;
    EXPECT_FALSE(Saved(data).soundOn) << "the quit saved the switch";
    EXPECT_TRUE(Saved(data).hapticsOn);
    EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kRotateMinimap, -1), 1)
        << "the toggle tapped on";

    // Runs 2 and 3 in the driver: each starts with the switch the run before left and flips it back.
    for (bool startsMuted : {true, false}) {
        SCOPED_TRACE(startsMuted ? "second run" : "third run");
        struct Seen {
            std::optional<float> startVolume;
            std::optional<std::string> iconWhenOpened;
            float minTurn = 360.f, maxTurn = 0.f, worstFollow = 0.f;
            int turningFrames = 0;
        } seen;
        std::optional<double> since;
        std::optional<float> lastYaw;
        scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
            const auto level = GameplayManager2::Instance();
            const auto map = Minimap::Instance();
            if (!level || !level->alreadySettedUpFirstPack || !map || !level->camera) return;
            if (!since) {
                since = now;
                seen.startVolume = engine::AudioListener::volume();
                commands.push_back(scenario::Drag({0.f, 1.f}));
            }
            const double t = now - *since;
            const float yaw = level->camera->transform().eulerAngles().y;
            if (t > 1.0 && t < 6.0 && map->currentState.running() && lastYaw) {
                // Every frame the map takes the camera's yaw as the frame before left it (the rig moves after).
                seen.worstFollow = std::max(seen.worstFollow, AngleBetween(MapTurn(*map), *lastYaw));
                seen.minTurn = std::min(seen.minTurn, MapTurn(*map));
                seen.maxTurn = std::max(seen.maxTurn, MapTurn(*map));
                ++seen.turningFrames;
            }
            lastYaw = yaw;
            if (t > 1.0 && t < 1.1) commands.push_back(scenario::Drag({0.9f, 0.3f}));  // circle to the right
            if (t > 6.0 && t < 6.02) {
                commands.push_back(scenario::Release());
                commands.push_back(scenario::Press(kButton));
            }
            if (t > 6.5 && !seen.iconWhenOpened) {
                const auto menu = engine::Engine::Current().Find("Interface/SafeArea/SettingsMenu");
                if (menu) seen.iconWhenOpened = menu->GetComponent<SettingsMenu>()->soundIcon->sprite;
                commands.push_back(scenario::Press(std::string(kPanel) + "SoundButton"));
                commands.push_back(scenario::Press(std::string(kPanel) + "CloseButton"));
            }
            if (t > 7.0) commands.push_back(scenario::Quit());
        });
        auto game = scenario::StartGame(scenario::OptionsFor(data.path(), scratch / "remote.json"));
        ASSERT_EQ(scenario::Play(*game, player), app::kExitOk);
        ASSERT_TRUE(seen.startVolume) << "the pack was built";
        EXPECT_EQ(*seen.startVolume, startsMuted ? 0.f : 1.f) << "the run starts as the last one left the switch";
        ASSERT_TRUE(seen.iconWhenOpened);
        EXPECT_EQ(*seen.iconWhenOpened, startsMuted ? "sound_off" : "sound_on");
        EXPECT_GT(seen.turningFrames, 200);
        EXPECT_LT(seen.worstFollow, 0.5f) << "the minimap turns with the camera behind the leader";
        EXPECT_GT(seen.maxTurn - seen.minTurn, 90.f) << "and the leader's circle turned it far";
        EXPECT_EQ(Saved(data).soundOn, startsMuted) << "switched back for the next run";
        EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kRotateMinimap, -1), 1);
    }
}

}  // namespace
