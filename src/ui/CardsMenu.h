#pragma once
// The cards screen: a row with the current pack (leader first, empty slots after it) and a scrolling collection
// with every other animal kind once, in the game manager's order, then a tail of face-down cards. A face-up card
// opens its detail panel; in replace mode the player picks the pack member that the chosen card replaces.
// The screen keeps nothing of its own beyond the widgets it built: it is rebuilt from the saved cards and pack
// list at every opening and after every change made through it.

#include <vector>

#include "Data/AnimalSettings.h"
#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/PersistentDataManager.h"

class AnimalCard;
class CardInfoSubMenu;

class CardsMenu : public engine::Component {
public:
    enum class Mode { Default = 0, ReplacePackMembers = 1 };

    static constexpr float fadeTime = 0.25f;
    static constexpr int fakeAnimalCardsAmount = 20;

    // ---- scene data ----
    engine::Ref<CardInfoSubMenu> cardInfoSubMenu;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::TemplateRef animalCardPrefab;
    engine::Ref<engine::Transform> packCardsParent;
    engine::Ref<engine::Transform> animalCollectionCardsParent;
    engine::Ref<engine::GameObject> cardsScrollView;
    engine::Ref<engine::GameObject> replacePackMembersSection;
    engine::Ref<engine::CanvasGroup> closeButtonCanvasGroup;
    engine::Ref<engine::Transform> animalCardToUseContainer;
    engine::TemplateRef cardSlotPrefab;

    // ---- state ----
    Mode mode = Mode::Default;
    engine::Ref<AnimalCard> animalCardToUse;
    std::vector<engine::Ref<AnimalCard>> packAnimalCardsList;
    std::vector<engine::Ref<AnimalCard>> collectionAnimalCardsList;
    std::vector<engine::Asset<AnimalSettings>> unusedAnimalSettingsList;

    static void DescribeFields(engine::FieldBinder<CardsMenu>& b);

    // SetupMenu, then ShowMenu (the cards button).
    void Activate();
    // Back to the default mode and a rebuild from the saved cards and pack list.
    void SetupMenu();
    void ShowMenu();
    void HideMenu();
    void OnPressedCloseButton() { HideMenu(); }
    void Deactivate() { HideMenu(); }
    void SetMode(Mode newMode);
    // Shows the card that is to join the full pack and waits for the member it replaces.
    void ActivateReplacePackMemberMode(engine::Asset<AnimalSettings> animalToUseSettings);
    void OnPressedReplacePackMemberSectionArea() { SetMode(Mode::Default); }
    // The first real card of that kind, pack row first; none when there is none.
    engine::Ref<AnimalCard> GetAnimalCardOfType(AnimalSettings::Type animalType) const;
    std::vector<engine::Ref<AnimalCard>> GetAllAnimalCardsList() const;
    // The record is the very one at the front of the saved pack list.
    static bool AnimalCardIsPackLeader(const PersistentDataManager::CardRef& animalCardData);
    // The registered save record's manager, and a kind's card record in it; none without them.
    static PersistentDataManager* SavedData();
    static PersistentDataManager::CardRef SavedCard(const engine::Asset<AnimalSettings>& settings);

    // ---- building steps ----
    void ClearMenu();
    void SetupAnimalCards();
    void AddAnimalCards(bool arePackMembers);
    void AddFakeAnimalCards(int amount);
    void AddPackCardSlots();
    void CreateAnimalCardIntoList(engine::Asset<AnimalSettings> settings, std::vector<engine::Ref<AnimalCard>>& list,
                                  bool fake);
    engine::Ref<AnimalCard> CreateAnimalCard(engine::Asset<AnimalSettings> settings, engine::Ref<engine::Transform> parent,
                                             bool fake);
    engine::Ref<engine::Transform> GetCardsParentWithAnimalCardsList(
        const std::vector<engine::Ref<AnimalCard>>& list) const;
    void ClearAnimalCardsList(std::vector<engine::Ref<AnimalCard>>& list);

private:
    void PlayOnPackCards(const char* state);
};
