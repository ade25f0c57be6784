/*
 * Runs one endless routine that shows a text, sleeps, and wraps step from 2 back to 0.
 */
#include "ui/LoadingText.h"

#include <string>

#include "engine/ui/Text.h"

void LoadingText::Start() { StartCoroutine(Animate()); }

engine::Routine LoadingText::Animate() {
    for (std::size_t step = 0;; step = (step + 1) % texts.size()) {
        if (auto label = gameObject().GetComponent<engine::Text>()) label->text = std::string(texts[step]);
        co_await engine::WaitSeconds{stepTime};
    }
}
