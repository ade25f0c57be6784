// The merchant upgrades: the compounding price, the stored levels and the lookup by type.

#include "Data/UpgradesSettings.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using Upgrade = UpgradesSettings::UpgradeSettings;
using engine::BigInteger;

Upgrade Make(Upgrade::Type type, int basePrice, float percentage, float effect = 1.f) {
    Upgrade u;
    u.type = type;
    u.basePrice = basePrice;
    u.priceIncreasePercentage = percentage;
    u.effectIncreaseAmount = effect;
    return u;
}

BigInteger Big(const std::string& decimal) { return BigInteger::Parse(decimal).value(); }

BigInteger TimesPowerOfTwo(BigInteger value, int exponent) {
    for (int i = 0; i < exponent; ++i) value *= 2;
    return value;
}

// The same rule computed without BigInteger: GMP integers, the double taken by correctly rounded decimal
// parsing, and the truncated increment converted back exactly.
std::string IndependentPrice(long basePrice, float percentage, int level) {
    mpz_class p = basePrice;
    for (int i = 0; i < level; ++i) {
        double product = std::strtod(p.get_str().c_str(), nullptr) * static_cast<double>(percentage);
        p += mpz_class(std::trunc(product));
    }
    return p.get_str();
}

class UpgradesTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> engine = test::MakeEngine();
    engine::PreferenceStore& prefs = engine->prefs();
};

TEST_F(UpgradesTest, PriceTableOfTheThreePercentages) {
    struct Row {
        float percentage;
        int prices[8];
    };
    const Row rows[] = {
        {0.5f, {100, 150, 225, 337, 505, 757, 1135, 1702}},
        {0.1f, {100, 110, 121, 133, 146, 160, 176, 193}},
        {0.25f, {100, 125, 156, 195, 243, 303, 378, 472}},
    };
    for (const Row& r : rows) {
        const Upgrade u = Make(Upgrade::Type::Accuracy, 100, r.percentage);
        for (int level = 0; level < 8; ++level) {
            SCOPED_TRACE(testing::Message() << "percentage " << r.percentage << " level " << level);
            prefs.SetInt(PrefKeys::kAccuracy, level);
            EXPECT_EQ(u.GetPrice(), r.prices[level]);
        }
    }
}

TEST_F(UpgradesTest, PriceGrowsExactlyPast64Bits) {
    // Doubling keeps every double exact: 100 * 2^70 needs 77 bits.
    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, 1.f).GetPriceAtLevel(70), TimesPowerOfTwo(100, 70));

    // With 50 % the price soon has more digits than a double holds, so each increment is rounded through
    // the double while the sum stays exact.
    const Upgrade half = Make(Upgrade::Type::Speed, 100, 0.5f);
    const BigInteger price = half.GetPriceAtLevel(150);
    EXPECT_GT(price, Big("18446744073709551616"));
    EXPECT_EQ(price.ToString(), IndependentPrice(100, 0.5f, 150));

    const Upgrade odd = Make(Upgrade::Type::Speed, 977, 0.137f);
    EXPECT_EQ(odd.GetPriceAtLevel(400).ToString(), IndependentPrice(977, 0.137f, 400));
}

TEST_F(UpgradesTest, PriceStopsGrowingOnceTheIncrementIsNotFinite) {
    // 100 * 2^k converts to a finite double up to k = 1017; from 100 * 2^1018 on the product is infinite
    // and the price stays put.
    const Upgrade doubling = Make(Upgrade::Type::Speed, 100, 1.f);
    const BigInteger top = TimesPowerOfTwo(100, 1018);
    EXPECT_EQ(doubling.GetPriceAtLevel(1017), TimesPowerOfTwo(100, 1017));
    EXPECT_EQ(doubling.GetPriceAtLevel(1018), top);
    EXPECT_EQ(doubling.GetPriceAtLevel(1019), top);
    EXPECT_EQ(doubling.GetPriceAtLevel(1100), top);
    EXPECT_EQ(doubling.GetPriceAtLevel(INT_MAX), top);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float percentage : {nan, inf, -inf}) {
        SCOPED_TRACE(percentage);
        EXPECT_EQ(Make(Upgrade::Type::Speed, 100, percentage).GetPriceAtLevel(5), 100);
    }
}

TEST_F(UpgradesTest, HugeLevelsReturnOnceThePriceStopsChanging) {
    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, 0.f).GetPriceAtLevel(INT_MAX), 100);
    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, 0.001f).GetPriceAtLevel(INT_MAX), 100); // increment truncates to 0
    const Upgrade tenPercent = Make(Upgrade::Type::Speed, 100, 0.1f);
    const BigInteger top = tenPercent.GetPriceAtLevel(INT_MAX);
    EXPECT_EQ(top, tenPercent.GetPriceAtLevel(20000));
    EXPECT_TRUE(std::isinf(top.ToDouble()));
}

TEST_F(UpgradesTest, NegativePercentageShrinksThePriceDownToZero) {
    const Upgrade half = Make(Upgrade::Type::Speed, 100, -0.5f);
    const int shrinking[] = {100, 50, 25, 13, 7, 4, 2, 1, 1, 1};
    for (int level = 0; level < 10; ++level) EXPECT_EQ(half.GetPriceAtLevel(level), shrinking[level]) << level;
    EXPECT_EQ(half.GetPriceAtLevel(INT_MAX), 1);

    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, -1.f).GetPriceAtLevel(1), 0);
    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, -2.f).GetPriceAtLevel(1), 0);
    EXPECT_EQ(Make(Upgrade::Type::Speed, 100, -2.f).GetPriceAtLevel(7), 0);
    EXPECT_EQ(Make(Upgrade::Type::Speed, -40, 0.5f).GetPriceAtLevel(3), 0);
}

TEST_F(UpgradesTest, FreshStoreHasLevelZero) {
    for (auto type : {Upgrade::Type::Speed, Upgrade::Type::Stamina, Upgrade::Type::Accuracy}) {
        const Upgrade u = Make(type, 75, 0.3f, 4.f);
        EXPECT_EQ(u.GetCurrentUpgradeLevel(), 0) << u.GetName();
        EXPECT_EQ(u.GetPrice(), 75) << u.GetName();
        EXPECT_EQ(u.GetCurrentEffectIncreaseAmount(), 0.f) << u.GetName();
    }
}

TEST_F(UpgradesTest, LevelsLiveUnderTheTypeNames) {
    const Upgrade speed = Make(Upgrade::Type::Speed, 100, 0.1f, 2.f);
    const Upgrade stamina = Make(Upgrade::Type::Stamina, 100, 0.1f, 10.f);
    const Upgrade accuracy = Make(Upgrade::Type::Accuracy, 100, 0.1f, 0.05f);
    EXPECT_EQ(speed.GetName(), "Speed");
    EXPECT_EQ(stamina.GetName(), "Stamina");
    EXPECT_EQ(accuracy.GetName(), "Accuracy");

    prefs.SetInt(PrefKeys::kStamina, 4);
    EXPECT_EQ(stamina.GetCurrentUpgradeLevel(), 4);
    EXPECT_EQ(stamina.GetCurrentEffectIncreaseAmount(), 40.f);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), 0);
    EXPECT_EQ(accuracy.GetCurrentUpgradeLevel(), 0);

    accuracy.DoUpgradeLevelUp(1);
    EXPECT_EQ(prefs.GetInt(PrefKeys::kAccuracy), 1);
    EXPECT_EQ(prefs.GetInt(PrefKeys::kStamina), 4);
    EXPECT_FALSE(prefs.HasKey(PrefKeys::kSpeed));
}

TEST_F(UpgradesTest, RewardedVideoOnStaminaAtLevelTwoCompoundsFiveTimes) {
    const Upgrade stamina = Make(Upgrade::Type::Stamina, 100, 0.25f, 10.f);
    prefs.SetInt(PrefKeys::kStamina, 2);
    EXPECT_EQ(stamina.GetPrice(), 156);
    stamina.DoUpgradeLevelUp(3);
    EXPECT_EQ(stamina.GetCurrentUpgradeLevel(), 5);
    EXPECT_EQ(prefs.GetInt(PrefKeys::kStamina), 5);
    EXPECT_EQ(stamina.GetPrice(), 303);
    EXPECT_EQ(stamina.GetCurrentEffectIncreaseAmount(), 50.f);
}

TEST_F(UpgradesTest, StoredLevelsOutsideTheUsualRange) {
    const Upgrade speed = Make(Upgrade::Type::Speed, 100, 0.5f, 3.f);
    prefs.SetInt(PrefKeys::kSpeed, -3);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), -3);
    EXPECT_EQ(speed.GetPrice(), 100);
    EXPECT_EQ(speed.GetCurrentEffectIncreaseAmount(), 0.f);
    speed.DoUpgradeLevelUp(1);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), -2);

    prefs.SetInt(PrefKeys::kSpeed, INT_MAX - 1);
    speed.DoUpgradeLevelUp(3);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), INT_MAX);
    speed.DoUpgradeLevelUp(INT_MAX);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), INT_MAX);

    prefs.SetInt(PrefKeys::kSpeed, INT_MIN + 1);
    speed.DoUpgradeLevelUp(-5);
    EXPECT_EQ(speed.GetCurrentUpgradeLevel(), INT_MIN);
}

TEST(UpgradesSettingsLookup, LastEntryOfTheTypeWins) {
    UpgradesSettings settings;
    settings.upgradeSettingsList = {Make(Upgrade::Type::Stamina, 10, 0.1f), Make(Upgrade::Type::Speed, 20, 0.1f),
                                    Make(Upgrade::Type::Stamina, 30, 0.1f)};
    const Upgrade* stamina = settings.GetUpgradeSettingsOfType(Upgrade::Type::Stamina);
    ASSERT_NE(stamina, nullptr);
    EXPECT_EQ(stamina, &settings.upgradeSettingsList[2]);
    EXPECT_EQ(settings.GetUpgradeSettingsOfType(Upgrade::Type::Speed), &settings.upgradeSettingsList[1]);
    EXPECT_EQ(settings.GetUpgradeSettingsOfType(Upgrade::Type::Accuracy), nullptr);
}

TEST(UpgradesSettingsLoad, UnknownTypeFailsNamingFileAndPlace) {
    test::TempDir dir;
    test::WriteFile(dir / "settings/BadUpgrades.json",
                    R"({"upgradeSettingsList": [{"type": 1}, {"type": 3, "basePrice": 5}], "fakeUpgradesAmount": 0})");
    auto engine = test::MakeEngine({.assetsFolder = dir.path()});
    try {
        engine->assets().Load<UpgradesSettings>("settings/BadUpgrades");
        FAIL() << "expected a load error";
    } catch (const engine::LoadError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("BadUpgrades.json"), std::string::npos) << message;
        EXPECT_NE(message.find("/upgradeSettingsList/1/type"), std::string::npos) << message;
        EXPECT_NE(message.find("unknown upgrade type 3"), std::string::npos) << message;
    }
}

}  // namespace
