// The settings menu of the world scene, pressed as a player presses its buttons: opening pauses the game and its
// sounds and plays no sound, closing resumes them with the button sound; the sound and haptics switches flip
// the save record's switches and their icons; the minimap-turning toggle reads and writes its preference; the
// privacy button opens the SDK's screen; the developer reset while the menu is open runs at full speed again.

#include <gtest/gtest.h>

#include <string>

#include "animals/PackWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/sdk/Sdk.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/SoundHandler.h"
#include "ui/SettingsMenu.h"

namespace {

// Also the prefix for the paths of the buttons inside the menu. The menu starts inactive, so
// finding it needs the second argument of Find set to true.
constexpr const char* kMenu = "Interface/SafeArea/SettingsMenu";

// Drives the menu through the buttons of the loaded scene instead of calling its methods, so a
// button wired to the wrong method fails here as well.
class Settings : public packtest::PackWorld {
protected:
    engine::Ref<SettingsMenu> menu;

    void SetUp() override {
        PackWorld::SetUp();
        menu = e->Find(kMenu, true)->GetComponent<SettingsMenu>();
        ASSERT_TRUE(menu);
        // The tests count on a closed menu: Open presses a button of the interface, and the first
        // check after it would mean nothing if the menu were already showing.
        ASSERT_FALSE(menu->gameObject().activeSelf()) << "closed at the start";
    }

    void Press(const std::string& path) {
        // Searches without asking for inactive objects, so a button that is hidden at this moment
        // fails the check. The assertion ends this helper alone; the calling test goes on.
        const auto object = e->Find(path);
        ASSERT_TRUE(object) << path << " is shown";
        object->GetComponent<engine::Button>()->OnPointerClick({});
    }
    void Open() { Press("Interface/SafeArea/SettingsButton"); }
    void Close() { Press(std::string(kMenu) + "/Panel/CloseButton"); }
    // Looked up through the game manager on each call, so the fixture holds no reference that a
    // scene load could leave behind.
    PersistentData& Record() { return GameManager::instance->persistentDataManager->persistentData; }
    AudioManager& Audio() { return *GameManager::instance->audioManager; }
    // Button-press sounds started so far.
    int PressSounds() {
        // Recognises a press by the name of the template's first clip. Entries, their sources and
        // their clips can be empty, so each link is tested before the name is read. Earlier
        // presses may still be in the list, so callers compare the count before and after.
        int n = 0;
        for (const auto& h : Audio().soundSoundHandlersList)
            if (h && h->audioSource && h->audioSource->clip &&
                h->audioSource->clip->name == Audio().uiPressSoundTemplate.audioClipsList.at(0).name)
                ++n;
        return n;
    }
};

TEST_F(Settings, OpeningPausesTheGameAndItsSoundsSilentlyAndClosingResumesWithTheButtonSound) {
    // Puts a single clip with a known name in the template, which gives PressSounds exactly one
    // name to look for.
    Audio().uiPressSoundTemplate.audioClipsList = {engine::AudioClip{"press", 0.2f}};
    // At 120 s the clip is far longer than the test runs, so if it is silent it was paused and did
    // not simply end.
    const engine::Ref<SoundHandler> playing =
        Audio().PlaySound(engine::AudioClip{"music_main", 120.f}, AudioManager::SoundType::Sound, 1.f, true, 1.f,
                          nullptr, 128, nullptr);
    ASSERT_TRUE(playing && playing->audioSource->isPlaying());
    // The second round shows that closing restores everything the next opening needs.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Counted again in each round, since the press from the first round's closing may still be
        // in the list.
        const int sounds = PressSounds();
        Open();
        e->Step();
        EXPECT_TRUE(menu->gameObject().activeSelf());
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        EXPECT_FALSE(playing->audioSource->isPlaying()) << "sounds pause with the game";
        EXPECT_EQ(PressSounds(), sounds) << "opening plays no sound";
        // The clock is compared across half a second of running frames. With the time scale at 0
        // those frames must add nothing to game time.
        const double gameTime = e->clock().time;
        e->RunSeconds(0.5);
        EXPECT_EQ(e->clock().time, gameTime) << "game time stands still";

        Close();
        e->Step();
        EXPECT_FALSE(menu->gameObject().activeSelf());
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
        EXPECT_TRUE(playing->audioSource->isPlaying());
        EXPECT_EQ(PressSounds(), sounds + 1) << "closing plays the button sound";
    }
}

// The table names the parts of a switch through pointers to members, so the same steps run for
// sound and haptics: on by default, off after one press, on again after the second. Record and
// icon are checked together because they could drift apart.
TEST_F(Settings, EachSwitchFlipsItsRecordAndIconAndPressedTwiceReturns) {
    struct Case {
        const char* button;
        bool PersistentData::*flag;
        engine::Ref<engine::Image> SettingsMenu::*icon;
        std::string SettingsMenu::*onSprite;
        std::string SettingsMenu::*offSprite;
    };
    const Case cases[] = {
        {"SoundButton", &PersistentData::soundOn, &SettingsMenu::soundIcon, &SettingsMenu::soundOnSprite,
         &SettingsMenu::soundOffSprite},
        {"HapticsButton", &PersistentData::hapticsOn, &SettingsMenu::hapticsIcon, &SettingsMenu::hapticsOnSprite,
         &SettingsMenu::hapticsOffSprite},
    };
    Open();
    for (const Case& c : cases) {
        const std::string path = std::string(kMenu) + "/Panel/" + c.button;
        ASSERT_TRUE(Record().*c.flag) << c.button << " is on by default";
        // The brackets are needed: .* binds more loosely than ->, so without them the compiler
        // would look for sprite on the pointer to member.
        EXPECT_EQ(((*menu).*c.icon)->sprite, (*menu).*c.onSprite) << c.button;
        Press(path);
        EXPECT_FALSE(Record().*c.flag) << c.button;
        EXPECT_EQ(((*menu).*c.icon)->sprite, (*menu).*c.offSprite) << c.button;
        // The sound switch has one more effect to check: the listener's volume goes to 0 and
        // returns to 1 with the second press.
        if (std::string(c.button) == "SoundButton") {
            EXPECT_EQ(engine::AudioListener::volume(), 0.f);
        }
        Press(path);
        EXPECT_TRUE(Record().*c.flag) << c.button;
        EXPECT_EQ(((*menu).*c.icon)->sprite, (*menu).*c.onSprite) << c.button;
        if (std::string(c.button) == "SoundButton") {
            EXPECT_EQ(engine::AudioListener::volume(), 1.f);
        }
    }
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the switches work while paused and keep the pause";
}

// With 1 stored the toggle opens on, and one click writes 0 and shows off; with 0 stored it goes
// the other way. The preference is set before Open because the menu reads it when it opens.
TEST_F(Settings, TheMinimapToggleShowsItsPreferenceAndWritesIt) {
    engine::Toggle& toggle = *menu->rotateMinimapToggle;
    for (int stored : {1, 0}) {
        e->prefs().SetInt(PrefKeys::kRotateMinimap, stored);
        Open();
        EXPECT_EQ(toggle.isOn(), stored == 1) << stored;
        toggle.OnPointerClick({});
        // The fallback of -1 matches neither expected value, so a key that was not written cannot
        // pass.
        EXPECT_EQ(e->prefs().GetInt(PrefKeys::kRotateMinimap, -1), stored == 1 ? 0 : 1) << stored;
        EXPECT_EQ(toggle.isOn(), stored != 1) << stored;
        Close();
    }
}

TEST_F(Settings, ThePrivacyButtonOpensTheSdksScreen) {
    Open();
    // The test looks at the increase, so requests made before this press do not matter.
    const int before = e->sdk().privacyScreenRequests();
    Press(std::string(kMenu) + "/Panel/PrivacyButton");
    EXPECT_EQ(e->sdk().privacyScreenRequests(), before + 1);
    EXPECT_TRUE(menu->gameObject().activeSelf()) << "the menu stays open";
}

// The pause is a time scale of 0, which a reload does not undo by merely replacing the menu.
// Unless the reset puts it back to 1, the new scene would stand still with no open menu to close.
TEST_F(Settings, TheDeveloperResetWhileTheMenuIsOpenReloadsTheSceneAtFullSpeed) {
    Open();
    e->Step();
    ASSERT_EQ(engine::Time::timeScale(), 0.f);
    e->input().KeyPress("R");
    // Runs on while the time scale is still 0, long enough for the reset to load the scene again.
    e->RunSeconds(3.0);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    // The menu has to be found again by its path, because the fixture's reference became empty
    // when the old scene's objects were destroyed.
    const auto reloaded = e->Find(kMenu, true);
    ASSERT_TRUE(reloaded);
    EXPECT_FALSE(menu) << "the old scene's menu is gone";
    EXPECT_FALSE(reloaded->activeSelf()) << "and its menu closed";
}

}  // namespace
