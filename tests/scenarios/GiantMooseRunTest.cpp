// The documented boss run (examples/giant-moose.txt) through the executable, from a data folder preset as its
// header says: the strong pack's save file, the tutorial done and the sprint award switched on. The pack reaches
// the Giant Moose, the chat is tapped through, yes is pressed, the relay kills it, its story scene plays to its
// end and the leader runs off. A second run on the same folder starts sound: the pack runs through the empty
// meadow without a chat and hunts a deer there, and what the boss run unlocked stays.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"

namespace {

const std::filesystem::path kExamples = PACKHUNT_EXAMPLES_DIR;
constexpr const char* kChatStarted = "sdk: analytics game started: reachedBossMoose";

// Through the boss's meadow, where the moose is no more, to the deer beyond it; the deer is bitten once (the
// bar's pointer is in the orange zone at the press), its loot cards are tapped away and its meat collected.
constexpr const char* kSecondRunScript = R"(0.23 drag 0.99 0
0.48 drag 0.98 0.15
0.73 drag 0.9 0.41
0.98 drag 0.75 0.64
1.23 drag 0.55 0.82
1.48 drag 0.35 0.92
1.73 drag 0.19 0.97
1.98 drag 0.08 0.99
2.23 drag 0.03 0.99
2.48 drag 0 0.99
12.25 drag 0.41 0.91
12.5 drag 0.34 0.94
12.75 drag 0.22 0.97
13 drag 0.11 0.99
13.25 drag 0.04 0.99
13.5 drag 0.01 0.99
13.75 drag 0 1
14 drag -0.01 0.99
14.25 drag 0 1
15.25 drag -0.01 0.99
15.5 drag 0 1
15.75 drag -0.01 0.99
16 drag 0.01 0.99
16.25 drag -0.02 0.99
16.45 release
16.46 press HUD/BiteBar/BiteButton
17.5 expect-log hunt: Alpha Wolf bites Deer, 0 HP left
19.83 tap 540 960
20.83 tap 540 960
21.83 tap 540 960
22.83 tap 540 960
24.41 press HUD/CollectMeatMenu/CollectButton
28.35 drag 0 0.99
29.85 release
30.85 quit
)";

struct Card {
    AnimalType type;
    int level;
};
const std::vector<Card> kStrongPack = {
    {AnimalType::AlphaWolf, 10}, {AnimalType::WhiteWolf, 10}, {AnimalType::BlackWolf, 10}, {AnimalType::PuppyWolf, 10}};

PersistentData Saved(const std::filesystem::path& data) {
    DecodeResult decoded = DecodePersistentData(test::ReadFile(data / PersistentDataManager::kFileName));
    EXPECT_TRUE(decoded.data) << decoded.error;
    return decoded.data.value_or(PersistentData{});
}

void ExpectStrongPack(const PersistentData& saved) {
    ASSERT_EQ(saved.currentPackAnimalCardDatasList.size(), kStrongPack.size());
    for (std::size_t i = 0; i < kStrongPack.size(); ++i) {
        const auto& card = saved.currentPackAnimalCardDatasList[i];
        ASSERT_TRUE(card);
        EXPECT_EQ(card->animalType, kStrongPack[i].type) << i;
        EXPECT_EQ(card->level, kStrongPack[i].level) << i;
        EXPECT_TRUE(card->unlocked) << i;
    }
}

TEST(GiantMooseRun, TheExampleKillsTheBossPlaysItsSceneAndTheNextRunStartsWithoutIt) {
    test::TempDir scratch, data;
    std::filesystem::copy_file(kExamples / "prefs-tutorial-done.json", data / "prefs.json");
    std::filesystem::copy_file(kExamples / "strong-pack.data", data / PersistentDataManager::kFileName);
    ExpectStrongPack(Saved(data.path()));
    const std::string remote = " --remote-config " + test::Quote(kExamples / "remote-sprint-enabled.json");
    const std::string folder = "--data-dir " + test::Quote(data.path());

    {
        SCOPED_TRACE("the boss run");
        const test::ExecutableRun r =
            test::RunExecutable(folder + remote + " --input " + test::Quote(kExamples / "giant-moose.txt"), scratch.path());
        // The script's own expect-log lines check the chat, the lock-on, the kill and the scene's last bubble.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
        for (const char* line : {"hunt: Alpha Wolf bites Giant Moose", "hunt: White Wolf bites Giant Moose",
                                 "sdk: analytics game started: killed_Giant Moose", "bubble: You put up a good fight, moose.",
                                 "bubble: We'll make sure to honor your memory as you provide sustenance for our pack."})
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

        engine::PreferenceStore prefs(data / "prefs.json");
        EXPECT_EQ(prefs.GetInt(PrefKeys::kIsBossMooseCleared, 0), 1);
        EXPECT_EQ(prefs.GetInt(PrefKeys::kUnlockedSprint, 0), 1) << "the scene's sprint award";
        EXPECT_GT(prefs.GetInt(PrefKeys::kMeat, 0), 0) << "the boss's meat was collected";
        const PersistentData saved = Saved(data.path());
        ExpectStrongPack(saved);
        // The boss fell in its meadow east of x = 175; after the scene the leader ran off west of it.
        ASSERT_TRUE(saved.lastPredatorLeaderPosition);
        EXPECT_LT(saved.lastPredatorLeaderPosition->x, 175.f) << "the leader ran free after the scene";
    }
    {
        SCOPED_TRACE("the next run");
        test::WriteFile(scratch / "second.txt", kSecondRunScript);
        const test::ExecutableRun r = test::RunExecutable(folder + remote + " --input " + test::Quote(scratch / "second.txt"),
                                                          scratch.path());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(kChatStarted), std::string::npos) << "no chat with a boss that is gone\n" << r.output;
        EXPECT_EQ(r.output.find("bubble:"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Giant Moose"), std::string::npos) << r.output;

        engine::PreferenceStore prefs(data / "prefs.json");
        EXPECT_EQ(prefs.GetInt(PrefKeys::kIsBossMooseCleared, 0), 1);
        EXPECT_EQ(prefs.GetInt(PrefKeys::kUnlockedSprint, 0), 1);
        ExpectStrongPack(Saved(data.path()));
    }
}

}  // namespace
