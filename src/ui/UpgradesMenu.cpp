#include "ui/UpgradesMenu.h"

#include "engine/ui/RectTransform.h"
#include "framework/Utils.h"
#include "ui/Minimap.h"
#include "ui/UpgradeRow.h"
#include "world/GameplayManager2.h"
#include "world/MerchantStall.h"

using engine::Ref;

void UpgradesMenu::DescribeFields(engine::FieldBinder<UpgradesMenu>& b) {
    b("upgradeRowPrefab", &UpgradesMenu::upgradeRowPrefab)("upgradeRowsParent", &UpgradesMenu::upgradeRowsParent);
    b("containerAnimator", &UpgradesMenu::containerAnimator)("canvasGroup", &UpgradesMenu::canvasGroup);
}

void UpgradesMenu::Setup(MerchantStall& stall) {
    merchantStall = Ref<MerchantStall>(&stall);
    CreateUpgradeRows();
}

void UpgradesMenu::CreateUpgradeRows() {
    if (!upgradeRowsList.empty()) return;
    const auto level = GameplayManager2::Instance();
    if (!level || !level->upgradesSettings) return;
    const UpgradesSettings& settings = *level->upgradesSettings;
    for (const UpgradesSettings::UpgradeSettings& upgrade : settings.upgradeSettingsList) CreateUpgradeRow(&upgrade, false);
    for (int i = 0; i < settings.fakeUpgradesAmount; ++i) CreateUpgradeRow(nullptr, true);
}

void UpgradesMenu::CreateUpgradeRow(const UpgradesSettings::UpgradeSettings* settings, bool fake) {
    // The container does no layout of its own: each row goes below the one before.
    float top = 0.f;
    for (const Ref<UpgradeRow>& row : upgradeRowsList)
        if (row)
            if (const auto rect = row->GetComponent<engine::RectTransform>()) top += rect->sizeDelta.y + rowSpacing;
    const auto row = Utils::InstantiateUIElement<UpgradeRow>(upgradeRowPrefab, upgradeRowsParent, engine::Vector2{0.f});
    if (!row) return;
    if (const auto rect = row->GetComponent<engine::RectTransform>()) rect->anchoredPosition = engine::Vector2{0.f, -top};
    // Real rows are named after their upgrade, so that a script or a test can press a given row.
    if (settings && !fake) row->gameObject().setName(settings->GetName());
    row->Setup(Ref<UpgradesMenu>(this), settings ? std::optional(*settings) : std::nullopt, fake);
    upgradeRowsList.push_back(row);
}

void UpgradesMenu::UpdateUpgradeRows() {
    for (const Ref<UpgradeRow>& row : upgradeRowsList)
        if (row) row->UpdateUpgradeRow();
}

void UpgradesMenu::ToggleMenu(bool on) {
    gameObject().SetActive(on);
    const auto level = GameplayManager2::Instance();
    const auto minimap = Minimap::Instance();
    if (on) {
        UpdateUpgradeRows();
        if (level) level->DisableJoystick();
        if (containerAnimator) Utils::PlayAnimationFromStart(*containerAnimator, Utils::defaultUIElementAnimationPunch);
        // A second open while open keeps the opacity of the first.
        if (minimap && minimap->canvasGroup && !minimapAlphaBeforeOpening_)
            minimapAlphaBeforeOpening_ = minimap->canvasGroup->alpha;
        if (minimap) minimap->ToggleVisible(false);
        Utils::OnUIElementPoppedUp();
        return;
    }
    if (level) level->EnableJoystick();
    if (minimap && minimap->canvasGroup && minimapAlphaBeforeOpening_) minimap->canvasGroup->alpha = *minimapAlphaBeforeOpening_;
    minimapAlphaBeforeOpening_.reset();
}

void UpgradesMenu::OnPressedCloseButton() {
    ToggleMenu(false);
    if (merchantStall) merchantStall->ToggleBuyUpgradesButton(true);
    Utils::OnPressedButton();
}

void UpgradesMenu::ToggleInteractable(bool on) {
    if (canvasGroup) canvasGroup->interactable = on;
}
