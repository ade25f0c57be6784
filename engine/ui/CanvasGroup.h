#pragma once
// Opacity and input switches for a widget subtree. Nested groups combine: alpha multiplies, interactable and
// blocksRaycasts are ANDed, up to and including a group with ignoreParentGroups. Only enabled groups on active
// objects take part. blocksRaycasts false lets presses pass through the subtree to whatever lies below;
// interactable false leaves it hit-testable but its buttons, toggles and sliders do not react.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

struct CanvasGroupState {
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class CanvasGroup : public Component {
public:
    using KindOwner = CanvasGroup;
    static constexpr ComponentKinds kKind = ComponentKind::CanvasGroup;
    CanvasGroup() { AddKind(kKind); }
    float alpha = 1.f;  // read clamped to [0, 1]
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void DescribeFields(FieldBinder<CanvasGroup>& b) {
        b("alpha", &CanvasGroup::alpha)("interactable", &CanvasGroup::interactable)(
            "blocksRaycasts", &CanvasGroup::blocksRaycasts)("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    }

    // The combined state of the groups on the object and its parents.
    static CanvasGroupState Resolve(const GameObject& object);
    // Folds one object's groups into `state`; returns false when a group there ignores its parents.
    static bool Fold(const GameObject& object, CanvasGroupState& state);
};

}  // namespace engine
