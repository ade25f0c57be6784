// The merchant stall of the world scene and its upgrades menu: the zone, the buy button and the camera shot, the
// rows against the balance, buying with meat and with a rewarded video, and what the menu does to the joystick
// and the minimap.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../animals/PackWorld.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/Minimap.h"
#include "ui/UpgradeRow.h"
#include "ui/UpgradesMenu.h"
#include "world/MerchantStall.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;
using Type = UpgradesSettings::UpgradeSettings::Type;

class Stall : public PackWorld {
protected:
    test::TempDir sdkFolder;
    // The SDK's ads for the run: a rewarded video that completes, unless a test says otherwise.
    virtual std::string Ads() const { return R"({"rewardedAvailable": true, "rewardedCompletes": true, "adSeconds": 0.5})"; }

    void SetUp() override {
        test::WriteFile(sdkFolder / "sdk.json", std::string(R"({"initDelay": 0, "ads": )") + Ads() + "}");
        e = test::MakeEngine({.remoteConfigFile = sdkFolder / "sdk.json", .sdkInitDelay = 0});
        PackWorld::SetUp();
        stall = e->Find("MerchantStall")->GetComponent<MerchantStall>();
        menu = stall->upgradesMenu;
        ASSERT_TRUE(stall && menu);
    }

    engine::Ref<MerchantStall> stall;
    engine::Ref<UpgradesMenu> menu;

    bool ButtonShown() const { return stall->buyUpgradesButtonAnimator->gameObject().activeSelf(); }
    UpgradeRow& Row(const std::string& name) const {
        for (const auto& row : menu->upgradeRowsList)
            if (row && row->gameObject().name() == name) return *row;
        ADD_FAILURE() << "no row " << name;
        return *menu->upgradeRowsList.front();
    }
    const UpgradesSettings::UpgradeSettings& Settings(Type t) const {
        return *level->upgradesSettings->GetUpgradeSettingsOfType(t);
    }
    int Level(const char* key) const { return e->prefs().GetInt(key, 0); }
    bool BuyShown(const UpgradeRow& row) const { return row.upgradeButtonAnimator->gameObject().activeSelf(); }
    bool VideoShown(const UpgradeRow& row) const { return row.rewardVideoButtonAnimator->gameObject().activeSelf(); }
    void SetMeat(int meat) {
        level->meatCount = meat;
        menu->UpdateUpgradeRows();
    }
};

TEST_F(Stall, OnlyTheLeaderOpensTheZoneAndLeavingItAlwaysHidesTheButtonAndFreesTheCamera) {
    auto rig = CameraBehaviour::Instance();
    for (int round = 0; round < 2; ++round) {
        const std::string what = "round " + std::to_string(round);
        rig->StartFreeCam();
        const engine::RoutineHandle freeFollow = rig->currentState;
        stall->OnInteractTriggerEnter(*pup->controller);
        EXPECT_FALSE(ButtonShown()) << what;
        EXPECT_TRUE(rig->currentState == freeFollow) << what << ": a follower changes nothing";

        stall->OnInteractTriggerEnter(*leader->controller);
        EXPECT_TRUE(ButtonShown()) << what;
        EXPECT_EQ(stall->buyUpgradesButtonAnimator->GetCurrentAnimatorStateInfo().name, Utils::defaultUIElementAnimationPunchIn) << what;
        e->RunSeconds(3.0);
        const engine::Transform& focus = *stall->cameraFocusTarget;
        const Vector3 shot = focus.position() + focus.forward() * MerchantStall::shotAhead + focus.up();
        EXPECT_LT(glm::distance(level->camera->transform().position(), shot), 0.2f) << what;

        stall->OnInteractTriggerExit(*pup->controller);
        EXPECT_TRUE(ButtonShown()) << what;
        stall->OnPressedBuyUpgradesButton();
        EXPECT_FALSE(ButtonShown()) << what;
        stall->OnInteractTriggerExit(*leader->controller);  // with the button already hidden
        EXPECT_FALSE(ButtonShown()) << what;
        EXPECT_FALSE(rig->currentState == freeFollow) << what << ": a new free follow";
        menu->OnPressedCloseButton();
        stall->OnInteractTriggerExit(*leader->controller);
    }
}

TEST_F(Stall, TheMenuStopsTheJoystickAndClosingShowsTheButtonAgainWithTheCameraStillOnTheStall) {
    stall->OnInteractTriggerEnter(*leader->controller);
    const engine::RoutineHandle stallShot = CameraBehaviour::Instance()->currentState;
    for (int visit = 0; visit < 2; ++visit) {
        stall->OnPressedBuyUpgradesButton();
        EXPECT_TRUE(menu->isOpen());
        EXPECT_FALSE(level->JoystickEnabled());
        EXPECT_EQ(menu->containerAnimator->GetCurrentAnimatorStateInfo().name, Utils::defaultUIElementAnimationPunch);
        e->RunSeconds(0.5);
        menu->OnPressedCloseButton();
        EXPECT_FALSE(menu->isOpen());
        EXPECT_TRUE(level->JoystickEnabled());
        EXPECT_TRUE(ButtonShown());
        EXPECT_EQ(stall->buyUpgradesButtonAnimator->GetCurrentAnimatorStateInfo().name, Utils::defaultUIElementAnimationPunchIn);
        EXPECT_TRUE(CameraBehaviour::Instance()->currentState == stallShot) << "the stall's shot throughout";
    }
}

TEST_F(Stall, TheRowsAreMadeOnceOnePerUpgradeThenThePlaceholders) {
    const auto& settings = *level->upgradesSettings;
    const std::size_t expected = settings.upgradeSettingsList.size() + static_cast<std::size_t>(settings.fakeUpgradesAmount);
    ASSERT_EQ(menu->upgradeRowsList.size(), expected);
    menu->Setup(*stall);
    menu->CreateUpgradeRows();
    EXPECT_EQ(menu->upgradeRowsList.size(), expected);
    EXPECT_EQ(menu->upgradeRowsList[0]->gameObject().name(), "Speed");
    for (std::size_t i = settings.upgradeSettingsList.size(); i < expected; ++i) {
        const UpgradeRow& fake = *menu->upgradeRowsList[i];
        EXPECT_TRUE(fake.isFake);
        EXPECT_EQ(fake.levelText->text, "?");
        EXPECT_EQ(fake.priceText->text, "<sprite=0>  ?");
        EXPECT_EQ(fake.rewardVideoButtonText->text, "? +3");
        EXPECT_FALSE(fake.upgradeButtonButton->interactable);
    }
    // Laid out top down without overlapping.
    menu->ToggleMenu(true);
    e->Step();
    for (std::size_t i = 1; i < expected; ++i)
        EXPECT_LT(menu->upgradeRowsList[i]->transform().position().y, menu->upgradeRowsList[i - 1]->transform().position().y - 200.f);
}

TEST_F(Stall, ARowIsAffordableExactlyWhenTheBalanceCoversItsPrice) {
    const auto& speed = Settings(Type::Speed);
    e->prefs().SetInt(PrefKeys::kSpeed, 4);
    const int price = static_cast<int>(*speed.GetPriceAtLevel(4).ToInt64());
    struct Case {
        const char* what;
        int storedLevel;
        int meat;
        bool affordable;
    };
    const Case cases[] = {
        {"one short", 4, price - 1, false},
        {"exact", 4, price, true},
        {"more", 4, price + 1000, true},
        {"a price past 32 bits", 100, INT_MAX, false},
    };
    for (const Case& c : cases) {
        e->prefs().SetInt(PrefKeys::kSpeed, c.storedLevel);
        SetMeat(c.meat);
        const UpgradeRow& row = Row("Speed");
        EXPECT_EQ(row.CanAfford(), c.affordable) << c.what;
        EXPECT_EQ(row.upgradeButtonButton->interactable, c.affordable) << c.what;
        EXPECT_EQ(BuyShown(row), c.affordable) << c.what;
        EXPECT_EQ(VideoShown(row), !c.affordable) << c.what;
        EXPECT_EQ(row.priceText->color, c.affordable ? UpgradeRow::affordableColor : UpgradeRow::unaffordableColor) << c.what;
        EXPECT_EQ(row.priceText->text, "<sprite=0>  " + Utils::ToStringWithLetter(speed.GetPriceAtLevel(c.storedLevel))) << c.what;
        EXPECT_EQ(row.levelText->text, std::to_string(c.storedLevel + 1)) << c.what;
        EXPECT_EQ(row.upgradeButtonText->text, "Speed") << c.what;
        EXPECT_EQ(row.rewardVideoButtonText->text, "Speed +3") << c.what;
        EXPECT_EQ(row.descriptionText->text, speed.description) << c.what;
    }
}

TEST_F(Stall, BuyingPaysThePriceRaisesTheLevelAndRefreshesEveryRow) {
    const auto& stamina = Settings(Type::Stamina);
    const int first = static_cast<int>(*stamina.GetPriceAtLevel(0).ToInt64());
    const int second = static_cast<int>(*stamina.GetPriceAtLevel(1).ToInt64());
    SetMeat(first + second);
    stall->OnPressedBuyUpgradesButton();
    for (int buy = 0; buy < 2; ++buy) {
        Row("Stamina").OnPressedUpgradeButton();
        EXPECT_EQ(Level(PrefKeys::kStamina), buy + 1);
        EXPECT_EQ(Row("Stamina").levelText->text, std::to_string(buy + 2));
        EXPECT_EQ(Row("Stamina").upgradeButtonAnimator->GetCurrentAnimatorStateInfo().name, Utils::defaultUIElementAnimationPunchIn);
    }
    EXPECT_EQ(level->meatCount, 0);
    EXPECT_EQ(e->prefs().GetInt(PrefKeys::kMeat, -1), 0);
    for (const char* name : {"Speed", "Stamina", "Accuracy"}) EXPECT_TRUE(VideoShown(Row(name))) << name << ": all unaffordable now";
    // A press with nothing to pay with buys nothing.
    Row("Stamina").OnPressedUpgradeButton();
    EXPECT_EQ(Level(PrefKeys::kStamina), 2);
    EXPECT_EQ(level->meatCount, 0);
}

TEST_F(Stall, AWatchedVideoGrantsThreeLevelsForNothingAndTheNextPriceCompoundsFromThere) {
    SetMeat(0);
    e->prefs().SetInt(PrefKeys::kStamina, 2);
    stall->OnPressedBuyUpgradesButton();
    UpgradeRow& row = Row("Stamina");
    ASSERT_TRUE(VideoShown(row));
    row.OnPressedRewardVideoButton();
    EXPECT_FALSE(menu->canvasGroup->interactable) << "one purchase at a time";
    e->RunSeconds(2.0);
    EXPECT_EQ(Level(PrefKeys::kStamina), 5);
    EXPECT_EQ(level->meatCount, 0);
    EXPECT_TRUE(menu->canvasGroup->interactable);
    EXPECT_EQ(row.levelText->text, "6");
    EXPECT_EQ(row.priceText->text, "<sprite=0>  " + Utils::ToStringWithLetter(Settings(Type::Stamina).GetPriceAtLevel(5)));
}

TEST_F(Stall, AMaxedRowStaysAtTheTopLevelAndStaysUnaffordable) {
    e->prefs().SetInt(PrefKeys::kAccuracy, INT_MAX);
    SetMeat(INT_MAX);
    UpgradeRow& row = Row("Accuracy");
    EXPECT_EQ(row.levelText->text, "2147483648");
    EXPECT_FALSE(row.CanAfford());
    row.OnPressedRewardVideoButton();
    e->RunSeconds(2.0);
    EXPECT_EQ(Level(PrefKeys::kAccuracy), INT_MAX);
    EXPECT_EQ(level->meatCount, INT_MAX);
}

class StallWithoutVideos : public Stall {
    std::string Ads() const override { return R"({"rewardedAvailable": true, "rewardedCompletes": false, "adSeconds": 0.5})"; }
};

TEST_F(StallWithoutVideos, AVideoClosedEarlyGrantsNothingAndGivesTheMenuBack) {
    SetMeat(0);
    UpgradeRow& row = Row("Speed");
    row.OnPressedRewardVideoButton();
    e->RunSeconds(2.0);
    EXPECT_EQ(Level(PrefKeys::kSpeed), 0);
    EXPECT_TRUE(menu->canvasGroup->interactable);
}

TEST_F(Stall, ClosingTheMenuPutsTheMinimapsOpacityBackAsItWas) {
    const engine::Ref<Minimap> found = Minimap::Instance();
    ASSERT_TRUE(found && found->canvasGroup);
    Minimap& minimap = *found;
    for (float before : {1.f, 0.f, 0.4f}) {
        minimap.canvasGroup->alpha = before;
        stall->OnPressedBuyUpgradesButton();
        EXPECT_EQ(minimap.canvasGroup->alpha, 0.f) << before;
        menu->ToggleMenu(true);  // a second open keeps the first one's opacity
        menu->OnPressedCloseButton();
        EXPECT_EQ(minimap.canvasGroup->alpha, before);
    }
}

TEST_F(Stall, TheSpeedUpgradePacesTheWholePack) {
    const float base = leader->PackSpeed();
    const auto& speed = Settings(Type::Speed);
    e->prefs().SetInt(PrefKeys::kSpeed, 4);
    const float factor = 1.f + 4.f * speed.effectIncreaseAmount;
    EXPECT_FLOAT_EQ(leader->PackSpeed(), base * factor);
    LeaderToOpenGround();
    float fastest = 0.f;
    for (int frame = 0; frame < 120; ++frame) {
        e->input().SetJoystickDrag(engine::Vector2{0.f, 1.f});
        e->Step();
        fastest = std::max(fastest, leader->curSpeed);
    }
    e->input().SetJoystickDrag(std::nullopt);
    EXPECT_FLOAT_EQ(fastest, base * factor) << "the leader's full-stick pace";
    // A follower far behind its slot runs at its capped pace, upgraded too.
    Place(*pup, OnGround(leader->body().position().x, leader->body().position().z - 30.f));
    e->Step();
    e->Step();
    EXPECT_FLOAT_EQ(pup->curSpeed, PredatorAnimal::followerMaxSpeed * factor);
}

}  // namespace
