// The card rules of AnimalSettings: cards and meat needed per level, stats per level, and the unlock and
// upgrade tests over level, cards, unlocked flag, meat and the price switch.

#include "Data/AnimalSettings.h"
#include "framework/PersistentDataRecords.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

AnimalSettings Kind() {
    AnimalSettings s;
    s.type = AnimalType::Deer;
    s.unlockPrice = 100;
    s.upgradePricePerLevel = 50;
    s.baseStrength = 10;
    s.strengthIncreasePerLevel = 3;
    s.baseSpeed = 5;
    s.speedIncreasePerLevel = 2;
    s.maxSpeed = 9;
    s.baseAccuracy = 40;
    s.accuracyIncreasePerLevel = 25;
    s.maxAccuracy = 100;
    s.baseStamina = 80;
    s.staminaIncreasePerLevel = 7;
    return s;
}

AnimalCardData Card(int level, int cards = 0, bool unlocked = false) {
    return AnimalCardData{AnimalType::Deer, level, unlocked, cards};
}

TEST(CardRules, CardsAndPricePerLevel) {
    const AnimalSettings s = Kind();
    struct Row {
        int level, cards, price;
    };
    const Row rows[] = {{0, 2, 100}, {1, 4, 150}, {3, 8, 250}, {10, 22, 600}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        EXPECT_EQ(s.GetNextLevelCardsAmountNeeded(Card(r.level)), r.cards);
        EXPECT_EQ(s.GetNextLevelUpgradePrice(Card(r.level)), r.price);
    }
}

TEST(CardRules, StatsPerLevel) {
    const AnimalSettings s = Kind();
    struct Row {
        int level, strength, speed, accuracy, stamina;
        bool speedMaxed;
    };
    const Row rows[] = {
        {0, 10, 5, 40, 80, false},
        {1, 13, 7, 65, 87, false},
        {2, 16, 9, 90, 94, true},        // speed reaches its maximum exactly
        {3, 19, 9, 100, 101, true},      // accuracy capped
        {5, 25, 9, 100, 115, true},      // speed stays at the maximum
        {1000, 3010, 9, 100, 7080, true} // strength and stamina have no cap
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        const AnimalCardData card = Card(r.level);
        EXPECT_EQ(s.GetCurrentStrength(card), r.strength);
        EXPECT_EQ(s.GetCurrentSpeed(card), r.speed);
        EXPECT_EQ(s.GetCurrentAccuracy(card), r.accuracy);
        EXPECT_EQ(s.GetCurrentStamina(card), r.stamina);
        EXPECT_EQ(s.SpeedIsMaxed(card), r.speedMaxed);
    }
}

// A save file may hold any level; every rule stays defined and clamps at the 32-bit range.
TEST(CardRules, ExtremeLevelsClampInsteadOfOverflowing) {
    const AnimalSettings s = Kind();
    const AnimalCardData high = Card(INT_MAX, INT_MAX, true);
    EXPECT_EQ(s.GetNextLevelCardsAmountNeeded(high), INT_MAX);
    EXPECT_EQ(s.GetNextLevelUpgradePrice(high), INT_MAX);
    EXPECT_EQ(s.GetCurrentStrength(high), INT_MAX);
    EXPECT_EQ(s.GetCurrentStamina(high), INT_MAX);
    EXPECT_EQ(s.GetCurrentSpeed(high), 9);
    EXPECT_EQ(s.GetCurrentAccuracy(high), 100);
    EXPECT_TRUE(s.SpeedIsMaxed(high));
    EXPECT_TRUE(s.AnimalCardUpgradeAvailable(high, true, INT_MAX));
    EXPECT_FALSE(s.AnimalCardUpgradeAvailable(high, true, INT_MAX - 1));

    const AnimalCardData low = Card(INT_MIN);
    EXPECT_EQ(s.GetNextLevelCardsAmountNeeded(low), INT_MIN);
    EXPECT_EQ(s.GetNextLevelUpgradePrice(low), INT_MIN);
    EXPECT_EQ(s.GetCurrentStrength(low), INT_MIN);
    EXPECT_EQ(s.GetCurrentSpeed(low), INT_MIN);
    EXPECT_FALSE(s.SpeedIsMaxed(low));

    AnimalSettings steep = Kind();
    steep.strengthIncreasePerLevel = INT_MIN;
    steep.baseStrength = INT_MIN;
    EXPECT_EQ(steep.GetCurrentStrength(Card(INT_MAX)), INT_MIN);
    EXPECT_EQ(steep.GetCurrentStrength(Card(INT_MIN)), INT_MAX);
}

TEST(CardRules, UnlockAndUpgradeAvailability) {
    const AnimalSettings s = Kind(); // unlockPrice 100, upgradePricePerLevel 50
    struct Row {
        const char* what;
        int level, cards;
        bool unlocked;
        int meat;
        bool considerPrice;
        bool unlock, upgrade;
    };
    const Row rows[] = {
        {"locked, exact cards and exact unlock price", 0, 2, false, 100, true, true, false},
        {"locked, one card short", 0, 1, false, 1000, true, false, false},
        {"locked, one meat short", 0, 2, false, 99, true, false, false},
        {"locked, no meat but the price is not considered", 0, 2, false, 0, false, true, false},
        {"locked, no cards and the price is not considered", 0, 0, false, 1000, false, false, false},
        {"locked at level 3 pays the unlock price, not the level price", 3, 8, false, 100, true, true, false},
        {"unlocked level 0 pays the unlock price", 0, 2, true, 100, true, false, true},
        {"unlocked level 3, exact cards and exact price", 3, 8, true, 250, true, false, true},
        {"unlocked level 3, one meat short", 3, 8, true, 249, true, false, false},
        {"unlocked level 3, one card short", 3, 7, true, 1000, true, false, false},
        {"unlocked level 3, no meat but the price is not considered", 3, 8, true, 0, false, false, true},
        {"unlocked with plenty of everything never unlocks", 3, 100, true, 100000, true, false, true},
        {"locked with plenty of everything never upgrades", 3, 100, false, 100000, true, true, false},
        {"negative meat", 0, 2, false, -1, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const AnimalCardData card = Card(r.level, r.cards, r.unlocked);
        EXPECT_EQ(s.AnimalCardUnlockAvailable(card, r.considerPrice, r.meat), r.unlock);
        EXPECT_EQ(s.AnimalCardUpgradeAvailable(card, r.considerPrice, r.meat), r.upgrade);
        EXPECT_EQ(s.AnimalCardUpgradeOrUnlockAvailable(card, r.considerPrice, r.meat), r.unlock || r.upgrade);
    }
}

}  // namespace
