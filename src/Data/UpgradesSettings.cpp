#include "Data/UpgradesSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"

using UpgradeType = UpgradesSettings::UpgradeSettings::Type;

namespace engine {
void Codec<UpgradeType>::Read(const Json& j, UpgradeType& v, BindContext& c) {
    std::int32_t raw = 0;
    Codec<std::int32_t>::Read(j, raw, c);
    if (raw < 0 || raw > 2)
        c.Fail("unknown upgrade type " + std::to_string(raw) + " (expected 0 Speed, 1 Stamina or 2 Accuracy)");
    v = static_cast<UpgradeType>(raw);
}
}  // namespace engine

std::string UpgradesSettings::UpgradeSettings::GetName() const {
    switch (type) {
        case Type::Speed: return PrefKeys::kSpeed;
        case Type::Stamina: return PrefKeys::kStamina;
        case Type::Accuracy: return PrefKeys::kAccuracy;
    }
    return {};
}

int UpgradesSettings::UpgradeSettings::GetCurrentUpgradeLevel(const engine::PreferenceStore& prefs) const {
    std::string name = GetName();
    return name.empty() ? 0 : prefs.GetInt(name, 0);
}

int UpgradesSettings::UpgradeSettings::GetCurrentUpgradeLevel() const {
    return GetCurrentUpgradeLevel(engine::Engine::Current().prefs());
}

void UpgradesSettings::UpgradeSettings::DoUpgradeLevelUp(engine::PreferenceStore& prefs, int levelUpAmount) const {
    std::string name = GetName();
    if (name.empty()) return;
    std::int64_t level = std::int64_t{GetCurrentUpgradeLevel(prefs)} + levelUpAmount;
    level = std::clamp<std::int64_t>(level, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    prefs.SetInt(name, static_cast<int>(level));
}

void UpgradesSettings::UpgradeSettings::DoUpgradeLevelUp(int levelUpAmount) const {
    DoUpgradeLevelUp(engine::Engine::Current().prefs(), levelUpAmount);
}

float UpgradesSettings::UpgradeSettings::GetCurrentEffectIncreaseAmount() const {
    return effectIncreaseAmount * static_cast<float>(std::max(GetCurrentUpgradeLevel(), 0));
}

engine::BigInteger UpgradesSettings::UpgradeSettings::GetPrice() const {
    return GetPriceAtLevel(GetCurrentUpgradeLevel());
}

engine::BigInteger UpgradesSettings::UpgradeSettings::GetPriceAtLevel(int level) const {
    engine::BigInteger price = std::max(basePrice, 0);
    const double percentage = static_cast<double>(priceIncreasePercentage);
    for (int i = 0; i < level; ++i) {
        const double increment = std::trunc(price.ToDouble() * percentage);
        // Stop growing: once the product leaves the double range (a price past about 2^1024 converts to
        // infinity) or is NaN (a NaN or infinite percentage), there is no integer increment to add, so the
        // price stays where it is for the remaining levels. An increment of 0 leaves the price unchanged,
        // and an unchanged price gives the same increment again, so both cases end the loop: a level near
        // INT32_MAX costs only as many steps as the price keeps changing.
        if (!std::isfinite(increment) || increment == 0.0) break;
        price += engine::BigInteger::FromDouble(increment);
        // A percentage of -1 or below would take the price below 0; it stays at 0 (and 0 never changes).
        if (price.IsNegative()) return engine::BigInteger{};
    }
    return price;
}

void UpgradesSettings::UpgradeSettings::DescribeFields(engine::FieldBinder<UpgradeSettings>& b) {
    b("type", &UpgradeSettings::type)("effectIncreaseAmount", &UpgradeSettings::effectIncreaseAmount)(
        "basePrice", &UpgradeSettings::basePrice)("priceIncreasePercentage", &UpgradeSettings::priceIncreasePercentage)(
        "description", &UpgradeSettings::description);
}

const UpgradesSettings::UpgradeSettings* UpgradesSettings::GetUpgradeSettingsOfType(UpgradeSettings::Type type) const {
    for (auto it = upgradeSettingsList.rbegin(); it != upgradeSettingsList.rend(); ++it)
        if (it->type == type) return &*it;
    return nullptr;
}

float UpgradesSettings::CurrentEffect(UpgradeSettings::Type type) const {
    const UpgradeSettings* entry = GetUpgradeSettingsOfType(type);
    return entry ? entry->GetCurrentEffectIncreaseAmount() : 0.f;
}

void UpgradesSettings::DescribeFields(engine::FieldBinder<UpgradesSettings>& b) {
    b("upgradeSettingsList", &UpgradesSettings::upgradeSettingsList)(
        "fakeUpgradesAmount", &UpgradesSettings::fakeUpgradesAmount);
}
