#pragma once
// The settings panel, opened from the heads-up display's settings button; the game is paused while it is open.
// It switches sound and haptics (kept in the save record), opens the publisher SDK's privacy screen and keeps
// the minimap-turning toggle in the preferences. It holds no state of its own: every display is read back
// from the save record and the preference store.

#include <string>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"

class SettingsMenu : public engine::Component {
public:
    // ---- scene data ----
    std::string soundOnSprite, soundOffSprite;
    std::string hapticsOnSprite, hapticsOffSprite;
    engine::Ref<engine::Image> soundIcon;
    engine::Ref<engine::Image> hapticsIcon;
    engine::Ref<engine::Toggle> rotateMinimapToggle;

    static void DescribeFields(engine::FieldBinder<SettingsMenu>& b);

    // The toggle's change reaches OnPressedRotateMinimapToggle.
    void Awake() override;
    void OnDestroy() override;

    // ---- scene buttons ----
    void OnPressedSettingsButton() { OpenMenu(); }
    void OnPressedCloseButton();
    void OnPressedSoundButton();
    void OnPressedHapticsButton();
    void OnPressedPrivacyButton();
    void OnPressedRotateMinimapToggle();

    // Shows the panel, pauses the game and refreshes the icons; no sound.
    void OpenMenu();
    // Hides the panel and lifts the pause.
    void CloseMenu();
    // Icons from the save record's switches; the toggle from the preference "rotateMinimap".
    void UpdateIcons();

private:
    engine::SubscriptionId toggleSub_ = 0;
};
