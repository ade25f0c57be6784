/*
 * Carries the panel's presses to the game manager, the SDK or the preference store. The sound and
 * haptics handlers ask the game manager for the opposite of the saved switch, then UpdateIcons
 * reads the record again, so the icons show what was stored rather than what was asked for.
 * Opening and closing the panel set and lift the pause as a pair.
 */
#include "ui/SettingsMenu.h"

#include "engine/core/Engine.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/PreferenceStore.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"

namespace {

// Points into the game manager's own data, so callers use it at once and don't keep it. A non-null
// result also proves that GameManager::instance is set, which the sound and haptics handlers rely
// on.
PersistentData* SavedRecord() {
    if (!GameManager::instance || !GameManager::instance->persistentDataManager) return nullptr;
    return &GameManager::instance->persistentDataManager->persistentData;
}

}  // namespace

void SettingsMenu::DescribeFields(engine::FieldBinder<SettingsMenu>& b) {
    using S = SettingsMenu;
    b("soundOnSprite", &S::soundOnSprite)("soundOffSprite", &S::soundOffSprite);
    b("hapticsOnSprite", &S::hapticsOnSprite)("hapticsOffSprite", &S::hapticsOffSprite);
    b("soundIcon", &S::soundIcon)("hapticsIcon", &S::hapticsIcon)("rotateMinimapToggle", &S::rotateMinimapToggle);
}

void SettingsMenu::Awake() {
    if (!rotateMinimapToggle) return;
    const engine::Ref<SettingsMenu> self(this);
    // The listener holds a reference that it tests before use, so a change raised after the menu
    // is gone does nothing.
    toggleSub_ = rotateMinimapToggle->onValueChanged.AddListener([self](bool) {
        if (self) self->OnPressedRotateMinimapToggle();
    });
}

void SettingsMenu::OnDestroy() {
    if (rotateMinimapToggle) rotateMinimapToggle->onValueChanged.RemoveListener(toggleSub_);
}

void SettingsMenu::OpenMenu() {
    gameObject().SetActive(true);
    if (GameManager::instance) GameManager::instance->TogglePause(true);
    UpdateIcons();
}

void SettingsMenu::CloseMenu() {
    gameObject().SetActive(false);
    if (GameManager::instance) GameManager::instance->TogglePause(false);
}

void SettingsMenu::OnPressedCloseButton() {
    CloseMenu();
    Utils::OnPressedButton();
}

void SettingsMenu::OnPressedSoundButton() {
    // Without a record there is nothing to invert: the press changes no switch but still refreshes
    // the icons and gives the button feedback.
    if (PersistentData* record = SavedRecord()) GameManager::instance->ToggleSound(!record->soundOn);
    UpdateIcons();
    Utils::OnPressedButton();
}

void SettingsMenu::OnPressedHapticsButton() {
    if (PersistentData* record = SavedRecord()) GameManager::instance->ToggleHaptics(!record->hapticsOn);
    UpdateIcons();
    Utils::OnPressedButton();
}

void SettingsMenu::OnPressedPrivacyButton() {
    gameObject().engine().sdk().ShowPrivacyScreen();
    UpdateIcons();
    Utils::OnPressedButton();
}

void SettingsMenu::OnPressedRotateMinimapToggle() {
    const bool on = rotateMinimapToggle && rotateMinimapToggle->isOn();
    // Stored before the refresh, because UpdateIcons sets the toggle from this preference and
    // would otherwise turn it back to the old value. A missing toggle stores 0.
    gameObject().engine().prefs().SetInt(PrefKeys::kRotateMinimap, on ? 1 : 0);
    UpdateIcons();
}

void SettingsMenu::UpdateIcons() {
    const PersistentData* record = SavedRecord();
    // Without a save record the switches read as their defaults, on.
    const bool soundOn = !record || record->soundOn;
    const bool hapticsOn = !record || record->hapticsOn;
    if (soundIcon) soundIcon->sprite = soundOn ? soundOnSprite : soundOffSprite;
    if (hapticsIcon) hapticsIcon->sprite = hapticsOn ? hapticsOnSprite : hapticsOffSprite;
    // The toggle raises its change event only on a real change, so this does not call back into itself.
    if (rotateMinimapToggle)
        rotateMinimapToggle->setIsOn(gameObject().engine().prefs().GetInt(PrefKeys::kRotateMinimap, 0) == 1);
}
