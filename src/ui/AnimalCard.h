#pragma once
// One card widget of the cards screen: the animal's portrait, name and level badge on its front, or its back
// for the face-down filler cards and the kinds not seen yet; a crown on the pack leader's card.

#include <string>

#include "Data/AnimalSettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/PersistentDataManager.h"

class LevelBadge;

class AnimalCard : public engine::Component {
public:
    static constexpr const char* shakeState = "Shake";
    static constexpr const char* idleState = "Idle";

    // ---- template data ----
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Image> animalPortraitImage;
    std::string grayscaleMaterial;  // material id put on a locked card's portrait
    engine::Ref<engine::Text> nameText;
    engine::Ref<LevelBadge> levelBadge;
    engine::Ref<engine::GameObject> cardFront, cardBack;
    engine::Ref<engine::GameObject> packLeaderCrown;
    bool cardIsOnItsBack = false;

    // ---- state ----
    PersistentDataManager::CardRef animalCardData;  // none on a fake card
    bool isFake = false;
    engine::Asset<AnimalSettings> animalSettings;  // none on a fake card

    static void DescribeFields(engine::FieldBinder<AnimalCard>& b);

    void Setup(engine::Asset<AnimalSettings> settings, bool fake);
    void SetupNameText();
    void SetupAnimalPortrait();
    void SetupCardOnItsBack();
    // The card's button: nothing on its back; in replace mode the chosen card takes this pack member's place;
    // else the detail panel opens.
    void OnPressedCard();
};
