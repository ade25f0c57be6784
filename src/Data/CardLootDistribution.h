#pragma once
// One row of an animal kind's card loot table.

#include <vector>

#include "engine/scene/Binding.h"

struct CardLootDistribution {
    // Template carrying the card-loot model of one animal kind. Empty stands for a card of a pack member.
    engine::TemplateRef cardPrefab;
    // Entry i is the chance that exactly i cards drop; entry 0 is the chance of none, and whatever the
    // entries leave short of 1 also gives none.
    std::vector<float> dropChancePerAmount;

    static void DescribeFields(engine::FieldBinder<CardLootDistribution>& b) {
        b("cardPrefab", &CardLootDistribution::cardPrefab)(
            "dropChancePerAmount", &CardLootDistribution::dropChancePerAmount);
    }
};
