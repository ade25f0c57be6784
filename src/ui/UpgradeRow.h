#pragma once
// One row of the upgrades menu: the upgrade's name, the level it would reach, its price in meat and its
// description, with a buy button (one level for the price) or, when the balance does not cover the price, a
// rewarded-video button that grants extra levels for free. A placeholder row shows question marks and never
// buys anything.

#include <optional>

#include "Data/UpgradesSettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class UpgradesMenu;

class UpgradeRow : public engine::Component {
public:
    static constexpr const char* placeholderText = "?";
    static constexpr const char* pricePrefix = "<sprite=0>  ";
    static constexpr const char* rewardVideoSuffix = " +";
    static constexpr float rewardVideoApplyDelay = 0.5f;  // game time
    static constexpr engine::Vector4 unaffordableColor{1.f, 0.f, 0.f, 1.f};
    static constexpr engine::Vector4 affordableColor{1.f, 1.f, 1.f, 1.f};

    // ---- scene data (the row template) ----
    engine::Ref<engine::Button> upgradeButtonButton;
    engine::Ref<engine::Animator> upgradeButtonAnimator;      // its object is the buy button
    engine::Ref<engine::Animator> rewardVideoButtonAnimator;  // its object is the video button
    engine::Ref<engine::Text> upgradeButtonText;
    engine::Ref<engine::Text> rewardVideoButtonText;
    engine::Ref<engine::Text> levelText, priceText, descriptionText;
    int rewardVideoExtraLevelsAmount = 3;

    // ---- set up by the menu ----
    engine::Ref<UpgradesMenu> upgradesMenu;
    // The upgrade shown (a copy of the settings record); none for a placeholder.
    std::optional<UpgradesSettings::UpgradeSettings> upgradeSettings;
    bool isFake = false;
    engine::RoutineHandle onPressedRewardVideoButtonCoroutine;

    static void DescribeFields(engine::FieldBinder<UpgradeRow>& b);

    void Setup(engine::Ref<UpgradesMenu> menu, std::optional<UpgradesSettings::UpgradeSettings> settings, bool fake);
    void UpdateUpgradeRow();
    // The buy button: pays the price and applies one level. Nothing unless the balance covers the price.
    void OnPressedUpgradeButton();
    // The video button: after a watched video, the extra levels for free.
    void OnPressedRewardVideoButton();

    // The balance covers the price: compared exactly, so a price past any integer width is never affordable.
    bool CanAfford() const;

private:
    void ToggleRewardVideoButtonActive(bool on);
    void PayUpgradeMeat();
    void ApplyButtonUpgrade(const engine::Ref<engine::Animator>& pressedButton);
    engine::Routine OnPressedRewardVideoButtonRoutine();
};
