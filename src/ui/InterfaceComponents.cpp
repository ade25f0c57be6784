/*
 * Fills the scene loader's registry with the interface components. Each type is registered under a
 * string name, and RegisterCall then adds methods that can be reached by type name and method
 * name, which is how a button gets to its handler. The strings are not derived from the C++ names:
 * renaming a class or method breaks the build at the template argument or member pointer, while
 * the string keeps its old text. Such a string has to change together with the scene data that
 * uses it.
 */
#include "ui/InterfaceComponents.h"

#include "ui/AnimalCard.h"
#include "ui/AnimalLevelTag.h"
#include "ui/ButtonShine.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/ChooseRaceMenu.h"
#include "ui/FingerGesturesVisualizer.h"
#include "ui/LevelBadge.h"
#include "ui/LevelProgressUI.h"
#include "ui/LoadingText.h"
#include "ui/Minimap.h"
#include "ui/MinimapCam.h"
#include "ui/ObjectiveMarker.h"
#include "ui/SafeArea.h"
#include "ui/SafeAreaIgnorer.h"
#include "ui/SettingsMenu.h"
#include "ui/StaminaWheel.h"
#include "ui/WorldToScreenUIHandler.h"
#include "ui/UpgradeRow.h"
#include "ui/UpgradesMenu.h"

void RegisterInterfaceComponents(engine::ComponentRegistry& registry) {
    registry.Register<CardsMenu>("CardsMenu");
    // The type name is repeated in each call and matches the one given to Register for that type;
    // a new call has to repeat it letter for letter.
    registry.RegisterCall<CardsMenu>("CardsMenu", "OnPressedCloseButton", &CardsMenu::OnPressedCloseButton);
    registry.RegisterCall<CardsMenu>("CardsMenu", "Deactivate", &CardsMenu::Deactivate);
    registry.RegisterCall<CardsMenu>("CardsMenu", "OnPressedReplacePackMemberSectionArea",
                                     &CardsMenu::OnPressedReplacePackMemberSectionArea);
    registry.Register<AnimalCard>("AnimalCard");
    registry.RegisterCall<AnimalCard>("AnimalCard", "OnPressedCard", &AnimalCard::OnPressedCard);
    registry.Register<LevelBadge>("LevelBadge");
    registry.Register<StaminaWheel>("StaminaWheel");
    // Registered apart from StaminaWheel, under its own name, though no header of that name is
    // included here.
    registry.Register<StaminaWheelSection>("StaminaWheelSection");
    using P = CardInfoSubMenu;
    // The alias is local to this function and only shortens the member pointers; the registered
    // name stays the full one.
    registry.Register<P>("CardInfoSubMenu");
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedClose", &P::OnPressedClose);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUnlock", &P::OnPressedUnlock);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUpgrade", &P::OnPressedUpgrade);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUse", &P::OnPressedUse);

    registry.Register<Minimap>("Minimap");
    registry.Register<MinimapCam>("MinimapCam");
    registry.Register<ObjectiveMarker>("ObjectiveMarker");
    registry.Register<AnimalLevelTag>("AnimalLevelTag");
    // Setup is registered in the same way as the button handlers, so it too can be called by name.
    registry.RegisterCall<AnimalLevelTag>("AnimalLevelTag", "Setup", &AnimalLevelTag::Setup);
    registry.Register<WorldToScreenUIHandler>("WorldToScreenUIHandler");

    using S = SettingsMenu;
    registry.Register<S>("SettingsMenu");
    registry.RegisterCall<S>("SettingsMenu", "OnPressedSettingsButton", &S::OnPressedSettingsButton);
    registry.RegisterCall<S>("SettingsMenu", "OnPressedCloseButton", &S::OnPressedCloseButton);
    registry.RegisterCall<S>("SettingsMenu", "OnPressedSoundButton", &S::OnPressedSoundButton);
    registry.RegisterCall<S>("SettingsMenu", "OnPressedHapticsButton", &S::OnPressedHapticsButton);
    registry.RegisterCall<S>("SettingsMenu", "OnPressedPrivacyButton", &S::OnPressedPrivacyButton);

    // The namespace is left out of the registered name, so the loader knows this type as SafeArea,
    // not Corvello::SafeArea.
    registry.Register<Corvello::SafeArea>("SafeArea");
    registry.Register<Corvello::SafeAreaIgnorer>("SafeAreaIgnorer");
    registry.Register<LoadingText>("LoadingText");
    registry.Register<ButtonShine>("ButtonShine");
    registry.Register<ChooseRaceMenu>("ChooseRaceMenu");
    registry.RegisterCall<ChooseRaceMenu>("ChooseRaceMenu", "OnPressedSelectRace", &ChooseRaceMenu::OnPressedSelectRace);
    registry.Register<FingerGesturesVisualizer>("FingerGesturesVisualizer");
    registry.RegisterCall<FingerGesturesVisualizer>("FingerGesturesVisualizer", "Deactivate",
                                                    &FingerGesturesVisualizer::Deactivate);
    registry.Register<LevelProgressUI>("LevelProgressUI");
    registry.Register<UpgradesMenu>("UpgradesMenu");
    registry.RegisterCall<UpgradesMenu>("UpgradesMenu", "OnPressedCloseButton", &UpgradesMenu::OnPressedCloseButton);
    registry.Register<UpgradeRow>("UpgradeRow");
    registry.RegisterCall<UpgradeRow>("UpgradeRow", "OnPressedUpgradeButton", &UpgradeRow::OnPressedUpgradeButton);
    registry.RegisterCall<UpgradeRow>("UpgradeRow", "OnPressedRewardVideoButton", &UpgradeRow::OnPressedRewardVideoButton);
}
