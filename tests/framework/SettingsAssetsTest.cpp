// The settings assets of the game: every file loads as its record type, and the numbers meet the balance
// goals they were chosen for (see assets/settings/README.md).

#include "Data/AnimalSettings.h"
#include "Data/CurrencySettings.h"
#include "Data/UpgradesSettings.h"
#include "engine/scene/AssetDatabase.h"
#include "framework/PersistentDataRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

const std::array<const char*, AnimalTypeCount> kKindNames = {
    "AlphaWolf", "PuppyWolf", "BlackWolf", "WhiteWolf", "Deer",  "Moose",   "WhiteMoose", "Boar",    "Horse",
    "Bear",      "Gorilla",   "Goat",      "Giraffe",   "Hippo", "Lion",    "Buffalo",    "Ostrich", "Rhino"};

using K = AnimalType;
const K kWolves[] = {K::AlphaWolf, K::PuppyWolf, K::BlackWolf, K::WhiteWolf};

// The regions in order, with the prey that first appear there, their boss, and the pack the boss is tuned
// against: these wolves at this card level.
struct Region {
    const char* name;
    std::vector<K> prey;
    K boss;
    std::vector<K> pack;
    int packLevel;
};
const Region kRegions[] = {
    {"Evergreen Glade", {K::Deer, K::Boar, K::WhiteMoose}, K::Moose, {K::AlphaWolf, K::PuppyWolf, K::BlackWolf}, 3},
    {"Deepwood Forest", {K::Horse, K::Bear}, K::Gorilla, {K::AlphaWolf, K::PuppyWolf, K::BlackWolf, K::WhiteWolf}, 3},
    {"Cliffhanger Ridge", {K::Goat, K::Giraffe, K::Hippo}, K::Lion, {K::AlphaWolf, K::PuppyWolf, K::BlackWolf, K::WhiteWolf}, 4},
    {"The Great Fissure", {K::Ostrich, K::Buffalo}, K::Rhino, {K::AlphaWolf, K::PuppyWolf, K::BlackWolf, K::WhiteWolf}, 5},
};

AnimalCardData AtLevel(K kind, int level) { return AnimalCardData{kind, level, true, 0}; }

// The pack's running speed: the card speed in whole quarters.
float PackSpeed(const AnimalSettings& s, int level) { return static_cast<float>(s.GetCurrentSpeed(AtLevel(s.type, level)) / 4); }

// Meat of one plain collection at the low end of the random spread (the drop varies by -2 to +1).
int LeastMeat(const AnimalSettings& s) { return s.meatDrop - 2; }

class SettingsAssetsTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> engine = test::MakeEngine();

    const AnimalSettings& Animal(K kind) {
        auto& slot = animals[kind];
        if (!slot) slot = engine->assets().Load<AnimalSettings>(std::string("settings/animals/") + kKindNames[int(kind)]);
        return *slot;
    }
    int Strength(K kind, int level) { return Animal(kind).GetCurrentStrength(AtLevel(kind, level)); }
    int PackStrength(const Region& r) {
        int sum = 0;
        for (K wolf : r.pack) sum += Strength(wolf, r.packLevel);
        return sum;
    }

    std::map<K, engine::Asset<AnimalSettings>> animals;
};

TEST_F(SettingsAssetsTest, EveryFileLoadsAsItsRecordType) {
    const auto folder = engine->assets().folder() / "settings";
    std::set<std::string> animalFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string relative = std::filesystem::relative(entry.path(), engine->assets().folder()).generic_string();
        SCOPED_TRACE(relative);
        EXPECT_NO_THROW(engine->assets().ReadJson(relative));
        if (entry.path().parent_path().filename() == "animals") animalFiles.insert(entry.path().stem().string());
    }
    EXPECT_EQ(animalFiles, std::set<std::string>(kKindNames.begin(), kKindNames.end()));

    for (int i = 0; i < AnimalTypeCount; ++i) {
        SCOPED_TRACE(kKindNames[i]);
        const AnimalSettings& s = Animal(K(i));
        EXPECT_EQ(s.type, K(i));
        EXPECT_FALSE(s.displayName.empty());
        EXPECT_EQ(s.cardPortraitSprite, std::string("card_") + kKindNames[i]);
    }

    auto upgrades = engine->assets().Load<UpgradesSettings>("settings/Upgrades");
    EXPECT_EQ(upgrades->upgradeSettingsList.size(), 3u);
    EXPECT_GE(upgrades->fakeUpgradesAmount, 0);
    using U = UpgradesSettings::UpgradeSettings::Type;
    for (U type : {U::Speed, U::Stamina, U::Accuracy}) {
        const auto* u = upgrades->GetUpgradeSettingsOfType(type);
        ASSERT_NE(u, nullptr) << int(type);
        SCOPED_TRACE(u->GetName());
        EXPECT_GT(u->basePrice, 0);
        EXPECT_GT(u->priceIncreasePercentage, 0.f);
        EXPECT_LT(u->priceIncreasePercentage, 1.f);
        EXPECT_GT(u->effectIncreaseAmount, 0.f);
        EXPECT_FALSE(u->description.empty());
    }

    auto currency = engine->assets().Load<CurrencySettings>("settings/Currency");
    // One denomination per decimal digit of the largest 32-bit balance.
    ASSERT_GE(currency->currencyDigitsList.size(), std::to_string(INT_MAX).size());
    std::string worth = "1";
    for (const auto& digit : currency->currencyDigitsList) {
        EXPECT_EQ(digit.sprite, "meat_" + worth);
        worth += "0";
    }
}

TEST_F(SettingsAssetsTest, StatsAreWellFormed) {
    for (int i = 0; i < AnimalTypeCount; ++i) {
        SCOPED_TRACE(kKindNames[i]);
        const AnimalSettings& s = Animal(K(i));
        EXPECT_GT(s.maxRunSpeed, 0.f);
        EXPECT_GT(s.lockTime, 0.f);
        EXPECT_GT(s.HP, 0);
        EXPECT_GE(LeastMeat(s), 1) << "every kill drops meat";
        EXPECT_GE(s.unlockPrice, 0);
        EXPECT_GE(s.upgradePricePerLevel, 0);
        EXPECT_GT(s.baseStrength, 0);
        for (int perLevel : {s.strengthIncreasePerLevel, s.speedIncreasePerLevel, s.accuracyIncreasePerLevel,
                             s.staminaIncreasePerLevel})
            EXPECT_GE(perLevel, 0);
        EXPECT_GE(s.maxSpeed, s.baseSpeed);
        EXPECT_GE(s.maxAccuracy, s.baseAccuracy);
        // The pack speed is the card speed in whole quarters; below 4 a member would stand still.
        EXPECT_GE(PackSpeed(s, 0), 1.f);
        EXPECT_LE(s.minAnimalCardsToSpawn, s.maxAnimalCardsToSpawn);
    }
}

TEST_F(SettingsAssetsTest, LootTablesAreChances) {
    for (int i = 0; i < AnimalTypeCount; ++i) {
        SCOPED_TRACE(kKindNames[i]);
        const AnimalSettings& s = Animal(K(i));
        ASSERT_FALSE(s.cardLoot.empty()) << "the first row is the kind's own card";
        for (std::size_t row = 0; row < s.cardLoot.size(); ++row) {
            const auto& chances = s.cardLoot[row].dropChancePerAmount;
            SCOPED_TRACE(row);
            EXPECT_FALSE(chances.empty());
            for (float c : chances) EXPECT_GE(c, 0.f);
            EXPECT_LE(std::accumulate(chances.begin(), chances.end(), 0.0), 1.0 + 1e-6);
        }
        if (i >= int(K::Deer)) {
            EXPECT_GE(s.cardLoot.size(), 2u) << "prey also drop wolf cards";
        }
    }
    // The lion and the rhino are met once, as bosses: their kill alone must give the two cards of the unlock.
    for (K boss : {K::Lion, K::Rhino}) {
        const auto& chances = Animal(boss).cardLoot.at(0).dropChancePerAmount;
        const double belowTwo = std::accumulate(chances.begin(), chances.begin() + std::min<std::size_t>(2, chances.size()), 0.0);
        const double total = std::accumulate(chances.begin(), chances.end(), 0.0);
        EXPECT_EQ(belowTwo, 0.0) << kKindNames[int(boss)];
        EXPECT_NEAR(total, 1.0, 1e-6) << kKindNames[int(boss)];
    }
}

TEST_F(SettingsAssetsTest, FirstHuntsOfTheGame) {
    const AnimalSettings& alpha = Animal(K::AlphaWolf);
    const AnimalSettings& deer = Animal(K::Deer);
    // Every member bites once per hunt. The first pack (the level-1 alpha and pup) brings a deer down with a body
    // bite each, even one with the largest level-badge bonus (+20 %); the alpha alone needs a head shot.
    const int alphaBite = Strength(K::AlphaWolf, 1), pupBite = Strength(K::PuppyWolf, 1);
    EXPECT_GE(alphaBite + pupBite, deer.HP + deer.HP / 5);
    EXPECT_LT(alphaBite, deer.HP) << "a body bite of the alpha alone does not kill";
    EXPECT_GE(alphaBite * 3 / 2, deer.HP) << "a head shot of the alpha does";
    // With the stick let go a chaser runs at 1.2 times its pack speed; the level-1 alpha still gains on a deer.
    EXPECT_GT(1.2f * PackSpeed(alpha, 1), deer.maxRunSpeed);

    // The first deer kill brings the 10 meat at which the unlock tutorial opens, two deer kills pay for the
    // deer card (which needs two cards), and three pay for the cheapest wolf card.
    EXPECT_GE(LeastMeat(deer), 10);
    EXPECT_GE(2 * LeastMeat(deer), deer.unlockPrice);
    int cheapestWolf = INT_MAX;
    for (K wolf : kWolves)
        if (wolf != K::AlphaWolf) cheapestWolf = std::min(cheapestWolf, Animal(wolf).unlockPrice);
    EXPECT_GE(3 * LeastMeat(deer), cheapestWolf);
    EXPECT_GE(3 * deer.meatDrop, cheapestWolf);
}

TEST_F(SettingsAssetsTest, RegionsGetTougherAndRicher) {
    int previousHP = 0, previousMeat = 0, previousBossHP = 0;
    for (const Region& r : kRegions) {
        SCOPED_TRACE(r.name);
        int leastHP = INT_MAX, mostHP = 0, leastMeat = INT_MAX;
        float fastest = 0.f;
        for (K kind : r.prey) {
            const AnimalSettings& s = Animal(kind);
            leastHP = std::min(leastHP, s.HP);
            mostHP = std::max(mostHP, s.HP);
            leastMeat = std::min(leastMeat, s.meatDrop);
            fastest = std::max(fastest, s.maxRunSpeed);
        }
        EXPECT_GT(leastHP, previousHP);
        EXPECT_GT(leastMeat, previousMeat);
        previousHP = leastHP;
        previousMeat = leastMeat;

        const AnimalSettings& boss = Animal(r.boss);
        EXPECT_GT(boss.HP, previousBossHP);
        previousBossHP = boss.HP;
        EXPECT_GT(boss.HP, mostHP);
        EXPECT_GE(boss.HP, 2 * leastHP);
        EXPECT_GT(boss.meatDrop, 2 * leastMeat);
        fastest = std::max(fastest, boss.maxRunSpeed);

        // A boss is back at full health on every new hunt, so the region's pack must be able to finish it in one
        // turn each: plain body bites are not enough, double attacks (2.5 times the strength) are.
        const int pack = PackStrength(r);
        EXPECT_GT(boss.HP, pack);
        EXPECT_LE(boss.HP, pack * 5 / 2);
        // The region's leader gains on every runner there with the stick let go.
        EXPECT_GT(1.2f * PackSpeed(Animal(K::AlphaWolf), r.packLevel), fastest);
    }
}

TEST_F(SettingsAssetsTest, UpgradePricesStayWithinReach) {
    int richestPrey = 0;
    for (const Region& r : kRegions)
        for (K kind : r.prey) richestPrey = std::max(richestPrey, Animal(kind).meatDrop);
    auto upgrades = engine->assets().Load<UpgradesSettings>("settings/Upgrades");
    for (const auto& u : upgrades->upgradeSettingsList) {
        SCOPED_TRACE(u.GetName());
        // The first level costs a few deer; the tenth at most ten kills of the richest ordinary prey.
        EXPECT_LE(u.GetPriceAtLevel(0), 5 * Animal(K::Deer).meatDrop);
        EXPECT_LE(u.GetPriceAtLevel(9), 10 * richestPrey);
        EXPECT_GT(u.GetPriceAtLevel(9), u.GetPriceAtLevel(0));
    }
}

}  // namespace
