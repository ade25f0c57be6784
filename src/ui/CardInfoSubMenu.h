#pragma once
// The card detail panel: one animal card's name, display model, level badge and four stats, with the unlock,
// upgrade and use buttons. Unlocking and upgrading pay meat and spend cards; use puts the animal into the pack
// (or asks the cards screen which member it replaces when the pack is full), or makes a pack member the leader.

#include <string>

#include "Data/AnimalSettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/PersistentDataManager.h"

class LevelBadge;

class CardInfoSubMenu : public engine::Component {
public:
    static constexpr float fadeTime = 0.25f;
    static constexpr float punchDuration = 0.5f;
    static constexpr int punchVibrato = 5;
    static constexpr float punchElasticity = 0.f;
    static constexpr float revealDelay = 0.5f;         // game time, from the unlock payment to the reveal
    static constexpr float upgradeLockTime = 0.5f;     // game time the panel stays locked after an upgrade
    static constexpr float leaderSwapMoveTime = 0.5f;  // the two cards trade places
    static constexpr engine::Vector4 statUpgradedColor{0.f, 1.f, 0.f, 1.f};
    static constexpr engine::Vector4 statDefaultColor{1.f, 1.f, 1.f, 1.f};
    static constexpr const char* lockedStatText = "?";
    static constexpr const char* unlockLabelPrefix = "解锁\n<sprite=0> ";
    static constexpr const char* upgradeLabelPrefix = "升级\n<sprite=0>  ";
    static constexpr const char* makeLeaderLabel = "做领袖  ";
    static constexpr const char* useLabel = "Use";
    static constexpr const char* unlockButtonPunchState = "PunchIn";
    static constexpr const char* unlockedEventSuffix = "_unlocked";
    static constexpr const char* upgradedEventInfix = "_upgraded_";
    static constexpr const char* usedEventSuffix = "_used";
    static constexpr const char* leaderEventSuffix = "_leader";

    // ---- scene data ----
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Transform> animalModelContainer;
    engine::Ref<LevelBadge> levelBadge;
    engine::Ref<engine::CanvasGroup> unlockButtonCanvasGroup, upgradeButtonCanvasGroup, useButtonCanvasGroup;
    engine::Ref<engine::Animator> unlockButtonAnimator;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> strengthNumberText, speedNumberText, accuracyNumberText, staminaNumberText;
    engine::Ref<engine::Text> unlockButtonText, upgradeButtonText, useButtonText;
    engine::Ref<engine::ParticleSystem> upgradePS;
    engine::Ref<engine::Transform> levelIcon;

    // ---- state ----
    // The shown card is a pack member (not the leader): the use button makes it the leader.
    bool replacingLeader = false;
    engine::Asset<AnimalSettings> animalSettings;
    PersistentDataManager::CardRef animalCardData;
    engine::Vector3 statTextPunchScaleTarget{0.5f, 0.5f, 0.5f};

    static void DescribeFields(engine::FieldBinder<CardInfoSubMenu>& b);

    void Activate(engine::Asset<AnimalSettings> settings);
    void SetupMenu();
    void ShowMenu();
    void HideMenu();
    void OnPressedClose() { HideMenu(); }
    void SetupStats();
    void CreateAnimalModel();
    void ClearAnimalModelContainer();
    void SetupButtons();
    void SetupUnlockButton();
    void SetupUpgradeButton();
    void SetupUseButton();
    void OnPressedUnlock();
    void OnPressedUpgrade();
    void OnPressedUse();
    // The panel, the cards screen and the cards button's red dot, in that order.
    void ResetupMenus();
    // Spends the cards of the next level and raises the level by one.
    void UpgradeAnimalCardData();
    void PlayOnStatsUpgradedTextAnimations();
    void OnStatTextUpgraded(engine::Text& text);
    // The live pack after a leader swap, without respawning anyone.
    static void UpdatePredatorAnimalsListOnPackLeaderReplaced();

    // The labels of the paying buttons.
    static std::string UnlockLabel(int unlockPrice);
    static std::string UpgradeLabel(int upgradePrice);

private:
    static engine::Routine UnlockRoutine(engine::Ref<CardInfoSubMenu> self);
    static engine::Routine UpgradeRoutine(engine::Ref<CardInfoSubMenu> self);
    static engine::Routine LeaderSwapRoutine(engine::Ref<CardInfoSubMenu> self);
    // Pays meat from the balance: stored at once, counter refreshed. False (nothing paid) when short.
    static bool PayMeat(int price);
    // Writes the preferences and the save file, so that a payment and the cards it bought land together.
    static void SavePayment();
    void SetInteractable(bool on);
    void SendEvent(const std::string& suffix) const;
};
