#include "ui/CardInfoSubMenu.h"

#include <string>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/UiTweens.h"
#include "framework/AudioManager.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/AnimalCard.h"
#include "ui/CardsMenu.h"
#include "ui/CurrencyCounter.h"
#include "ui/LevelBadge.h"
#include "world/GameplayManager2.h"
#include "world/UnlockEnvironment.h"

namespace tween = engine::tween;

namespace {

PersistentDataManager* SavedData() { return CardsMenu::SavedData(); }

AudioManager* Audio() { return GameManager::instance ? GameManager::instance->audioManager.get() : nullptr; }

int MeatBalance() {
    auto level = GameplayManager2::Instance();
    return level ? level->meatCount : 0;
}

bool InPack(const PersistentDataManager::CardRef& card) {
    const PersistentDataManager* data = SavedData();
    if (!data || !card) return false;
    const auto& pack = data->persistentData.currentPackAnimalCardDatasList;
    return std::find(pack.begin(), pack.end(), card) != pack.end();
}

void ShowButton(const engine::Ref<engine::CanvasGroup>& button, bool shown, bool interactable) {
    if (!button) return;
    button->gameObject().SetActive(shown);
    button->interactable = interactable;
}

std::string PriceText(int price) { return Utils::ToStringWithLetter(engine::BigInteger(price)); }

}  // namespace

void CardInfoSubMenu::DescribeFields(engine::FieldBinder<CardInfoSubMenu>& b) {
    using C = CardInfoSubMenu;
    b("canvasGroup", &C::canvasGroup)("animalModelContainer", &C::animalModelContainer)("levelBadge", &C::levelBadge);
    b("unlockButtonCanvasGroup", &C::unlockButtonCanvasGroup)("upgradeButtonCanvasGroup", &C::upgradeButtonCanvasGroup);
    b("useButtonCanvasGroup", &C::useButtonCanvasGroup)("unlockButtonAnimator", &C::unlockButtonAnimator);
    b("titleText", &C::titleText)("strengthNumberText", &C::strengthNumberText)("speedNumberText", &C::speedNumberText);
    b("accuracyNumberText", &C::accuracyNumberText)("staminaNumberText", &C::staminaNumberText);
    b("unlockButtonText", &C::unlockButtonText)("upgradeButtonText", &C::upgradeButtonText);
    b("useButtonText", &C::useButtonText)("upgradePS", &C::upgradePS)("levelIcon", &C::levelIcon);
}

std::string CardInfoSubMenu::UnlockLabel(int unlockPrice) { return unlockLabelPrefix + PriceText(unlockPrice); }
std::string CardInfoSubMenu::UpgradeLabel(int upgradePrice) { return upgradeLabelPrefix + PriceText(upgradePrice); }

void CardInfoSubMenu::Activate(engine::Asset<AnimalSettings> settings) {
    animalSettings = std::move(settings);
    animalCardData = CardsMenu::SavedCard(animalSettings);
    SetupMenu();
    ShowMenu();
}

void CardInfoSubMenu::SetupMenu() {
    ClearAnimalModelContainer();
    if (!animalSettings) return;
    if (titleText) titleText->text = animalSettings->displayName;
    SetupStats();
    CreateAnimalModel();
    if (levelBadge) levelBadge->Setup(animalSettings);
    SetupButtons();
}

void CardInfoSubMenu::ShowMenu() {
    gameObject().SetActive(true);
    if (!canvasGroup) return;
    tween::Kill(*canvasGroup);
    canvasGroup->alpha = 0.f;
    tween::Fade(*canvasGroup, 1.f, fadeTime);
    canvasGroup->interactable = true;
}

void CardInfoSubMenu::HideMenu() {
    SetInteractable(false);
    gameObject().SetActive(false);
}

void CardInfoSubMenu::SetInteractable(bool on) {
    if (canvasGroup) canvasGroup->interactable = on;
}

void CardInfoSubMenu::SetupStats() {
    engine::Text* labels[] = {strengthNumberText.get(), speedNumberText.get(), accuracyNumberText.get(),
                              staminaNumberText.get()};
    const bool shown = animalCardData && animalCardData->unlocked;
    const AnimalSettings& s = *animalSettings;
    const int values[] = {shown ? s.GetCurrentStrength(*animalCardData) : 0,
                          shown ? s.GetCurrentSpeed(*animalCardData) : 0,
                          shown ? s.GetCurrentAccuracy(*animalCardData) : 0,
                          shown ? s.GetCurrentStamina(*animalCardData) : 0};
    for (int i = 0; i < 4; ++i)
        if (labels[i]) labels[i]->text = shown ? std::to_string(values[i]) : lockedStatText;
}

void CardInfoSubMenu::CreateAnimalModel() {
    if (animalSettings && animalSettings->animalModelPrefab)
        Utils::InstantiateUIElement(animalSettings->animalModelPrefab, animalModelContainer, engine::Vector2{0.f});
}

void CardInfoSubMenu::ClearAnimalModelContainer() {
    if (!animalModelContainer) return;
    for (engine::GameObject* child : Utils::GetChildren(animalModelContainer->gameObject(), false))
        gameObject().engine().Destroy(*child);
}

void CardInfoSubMenu::SetupButtons() {
    SetupUnlockButton();
    SetupUpgradeButton();
    SetupUseButton();
}

void CardInfoSubMenu::SetupUnlockButton() {
    if (!animalCardData) return;
    const bool locked = !animalCardData->unlocked;
    ShowButton(unlockButtonCanvasGroup, locked,
               animalSettings->AnimalCardUnlockAvailable(*animalCardData, true, MeatBalance()));
    if (unlockButtonText) unlockButtonText->text = UnlockLabel(animalSettings->unlockPrice);
}

void CardInfoSubMenu::SetupUpgradeButton() {
    if (!animalCardData) return;
    ShowButton(upgradeButtonCanvasGroup, animalCardData->unlocked,
               animalSettings->AnimalCardUpgradeAvailable(*animalCardData, true, MeatBalance()));
    if (upgradeButtonText) upgradeButtonText->text = UpgradeLabel(animalSettings->GetNextLevelUpgradePrice(*animalCardData));
}

void CardInfoSubMenu::SetupUseButton() {
    if (!animalCardData) return;
    replacingLeader = InPack(animalCardData);
    ShowButton(useButtonCanvasGroup, animalCardData->unlocked && !CardsMenu::AnimalCardIsPackLeader(animalCardData),
               animalCardData->unlocked);
    if (useButtonText) useButtonText->text = replacingLeader ? makeLeaderLabel : useLabel;
}

void CardInfoSubMenu::SendEvent(const std::string& suffix) const {
    GameAnalyticsManager::SendOnSectionStartedAnalyticsEvent(animalSettings->displayName + suffix);
}

// ---- paying ----

bool CardInfoSubMenu::PayMeat(int price) {
    auto level = GameplayManager2::Instance();
    if (!level || price < 0 || level->meatCount < price) return false;
    level->meatCount -= price;
    engine::Engine::Current().prefs().SetInt(PrefKeys::kMeat, level->meatCount);
    if (level->currencyCounter) level->currencyCounter->UpdateCurrencyText(false);
    return true;
}

void CardInfoSubMenu::SavePayment() {
    engine::Engine::Current().prefs().Save();
    if (PersistentDataManager* data = SavedData()) data->Save();
}

void CardInfoSubMenu::UpgradeAnimalCardData() {
    if (!animalCardData || !animalSettings) return;
    animalCardData->cardsAmount -= animalSettings->GetNextLevelCardsAmountNeeded(*animalCardData);
    animalCardData->AddLevel();
}

void CardInfoSubMenu::ResetupMenus() {
    SetupMenu();
    if (auto level = GameplayManager2::Instance()) {
        if (level->cardsMenu) level->cardsMenu->SetupMenu();
        level->UpdateAnimalCardButtonRedDot();
    }
}

void CardInfoSubMenu::OnPressedUnlock() {
    if (!animalSettings) return;
    SendEvent(unlockedEventSuffix);
    Utils::StartCoroutine(UnlockRoutine(engine::Ref<CardInfoSubMenu>(this)));
    Utils::OnPressedButton();
}

engine::Routine CardInfoSubMenu::UnlockRoutine(engine::Ref<CardInfoSubMenu> self) {
    if (!self || !self->animalCardData) co_return;
    self->SetInteractable(false);
    const engine::Asset<AnimalSettings> settings = self->animalSettings;
    const PersistentDataManager::CardRef card = self->animalCardData;
    if (!settings->AnimalCardUnlockAvailable(*card, true, MeatBalance())) co_return;
    if (AudioManager* audio = Audio()) audio->PlaySound(audio->onMeatSpawnSoundTemplate);
    if (!PayMeat(settings->unlockPrice)) co_return;
    if (self->unlockButtonAnimator)
        Utils::PlayAnimationFromStart(*self->unlockButtonAnimator, unlockButtonPunchState);
    if (auto level = GameplayManager2::Instance()) level->UnlockAnimalCard(settings->type);
    // The cards are spent and the level raised together with the payment, and all of it is written at once:
    // a run that ends during the reveal keeps the card it paid for.
    self->UpgradeAnimalCardData();
    SavePayment();
    co_await engine::WaitSeconds{revealDelay};
    if (auto stage = UnlockEnvironment::Instance()) stage->RevealUnlock(settings);
    if (!self) co_return;
    self->ResetupMenus();
}

void CardInfoSubMenu::OnPressedUpgrade() {
    if (!animalSettings || !animalCardData) return;
    SendEvent(upgradedEventInfix + std::to_string(animalCardData->level));
    Utils::StartCoroutine(UpgradeRoutine(engine::Ref<CardInfoSubMenu>(this)));
}

engine::Routine CardInfoSubMenu::UpgradeRoutine(engine::Ref<CardInfoSubMenu> self) {
    if (!self || !self->animalCardData) co_return;
    self->SetInteractable(false);
    const engine::Asset<AnimalSettings> settings = self->animalSettings;
    const PersistentDataManager::CardRef card = self->animalCardData;
    if (!settings->AnimalCardUpgradeAvailable(*card, true, MeatBalance()) ||
        !PayMeat(settings->GetNextLevelUpgradePrice(*card))) {
        self->SetInteractable(true);
        co_return;
    }
    if (AudioManager* audio = Audio()) audio->PlaySound(audio->levelUpSoundTemplate);
    if (self->upgradePS) self->upgradePS->Play();
    self->UpgradeAnimalCardData();
    SavePayment();
    self->ResetupMenus();
    self->PlayOnStatsUpgradedTextAnimations();
    co_await engine::WaitSeconds{upgradeLockTime};
    if (self) self->SetInteractable(true);
}

void CardInfoSubMenu::PlayOnStatsUpgradedTextAnimations() {
    if (levelIcon) tween::PunchScale(*levelIcon, statTextPunchScaleTarget, punchDuration, punchVibrato, punchElasticity);
    if (!animalSettings || !animalCardData) return;
    if (strengthNumberText && animalSettings->strengthIncreasePerLevel > 0) OnStatTextUpgraded(*strengthNumberText);
    if (speedNumberText && animalSettings->speedIncreasePerLevel > 0 && !animalSettings->SpeedIsMaxed(*animalCardData))
        OnStatTextUpgraded(*speedNumberText);
    if (accuracyNumberText && animalSettings->accuracyIncreasePerLevel > 0) OnStatTextUpgraded(*accuracyNumberText);
}

void CardInfoSubMenu::OnStatTextUpgraded(engine::Text& text) {
    tween::PunchScale(text.transform(), statTextPunchScaleTarget, punchDuration, punchVibrato, punchElasticity);
    text.color = statUpgradedColor;
    tween::Color(text, statDefaultColor, punchDuration);
}

// ---- use and the leader swap ----

void CardInfoSubMenu::OnPressedUse() {
    if (!animalSettings || !animalCardData) return;
    SendEvent(usedEventSuffix);
    PersistentDataManager* data = SavedData();
    auto level = GameplayManager2::Instance();
    if (replacingLeader) {
        SendEvent(leaderEventSuffix);
        Utils::StartCoroutine(LeaderSwapRoutine(engine::Ref<CardInfoSubMenu>(this)));
    } else if (GameManager::instance && GameManager::instance->PackMembersListHasSpace() && data) {
        // The card joins once: a second press with the panel still open finds it in the pack.
        if (!InPack(animalCardData)) data->AddPackMemberAnimalCardData(animalCardData, -1);
        ResetupMenus();
        if (level) level->ResetPack();
        HideMenu();
    } else {
        HideMenu();
        if (level && level->cardsMenu) level->cardsMenu->ActivateReplacePackMemberMode(animalSettings);
    }
    Utils::OnPressedButton();
}

engine::Routine CardInfoSubMenu::LeaderSwapRoutine(engine::Ref<CardInfoSubMenu> self) {
    if (!self) co_return;
    self->HideMenu();
    auto level = GameplayManager2::Instance();
    const engine::Ref<CardsMenu> menu = level ? level->cardsMenu : engine::Ref<CardsMenu>();
    PersistentDataManager* data = SavedData();
    const PersistentDataManager::CardRef chosen = self->animalCardData;
    const PersistentDataManager::CardRef leader = level ? level->GetCurrentPackLeaderAnimalCardData() : nullptr;
    if (!menu || !data || !leader || !chosen || !InPack(chosen)) co_return;
    if (menu->canvasGroup) menu->canvasGroup->interactable = false;
    engine::Ref<AnimalCard> leaderCard = menu->GetAnimalCardOfType(leader->animalType);
    engine::Ref<AnimalCard> chosenCard = menu->GetAnimalCardOfType(chosen->animalType);
    if (leaderCard && chosenCard) {
        const engine::Vector3 leaderAt = leaderCard->transform().position();
        const engine::Vector3 chosenAt = chosenCard->transform().position();
        tween::Move(leaderCard->transform(), chosenAt, leaderSwapMoveTime).SetEase(engine::Ease::OutQuad);
        tween::Move(chosenCard->transform(), leaderAt, leaderSwapMoveTime).SetEase(engine::Ease::OutQuad);
    }
    co_await engine::WaitSeconds{leaderSwapMoveTime};
    if (PersistentDataManager* saved = SavedData()) saved->RelocatePackMemberAnimalCardData(leader, chosen);
    if (menu) menu->SetupMenu();
    UpdatePredatorAnimalsListOnPackLeaderReplaced();
    if (menu && menu->canvasGroup) menu->canvasGroup->interactable = true;
    co_await engine::NextFrame{};
}

void CardInfoSubMenu::UpdatePredatorAnimalsListOnPackLeaderReplaced() {
    auto level = GameplayManager2::Instance();
    const auto leaderCard = level ? level->GetCurrentPackLeaderAnimalCardData() : nullptr;
    if (!leaderCard) return;
    // The pack's own member of the leader's kind is the first of that kind in the roster: strangers recruited
    // later are appended behind the pack.
    engine::Ref<PredatorAnimal> newLeader;
    for (const auto& member : level->predators)
        if (member && member->animalSettings && member->animalSettings->type == leaderCard->animalType) {
            newLeader = member;
            break;
        }
    if (!newLeader) return;
    std::vector<engine::Ref<PredatorAnimal>> roster{newLeader};
    const auto members = level->predators;
    for (const auto& member : members)
        if (member && member != newLeader) roster.push_back(member);
    level->predators = roster;
    level->curPredator = newLeader;
    level->predatorLeader = newLeader;
    level->curPredIdx = 0;
    newLeader->ChangeState(newLeader->FreeMovement(true));
    for (std::size_t i = 1; i < roster.size(); ++i)
        if (roster[i]) roster[i]->ChangeState(roster[i]->Following());
}
