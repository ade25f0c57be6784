// Headless runs of the game's executable from a data folder with a save file (written by the game's own writer)
// holding meat and cards enough: the player opens the cards screen, unlocks the white wolf, watches the reveal,
// uses the new wolf in the full pack by replacing the deer, and closes the screen; quitting saves the new pack
// and levels. The next run upgrades the new member; a third start builds the live pack from what was saved.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

using T = AnimalType;

// Runs and stops the leader (the cards button shows while it stands), opens the white wolf's card, unlocks it
// with a double press, watches the reveal, uses the wolf in place of the deer and closes.
constexpr const char* kUnlockScript = R"(0.5 drag 0 1
1.5 release
3 press HUD/CardsButton
3.5 press CardsMenu/ScrollView/Viewport/Content/White Wolf
4 press CardsMenu/CardInfo/UnlockButton
4 press CardsMenu/CardInfo/UnlockButton
6 expect-log ANALYTICS SECTION START: White Wolf_unlocked
9 press UnlockEnvironment/Stage/Canvas/Buttons/UseButton
9.5 press CardsMenu/Pack/Deer
10 press CardsMenu/CloseButton
11 expect-log ANALYTICS SECTION START: White Wolf_used
12 quit
)";

// The new member's card, now in the pack row, gets its next level.
constexpr const char* kUpgradeScript = R"(0.5 drag 0 1
1.5 release
3 press HUD/CardsButton
3.5 press CardsMenu/Pack/White Wolf
4 press CardsMenu/CardInfo/UpgradeButton
4 press CardsMenu/CardInfo/UpgradeButton
5 press CardsMenu/CardInfo/CloseButton
5.5 press CardsMenu/CloseButton
6.5 expect-log ANALYTICS SECTION START: White Wolf_upgraded_1
7 quit
)";

struct Card {
    AnimalType type;
    int level;
    int cards;
    bool unlocked;
};

void WriteSave(const test::TempDir& data, const std::vector<Card>& cards, const std::vector<AnimalType>& pack) {
    PersistentData record;
    record.soundOn = record.hapticsOn = true;
    for (const Card& c : cards) {
        auto card = std::make_shared<AnimalCardData>();
        *card = AnimalCardData{c.type, c.level, c.unlocked, c.cards};
        record.animalCardDatasList.push_back(card);
    }
    for (AnimalType t : pack)
        for (const auto& card : record.animalCardDatasList)
            if (card->animalType == t) record.currentPackAnimalCardDatasList.push_back(card);
    test::WriteFile(data / PersistentDataManager::kFileName, EncodePersistentData(record));
}

PersistentData Saved(const test::TempDir& data) {
    auto decoded = DecodePersistentData(test::ReadFile(data / PersistentDataManager::kFileName));
    EXPECT_TRUE(decoded.data) << decoded.error;
    return decoded.data.value_or(PersistentData{});
}

std::vector<AnimalType> PackOf(const PersistentData& d) {
    std::vector<AnimalType> out;
    for (const auto& c : d.currentPackAnimalCardDatasList) out.push_back(c->animalType);
    return out;
}

std::shared_ptr<AnimalCardData> CardOf(const PersistentData& d, AnimalType t) {
    for (const auto& c : d.animalCardDatasList)
        if (c->animalType == t) return c;
    return std::make_shared<AnimalCardData>();
}

int SavedMeat(const test::TempDir& data) {
    return engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kMeat, -1);
}

void ExpectCleanRun(const test::ExecutableRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[warning]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
}

TEST(CardsRun, UnlockRevealReplaceAndUpgradeReachTheSaveAndTheNextRunsPack) {
    test::TempDir data, scratch;
    // The white wolf costs 400 to unlock and 400 + 150 for its second level; it has the cards for both.
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "meat": 1000}})");
    WriteSave(data,
              {{T::AlphaWolf, 1, 0, true},
               {T::PuppyWolf, 1, 0, true},
               {T::BlackWolf, 1, 0, true},
               {T::WhiteWolf, 0, 6, false},
               {T::Deer, 1, 0, true}},
              {T::AlphaWolf, T::PuppyWolf, T::BlackWolf, T::Deer});
    test::WriteFile(scratch / "unlock.txt", kUnlockScript);
    test::WriteFile(scratch / "upgrade.txt", kUpgradeScript);
    const std::string dataDir = " --data-dir " + test::Quote(data.path());
    const std::vector<AnimalType> newPack = {T::AlphaWolf, T::PuppyWolf, T::BlackWolf, T::WhiteWolf};

    ExpectCleanRun(test::RunExecutable(dataDir + " --input " + test::Quote(scratch / "unlock.txt"), scratch.path()));
    PersistentData saved = Saved(data);
    EXPECT_EQ(PackOf(saved), newPack) << "the white wolf took the deer's place";
    const auto white = CardOf(saved, T::WhiteWolf);
    EXPECT_TRUE(white->unlocked);
    EXPECT_EQ(white->level, 1);
    EXPECT_EQ(white->cardsAmount, 4);
    EXPECT_EQ(SavedMeat(data), 600) << "paid once for the double press";

    ExpectCleanRun(test::RunExecutable(dataDir + " --input " + test::Quote(scratch / "upgrade.txt"), scratch.path()));
    saved = Saved(data);
    EXPECT_EQ(PackOf(saved), newPack);
    EXPECT_EQ(CardOf(saved, T::WhiteWolf)->level, 2);
    EXPECT_EQ(CardOf(saved, T::WhiteWolf)->cardsAmount, 0);
    EXPECT_EQ(SavedMeat(data), 50);

    // A third start builds the live pack from the saved list, at the saved levels.
    auto e = test::MakeEngine({.dataFolder = data.path()});
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    auto level = GameplayManager2::Instance();
    ASSERT_TRUE(level);
    std::vector<AnimalType> roster;
    std::vector<int> levels;
    for (const auto& member : level->predators) {
        roster.push_back(member->animalSettings->type);
        levels.push_back(member->level);
    }
    EXPECT_EQ(roster, newPack);
    EXPECT_EQ(levels, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(level->meatCount, 50);
}

}  // namespace
