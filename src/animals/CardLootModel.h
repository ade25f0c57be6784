#pragma once
// A card of the kill loot, as a model shown in front of the camera: the kind it belongs to, the cards it brings
// (`amount`), the progress bar that counts those cards into the kind's card record, the new-card badge and the
// ready banner that tells an unlock or upgrade is now possible.
//
// Every tween the card starts (its loops included) targets the card's own widgets or is owned by the card, so
// it ends when the card is destroyed.

#include <optional>
#include <string>

#include "Data/AnimalType.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
struct TemplateAsset;
}
struct AnimalCardData;

class CardLootModel : public engine::Component {
public:
    // An 8-bit colour as the widgets' 0..1 colour.
    static engine::Vector4 Rgba8(int r, int g, int b, int a) {
        return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f,
                static_cast<float>(a) / 255.f};
    }

    static constexpr float newIconPopTime = 0.3f;
    static constexpr float progressBarFadeTime = 0.2f;
    static constexpr float countDelay = 0.4f;
    static constexpr float countTimePerCard = 0.5f;
    static constexpr float readyColorTime = 0.5f;
    static constexpr float readyShineTime = 1.2f;
    static constexpr float readyShineWidths = 1.15f;  // the sweep, in widths of the bar
    static constexpr float arrowPulseTime = 0.5f;
    static constexpr float arrowPulseScaleY = 1.2f;
    static constexpr float arrowPulseRise = 0.03f;
    static constexpr float upgradeGroupFadeTime = 1.f;
    static constexpr const char* unlockReadyText = "解锁可用!";
    static constexpr const char* upgradeReadyText = "升级可用!     ";

    // ---- template data ----
    std::string cardName;  // no code reads it
    AnimalType animalType = AnimalType::AlphaWolf;
    engine::Ref<engine::GameObject> newIcon;
    engine::Ref<engine::CanvasGroup> progressBarCanvasGroup;
    engine::Ref<engine::ParticleSystem> cardGlow;
    engine::Ref<engine::Image> progressBarImage;
    engine::Ref<engine::Image> progressBarHighlightImage;
    engine::Ref<engine::Image> arrowImage;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::CanvasGroup> upgradeGroup;
    engine::Ref<engine::Text> upgradeText;
    engine::Ref<engine::Image> progressBarReadyShine;
    // Cards this model brings; set on each copy when the loot is laid out.
    int amount = 0;
    engine::Ref<engine::Text> amountText;
    engine::Vector4 progressBarColor = Rgba8(0, 169, 248, 255);           // no code reads it
    engine::Vector4 progressBarHighlightColor = Rgba8(0, 221, 255, 255);  // no code reads it
    engine::Vector4 progressBarReadyColor = Rgba8(9, 157, 0, 255);
    engine::Vector4 progressBarReadyHighlightColor = Rgba8(0, 255, 0, 255);
    engine::Vector4 arrowColor = Rgba8(0, 206, 255, 255);  // no code reads it
    engine::Vector4 arrowReadyColor = Rgba8(0, 255, 0, 255);
    engine::Vector4 arrowReadyShine{0.72156864f, 1.f, 0.72156864f, 1.f};  // no code reads it
    bool showedUpgradeReady = false;                                      // no code reads it

    static void DescribeFields(engine::FieldBinder<CardLootModel>& b);

    // The glow and the new badge show; the badge pops in to its own size with a small overshoot.
    void PresentNewCard();
    // Glow stopped, badge hidden, progress bar and banner transparent (before the flight to the cards button).
    void HideStuff();
    // Counts `amount` cards into the kind's record: the record gains them at once, the bar and texts count up
    // after a short delay, and the ready banner shows once when an unlock or upgrade becomes possible (cards
    // only, meat not considered). Nothing but a warning without the kind's settings or card record.
    void GetCards();
    // The bar, its highlight and the arrow flash to their ready colours; the shine sweeps the bar and the arrow
    // pulses, both without end; the banner names an unlock or an upgrade and fades in.
    void ShowUpgradeReady(bool unlock);

    // The banner's text for an unlock or an upgrade.
    static const char* UpgradeBannerText(bool unlock) { return unlock ? unlockReadyText : upgradeReadyText; }
    // "held/needed", for example "3/4".
    static std::string ProgressText(int cards, int goal);
    // "+" and the cards added so far, for example "+2".
    static std::string AmountText(int added);
    // A kind never met: no cards and no level.
    static bool IsNewCard(const AnimalCardData& record);
    // The kind of the CardLootModel on a card template's root object, read from the template data; none when
    // the root carries no CardLootModel.
    static std::optional<AnimalType> TemplateAnimalType(const engine::TemplateAsset& cardTemplate);

private:
    // Shows the banner unless this card already showed it.
    void ShowUpgradeReadyOnce(bool unlock);
    void StartShineSweep();
    void StartArrowPulse();

    bool readyShown_ = false;
};
