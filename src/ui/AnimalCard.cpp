#include "ui/AnimalCard.h"

#include <algorithm>

#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/LevelBadge.h"
#include "world/GameplayManager2.h"

void AnimalCard::DescribeFields(engine::FieldBinder<AnimalCard>& b) {
    using A = AnimalCard;
    b("animator", &A::animator)("animalPortraitImage", &A::animalPortraitImage);
    b("grayscaleMaterial", &A::grayscaleMaterial)("nameText", &A::nameText)("levelBadge", &A::levelBadge);
    b("cardFront", &A::cardFront)("cardBack", &A::cardBack)("packLeaderCrown", &A::packLeaderCrown);
    b("cardIsOnItsBack", &A::cardIsOnItsBack);
}

void AnimalCard::Setup(engine::Asset<AnimalSettings> settings, bool fake) {
    animalSettings = std::move(settings);
    isFake = fake;
    animalCardData = isFake ? nullptr : CardsMenu::SavedCard(animalSettings);
    if (isFake || !animalCardData || !animalCardData->HasBeenSeen()) {
        cardIsOnItsBack = true;
        SetupCardOnItsBack();
        return;
    }
    SetupNameText();
    SetupAnimalPortrait();
    if (levelBadge) levelBadge->Setup(animalSettings);
    if (packLeaderCrown) packLeaderCrown->SetActive(CardsMenu::AnimalCardIsPackLeader(animalCardData));
    if (cardIsOnItsBack) SetupCardOnItsBack();
}

void AnimalCard::SetupNameText() {
    if (nameText && animalSettings) nameText->text = animalSettings->displayName;
}

void AnimalCard::SetupAnimalPortrait() {
    if (!animalPortraitImage || !animalSettings) return;
    animalPortraitImage->sprite = animalSettings->cardPortraitSprite;
    if (animalCardData && !animalCardData->unlocked) animalPortraitImage->material = grayscaleMaterial;
}

void AnimalCard::SetupCardOnItsBack() {
    if (levelBadge) levelBadge->gameObject().SetActive(false);
    if (cardFront) cardFront->SetActive(false);
    if (cardBack) cardBack->SetActive(true);
}

void AnimalCard::OnPressedCard() {
    if (cardIsOnItsBack || !animalSettings) return;
    auto level = GameplayManager2::Instance();
    const engine::Ref<CardsMenu> menu = level ? level->cardsMenu : engine::Ref<CardsMenu>();
    if (!menu) return;
    if (menu->mode == CardsMenu::Mode::Default) {
        if (menu->cardInfoSubMenu) menu->cardInfoSubMenu->Activate(animalSettings);
        return;
    }
    PersistentDataManager* data = CardsMenu::SavedData();
    const auto toUse = menu->animalCardToUse;
    if (!data || !toUse || !toUse->animalCardData || !animalCardData) return;
    // The leader swap runs from the detail panel and never reaches replace mode; were it set here, the card to
    // use would have to be a pack member for a swap to mean anything.
    const bool swap = menu->cardInfoSubMenu && menu->cardInfoSubMenu->replacingLeader;
    const auto& pack = data->persistentData.currentPackAnimalCardDatasList;
    if (swap && std::find(pack.begin(), pack.end(), toUse->animalCardData) != pack.end())
        data->RelocatePackMemberAnimalCardData(toUse->animalCardData, animalCardData);
    else
        data->ReplacePackMemberAnimalCardData(toUse->animalCardData, animalCardData);
    level->ResetPack();
    menu->SetupMenu();
}
