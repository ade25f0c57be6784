// The sprint: the joystick's sprint zone, the pack-wide sprint input, the speed factor, the stamina wheel's
// drain and refill with the stamina upgrade, and the calls of the home cave and the chase; and the wheel's
// sections, sliders and fades.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "Data/UpgradesSettings.h"
#include "animals/PackWorld.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/ui/Slider.h"
#include "ui/StaminaWheel.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using packtest::PackWorld;

// The finger `radius` base radii out, `degreesLeft` to the left of straight up.
Vector2 Finger(float degreesLeft, float radius) {
    const float a = glm::radians(degreesLeft);
    return {-std::sin(a) * radius, std::cos(a) * radius};
}

class Sprint : public PackWorld {
protected:
    engine::Ref<StaminaWheel> wheel;
    engine::Ref<TouchJoystickSprint> sprint;

    void Preset(engine::PreferenceStore& prefs) override {
        PackWorld::Preset(prefs);
        prefs.SetInt("UnlockedSprint", 1);
    }
    void SetUp() override {
        PackWorld::SetUp();
        // Open dry ground in front of the cave, outside its volumes, with no prey to chase on the way east;
        // the sprint comes back as on leaving the cave.
        for (const char* herd : {"Prey", "Bosses"}) engine::Destroy(*e->Find(herd));
        FreezeCamera({kOpenX - 14.f, 14.f, kOpenZ}, 90.f);
        Place(*leader, OnGround(kOpenX, kOpenZ));
        Place(*pup, OnGround(kOpenX, kOpenZ - 1.2f));
        sprint = level->joystickSprint();
        ASSERT_TRUE(sprint);
        sprint->UpdateSprintBar();
        wheel = leader->staminaWheel;
        ASSERT_TRUE(wheel) << "the leader made from its template takes the world's wheel";
        ASSERT_EQ(wheel->staminaWheelSectionsList.size(), 3u);
        // Full from the start, the wheel hides itself.
        e->RunSeconds(1.0);
        ASSERT_FALSE(wheel->gameObject().activeSelf());
    }
    void Drag(Vector2 v) {
        e->input().SetJoystickDrag(v);
        e->Step();
    }
    void Release() {
        e->input().SetJoystickDrag(std::nullopt);
        e->Step();
    }
    // The knob's distance from the centre, in base radii.
    float Knob() const { return glm::length(level->touchJoystick->knobOffset()) / level->touchJoystick->baseRadius(); }
    bool PackInputtingSprint(bool on) const {
        for (const auto& member : level->predators)
            if (member->inputtingSprint != on) return false;
        return true;
    }
    void SetStaminaLevel(std::optional<int> stored) {
        if (stored)
            e->prefs().SetInt("Stamina", *stored);
        else
            e->prefs().DeleteKey("Stamina");
    }
};

TEST_F(Sprint, TheZoneAsksForASprintOnlyNearStraightUpAndFarOutOnceUnlocked) {
    struct Case {
        const char* name;
        bool unlocked;
        float degreesLeft, radius;
        bool sprint;
        float knob;
    };
    const Case cases[] = {
        {"locked, straight up at the edge", false, 0.f, 1.f, false, 1.f},
        {"locked, straight up far out", false, 0.f, 2.4f, false, 1.f},
        {"23 degrees left at 2.4", true, 23.f, 2.4f, false, 1.f},
        {"22 degrees left at 2.4", true, 22.f, 2.4f, true, 2.4f},
        {"22 degrees right at 2.4", true, -22.f, 2.4f, true, 2.4f},
        {"straight up at 2.3, short of 2.375", true, 0.f, 2.3f, false, 1.f},
        {"straight up at 2.38", true, 0.f, 2.38f, true, 2.38f},
        {"straight up at 3, the knob stops at 2.5", true, 0.f, 3.f, true, 2.5f},
        {"straight down at 2.4", true, 180.f, 2.4f, false, 1.f},
        {"a normal steer at 0.8", true, 10.f, 0.8f, false, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->prefs().SetInt("UnlockedSprint", c.unlocked ? 1 : 0);
        sprint->UpdateSprintBar();
        EXPECT_EQ(e->Find("Joystick/SprintBar", true)->activeSelf(), c.unlocked);
        Drag(Finger(c.degreesLeft, c.radius));
        EXPECT_TRUE(PackInputtingSprint(c.sprint));
        EXPECT_NEAR(Knob(), c.knob, 1e-3f);
        // The steering vector is the finger's direction at most full length, whatever the zone.
        EXPECT_NEAR(glm::length(leader->joystickDir), std::min(c.radius, 1.f), 1e-4f);
        Release();
        EXPECT_TRUE(PackInputtingSprint(false)) << "the release turns the sprint input off for every member";
        EXPECT_FALSE(leader->sprinting);
    }
}

TEST_F(Sprint, StaminaDrainsWhileSprintingStaysEmptyWhileHeldAndRefillsAfterwardsByTheUpgrade) {
    struct Case {
        const char* name;
        std::optional<int> staminaLevel;
        float maximum;
    };
    const Case cases[] = {
        {"no upgrade bought", std::nullopt, 100.f},
        {"five levels of 10", 5, 150.f},
        {"beyond what three sections hold", 40, 300.f},
    };
    const float spend = wheel->spendStaminaAmountPerSecond, restore = wheel->restoreStaminaAmountPerSecond;
    ASSERT_GT(spend, 0.f);
    ASSERT_GT(restore, 0.f);
    const float frame = 1.f / 60.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStaminaLevel(c.staminaLevel);
        Place(*leader, OnGround(kOpenX, kOpenZ));
        wheel->ResetStamina();
        EXPECT_FLOAT_EQ(wheel->GetCurrentMaxStamina(), c.maximum);
        EXPECT_FLOAT_EQ(wheel->currentStamina, c.maximum);

        // A second of sprinting: the wheel shows and drains; the pack runs at 1.5 times its pace.
        Drag(Finger(0.f, 2.45f));
        EXPECT_TRUE(wheel->gameObject().activeSelf()) << "the wheel shows as the sprint starts";
        for (int i = 1; i < 60; ++i) Drag(Finger(0.f, 2.45f));
        EXPECT_NEAR(wheel->currentStamina, c.maximum - spend * 59.f * frame, 0.01f);
        EXPECT_TRUE(leader->sprinting && pup->sprinting);
        EXPECT_FLOAT_EQ(leader->curSpeed, 1.5f * leader->PackSpeed());
        EXPECT_TRUE(wheel->spendingStamina);

        // Held on to the end: no stamina, no speed factor, and no refill while the finger stays.
        const int toEmpty = static_cast<int>(std::ceil(c.maximum / spend * 60.f));
        for (int i = 0; i < toEmpty; ++i) Drag(Finger(0.f, 2.45f));
        EXPECT_EQ(wheel->currentStamina, 0.f);
        for (int i = 0; i < 30; ++i) Drag(Finger(0.f, 2.45f));
        EXPECT_EQ(wheel->currentStamina, 0.f);
        EXPECT_FALSE(leader->sprinting);
        EXPECT_FLOAT_EQ(leader->curSpeed, leader->PackSpeed());

        // Let go: a second of refill, then full, and the wheel hides 0.5 s + 0.25 s after it is full.
        Release();
        e->RunFrames(59);
        EXPECT_NEAR(wheel->currentStamina, restore * 60.f * frame, 0.01f);
        EXPECT_FALSE(wheel->spendingStamina);
        int frames = 0;
        while (wheel->currentStamina < c.maximum && frames++ < 60 * 20) e->Step();
        EXPECT_NEAR(frames / 60.f, (c.maximum - restore) / restore, 2.f / 60.f);
        EXPECT_TRUE(wheel->gameObject().activeSelf());
        e->RunSeconds(0.8);
        EXPECT_FALSE(wheel->gameObject().activeSelf());
    }
}

TEST_F(Sprint, TheCaveTakesTheSprintAndTheChaseHidesAndRefillsTheWheel) {
    // Entering the home cave mid-sprint: the bar hides, the knob range drops and the sprint stops.
    for (int i = 0; i < 20; ++i) Drag(Finger(0.f, 2.45f));
    ASSERT_TRUE(leader->sprinting);
    Place(*leader, OnGround(128.f, 120.f));
    for (int i = 0; i < 5; ++i) Drag(Finger(0.f, 2.45f));
    EXPECT_TRUE(level->isInCave);
    EXPECT_EQ(level->touchJoystick->rangeMultiplier, 1.f);
    EXPECT_FALSE(e->Find("Joystick/SprintBar", true)->activeSelf());
    EXPECT_FALSE(leader->sprinting);
    EXPECT_FALSE(leader->TryingToSprint());
    Release();

    // Back out: a chase start takes the sprint and hides the half-spent wheel, which comes back full.
    level->isInCave = false;
    Place(*leader, OnGround(kOpenX, kOpenZ));
    sprint->UpdateSprintBar();
    for (int i = 0; i < 30; ++i) Drag(Finger(0.f, 2.45f));
    const float spent = wheel->currentStamina;
    ASSERT_LT(spent, wheel->GetCurrentMaxStamina());
    auto& deer = Spawn<PreyAnimal>("templates/prey/Deer", OnGround(kOpenX, kOpenZ + 8.f));
    leader->StartChase(deer);
    EXPECT_EQ(level->touchJoystick->rangeMultiplier, 1.f);
    EXPECT_FALSE(leader->sprinting);
    e->RunSeconds(0.3);
    EXPECT_FALSE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->currentStamina, wheel->GetCurrentMaxStamina());
    for (int i = 0; i < 10; ++i) Drag(Finger(0.f, 2.45f));
    EXPECT_TRUE(leader->inputtingSprint) << "the input is the joystick's; the hunt states take no factor";
    EXPECT_FALSE(leader->sprinting);
    Release();
}

// ---- the wheel on its own ----

class Wheel : public Sprint {
protected:
    using Upgrade = UpgradesSettings::UpgradeSettings;
    void WithStaminaEffect(std::optional<float> effectPerLevel, int storedLevel) {
        auto settings = std::make_shared<UpgradesSettings>();
        if (effectPerLevel) {
            Upgrade stamina;
            stamina.type = Upgrade::Type::Stamina;
            stamina.effectIncreaseAmount = *effectPerLevel;
            settings->upgradeSettingsList.push_back(stamina);
        }
        level->upgradesSettings = settings;
        e->prefs().SetInt("Stamina", storedLevel);
    }
    struct Section {
        float background, stamina, usage;
    };
    Section Of(std::size_t i) const {
        const auto& s = wheel->staminaWheelSectionsList.at(i);
        return {s->backgroundFillableImage->fillAmount(), s->staminaSlider->value(), s->usageSlider->value()};
    }
};

TEST_F(Wheel, SectionsFillFromTheFirstAndShowAUsageBandWhileSpending) {
    WithStaminaEffect(50.f, 1);
    wheel->spendStaminaAmountPerSecond = 30.f;
    wheel->ResetStamina();
    wheel->ToggleStaminaWheel(true);
    e->Step();
    EXPECT_FLOAT_EQ(wheel->GetCurrentMaxStamina(), 150.f);
    const float full[][3] = {{1.f, 1.f, 1.f}, {0.5f, 0.5f, 0.5f}, {0.f, 0.f, 0.f}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(Of(i).background, full[i][0]);
        EXPECT_FLOAT_EQ(Of(i).stamina, full[i][1]);
        EXPECT_FLOAT_EQ(Of(i).usage, full[i][2]);
    }
    // 150 at 30 a second for a second: 120 left; the spent section shows its band of 0.05.
    for (int i = 0; i < 60; ++i) Drag(Finger(0.f, 2.45f));
    EXPECT_NEAR(wheel->currentStamina, 120.f, 1e-3f);
    EXPECT_FLOAT_EQ(Of(0).stamina, 1.f) << "a full section has no band";
    EXPECT_NEAR(Of(1).stamina, 0.15f, 1e-4f);
    EXPECT_NEAR(Of(1).usage, 0.2f, 1e-4f);
    Release();
}

TEST_F(Wheel, TheMaximumTakesTheUpgradeCappedAtTheSectionsAndAMissingRecordAsNone) {
    struct Case {
        const char* name;
        std::optional<float> effectPerLevel;
        int level;
        float maximum;
    };
    const Case cases[] = {
        {"no stamina record", std::nullopt, 7, 100.f},
        {"level 0", 10.f, 0, 100.f},
        {"a negative stored level counts as 0", 10.f, -4, 100.f},
        {"three levels", 10.f, 3, 130.f},
        {"capped at three sections", 10.f, 500, 300.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithStaminaEffect(c.effectPerLevel, c.level);
        EXPECT_FLOAT_EQ(wheel->GetCurrentMaxStamina(), c.maximum);
    }
    level->upgradesSettings = nullptr;
    EXPECT_FLOAT_EQ(wheel->GetCurrentMaxStamina(), 100.f) << "no settings at all";
}

TEST_F(Wheel, FullStaminaHidesAfterHalfASecondUnlessSpendingCancelsAndTheNewestFadeWins) {
    wheel->ResetStamina();
    wheel->ToggleStaminaWheel(true);
    e->RunSeconds(0.3);
    ASSERT_TRUE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->canvasGroup->alpha, 1.f);
    // Spending within the half second cancels the pending hide: the wheel is still fully shown when it is
    // full again, past the time the first hide was due.
    for (int i = 0; i < 10; ++i) Drag(Finger(0.f, 2.45f));
    Release();
    while (wheel->currentStamina < wheel->GetCurrentMaxStamina()) e->Step();
    ASSERT_TRUE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->canvasGroup->alpha, 1.f);
    // Full again: the wheel fades out 0.5 s later over 0.25 s.
    e->RunSeconds(0.45);
    EXPECT_TRUE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->canvasGroup->alpha, 1.f);
    e->RunSeconds(0.2);
    EXPECT_TRUE(wheel->gameObject().activeSelf());
    EXPECT_LT(wheel->canvasGroup->alpha, 1.f);
    e->RunSeconds(0.2);
    EXPECT_FALSE(wheel->gameObject().activeSelf());

    // A hide at once followed by a show: the show wins, and the old hide neither switches the wheel off nor
    // calls back.
    wheel->ToggleStaminaWheel(true);
    int hideCallbacks = 0;
    wheel->ToggleStaminaWheel(false, [&] { ++hideCallbacks; });
    e->Step();
    wheel->ToggleStaminaWheel(true);
    wheel->currentStamina = 10.f;  // keeps the wheel from hiding itself
    e->RunSeconds(0.5);
    EXPECT_TRUE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->canvasGroup->alpha, 1.f);
    EXPECT_EQ(hideCallbacks, 0);

    // FadeAndReset: hidden, then full.
    wheel->FadeAndReset();
    e->RunSeconds(0.3);
    EXPECT_FALSE(wheel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(wheel->currentStamina, wheel->GetCurrentMaxStamina());
}

}  // namespace
