#pragma once
// The merchant stall's panel: one row per upgrade of the orchestrator's upgrade settings, followed by the
// placeholder rows. The rows are made once, at the stall's set-up, and refreshed whenever the menu opens or an
// upgrade is bought. Opening the menu stops the pack's joystick and hides the minimap at once; closing it gives
// the joystick back and puts the minimap's opacity back to what it was before the menu opened.

#include <optional>
#include <vector>

#include "Data/UpgradesSettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"

class MerchantStall;
class UpgradeRow;

class UpgradesMenu : public engine::Component {
public:
    // Rows are laid out top down from the container's top, this far apart (pixels).
    static constexpr float rowSpacing = 20.f;

    // ---- scene data ----
    engine::TemplateRef upgradeRowPrefab;
    engine::Ref<engine::Transform> upgradeRowsParent;
    engine::Ref<engine::Animator> containerAnimator;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    engine::Ref<MerchantStall> merchantStall;
    std::vector<engine::Ref<UpgradeRow>> upgradeRowsList;

    static void DescribeFields(engine::FieldBinder<UpgradesMenu>& b);

    // Remembers the stall and makes the rows (once).
    void Setup(MerchantStall& stall);
    // One row per upgrade of the orchestrator's settings, in list order, then the placeholders; nothing when the
    // rows exist already.
    void CreateUpgradeRows();
    void ToggleMenu(bool on);
    void UpdateUpgradeRows();
    void OnPressedCloseButton();
    void OnBoughtUpgrade() { UpdateUpgradeRows(); }
    void ToggleInteractable(bool on);

    bool isOpen() const { return gameObject().activeSelf(); }

private:
    void CreateUpgradeRow(const UpgradesSettings::UpgradeSettings* settings, bool fake);

    // The minimap's opacity when the menu opened.
    std::optional<float> minimapAlphaBeforeOpening_;
};
