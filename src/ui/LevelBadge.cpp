/*
 * Turns an animal's settings and saved card into what the badge shows. Setup is the entry: it
 * stores the card and the next level's need, records the default colours once, fills in the text,
 * counter and slider, and ends with SetupProgress. That last step either puts the recorded colours
 * back or switches to the ready colours and starts endless tweens, kept in upgradeTweens so that
 * the next Setup can kill them. Image and text references are tested before use, so a template may
 * leave some out.
 */
#include "ui/LevelBadge.h"

#include <algorithm>
#include <string>

#include "animals/CardLootModel.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "ui/CardsMenu.h"

namespace tween = engine::tween;

namespace {

void Recolor(const engine::Ref<engine::Image>& image, const engine::Vector4& color) {
    if (image) image->color = color;
}

// The fallback only gives the stored default a value when the image is unset; Recolor skips the
// same image later.
engine::Vector4 ColorOf(const engine::Ref<engine::Image>& image, const engine::Vector4& fallback) {
    return image ? image->color : fallback;
}

}  // namespace

// Only template data is bound here; the recorded colours, resting positions and tweens are built
// at run time.
void LevelBadge::DescribeFields(engine::FieldBinder<LevelBadge>& b) {
    using L = LevelBadge;
    b("levelText", &L::levelText)("cardsCounterText", &L::cardsCounterText)("progressSlider", &L::progressSlider);
    b("progressBarImage", &L::progressBarImage)("progressBarHighlightImage", &L::progressBarHighlightImage);
    b("levelContainerImage", &L::levelContainerImage)("levelUpArrowImage", &L::levelUpArrowImage);
    b("levelContainerShadow", &L::levelContainerShadow);
    b("readyForUpgradeColorDark", &L::readyForUpgradeColorDark);
    b("readyForUpgradeColorBright", &L::readyForUpgradeColorBright);
    b("readyForUpgradeColorShine", &L::readyForUpgradeColorShine);
    b("readyForUpgradeProgressShine", &L::readyForUpgradeProgressShine);
}

// May be called again, also for another animal. Without a card record the need is 0, the texts
// stay as they are and the badge counts as not ready.
void LevelBadge::Setup(engine::Asset<AnimalSettings> settings) {
    animalSettings = std::move(settings);
    // The parameter has been moved from, so the lookup reads the member.
    animalCardData = CardsMenu::SavedCard(animalSettings);
    nextLevelCardsAmount =
        animalSettings && animalCardData ? animalSettings->GetNextLevelCardsAmountNeeded(*animalCardData) : 0;
    // Has to run before SetupProgress recolours the images, and only once: a second capture on a
    // ready badge would record the ready greens as the defaults.
    if (!settedUpDefaultColors) SetupDefaultColors();
    SetLevelText();
    SetupCardsCounter();
    SetupProgress();
}

void LevelBadge::SetupDefaultColors() {
    const engine::Vector4 white{1.f};
    progressBarImageDefaultColor = ColorOf(progressBarImage, white);
    progressBarHighlightImageDefaultColor = ColorOf(progressBarHighlightImage, white);
    levelContainerImageDefaultColor = ColorOf(levelContainerImage, white);
    levelContainerShadowDefaultColor = ColorOf(levelContainerShadow, white);
    levelUpArrowImageDefaultColor = ColorOf(levelUpArrowImage, white);
    settedUpDefaultColors = true;
}

void LevelBadge::SetLevelText() {
    if (levelText && animalCardData) levelText->text = std::to_string(animalCardData->level);
}

void LevelBadge::SetupCardsCounter() {
    if (!animalCardData) return;
    if (cardsCounterText)
        cardsCounterText->text = CardLootModel::ProgressText(animalCardData->cardsAmount, nextLevelCardsAmount);
    if (progressSlider) {
        // The division is done in double because both counts are whole numbers: 3 held of 4 gives
        // 0.75, and 5 of 4 gives 1.25, clamped to 1. A need of 0 gives an empty bar instead of a
        // division by zero.
        const float fraction =
            nextLevelCardsAmount == 0
                ? 0.f
                : static_cast<float>(static_cast<double>(animalCardData->cardsAmount) / nextLevelCardsAmount);
        progressSlider->setValue(std::clamp(fraction, 0.f, 1.f));
    }
}

bool LevelBadge::IsReady() const {
    return animalSettings && animalCardData &&
           animalSettings->AnimalCardUpgradeOrUnlockAvailable(*animalCardData, false, 0);
}

// Each position is taken once, before the first tween moves the object; a later capture could pick
// up a mid-animation place. An unset image leaves its optional empty, which SetupProgress tests.
void LevelBadge::CaptureRestingPositions() {
    if (!upgradeArrowDefaultPosition && levelUpArrowImage)
        upgradeArrowDefaultPosition = levelUpArrowImage->transform().localPosition();
    if (!upgradeProgressShineDefaultPosition && readyForUpgradeProgressShine)
        upgradeProgressShineDefaultPosition = readyForUpgradeProgressShine->transform().localPosition();
}

void LevelBadge::KillUpgradeTweens() {
    for (auto& t : upgradeTweens) t.Kill(false);
    upgradeTweens.clear();
}

void LevelBadge::SetupProgress() {
    CaptureRestingPositions();
    if (!IsReady()) {
        // The tweens go first, or the colour pulse would overwrite the default colour restored
        // below.
        KillUpgradeTweens();
        if (levelUpArrowImage && upgradeArrowDefaultPosition)
            levelUpArrowImage->transform().setLocalPosition(*upgradeArrowDefaultPosition);
        Recolor(progressBarImage, progressBarImageDefaultColor);
        Recolor(progressBarHighlightImage, progressBarHighlightImageDefaultColor);
        Recolor(levelContainerImage, levelContainerImageDefaultColor);
        Recolor(levelContainerShadow, levelContainerShadowDefaultColor);
        Recolor(levelUpArrowImage, levelUpArrowImageDefaultColor);
        return;
    }
    Recolor(progressBarImage, readyForUpgradeColorDark);
    Recolor(progressBarHighlightImage, readyForUpgradeColorBright);
    Recolor(levelContainerImage, readyForUpgradeColorBright);
    Recolor(levelUpArrowImage, readyForUpgradeColorBright);
    Recolor(levelContainerShadow, readyForUpgradeColorDark);
    if (levelUpArrowImage && upgradeArrowDefaultPosition) {
        // The rise is relative, so it has to start from rest: an arrow left 6 above rest by a
        // killed pulse would otherwise swing between 6 and 16 instead of 0 and 10.
        levelUpArrowImage->transform().setLocalPosition(*upgradeArrowDefaultPosition);
        levelUpArrowImage->transform().setLocalScale(engine::Vector3{1.f});
    }
    if (readyForUpgradeProgressShine && upgradeProgressShineDefaultPosition)
        readyForUpgradeProgressShine->transform().setLocalPosition(*upgradeProgressShineDefaultPosition);
    KillUpgradeTweens();
    if (levelUpArrowImage) {
        engine::Transform& arrow = levelUpArrowImage->transform();
        // Yoyo with -1 loops runs back and forth without end: 0.5 s from scale 1 to 1.2 and 0.5 s
        // back, in step with the rise and the colour below.
        upgradeTweens.push_back(
            tween::ScaleY(arrow, arrowPulseScaleY, arrowPulseTime).SetLoops(-1, engine::LoopType::Yoyo));
        upgradeTweens.push_back(tween::LocalMove(arrow, arrowPulseRise, arrowPulseTime)
                                    .SetRelative()
                                    .SetLoops(-1, engine::LoopType::Yoyo));
        upgradeTweens.push_back(tween::Color(*levelUpArrowImage, readyForUpgradeColorShine, arrowPulseTime)
                                    .SetEase(engine::Ease::InQuad)
                                    .SetLoops(-1, engine::LoopType::Yoyo));
    }
    if (readyForUpgradeProgressShine) {
        // With no slider rectangle the width stays 0 and the shine does not travel. A width of 200
        // gives a sweep of 230 in 1.2 s, after which Restart puts it back at its resting place.
        float width = 0.f;
        if (progressSlider)
            if (const auto rect = progressSlider->GetComponent<engine::RectTransform>()) width = rect->rect().width;
        upgradeTweens.push_back(tween::LocalMove(readyForUpgradeProgressShine->transform(),
                                                 engine::Vector3{shineSweepWidths * width, 0.f, 0.f}, shineSweepTime)
                                    .SetRelative()
                                    .SetLoops(-1, engine::LoopType::Restart));
    }
}
