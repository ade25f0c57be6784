/*
 * Builds the card widgets, fades the screen in and out, and switches it between browsing and
 * choosing a pack member to replace. SetupAnimalCards first copies the game manager's settings
 * into unusedAnimalSettingsList. Each card built into a list then removes its kind from there, so
 * the pack row has to be built before the collection, which takes what is left. The replacement
 * card is held apart from both card lists, and its lifetime follows the mode. Opening hides the
 * level's HUD and joystick, and they return only once the closing fade has ended.
 */
#include "ui/CardsMenu.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/UiTweens.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "ui/AnimalCard.h"
#include "ui/CardInfoSubMenu.h"
#include "world/GameplayManager2.h"

namespace {

// Hidden at once, so that no press or path lookup reaches a widget that goes at the end of the frame.
void DestroyWidget(engine::GameObject& widget) {
    widget.SetActive(false);
    widget.engine().Destroy(widget);
}

// Places a parent's cards now rather than at the next layout pass, so that what looks at a card in this frame
// (the tutorial's hand) finds it in its row.
void LayOut(const engine::Ref<engine::Transform>& parent) {
    if (!parent) return;
    if (auto grid = parent->gameObject().GetComponent<engine::GridLayout>()) grid->Apply();
}

// The canvas group is hidden through its alpha and input flags, and its object is never
// deactivated here. Showing does activate it, in case something else had switched it off. The
// settings button is toggled before the group is checked, so it follows along even without one.
void SetHudShown(GameplayManager2& level, bool shown) {
    if (level.settingsButton) level.settingsButton->SetActive(shown);
    if (!level.mainCanvasGroup) return;
    if (shown) level.mainCanvasGroup->gameObject().SetActive(true);
    level.mainCanvasGroup->alpha = shown ? 1.f : 0.f;
    level.mainCanvasGroup->interactable = shown;
    level.mainCanvasGroup->blocksRaycasts = shown;
}

}  // namespace

void CardsMenu::DescribeFields(engine::FieldBinder<CardsMenu>& b) {
    using C = CardsMenu;
    // Only scene references are bound. The mode, the replacement card and the card lists are
    // runtime state and start empty.
    b("cardInfoSubMenu", &C::cardInfoSubMenu)("canvasGroup", &C::canvasGroup)("animalCardPrefab", &C::animalCardPrefab);
    b("packCardsParent", &C::packCardsParent)("animalCollectionCardsParent", &C::animalCollectionCardsParent);
    b("cardsScrollView", &C::cardsScrollView)("replacePackMembersSection", &C::replacePackMembersSection);
    b("closeButtonCanvasGroup", &C::closeButtonCanvasGroup)("animalCardToUseContainer", &C::animalCardToUseContainer);
    b("cardSlotPrefab", &C::cardSlotPrefab);
}

void CardsMenu::Activate() {
    SetupMenu();
    ShowMenu();
}

void CardsMenu::SetupMenu() {
    // Resetting the mode first also destroys a pending replacement card, which ClearMenu would not
    // find in its lists.
    SetMode(Mode::Default);
    ClearMenu();
    SetupAnimalCards();
}

void CardsMenu::ShowMenu() {
    if (auto level = GameplayManager2::Instance()) {
        SetHudShown(*level, false);
        level->DisableJoystick();
    }
    gameObject().SetActive(true);
    if (!canvasGroup) return;
    // Stops a closing fade still in flight, whose completion would otherwise deactivate the screen
    // just reopened.
    engine::tween::Kill(*canvasGroup);
    canvasGroup->alpha = 0.f;
    engine::tween::Fade(*canvasGroup, 1.f, fadeTime);
}

void CardsMenu::HideMenu() {
    // The callback may run after this component is gone, so it holds a Ref and tests it instead of
    // capturing a bare this.
    const engine::Ref<CardsMenu> self(this);
    auto closed = [self] {
        if (!self) return;
        self->gameObject().SetActive(false);
        if (auto level = GameplayManager2::Instance()) {
            SetHudShown(*level, true);
            level->EnableJoystick();
        }
        if (GameManager::instance && GameManager::instance->canvas) GameManager::instance->canvas->SetActive(true);
    };
    // With no group to fade, the closing steps run at once.
    if (!canvasGroup) {
        closed();
        return;
    }
    engine::tween::Kill(*canvasGroup);
    engine::tween::Fade(*canvasGroup, 0.f, fadeTime).OnComplete(closed);
}

// Replace mode hides the collection and disables the close button, so the way out is picking a
// member or pressing the section's area.
void CardsMenu::SetMode(Mode newMode) {
    mode = newMode;
    const bool replacing = mode == Mode::ReplacePackMembers;
    if (cardsScrollView) cardsScrollView->SetActive(!replacing);
    if (replacePackMembersSection) replacePackMembersSection->SetActive(replacing);
    if (closeButtonCanvasGroup) closeButtonCanvasGroup->interactable = !replacing;
    // The replacement card lives only as long as replace mode; entering that mode must keep it, as
    // it has just been created.
    if (!replacing && animalCardToUse) {
        DestroyWidget(animalCardToUse->gameObject());
        animalCardToUse = {};
    }
    PlayOnPackCards(replacing ? AnimalCard::shakeState : AnimalCard::idleState);
}

void CardsMenu::PlayOnPackCards(const char* state) {
    for (const auto& card : packAnimalCardsList)
        if (card && card->animator) Utils::PlayAnimationFromStart(*card->animator, state);
}

void CardsMenu::ActivateReplacePackMemberMode(engine::Asset<AnimalSettings> animalToUseSettings) {
    // A second call while already replacing would otherwise leave the earlier card in the
    // container.
    if (animalCardToUse) DestroyWidget(animalCardToUse->gameObject());
    // Built without CreateAnimalCardIntoList, so lookups by type never return this card and the
    // unused settings stay as they are.
    animalCardToUse = CreateAnimalCard(std::move(animalToUseSettings), animalCardToUseContainer, false);
    SetMode(Mode::ReplacePackMembers);
}

engine::Ref<AnimalCard> CardsMenu::GetAnimalCardOfType(AnimalSettings::Type animalType) const {
    for (const auto& card : GetAllAnimalCardsList())
        if (card && !card->isFake && card->animalCardData && card->animalCardData->animalType == animalType)
            return card;
    return {};
}

std::vector<engine::Ref<AnimalCard>> CardsMenu::GetAllAnimalCardsList() const {
    // Pack cards go first, which is what makes GetAnimalCardOfType prefer the pack row.
    std::vector<engine::Ref<AnimalCard>> all = packAnimalCardsList;
    all.insert(all.end(), collectionAnimalCardsList.begin(), collectionAnimalCardsList.end());
    return all;
}

bool CardsMenu::AnimalCardIsPackLeader(const PersistentDataManager::CardRef& animalCardData) {
    auto level = GameplayManager2::Instance();
    // Testing the record first keeps a null one from matching a level that returns no leader.
    return animalCardData && level && level->GetCurrentPackLeaderAnimalCardData() == animalCardData;
}

PersistentDataManager* CardsMenu::SavedData() {
    return GameManager::instance ? GameManager::instance->persistentDataManager.get() : nullptr;
}

PersistentDataManager::CardRef CardsMenu::SavedCard(const engine::Asset<AnimalSettings>& settings) {
    const PersistentDataManager* data = SavedData();
    return data && settings ? data->GetAnimalCardData(settings->type) : nullptr;
}

// ---- building ----

void CardsMenu::ClearMenu() {
    ClearAnimalCardsList(packAnimalCardsList);
    ClearAnimalCardsList(collectionAnimalCardsList);
    // Empty slots are in no list, so they are found as children of the pack row. The cards
    // destroyed just above can still be children until the frame ends, hence the destroyRequested
    // test.
    if (!packCardsParent) return;
    for (engine::GameObject* child : Utils::GetChildren(packCardsParent->gameObject(), true))
        if (!child->destroyRequested()) DestroyWidget(*child);
}

void CardsMenu::ClearAnimalCardsList(std::vector<engine::Ref<AnimalCard>>& list) {
    for (const auto& card : list)
        if (card) DestroyWidget(card->gameObject());
    list.clear();
}

// For example, with 12 kinds and 3 of them in the pack, the row gets 3 cards and then its empty
// slots, while the collection gets the other 9 followed by 20 fakes. Without a game manager only
// the fakes are built. Layout comes last, when both parents have all their children.
void CardsMenu::SetupAnimalCards() {
    unusedAnimalSettingsList.clear();
    if (GameManager::instance) unusedAnimalSettingsList = GameManager::instance->animalSettingsList;
    AddAnimalCards(true);
    AddPackCardSlots();
    AddAnimalCards(false);
    AddFakeAnimalCards(fakeAnimalCardsAmount);
    LayOut(packCardsParent);
    LayOut(animalCollectionCardsParent);
}

void CardsMenu::AddAnimalCards(bool arePackMembers) {
    if (arePackMembers) {
        const PersistentDataManager* data = SavedData();
        if (!data || !GameManager::instance) return;
        // A copy: building never changes the saved list, but it is not this screen's to hold an iterator into.
        const auto pack = data->persistentData.currentPackAnimalCardDatasList;
        for (const auto& card : pack) {
            if (!card) continue;
            // A saved card whose kind has no settings gets no widget.
            if (auto settings = GameManager::instance->GetAnimalSettingsOfType(card->animalType))
                CreateAnimalCardIntoList(settings, packAnimalCardsList, false);
        }
        return;
    }
    // Creating a card removes its settings from the list: walk a copy, so that each kind shows once.
    const auto unused = unusedAnimalSettingsList;
    for (const auto& settings : unused)
        if (settings) CreateAnimalCardIntoList(settings, collectionAnimalCardsList, false);
}

void CardsMenu::AddFakeAnimalCards(int amount) {
    for (int i = 0; i < amount; ++i) CreateAnimalCardIntoList(nullptr, collectionAnimalCardsList, true);
}

void CardsMenu::AddPackCardSlots() {
    const PersistentDataManager* data = SavedData();
    if (!data || !packCardsParent) return;
    const auto members = static_cast<int>(data->persistentData.currentPackAnimalCardDatasList.size());
    // A pack two short of maxPackMembers gets two slots; a full one gets none.
    for (int i = members; i < GameManager::maxPackMembers; ++i)
        Utils::InstantiateUIElement(cardSlotPrefab, packCardsParent, engine::Vector2{0.f});
}

// The list must be the member itself, since its address decides the parent. The settings are
// passed on by copy because they are needed again below, and they leave the unused list even if no
// widget could be created. Fakes have null settings and leave that list alone.
void CardsMenu::CreateAnimalCardIntoList(engine::Asset<AnimalSettings> settings,
                                         std::vector<engine::Ref<AnimalCard>>& list, bool fake) {
    if (auto card = CreateAnimalCard(settings, GetCardsParentWithAnimalCardsList(list), fake)) list.push_back(card);
    auto& unused = unusedAnimalSettingsList;
    if (settings) {
        const auto it = std::find(unused.begin(), unused.end(), settings);
        if (it != unused.end()) unused.erase(it);
    }
}

engine::Ref<AnimalCard> CardsMenu::CreateAnimalCard(engine::Asset<AnimalSettings> settings,
                                                    engine::Ref<engine::Transform> parent, bool fake) {
    auto card = Utils::InstantiateUIElement<AnimalCard>(animalCardPrefab, std::move(parent), engine::Vector2{0.f});
    if (!card) return {};
    // Real cards are named after their animal, so that a script or a test can press a given card.
    if (settings && !fake) card->gameObject().setName(settings->displayName);
    // Setup comes last because it moves the settings away, and the name above still reads them.
    card->Setup(std::move(settings), fake);
    return card;
}

engine::Ref<engine::Transform> CardsMenu::GetCardsParentWithAnimalCardsList(
    const std::vector<engine::Ref<AnimalCard>>& list) const {
    // Compares addresses, not contents: a copy of the collection list would be sent to the pack
    // row.
    return &list == &collectionAnimalCardsList ? animalCollectionCardsParent : packCardsParent;
}
