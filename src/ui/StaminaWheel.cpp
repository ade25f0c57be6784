/*
 * Keeps one stamina value for the whole wheel and spreads it over the sections, which only display
 * their share. Each update drains or refills that value, deals out the usable maximum, then the
 * current points, and finally decides whether to hide. Setup has to come first, since it collects
 * the sections and the total that caps the maximum.
 */
#include "ui/StaminaWheel.h"

#include <algorithm>

#include "Data/UpgradesSettings.h"
#include "animals/PredatorAnimal.h"
#include "engine/core/Time.h"
#include "engine/ui/UiTweens.h"
#include "framework/Utils.h"
#include "world/GameplayManager2.h"

// ---- sections ----

void StaminaWheelSection::SetMaxStaminaData(float totalMax, float currentMax) {
    totalMaxStamina = totalMax;
    currentMaxStamina = currentMax;
    if (backgroundFillableImage)
        backgroundFillableImage->setFillAmount(totalMaxStamina > 0.f ? currentMaxStamina / totalMaxStamina : 0.f);
}

void StaminaWheelSection::SetCurrentStamina(float stamina) {
    currentStamina = stamina;
    // Measured against the full size, not the usable part, so the sliders share the background
    // fill's scale.
    const float v = totalMaxStamina > 0.f ? currentStamina / totalMaxStamina : 0.f;
    if (staminaSlider) staminaSlider->SetValueWithoutNotify(v);
    if (usageSlider) usageSlider->SetValueWithoutNotify(v);
    // Shortens only the stamina slider, so the usage slider shows past it: at 60 of 100 points
    // while spending, usage stands at 0.6 and stamina at 0.55.
    if (staminaSlider && ShouldShowSpendingStaminaSlider()) staminaSlider->SetValueWithoutNotify(v - spendingBand);
}

bool StaminaWheelSection::ShouldShowSpendingStaminaSlider() const {
    // The strict comparison keeps the band off full sections and off those with no usable points,
    // where both values are 0.
    return staminaWheel && staminaWheel->spendingStamina && currentStamina < currentMaxStamina;
}

// ---- wheel ----

void StaminaWheel::Setup() {
    staminaWheelSectionsList.clear();
    if (staminaWheelSectionsParent)
        staminaWheelSectionsList =
            Utils::GetChildrenWithComponent<StaminaWheelSection>(staminaWheelSectionsParent->gameObject(), false);
    // Sections read spendingStamina through this link; without it they never show the band.
    for (const auto& section : staminaWheelSectionsList) section->staminaWheel = engine::Ref<StaminaWheel>(this);
    // Must precede the next line, because GetCurrentMaxStamina caps its result at this total.
    totalMaxStamina = static_cast<float>(staminaWheelSectionsList.size()) * staminaWheelSectionTotalMaxStamina;
    currentStamina = GetCurrentMaxStamina();
}

float StaminaWheel::GetCurrentMaxStamina() const {
    float effect = 0.f;
    if (auto level = GameplayManager2::Instance(); level && level->upgradesSettings)
        if (const auto* stamina =
                level->upgradesSettings->GetUpgradeSettingsOfType(UpgradesSettings::UpgradeSettings::Type::Stamina))
            effect = stamina->GetCurrentEffectIncreaseAmount();
    // With two sections and an effect of 150, the result is min(200, 250) = 200.
    return std::min(totalMaxStamina, static_cast<float>(staminaWheelSectionTotalMaxStamina) + effect);
}

void StaminaWheel::UpdateStaminaWheel() {
    const float dt = engine::Time::deltaTime();
    const float maximum = GetCurrentMaxStamina();
    auto level = GameplayManager2::Instance();
    if (level && level->predatorLeader && level->predatorLeader->TryingToSprint()) {
        spendingStamina = true;
        // The clamp stops a long frame from taking the value below 0. An empty wheel still counts
        // as spending while the leader keeps trying to sprint.
        if (currentStamina > 0.f) currentStamina = std::max(0.f, currentStamina - spendStaminaAmountPerSecond * dt);
    } else {
        spendingStamina = false;
        if (maximum > currentStamina)
            currentStamina = std::min(maximum, currentStamina + restoreStaminaAmountPerSecond * dt);
    }

    // Sizes: the first sections fully usable, at most one partly, the rest empty.
    const std::size_t count = staminaWheelSectionsList.size();
    const float sectionSize = count > 0 ? totalMaxStamina / static_cast<float>(count) : 0.f;
    float room = maximum;
    // A maximum of 150 over three sections of 100 deals out 100, 50 and 0 usable points.
    for (const auto& section : staminaWheelSectionsList) {
        if (!section) continue;
        section->SetMaxStaminaData(sectionSize, std::min(room, sectionSize));
        room -= section->currentMaxStamina;
    }
    // Contents, filling from the first section.
    float left = currentStamina;
    // Needs the usable sizes set by the loop above: 120 points over usable sizes 100, 50 and 0
    // become 100, 20 and 0.
    for (const auto& section : staminaWheelSectionsList) {
        if (!section) continue;
        const float held = std::min(left, section->currentMaxStamina);
        section->SetCurrentStamina(held);
        left -= held;
    }
    UpdateStaminaWheelVisible();
}

void StaminaWheel::UpdateStaminaWheelVisible() {
    const float maximum = GetCurrentMaxStamina();
    // The flag makes this fire once per filling instead of starting a new delay every frame.
    // Dropping below the maximum cancels the pending delay and re-arms it; showing a wheel that
    // has already been hidden is left to ToggleStaminaWheel.
    if (currentStamina >= maximum && !hidingStaminaWheel) {
        hidingStaminaWheel = true;
        toggleCanvasGroupVisibleOffCoroutine = Utils::StartCoroutine(HideAfterDelay());
    } else if (currentStamina < maximum && hidingStaminaWheel) {
        hidingStaminaWheel = false;
        Utils::StopCoroutine(toggleCanvasGroupVisibleOffCoroutine);
    }
}

engine::Routine StaminaWheel::HideAfterDelay() {
    co_await engine::WaitSeconds{hideDelay};
    ToggleStaminaWheel(false);
}

void StaminaWheel::ToggleStaminaWheel(bool on, std::function<void()> onFinishedFade) {
    if (on) gameObject().SetActive(true);
    fade_.Kill(false);
    // With nothing to fade, the end state applies at once and the callback runs before this call
    // returns.
    if (!canvasGroup) {
        if (!on) gameObject().SetActive(false);
        if (onFinishedFade) onFinishedFade();
        return;
    }
    const engine::Ref<StaminaWheel> self(this);
    fade_ = engine::tween::Fade(*canvasGroup, on ? 1.f : 0.f, fadeTime)
                .SetOwner(self)
                .OnComplete([self, on, onFinishedFade = std::move(onFinishedFade)] {
                    if (self && !on) self->gameObject().SetActive(false);
                    if (onFinishedFade) onFinishedFade();
                });
}

void StaminaWheel::FadeAndReset() {
    const engine::Ref<StaminaWheel> self(this);
    // The refill hangs on the fade's completion, so showing the wheel again before the fade ends
    // also cancels the refill.
    ToggleStaminaWheel(false, [self] {
        if (self) self->ResetStamina();
    });
}
