#pragma once
// The merchant stall: a trigger zone around it reacts to the pack leader. When the leader walks in, the camera
// turns to a fixed shot of the stall and the buy button pops up; when it walks out, the camera follows the pack
// again and the button goes. The button opens the upgrades menu, whose rows the stall has made at its set-up.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "framework/ColliderHandler.h"

class UpgradesMenu;

class MerchantStall : public engine::Component {
public:
    static constexpr float shotAhead = 7.f;
    static constexpr float shotAbove = 1.f;

    engine::Ref<ColliderHandler> interactTriggerHandler;
    engine::Ref<engine::Transform> cameraFocusTarget;
    // Its object is the buy button shown or hidden.
    engine::Ref<engine::Animator> buyUpgradesButtonAnimator;
    engine::Ref<UpgradesMenu> upgradesMenu;

    static void DescribeFields(engine::FieldBinder<MerchantStall>& b);

    // Scene start: the zone's handlers, the button hidden, the menu's rows made.
    void Start() override { Setup(); }
    void Setup();

    virtual void OnPressedBuyUpgradesButton();
    void ToggleBuyUpgradesButton(bool on);
    void OnInteractTriggerEnter(engine::Collider& collider);
    void OnInteractTriggerExit(engine::Collider& collider);
};
