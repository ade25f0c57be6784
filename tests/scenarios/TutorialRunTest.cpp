// The documented first run through the executable from a data folder that starts empty
// (examples/tutorial.txt): the tutorial wakes the leader, plays every stage and makes the pup a pack member; the
// pack hunts a deer the spawner places, collects the home medal the feast brings, returns home through the
// home-button tutorial, hunts a second deer and unlocks the deer card through the unlock tutorial. The next runs
// on the same folder (examples/deer-hunt.txt, twice) start without the tutorial, with the pack and the card the
// first run left. Every run is clean, and what it leaves is what the next one starts from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animals/KillRewards.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"

namespace {

using T = AnimalType;

// A deer's meat drop (before the draw) and its card's unlock price (assets/settings/animals/Deer.json).
constexpr int kDeerMeatDrop = 12;
constexpr int kDeerUnlockPrice = 20;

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

std::vector<T> PackOf(const PersistentData& d) {
    std::vector<T> pack;
    for (const auto& member : d.currentPackAnimalCardDatasList) pack.push_back(member->animalType);
    return pack;
}

TEST(TutorialRun, OneFirstRunPlaysTheTutorialAndUnlocksTheFirstCardAndTheNextRunsStartWithoutIt) {
    test::TempDir data, scratch;

    PlayExample(data, scratch, "tutorial.txt",
                {"tutorial: wake the leader", "tutorial: drag to move", "tutorial: find the pup", "tutorial: done",
                 "hunt: Alpha Wolf chases Deer", "hunt: Alpha Wolf bites Deer, 0 HP left",
                 "medal: home medal collected", "hunt: Alpha Wolf chases Deer", "hunt: Alpha Wolf bites Deer, 0 HP left",
                 "tutorial: open the cards", "tutorial: pick the deer card", "tutorial: unlock the deer card",
                 "ANALYTICS SECTION START: Deer_unlocked", "tutorial: unlock shown"});
    EXPECT_EQ(Pref(data, PrefKeys::kTutorial, -1), 0);
    EXPECT_EQ(Pref(data, PrefKeys::kHomeEnabled, -1), 1) << "the home medal unlocked the return home";
    PersistentData saved = Saved(data);
    EXPECT_EQ(PackOf(saved), (std::vector<T>{T::AlphaWolf, T::PuppyWolf}));
    for (const auto& member : saved.currentPackAnimalCardDatasList) {
        EXPECT_TRUE(member->unlocked);
        EXPECT_EQ(member->level, 1);
    }
    const auto deer = CardOf(saved, T::Deer);
    EXPECT_TRUE(deer->unlocked) << "the first card, through the unlock tutorial";
    EXPECT_EQ(deer->level, 1);
    // Two deer's meat, less the card's price of 20.
    int meat = Pref(data, PrefKeys::kMeat, -1);
    EXPECT_GE(meat, 2 * (kDeerMeatDrop + kill_rewards::meatDrawMin) - kDeerUnlockPrice);
    EXPECT_LE(meat, 2 * (kDeerMeatDrop + kill_rewards::meatDrawMaxExclusive - 1) - kDeerUnlockPrice);

    // Later runs start at the cave with the saved pack and hunt again; nothing of the tutorial comes back.
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log =
            PlayExample(data, scratch, "deer-hunt.txt", {"hunt: Alpha Wolf chases Deer", "hunt: Alpha Wolf bites Deer, 0 HP left"});
        EXPECT_EQ(log.find("tutorial:"), std::string::npos) << "the run starts without the tutorial";
        EXPECT_EQ(log.find("medal: home medal collected"), std::string::npos);
        EXPECT_EQ(Pref(data, PrefKeys::kTutorial, -1), 0);
        EXPECT_EQ(Pref(data, PrefKeys::kHomeEnabled, -1), 1);
        saved = Saved(data);
        EXPECT_EQ(PackOf(saved), (std::vector<T>{T::AlphaWolf, T::PuppyWolf}));
        EXPECT_TRUE(CardOf(saved, T::Deer)->unlocked);
        // A deer's meat (its drop of 12, drawn a little less or more) is added to what was saved.
        const int now = Pref(data, PrefKeys::kMeat, -1);
        EXPECT_GE(now - meat, kDeerMeatDrop + kill_rewards::meatDrawMin);
        EXPECT_LT(now - meat, kDeerMeatDrop + kill_rewards::meatDrawMaxExclusive);
        meat = now;
    }
}

}  // namespace
