#pragma once
// The speech bubbles on the orchestrator's heads-up display, in creation order.

#include <vector>

#include "engine/core/Transform.h"
#include "world/DialogueBox.h"
#include "world/GameplayManager2.h"

namespace test {

inline std::vector<engine::Ref<DialogueBox>> ShownBubbles(const GameplayManager2& level) {
    std::vector<engine::Ref<DialogueBox>> out;
    if (!level.canvas) return out;
    const engine::Transform& canvas = level.canvas->transform();
    for (std::size_t i = 0; i < canvas.childCount(); ++i)
        if (DialogueBox* box = canvas.GetChild(i).gameObject().GetComponent<DialogueBox>();
            box && !box->gameObject().isDestroyed())
            out.emplace_back(box);
    return out;
}

}  // namespace test
