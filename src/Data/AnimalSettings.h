#pragma once
// Settings asset of one animal kind, and the card rules that combine it with the kind's card record.

#include <string>
#include <vector>

#include "Data/AnimalType.h"
#include "Data/CardLootDistribution.h"
#include "engine/scene/Binding.h"

struct AnimalCardData;

struct AnimalSettings {
    using Type = AnimalType;

    std::string displayName;
    Type type = Type::AlphaWolf;
    float maxRunSpeed = 0.f;               // top running speed in chases and escapes
    std::string cardPortraitSprite;        // sprite id of the card's portrait
    engine::TemplateRef animalModelPrefab; // display model of the card panel and the unlock reveal
    engine::TemplateRef predatorPrefab;    // what is created when this kind joins the pack
    int unlockPrice = 0;                   // meat to unlock the card; also the price of level 0 to 1
    int upgradePricePerLevel = 0;
    int baseStrength = 0;
    int strengthIncreasePerLevel = 0;
    int baseSpeed = 0;
    int speedIncreasePerLevel = 0;
    int maxSpeed = 0;
    int baseAccuracy = 0;
    int accuracyIncreasePerLevel = 0;
    int maxAccuracy = 0;
    int baseStamina = 0;
    int staminaIncreasePerLevel = 0;
    int minAnimalCardsToSpawn = 0; // carried by the asset; nothing reads it
    int maxAnimalCardsToSpawn = 0; // carried by the asset; nothing reads it
    int HP = 0;                    // hit points as prey
    float lockTime = 0.f;          // seconds of lock-on before a chase of this kind starts
    int meatDrop = 0;              // meat dropped when this kind is killed
    std::vector<CardLootDistribution> cardLoot;

    // Card rules. `card` is this kind's card record (its level L, cards C and unlocked flag); `meat` is the
    // meat balance. Every result is the exact integer value clamped to the 32-bit range: the sums and
    // products are taken in 64 bits, so any level, however large or negative, gives a defined result.

    int GetNextLevelCardsAmountNeeded(const AnimalCardData& card) const; // 2 L + 2
    int GetNextLevelUpgradePrice(const AnimalCardData& card) const;      // unlockPrice + L * upgradePricePerLevel
    int GetCurrentStrength(const AnimalCardData& card) const;            // no cap
    int GetCurrentSpeed(const AnimalCardData& card) const;               // capped at maxSpeed
    int GetCurrentAccuracy(const AnimalCardData& card) const;            // capped at maxAccuracy
    int GetCurrentStamina(const AnimalCardData& card) const;             // no cap
    bool SpeedIsMaxed(const AnimalCardData& card) const;

    // Locked, enough cards, and (only when considerCoinsPrice) meat >= unlockPrice.
    bool AnimalCardUnlockAvailable(const AnimalCardData& card, bool considerCoinsPrice, int meat) const;
    // Unlocked, enough cards, and (only when considerCoinsPrice) meat >= the next level's price.
    bool AnimalCardUpgradeAvailable(const AnimalCardData& card, bool considerCoinsPrice, int meat) const;
    bool AnimalCardUpgradeOrUnlockAvailable(const AnimalCardData& card, bool considerCoinPrice, int meat) const;

    static void DescribeFields(engine::FieldBinder<AnimalSettings>& b) {
        b("displayName", &AnimalSettings::displayName)("type", &AnimalSettings::type)(
            "maxRunSpeed", &AnimalSettings::maxRunSpeed)("cardPortraitSprite", &AnimalSettings::cardPortraitSprite)(
            "animalModelPrefab", &AnimalSettings::animalModelPrefab)("predatorPrefab", &AnimalSettings::predatorPrefab)(
            "unlockPrice", &AnimalSettings::unlockPrice)("upgradePricePerLevel", &AnimalSettings::upgradePricePerLevel)(
            "baseStrength", &AnimalSettings::baseStrength)(
            "strengthIncreasePerLevel", &AnimalSettings::strengthIncreasePerLevel)(
            "baseSpeed", &AnimalSettings::baseSpeed)("speedIncreasePerLevel", &AnimalSettings::speedIncreasePerLevel)(
            "maxSpeed", &AnimalSettings::maxSpeed)("baseAccuracy", &AnimalSettings::baseAccuracy)(
            "accuracyIncreasePerLevel", &AnimalSettings::accuracyIncreasePerLevel)(
            "maxAccuracy", &AnimalSettings::maxAccuracy)("baseStamina", &AnimalSettings::baseStamina)(
            "staminaIncreasePerLevel", &AnimalSettings::staminaIncreasePerLevel)(
            "minAnimalCardsToSpawn", &AnimalSettings::minAnimalCardsToSpawn)(
            "maxAnimalCardsToSpawn", &AnimalSettings::maxAnimalCardsToSpawn)("HP", &AnimalSettings::HP)(
            "lockTime", &AnimalSettings::lockTime)("meatDrop", &AnimalSettings::meatDrop)(
            "cardLoot", &AnimalSettings::cardLoot);
    }
};
