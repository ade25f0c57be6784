/*
 * Draws one upgrade and carries out its purchase. The menu hands over the settings through Setup,
 * and UpdateUpgradeRow picks which of the two buttons to show. Buying pays first and then applies
 * one level; the video path waits for the video and applies the extra levels without paying. Both
 * meet in ApplyButtonUpgrade, which has the menu update its rows, since a new balance or level can
 * change what they show.
 */
#include "ui/UpgradeRow.h"

#include <memory>
#include <string>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/UpgradesMenu.h"
#include "world/GameplayManager2.h"

using engine::Ref;

void UpgradeRow::DescribeFields(engine::FieldBinder<UpgradeRow>& b) {
    b("upgradeButtonButton", &UpgradeRow::upgradeButtonButton)("upgradeButtonAnimator", &UpgradeRow::upgradeButtonAnimator);
    b("rewardVideoButtonAnimator", &UpgradeRow::rewardVideoButtonAnimator);
    b("upgradeButtonText", &UpgradeRow::upgradeButtonText)("rewardVideoButtonText", &UpgradeRow::rewardVideoButtonText);
    b("levelText", &UpgradeRow::levelText)("priceText", &UpgradeRow::priceText);
    b("descriptionText", &UpgradeRow::descriptionText);
    b("rewardVideoExtraLevelsAmount", &UpgradeRow::rewardVideoExtraLevelsAmount);
}

void UpgradeRow::Setup(Ref<UpgradesMenu> menu, std::optional<UpgradesSettings::UpgradeSettings> settings, bool fake) {
    upgradesMenu = std::move(menu);
    upgradeSettings = std::move(settings);
    // Missing settings force a placeholder, whatever the caller passed.
    isFake = fake || !upgradeSettings;
    UpdateUpgradeRow();
}

bool UpgradeRow::CanAfford() const {
    const auto level = GameplayManager2::Instance();
    if (isFake || !upgradeSettings || !level) return false;
    // The balance is widened to the price's type rather than the price narrowed, so a huge price
    // can't wrap into a small one. An exact match is enough to buy.
    return engine::BigInteger(level->meatCount) >= upgradeSettings->GetPrice();
}

void UpgradeRow::ToggleRewardVideoButtonActive(bool on) {
    // The two buttons swap as a pair, so with both assigned just one of them is active.
    if (rewardVideoButtonAnimator) rewardVideoButtonAnimator->gameObject().SetActive(on);
    if (upgradeButtonAnimator) upgradeButtonAnimator->gameObject().SetActive(!on);
}

void UpgradeRow::UpdateUpgradeRow() {
    // Starts from the buy button, which a placeholder keeps, disabled; only a real upgrade that is
    // too expensive switches to the video button.
    ToggleRewardVideoButtonActive(false);
    std::string name = placeholderText, levelLine = placeholderText, price = placeholderText,
                description = placeholderText;
    if (isFake || !upgradeSettings) {
        if (upgradeButtonButton) upgradeButtonButton->interactable = false;
    } else {
        name = upgradeSettings->GetName();
        // Widened to 64 bits before adding 1, so the largest int level can't overflow. A stored
        // level of 4 reads "5".
        levelLine = std::to_string(std::int64_t{upgradeSettings->GetCurrentUpgradeLevel()} + 1);
        price = Utils::ToStringWithLetter(upgradeSettings->GetPrice());
        description = upgradeSettings->description;
        const bool affordable = CanAfford();
        if (priceText) priceText->color = affordable ? affordableColor : unaffordableColor;
        if (upgradeButtonButton) upgradeButtonButton->interactable = affordable;
        if (!affordable) ToggleRewardVideoButtonActive(true);
    }
    if (upgradeButtonText) upgradeButtonText->text = name;
    if (levelText) levelText->text = levelLine;
    if (priceText) priceText->text = pricePrefix + price;
    if (descriptionText) descriptionText->text = description;
    if (rewardVideoButtonText)
        rewardVideoButtonText->text = name + rewardVideoSuffix + std::to_string(rewardVideoExtraLevelsAmount);
}

void UpgradeRow::OnPressedUpgradeButton() {
    // Checked again here because the button's interactable state dates from the last redraw, and
    // the balance may have changed since.
    if (!CanAfford()) return;
    // Paid before applying, so the price is read at the level shown, and the rows updated at the
    // end of ApplyButtonUpgrade see the reduced balance.
    PayUpgradeMeat();
    ApplyButtonUpgrade(upgradeButtonAnimator);
    Utils::OnPressedButton();
}

void UpgradeRow::PayUpgradeMeat() {
    const auto level = GameplayManager2::Instance();
    // Affordable, so the price fits the balance's width.
    const auto price = upgradeSettings->GetPrice().ToInt64();
    if (!level || !price) return;
    // CanAfford has shown that the price is at most meatCount, an int, so the cast keeps its value
    // and the balance doesn't go below 0.
    level->meatCount -= static_cast<int>(*price);
    gameObject().engine().prefs().SetInt(PrefKeys::kMeat, level->meatCount);
    if (level->currencyCounter) level->currencyCounter->UpdateCurrencyText(false);
}

void UpgradeRow::ApplyButtonUpgrade(const Ref<engine::Animator>& pressedButton) {
    if (isFake || !upgradeSettings) return;
    // The button's identity selects the reward: the video button's animator gives
    // rewardVideoExtraLevelsAmount levels, 3 by default, while any other button, or none, gives
    // one.
    const bool special = pressedButton && pressedButton.get() == rewardVideoButtonAnimator.get();
    const int levels = special ? rewardVideoExtraLevelsAmount : 1;
    if (pressedButton) Utils::PlayAnimationFromStart(*pressedButton, Utils::defaultUIElementAnimationPunchIn);
    if (const auto level = GameplayManager2::Instance(); level && level->predatorLeader)
        level->predatorLeader->OnUpgraded(special);
    upgradeSettings->DoUpgradeLevelUp(gameObject().engine().prefs(), levels);
    // Comes after the level-up so that the rows are redrawn from the new level.
    if (upgradesMenu) upgradesMenu->UpdateUpgradeRows();
}

void UpgradeRow::OnPressedRewardVideoButton() {
    if (isFake || !upgradeSettings) return;
    // Stops a run still in progress, so two presses can't both grant levels.
    Utils::StopCoroutine(onPressedRewardVideoButtonCoroutine);
    onPressedRewardVideoButtonCoroutine = Utils::StartCoroutine(OnPressedRewardVideoButtonRoutine());
    Utils::OnPressedButton();
}

engine::Routine UpgradeRow::OnPressedRewardVideoButtonRoutine() {
    // Runs on the game manager's host, guarded by this row (a member routine ends with it).
    const Ref<UpgradesMenu> menu = upgradesMenu;
    // Locks the menu for the whole video, so nothing else can be bought through it meanwhile.
    if (menu) menu->ToggleInteractable(false);
    // Shared with the callback, so the flag stays valid whichever of the two routines ends first.
    // It stays false unless the callback runs, and then no levels are granted.
    auto watched = std::make_shared<bool>(false);
    engine::RoutineHandle video = Utils::StartCoroutine(Utils::WatchRewardVideoCoroutine([watched] { *watched = true; }));
    co_await video;
    if (*watched) {
        co_await engine::WaitSeconds{rewardVideoApplyDelay};
        ApplyButtonUpgrade(rewardVideoButtonAnimator);
    }
    // Reached whether or not the video was watched, so an abandoned video doesn't leave the menu
    // locked.
    if (menu) menu->ToggleInteractable(true);
}
