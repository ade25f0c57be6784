#include "Data/AnimalSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/PersistentDataRecords.h"

namespace {

// The card rules are defined on 32-bit integers. Overflowing an int is undefined behaviour, and a save
// file can hold any level, so every rule is computed in 64 bits (a product of two 32-bit values plus a
// third always fits) and the exact result is clamped to the int range.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

std::int64_t Linear(int base, int perLevel, int level) {
    return std::int64_t{base} + std::int64_t{perLevel} * std::int64_t{level};
}

}  // namespace

int AnimalSettings::GetNextLevelCardsAmountNeeded(const AnimalCardData& card) const {
    return ClampToInt(Linear(2, 2, card.level));
}

int AnimalSettings::GetNextLevelUpgradePrice(const AnimalCardData& card) const {
    return ClampToInt(Linear(unlockPrice, upgradePricePerLevel, card.level));
}

int AnimalSettings::GetCurrentStrength(const AnimalCardData& card) const {
    return ClampToInt(Linear(baseStrength, strengthIncreasePerLevel, card.level));
}

int AnimalSettings::GetCurrentSpeed(const AnimalCardData& card) const {
    return ClampToInt(std::min<std::int64_t>(Linear(baseSpeed, speedIncreasePerLevel, card.level), maxSpeed));
}

int AnimalSettings::GetCurrentAccuracy(const AnimalCardData& card) const {
    return ClampToInt(
        std::min<std::int64_t>(Linear(baseAccuracy, accuracyIncreasePerLevel, card.level), maxAccuracy));
}

int AnimalSettings::GetCurrentStamina(const AnimalCardData& card) const {
    return ClampToInt(Linear(baseStamina, staminaIncreasePerLevel, card.level));
}

bool AnimalSettings::SpeedIsMaxed(const AnimalCardData& card) const { return GetCurrentSpeed(card) >= maxSpeed; }

bool AnimalSettings::AnimalCardUnlockAvailable(const AnimalCardData& card, bool considerCoinsPrice, int meat) const {
    if (card.unlocked) return false;
    if (card.cardsAmount < GetNextLevelCardsAmountNeeded(card)) return false;
    return !considerCoinsPrice || meat >= unlockPrice;
}

bool AnimalSettings::AnimalCardUpgradeAvailable(const AnimalCardData& card, bool considerCoinsPrice, int meat) const {
    if (!card.unlocked) return false;
    if (card.cardsAmount < GetNextLevelCardsAmountNeeded(card)) return false;
    return !considerCoinsPrice || meat >= GetNextLevelUpgradePrice(card);
}

bool AnimalSettings::AnimalCardUpgradeOrUnlockAvailable(const AnimalCardData& card, bool considerCoinPrice,
                                                        int meat) const {
    return AnimalCardUpgradeAvailable(card, considerCoinPrice, meat) ||
           AnimalCardUnlockAvailable(card, considerCoinPrice, meat);
}
