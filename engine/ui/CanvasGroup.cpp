#include "engine/ui/CanvasGroup.h"

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

bool CanvasGroup::Fold(const GameObject& object, CanvasGroupState& state) {
    bool goOn = true;
    for (const auto& component : object.components()) {  // no list of handles: this runs per widget and frame
        const auto* g = ComponentCast<const CanvasGroup>(component.get());
        if (!g || component->isDestroyed() || !g->isActiveAndEnabled()) continue;
        state.alpha *= math::Clamp01(g->alpha);
        state.interactable = state.interactable && g->interactable;
        state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        goOn = goOn && !g->ignoreParentGroups;
    }
    return goOn;
}

CanvasGroupState CanvasGroup::Resolve(const GameObject& object) {
    CanvasGroupState state;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (!Fold(t->gameObject(), state)) break;
    return state;
}

}  // namespace engine
