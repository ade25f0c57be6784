#include "animals/KillRewards.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "animals/CardLootModel.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/services/Log.h"

namespace kill_rewards {

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Callers must add in 64 bits before calling this: a plain int sum could overflow before the clamp
// ever saw it.
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, kIntMin, kIntMax));
}

std::string RowName(std::string_view tableName, std::size_t row) {
    return "card loot of " + std::string(tableName) + ", row " + std::to_string(row);
}

}  // namespace

int MeatRingAmount(int meatDrop, int draw) {
    return ClampToInt(std::max(0LL, static_cast<long long>(meatDrop) + draw));
}

int DrawMeatRingAmount(int meatDrop, engine::Random& random) {
    return MeatRingAmount(meatDrop, random.Range(meatDrawMin, meatDrawMaxExclusive));
}

float MeatRingRadius(int ringIndex) {
    return firstMeatRingRadius + meatRingRadiusStep * static_cast<float>(std::max(0, ringIndex));
}

int AddMeatWorth(int balance, const engine::BigInteger& worth) {
    const std::optional<std::int64_t> value = worth.ToInt64();
    // Beyond 64 bits the worth is certainly beyond the balance's range.
    const long long w = value ? std::max<std::int64_t>(0, *value) : (worth.IsNegative() ? 0 : kIntMax);
    // Comparing with the room left avoids adding a huge worth to the balance. With a balance 47
    // below the maximum, a worth of 50 gives the maximum.
    const long long headroom = static_cast<long long>(kIntMax) - balance;
    return w >= headroom ? kIntMax : static_cast<int>(balance + w);
}

// Entry 0 is the chance of no card. With chances 0.5, 0.3, 0.2 and x = 0.6, the sum 0.5 is not
// above x but 0.8 is, so the row gives 1 card.
int CardAmountForDraw(const std::vector<float>& dropChancePerAmount, float x) {
    double sum = 0.0;
    const std::size_t count = std::min<std::size_t>(dropChancePerAmount.size(), static_cast<std::size_t>(kIntMax));
    for (std::size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(dropChancePerAmount[i]);
        if (static_cast<double>(x) < sum) return static_cast<int>(i);
    }
    return 0;
}

CardLoot RollCardLoot(const std::vector<CardLootDistribution>& rows, const std::vector<engine::TemplateRef>& packMemberCards,
                      bool minimapUnlocked, engine::Random& random, std::string_view tableName) {
    CardLoot loot;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        engine::TemplateRef card = rows[row].cardPrefab;
        // Drawn before the template is settled, so a row that is skipped further down has still
        // used its draw.
        const float x = random.Value();
        int amount = CardAmountForDraw(rows[row].dropChancePerAmount, x);

        if (!card) {
            if (packMemberCards.empty()) {
                engine::Log::Warning(RowName(tableName, row) + ": no saved pack member to draw a card from");
                continue;
            }
            const int members = static_cast<int>(std::min<std::size_t>(packMemberCards.size(), kIntMax));
            card = packMemberCards[static_cast<std::size_t>(random.Range(0, members))];
            if (!card) {
                engine::Log::Warning(RowName(tableName, row) +
                                     ": the drawn pack member's kind has no card template in its first loot row");
                continue;
            }
        }

        const std::optional<AnimalType> kind = CardLootModel::TemplateAnimalType(*card);
        if (!kind) {
            engine::Log::Warning(RowName(tableName, row) + ": template \"" + card->id +
                                 "\" carries no CardLootModel on its root object");
            continue;
        }
        // Stands before the zero check, so a deer row that rolled 0 still gives its card while the
        // minimap is locked.
        if (*kind == AnimalType::Deer && !minimapUnlocked) amount = 1;
        if (amount <= 0) continue;

        auto entry = std::find_if(loot.begin(), loot.end(), [&](const auto& e) { return e.first == card; });
        if (entry == loot.end())
            loot.emplace_back(card, amount);
        else
            entry->second = ClampToInt(static_cast<long long>(entry->second) + amount);
    }
    return loot;
}

// Two cards stand at -0.25 and 0.25. Of five cards, index 4 falls in column 1 of row 1: right 0,
// up 0.05, scale 0.8.
CardSlot CardLootSlot(int index, int count) {
    const bool small = count < 3;
    const float halfWidth = 0.5f * (small ? static_cast<float>(std::max(0, count - 1)) : 2.f);
    const float spacing = small ? 0.5f : 0.35f;
    const int i = std::max(0, index);
    const int column = i % 3;
    const int row = i / 3;
    CardSlot slot;
    slot.right = (static_cast<float>(column) - halfWidth) * spacing;
    slot.up = 0.65f * static_cast<float>(row) - 0.6f;
    slot.scale = small ? 1.f : 0.8f;
    return slot;
}

engine::Vector3 CardLootSlotPosition(const CardSlot& slot, const engine::Vector3& position,
                                     const engine::Vector3& forward, const engine::Vector3& up,
                                     const engine::Vector3& right) {
    return position + cardDistance * forward + slot.up * up + slot.right * right;
}

}  // namespace kill_rewards
