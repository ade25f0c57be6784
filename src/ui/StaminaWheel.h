#pragma once
// The leader's stamina wheel: the store of the pack's sprint stamina and its display. The wheel is made of
// sections of 100 points each; the usable maximum is 100 plus the effect of the merchant's stamina upgrade,
// capped at what the sections hold. While the leader tries to sprint the stamina drains at a fixed rate,
// otherwise it refills; the sections fill one after the other, each on its slider, with a thin usage band
// ahead of a section that is being spent. The wheel hides itself 0.5 s after the stamina is full, and the
// leader shows it again when it starts to sprint. While its object is inactive nothing changes.

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/packages/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

class StaminaWheel;

class StaminaWheelSection : public engine::Component {
public:
    // The usage band shown ahead of a section that is being spent, in slider units.
    static constexpr float spendingBand = 0.05f;

    engine::Ref<engine::Slider> staminaSlider;
    engine::Ref<engine::Slider> usageSlider;
    // The part of the section that is usable at the current maximum.
    engine::Ref<engine::Image> backgroundFillableImage;
    float currentMaxStamina = 0.f;
    engine::Ref<StaminaWheel> staminaWheel;
    float totalMaxStamina = 0.f;
    float currentStamina = 0.f;

    static void DescribeFields(engine::FieldBinder<StaminaWheelSection>& b) {
        b("staminaSlider", &StaminaWheelSection::staminaSlider)("usageSlider", &StaminaWheelSection::usageSlider);
        b("backgroundFillableImage", &StaminaWheelSection::backgroundFillableImage);
    }

    // The section's full size and its usable points; refreshes the background fill.
    void SetMaxStaminaData(float totalMax, float currentMax);
    // The points in this section; refreshes both sliders (the stamina slider a band short while spending).
    void SetCurrentStamina(float stamina);
    // The wheel is spending and this section holds less than it can.
    bool ShouldShowSpendingStaminaSlider() const;
};

class StaminaWheel : public engine::Component {
public:
    // The points of one section.
    static constexpr int staminaWheelSectionTotalMaxStamina = 100;
    static constexpr float fadeTime = 0.25f;
    // After the stamina is full, in game time.
    static constexpr float hideDelay = 0.5f;

    float spendStaminaAmountPerSecond = 0.f;
    float restoreStaminaAmountPerSecond = 0.f;
    engine::Ref<engine::Transform> staminaWheelSectionsParent;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    bool spendingStamina = false;
    float currentStamina = 0.f;
    // The pending delayed hide.
    engine::RoutineHandle toggleCanvasGroupVisibleOffCoroutine;
    std::vector<engine::Ref<StaminaWheelSection>> staminaWheelSectionsList;
    float totalMaxStamina = 0.f;
    // A delayed hide is pending or done since the wheel was last not full.
    bool hidingStaminaWheel = false;

    static void DescribeFields(engine::FieldBinder<StaminaWheel>& b) {
        b("spendStaminaAmountPerSecond", &StaminaWheel::spendStaminaAmountPerSecond);
        b("restoreStaminaAmountPerSecond", &StaminaWheel::restoreStaminaAmountPerSecond);
        b("staminaWheelSectionsParent", &StaminaWheel::staminaWheelSectionsParent);
        b("canvasGroup", &StaminaWheel::canvasGroup);
    }

    // The sections (active direct children of the sections parent with a section, in child order), the total
    // and a full wheel.
    void Setup();
    void Start() override { Setup(); }
    // Every frame while the object is active: drain or refill, section sizes and contents, sliders, hiding.
    void Update() override { UpdateStaminaWheel(); }
    void UpdateStaminaWheel();

    // min(total, 100 + the stamina upgrade's effect); a missing upgrade record counts as effect 0.
    float GetCurrentMaxStamina() const;

    // Shows (activating the object first) or hides the wheel with a fade of its canvas group; a hidden wheel's
    // object is deactivated when the fade ends, then `onFinishedFade` runs. A newer fade replaces an older
    // one, which then neither deactivates the wheel nor calls its callback.
    void ToggleStaminaWheel(bool on, std::function<void()> onFinishedFade = {});
    // Hides the wheel and refills the stamina when the fade has ended.
    void FadeAndReset();
    void ResetStamina() { currentStamina = GetCurrentMaxStamina(); }

private:
    void UpdateStaminaWheelVisible();
    engine::Routine HideAfterDelay();

    engine::TweenHandle fade_;
};
