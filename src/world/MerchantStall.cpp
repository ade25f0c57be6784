/*
 * Links the stall's trigger zone to the camera, the buy button and the upgrades menu. Setup
 * installs the zone's callbacks, hides the button and prepares the menu. The leader's entry and
 * exit then switch camera and button together, while a press swaps the button for the menu.
 */
#include "world/MerchantStall.h"

#include "framework/Utils.h"
#include "ui/UpgradesMenu.h"
#include "world/CameraBehaviour.h"
#include "world/HomeCave.h"

using engine::Ref;
using engine::Vector3;

void MerchantStall::DescribeFields(engine::FieldBinder<MerchantStall>& b) {
    b("interactTriggerHandler", &MerchantStall::interactTriggerHandler)("cameraFocusTarget", &MerchantStall::cameraFocusTarget);
    b("buyUpgradesButtonAnimator", &MerchantStall::buyUpgradesButtonAnimator)("upgradesMenu", &MerchantStall::upgradesMenu);
}

void MerchantStall::Setup() {
    if (interactTriggerHandler) {
        const Ref<MerchantStall> self(this);
        interactTriggerHandler->onTriggerEnterFunction = [self](engine::Collider& other) {
            if (self) self->OnInteractTriggerEnter(other);
        };
        interactTriggerHandler->onTriggerExitFunction = [self](engine::Collider& other) {
            if (self) self->OnInteractTriggerExit(other);
        };
    }
    // The button starts hidden whatever state the scene gave it; only the leader's entry shows it.
    ToggleBuyUpgradesButton(false);
    if (upgradesMenu) upgradesMenu->Setup(*this);
}

void MerchantStall::OnInteractTriggerEnter(engine::Collider& collider) {
    if (!HomeCave::IsColliderPredatorLeader(collider)) return;
    if (const auto rig = CameraBehaviour::Instance(); rig && cameraFocusTarget) {
        const engine::Transform& focus = *cameraFocusTarget;
        // The camera stands 7 units in front of the target and 1 above it along the target's own
        // axes: a target at (0, 2, 0) facing +z gives (0, 3, 7).
        rig->ChangeState(rig->FixedCam(focus.position() + focus.forward() * shotAhead + focus.up() * shotAbove,
                                       cameraFocusTarget, Vector3{0.f, 1.f, 0.f}));
    }
    ToggleBuyUpgradesButton(true);
}

void MerchantStall::OnInteractTriggerExit(engine::Collider& collider) {
    if (!HomeCave::IsColliderPredatorLeader(collider)) return;
    if (const auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    ToggleBuyUpgradesButton(false);
}

void MerchantStall::ToggleBuyUpgradesButton(bool on) {
    if (!buyUpgradesButtonAnimator) return;
    buyUpgradesButtonAnimator->gameObject().SetActive(on);
    // Hiding stops here. Showing replays the punch-in from its first frame, so each appearance
    // looks the same.
    if (!on) return;
    Utils::PlayAnimationFromStart(*buyUpgradesButtonAnimator, Utils::defaultUIElementAnimationPunchIn);
    Utils::OnUIElementPoppedUp();
}

void MerchantStall::OnPressedBuyUpgradesButton() {
    // The camera is left alone here; walking out of the zone is what frees it.
    ToggleBuyUpgradesButton(false);
    if (upgradesMenu) upgradesMenu->ToggleMenu(true);
    Utils::OnPressedButton();
}
