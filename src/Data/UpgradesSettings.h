#pragma once
// Settings asset of the merchant's pack-wide upgrades. The level bought of each upgrade lives in the
// preference store under the upgrade's name ("Speed", "Stamina", "Accuracy").

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Binding.h"
#include "engine/services/BigInteger.h"

namespace engine {
class PreferenceStore;
}

struct UpgradesSettings {
    struct UpgradeSettings {
        enum class Type : std::int32_t { Speed = 0, Stamina = 1, Accuracy = 2 };

        Type type = Type::Speed;
        float effectIncreaseAmount = 0.f;    // effect gained per level
        int basePrice = 0;                   // meat price of the first level
        float priceIncreasePercentage = 0.f; // growth of the price per level bought (0.1 for 10 %)
        std::string description;

        // The name of `type`, which is also the preference key of its level; empty for a value outside the enum.
        std::string GetName() const;

        // The stored level, 0 when absent (or when the type has no name). Through the preference store of
        // engine::Engine::Current(); the overloads taking a store are the same rules on that store.
        int GetCurrentUpgradeLevel() const;
        int GetCurrentUpgradeLevel(const engine::PreferenceStore& prefs) const;
        // Stores the current level plus `levelUpAmount`, clamped to the 32-bit range.
        void DoUpgradeLevelUp(int levelUpAmount) const;
        void DoUpgradeLevelUp(engine::PreferenceStore& prefs, int levelUpAmount) const;
        // effectIncreaseAmount times the current level; a negative stored level counts as 0.
        float GetCurrentEffectIncreaseAmount() const;
        // The price of the next level at the stored level (GetPriceAtLevel).
        engine::BigInteger GetPrice() const;

        // The price after `level` levels bought: p = basePrice, then `level` times p += trunc(double(p) * pct),
        // with p exact and only the increment rounded through double precision. A negative level counts as
        // 0. The price never goes below 0, and it stops changing once an increment is 0 or not finite.
        engine::BigInteger GetPriceAtLevel(int level) const;

        static void DescribeFields(engine::FieldBinder<UpgradeSettings>& b);
    };

    std::vector<UpgradeSettings> upgradeSettingsList;
    int fakeUpgradesAmount = 0; // placeholder rows the upgrades menu adds below the real ones

    // The last entry of that type; null when there is none.
    const UpgradeSettings* GetUpgradeSettingsOfType(UpgradeSettings::Type type) const;
    // The current effect of that type's entry (GetUpgradeSettingsOfType); 0 when there is none.
    float CurrentEffect(UpgradeSettings::Type type) const;

    static void DescribeFields(engine::FieldBinder<UpgradesSettings>& b);
};

// The upgrade type binds from its number and accepts only the three known values, so a bad number in the
// asset fails the load with the file and place instead of reaching the preference keys.
namespace engine {
template <>
struct Codec<UpgradesSettings::UpgradeSettings::Type> {
    static void Read(const Json& j, UpgradesSettings::UpgradeSettings::Type& v, BindContext& c);
};
}  // namespace engine
