#pragma once
// The speech bubbles on the orchestrator's heads-up display, in creation order.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

#include "engine/core/Transform.h"
#include "world/DialogueBox.h"
#include "world/GameplayManager2.h"

namespace test {

inline std::vector<engine::Ref<DialogueBox>> ShownBubbles(const GameplayManager2& level) {
    std::vector<engine::Ref<DialogueBox>> out;
    if (!level.canvas) return out;
    const engine::Transform& canvas = level.canvas->transform();
    for (std::size_t i = 0; i < canvas.childCount(); ++i)
        if (const auto box = canvas.GetChild(i).gameObject().GetComponent<DialogueBox>();
            box && !box->gameObject().isDestroyed())
            out.emplace_back(box);
    return out;
}

// Plays until `done` holds or `seconds` pass, tapping each bubble away once it has been shown for `readDur`;
// returns the lines in the order shown.
template <class Done>
std::vector<std::string> TapThroughBubbles(engine::Engine& e, const GameplayManager2& level, Done done,
                                           float readDur = 0.5f, double seconds = 60.0) {
    std::vector<std::string> lines;
    const double start = e.clock().time;
    while (!done() && e.clock().time - start < seconds) {
        const auto shown = ShownBubbles(level);
        if (!shown.empty() && shown[0]->text) {
            lines.push_back(shown[0]->text->text);
            e.RunSeconds(readDur);
            e.input().PointerDown({540.f, 960.f});
            e.Step();
            e.input().PointerUp();
        }
        e.Step();
    }
    return lines;
}

}  // namespace test
