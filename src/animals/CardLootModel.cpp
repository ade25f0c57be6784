#include "animals/CardLootModel.h"

#include <limits>
#include <memory>
#include <string>

#include "Data/AnimalSettings.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/services/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "world/GameplayManager2.h"

namespace tween = engine::tween;

namespace {

constexpr engine::Vector4 kWhite{1.f, 1.f, 1.f, 1.f};

// The card's meat balance argument to the card rules; with cards-only tests it is not used for the result.
int MeatBalance() {
    auto orchestrator = GameplayManager2::Instance();
    return orchestrator ? orchestrator->meatCount : 0;
}

int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

// The bar's fill for a count; a goal of 0 or less (a broken record) shows a full bar.
float FillFor(int cards, int goal) {
    if (goal <= 0) return 1.f;
    return static_cast<float>(static_cast<double>(cards) / static_cast<double>(goal));
}

// The width the shine sweeps: the bar's rectangle on an interface bar, its local x scale on a model bar.
float BarWidth(const engine::Image& bar) {
    if (auto rect = bar.GetComponent<engine::RectTransform>()) return rect->rect().width;
    return bar.transform().localScale().x;
}

}  // namespace

void CardLootModel::DescribeFields(engine::FieldBinder<CardLootModel>& b) {
    using C = CardLootModel;
    b("cardName", &C::cardName)("animalType", &C::animalType)("newIcon", &C::newIcon);
    b("progressBarCanvasGroup", &C::progressBarCanvasGroup)("cardGlow", &C::cardGlow);
    b("progressBarImage", &C::progressBarImage)("progressBarHighlightImage", &C::progressBarHighlightImage);
    b("arrowImage", &C::arrowImage)("progressText", &C::progressText)("upgradeGroup", &C::upgradeGroup);
    b("upgradeText", &C::upgradeText)("progressBarReadyShine", &C::progressBarReadyShine);
    b("amount", &C::amount)("amountText", &C::amountText);
    b("progressBarColor", &C::progressBarColor)("progressBarHighlightColor", &C::progressBarHighlightColor);
    b("progressBarReadyColor", &C::progressBarReadyColor);
    b("progressBarReadyHighlightColor", &C::progressBarReadyHighlightColor);
    b("arrowColor", &C::arrowColor)("arrowReadyColor", &C::arrowReadyColor);
    b("arrowReadyShine", &C::arrowReadyShine)("showedUpgradeReady", &C::showedUpgradeReady);
}

std::string CardLootModel::ProgressText(int cards, int goal) {
    return std::to_string(cards) + "/" + std::to_string(goal);
}

std::string CardLootModel::AmountText(int added) { return "+" + std::to_string(added); }

bool CardLootModel::IsNewCard(const AnimalCardData& record) { return record.cardsAmount <= 0 && record.level <= 0; }

std::optional<AnimalType> CardLootModel::TemplateAnimalType(const engine::TemplateAsset& cardTemplate) {
    const engine::Json& root = cardTemplate.root;
    if (!root.is_object()) return std::nullopt;
    const auto components = root.find("components");
    if (components == root.end() || !components->is_array()) return std::nullopt;
    for (const engine::Json& component : *components) {
        if (!component.is_object() || component.value("type", std::string()) != "CardLootModel") continue;
        const auto kind = component.find("animalType");
        // The field's default when the data leaves it out.
        if (kind == component.end()) return AnimalType::AlphaWolf;
        if (!kind->is_number_integer()) return std::nullopt;
        const auto value = kind->get<long long>();
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<AnimalType>(static_cast<std::int32_t>(value));
    }
    return std::nullopt;
}

void CardLootModel::PresentNewCard() {
    if (cardGlow) cardGlow->gameObject().SetActive(true);
    if (!newIcon) return;
    newIcon->SetActive(true);
    engine::Transform& badge = newIcon->transform();
    const float size = badge.localScale().x;
    badge.setLocalScale(engine::Vector3(0.f));
    tween::Scale(badge, size, newIconPopTime).SetEase(engine::Ease::OutBack);
}

void CardLootModel::HideStuff() {
    if (cardGlow) cardGlow->Stop();
    if (newIcon) newIcon->SetActive(false);
    if (progressBarCanvasGroup) progressBarCanvasGroup->alpha = 0.f;
    if (upgradeGroup) upgradeGroup->alpha = 0.f;
}

void CardLootModel::GetCards() {
    GameManager* game = GameManager::instance.get();
    const engine::Asset<AnimalSettings> settings = game ? game->GetAnimalSettingsOfType(animalType) : nullptr;
    const PersistentDataManager::CardRef record =
        game && game->persistentDataManager ? game->persistentDataManager->GetAnimalCardData(animalType) : nullptr;
    if (!settings || !record) {
        engine::Log::Warning("CardLootModel \"" + gameObject().name() + "\": no " +
                             (settings ? "card record" : "settings") + " for animal kind " +
                             std::to_string(static_cast<int>(animalType)) + "; its cards are not counted");
        return;
    }
    const int curCards = record->cardsAmount;

    if (progressBarCanvasGroup) tween::Fade(*progressBarCanvasGroup, 1.f, progressBarFadeTime);
    const int goal = settings->GetNextLevelCardsAmountNeeded(*record);

    readyShown_ = false;
    if (settings->AnimalCardUpgradeOrUnlockAvailable(*record, false, MeatBalance()))
        ShowUpgradeReadyOnce(settings->AnimalCardUnlockAvailable(*record, false, MeatBalance()));

    if (progressBarImage) progressBarImage->setFillAmount(FillFor(curCards, goal));
    if (progressText) progressText->text = ProgressText(curCards, goal);

    const int added = amount > 0 ? amount : 0;
    const int endCards = SaturatingAdd(curCards, added);
    const float countTime = static_cast<float>(added) * countTimePerCard;
    const engine::Ref<CardLootModel> self(this);
    tween::DelayedCall(
        countDelay,
        [self, settings, record, curCards, endCards, goal, countTime] {
            if (!self) return;
            if (self->progressBarImage) tween::Fill(*self->progressBarImage, FillFor(endCards, goal), countTime);
            tween::To<int>([curCards] { return curCards; },
                           [self, settings, record, curCards, goal](int count) {
                               if (!self) return;
                               if (count > curCards && self->amountText)
                                   self->amountText->text = AmountText(count - curCards);
                               if (self->progressText) self->progressText->text = ProgressText(count, goal);
                               if (!self->readyShown_ &&
                                   settings->AnimalCardUpgradeOrUnlockAvailable(*record, false, MeatBalance()))
                                   self->ShowUpgradeReadyOnce(
                                       settings->AnimalCardUnlockAvailable(*record, false, MeatBalance()));
                           },
                           endCards, countTime)
                .SetOwner(engine::Ref<engine::Object>(self.get()));
        },
        false, engine::Ref<engine::Object>(this));

    // The record gains the cards now; the file follows with the next save.
    record->cardsAmount = endCards;
}

void CardLootModel::ShowUpgradeReadyOnce(bool unlock) {
    if (readyShown_) return;
    readyShown_ = true;
    ShowUpgradeReady(unlock);
}

void CardLootModel::ShowUpgradeReady(bool unlock) {
    if (progressBarImage) {
        progressBarImage->color = kWhite;
        tween::Color(*progressBarImage, progressBarReadyColor, readyColorTime).SetEase(engine::Ease::InQuad);
    }
    if (progressBarHighlightImage) {
        progressBarHighlightImage->color = kWhite;
        const engine::Ref<CardLootModel> self(this);
        tween::Color(*progressBarHighlightImage, progressBarReadyHighlightColor, readyColorTime)
            .SetEase(engine::Ease::InQuad)
            .OnComplete([self] {
                if (self) self->StartShineSweep();
            });
    }
    if (arrowImage) {
        arrowImage->color = kWhite;
        const engine::Ref<CardLootModel> self(this);
        tween::Color(*arrowImage, arrowReadyColor, readyColorTime)
            .SetEase(engine::Ease::InQuad)
            .OnComplete([self] {
                if (self) self->StartArrowPulse();
            });
    }
    if (upgradeText) upgradeText->text = UpgradeBannerText(unlock);
    if (upgradeGroup) tween::Fade(*upgradeGroup, 1.f, upgradeGroupFadeTime).SetEase(engine::Ease::InQuad);
}

void CardLootModel::StartShineSweep() {
    if (!progressBarReadyShine) return;
    const float width = progressBarImage ? BarWidth(*progressBarImage) : 0.f;
    // Transform tweens target the shine's transform, so the endless sweep ends with the card.
    tween::LocalMoveX(progressBarReadyShine->transform(), readyShineWidths * width, readyShineTime)
        .SetRelative()
        .SetLoops(-1, engine::LoopType::Restart)
        .SetOwner(engine::Ref<engine::Object>(this));
}

void CardLootModel::StartArrowPulse() {
    if (!arrowImage) return;
    engine::Transform& arrow = arrowImage->transform();
    tween::ScaleY(arrow, arrowPulseScaleY, arrowPulseTime)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetOwner(engine::Ref<engine::Object>(this));
    tween::MoveY(arrow, arrowPulseRise, arrowPulseTime)
        .SetRelative()
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetOwner(engine::Ref<engine::Object>(this));
}
