#pragma once
// The level and card-progress badge of an animal card (on the cards screen and on the detail panel): the
// level, "held/needed" cards, a progress slider, and the ready display (colours, a pulsing arrow and a shine
// sweeping the bar) while the kind's cards are enough to unlock or upgrade it.

#include <optional>
#include <vector>

#include "Data/AnimalSettings.h"
#include "engine/core/Component.h"
#include "engine/packages/Tween.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/PersistentDataManager.h"

class LevelBadge : public engine::Component {
public:
    static constexpr float arrowPulseScaleY = 1.2f;
    static constexpr float arrowPulseTime = 0.5f;
    static constexpr engine::Vector3 arrowPulseRise{0.f, 10.f, 0.f};
    static constexpr float shineSweepTime = 1.2f;
    static constexpr float shineSweepWidths = 1.15f;  // of the progress slider's rectangle

    // ---- template data ----
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> cardsCounterText;
    engine::Ref<engine::Slider> progressSlider;
    engine::Ref<engine::Image> progressBarImage, progressBarHighlightImage, levelContainerImage, levelUpArrowImage;
    // The level container's shadow, drawn as an image of the shadow's colour.
    engine::Ref<engine::Image> levelContainerShadow;
    engine::Vector4 readyForUpgradeColorDark{0.f, 0.6f, 0.f, 1.f};
    engine::Vector4 readyForUpgradeColorBright{0.f, 1.f, 0.f, 1.f};
    engine::Vector4 readyForUpgradeColorShine{0.72f, 1.f, 0.72f, 1.f};
    engine::Ref<engine::Image> readyForUpgradeProgressShine;

    // ---- state ----
    engine::Vector4 progressBarImageDefaultColor{1.f}, progressBarHighlightImageDefaultColor{1.f},
        levelContainerImageDefaultColor{1.f}, levelContainerShadowDefaultColor{1.f},
        levelUpArrowImageDefaultColor{1.f};
    engine::Asset<AnimalSettings> animalSettings;
    PersistentDataManager::CardRef animalCardData;
    int nextLevelCardsAmount = 0;
    bool settedUpDefaultColors = false;
    // Resting local positions, captured the first time they are needed.
    std::optional<engine::Vector3> upgradeArrowDefaultPosition, upgradeProgressShineDefaultPosition;
    std::vector<engine::TweenHandle> upgradeTweens;

    static void DescribeFields(engine::FieldBinder<LevelBadge>& b);

    // Takes the kind's card record and shows its level, cards and ready state.
    void Setup(engine::Asset<AnimalSettings> settings);
    void SetupDefaultColors();
    void SetLevelText();
    void SetupCardsCounter();
    void SetupProgress();
    // Enough cards to unlock or upgrade, meat not considered.
    bool IsReady() const;

private:
    void CaptureRestingPositions();
    void KillUpgradeTweens();
};
