// The documented first runs through the executable, one after another on one data folder that starts empty:
// the tutorial (examples/tutorial.txt) wakes the leader, plays every stage and makes the pup a pack member; the
// next run starts without it and hunts the first deer (examples/deer-hunt.txt); with the return home unlocked a
// third run hunts the second deer and unlocks the deer card through the unlock tutorial
// (examples/unlock-tutorial.txt). Every run is clean, and what it leaves is what the next one starts from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"

namespace {

using T = AnimalType;

PersistentData Saved(const test::TempDir& data) {
    auto decoded = DecodePersistentData(test::ReadFile(data / PersistentDataManager::kFileName));
    EXPECT_TRUE(decoded.data) << decoded.error;
    return decoded.data.value_or(PersistentData{});
}

std::shared_ptr<AnimalCardData> CardOf(const PersistentData& d, T type) {
    for (const auto& c : d.animalCardDatasList)
        if (c->animalType == type) return c;
    return std::make_shared<AnimalCardData>();
}

int Pref(const test::TempDir& data, const char* key, int fallback) {
    return engine::PreferenceStore(data / "prefs.json").GetInt(key, fallback);
}

// Runs one example script on the folder; the run is clean and its log holds `lines` in this order.
std::string PlayExample(const test::TempDir& data, const test::TempDir& scratch, const std::string& script,
                        const std::vector<std::string>& lines) {
    const test::ExecutableRun r = test::RunExecutable(
        "--data-dir " + test::Quote(data.path()) + " --input " + test::Quote(PACKHUNT_EXAMPLES_DIR "/" + script),
        scratch.path());
    EXPECT_EQ(r.exitCode, 0) << script << "\n" << r.output;
    EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = r.output.find(line, at);
        EXPECT_NE(at, std::string::npos) << script << ": \"" << line << "\" in order\n" << r.output;
        if (at == std::string::npos) break;
    }
    return r.output;
}

TEST(TutorialRun, AFirstRunPlaysTheTutorialAndTheNextRunsHuntAndUnlockTheDeerThroughTheUnlockTutorial) {
    test::TempDir data, scratch;

    PlayExample(data, scratch, "tutorial.txt",
                {"tutorial: wake the leader", "tutorial: drag to move", "tutorial: find the pup", "tutorial: done"});
    EXPECT_EQ(Pref(data, PrefKeys::kTutorial, -1), 0);
    PersistentData saved = Saved(data);
    ASSERT_EQ(saved.currentPackAnimalCardDatasList.size(), 2u);
    const std::vector<T> pack = {saved.currentPackAnimalCardDatasList[0]->animalType,
                                 saved.currentPackAnimalCardDatasList[1]->animalType};
    EXPECT_EQ(pack, (std::vector<T>{T::AlphaWolf, T::PuppyWolf}));
    for (const auto& member : saved.currentPackAnimalCardDatasList) {
        EXPECT_TRUE(member->unlocked);
        EXPECT_EQ(member->level, 1);
    }

    const std::string second =
        PlayExample(data, scratch, "deer-hunt.txt", {"hunt: Alpha Wolf chases Deer", "hunt: Alpha Wolf bites Deer, 0 HP left"});
    EXPECT_EQ(second.find("tutorial:"), std::string::npos) << "the second run starts without the tutorial";
    EXPECT_EQ(CardOf(Saved(data), T::Deer)->cardsAmount, 1) << "the first deer card";
    const int meat = Pref(data, PrefKeys::kMeat, -1);
    EXPECT_GT(meat, 0);

    // The home medal of the first kill's feast unlocks the return home (the pickup itself is not in the game).
    engine::PreferenceStore prefs(data / "prefs.json");
    prefs.SetInt(PrefKeys::kHomeEnabled, 1);
    ASSERT_TRUE(prefs.Save());
    PlayExample(data, scratch, "unlock-tutorial.txt",
                {"hunt: Alpha Wolf bites Deer, 0 HP left", "tutorial: open the cards", "tutorial: pick the deer card",
                 "tutorial: unlock the deer card", "ANALYTICS SECTION START: Deer_unlocked", "tutorial: unlock shown"});
    saved = Saved(data);
    const auto deer = CardOf(saved, T::Deer);
    EXPECT_TRUE(deer->unlocked);
    EXPECT_EQ(deer->level, 1);
    EXPECT_EQ(saved.currentPackAnimalCardDatasList.size(), 2u) << "the reveal's later button keeps the pack";
    EXPECT_EQ(Pref(data, PrefKeys::kTutorial, -1), 0);
}

}  // namespace
