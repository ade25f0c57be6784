#pragma once
// The rules of a kill's rewards that take no scene: how much meat a ring holds and where it lies, what a meat
// piece adds to the balance, the card loot roll over a kind's loot table, and where the loot cards stand in
// front of the camera. The death routine (PreyDeath.cpp) applies them; every random draw comes from the
// generator passed in, in the order documented here.

#include <string_view>
#include <utility>
#include <vector>

#include "Data/CardLootDistribution.h"
#include "engine/core/Math.h"
#include "engine/scene/Binding.h"
#include "engine/services/BigInteger.h"
#include "engine/services/Random.h"

namespace kill_rewards {

// ---- meat ----
inline constexpr float firstMeatRingRadius = 0.5f;
inline constexpr float meatRingRadiusStep = 0.5f;
inline constexpr float meatRingTotalTime = 1.f;
// A ring holds meatDrop + a whole draw from [-2, 2) meat.
inline constexpr int meatDrawMin = -2;
inline constexpr int meatDrawMaxExclusive = 2;

// meatDrop + draw, never below 0 (a kind with little meat drops nothing rather than a negative amount).
int MeatRingAmount(int meatDrop, int draw);
// One draw from the generator: MeatRingAmount(meatDrop, Range(-2, 2)).
int DrawMeatRingAmount(int meatDrop, engine::Random& random);
// Ring 0 lies at 0.5, each further ring 0.5 further out.
float MeatRingRadius(int ringIndex);
// The balance after a piece of that worth lands, held inside the 32-bit range (a worth that is negative counts
// as nothing).
int AddMeatWorth(int balance, const engine::BigInteger& worth);

// ---- card loot ----
using CardLoot = std::vector<std::pair<engine::TemplateRef, int>>;

// The cards a row gives for the draw x: the first i with x < chances[0] + ... + chances[i]; 0 when the chances
// never pass x (they add up to x or less, or the list is empty).
int CardAmountForDraw(const std::vector<float>& dropChancePerAmount, float x);

// The loot roll. For each row, in order: x = Value(); when the row has no template, a pack member is drawn with
// Range(0, packMemberCards.size()) and its card template stands in (packMemberCards holds, per saved pack
// member in order, the template of the first loot row of its kind; an entry may be empty). A deer card gives
// exactly one card while the minimap is locked. A row left without a template, or whose template carries no
// card model, adds nothing (and is reported with `tableName`); so does a row that comes to 0 cards. The result
// holds one entry per distinct template, in the order the templates first gave cards, amounts summed.
CardLoot RollCardLoot(const std::vector<CardLootDistribution>& rows, const std::vector<engine::TemplateRef>& packMemberCards,
                      bool minimapUnlocked, engine::Random& random, std::string_view tableName);

// ---- loot layout ----
struct CardSlot {
    float right = 0.f;  // along the camera's right
    float up = 0.f;     // along the camera's up
    float scale = 1.f;
};
inline constexpr float cardDistance = 2.f;  // along the camera's forward

// Card `index` of `count`: one or two cards side by side (0.5 apart), three and more in rows of three 0.35
// apart at 0.8 size; the first row 0.6 below the line of sight, each further row 0.65 higher; a short last row
// starts at the left.
CardSlot CardLootSlot(int index, int count);
// The slot's world position for a camera at `position` with those axes.
engine::Vector3 CardLootSlotPosition(const CardSlot& slot, const engine::Vector3& position,
                                     const engine::Vector3& forward, const engine::Vector3& up,
                                     const engine::Vector3& right);

}  // namespace kill_rewards
