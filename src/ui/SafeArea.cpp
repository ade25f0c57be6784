/*
 * Converts the screen's safe area into anchors for one rectangle and pushes the elements that must
 * ignore it back out to the full screen. A fit runs in a set order: the ignorers' offsets are
 * measured against the rectangle just anchored, and the orientation and area are stored last, for
 * the per-frame check to compare with.
 */
#include "ui/SafeArea.h"

#include "framework/Utils.h"
#include "ui/SafeAreaIgnorer.h"

namespace Corvello {

std::optional<SafeArea::Anchors> SafeArea::AnchorsFor(const engine::Rect& safe, const engine::Rect& canvasRect) {
    // The negated comparison also turns away NaN, which a plain "<= 0" test would let through.
    if (!(canvasRect.width > 0.f) || !(canvasRect.height > 0.f)) return std::nullopt;
    const engine::Vector2 size = canvasRect.size();
    // A safe area at (0, 100) sized 1000 x 1800 in a 1000 x 2000 canvas gives min (0, 0.05) and
    // max (1, 0.95).
    return Anchors{safe.position() / size, (safe.position() + safe.size()) / size};
}

engine::Rect SafeArea::CanvasPixelRect() const {
    if (canvas)
        if (auto rect = canvas->gameObject().GetComponent<engine::RectTransform>()) return rect->rect();
    return engine::Rect{0.f, 0.f, static_cast<float>(engine::Screen::width()),
                        static_cast<float>(engine::Screen::height())};
}

bool SafeArea::SafeAreaNeedsUpdate() const {
    // Both stored values are empty before the first fit, and an empty optional differs from every
    // real value, so a fit skipped at Start still counts as due.
    return currentScreenOrientation != engine::Screen::orientation() || currentSafeAreaRect != engine::Screen::safeArea();
}

void SafeArea::UpdateSafeArea() {
    if (!AnchorsFor(engine::Screen::safeArea(), CanvasPixelRect())) return;
    UpdateRectTransform();
    UpdateSafeAreaIgnorers();
    UpdateCurrentValues();
}

void SafeArea::UpdateRectTransform() {
    if (!rectTransform) return;
    if (auto anchors = AnchorsFor(engine::Screen::safeArea(), CanvasPixelRect()))
        rectTransform->setAnchors(anchors->min, anchors->max);
}

void SafeArea::UpdateSafeAreaIgnorers() {
    const auto ignorers = Utils::GetAllChildrenWithComponent<SafeAreaIgnorer>(gameObject(), true);
    if (ignorers.empty()) return;
    const ReferenceOffsets copy = CreateFullScreenReferenceClone();
    for (const auto& ignorer : ignorers) ignorer->UpdateRectTransform(copy.offsetMin, copy.offsetMax);
}

SafeArea::ReferenceOffsets SafeArea::CreateFullScreenReferenceClone() const {
    if (!fullScreenReference || !rectTransform) return {};
    // The reference's rectangle on screen, laid out with its anchors in the fitted rectangle instead.
    const engine::Rect onScreen = fullScreenReference->rect();
    const engine::Rect fitted = rectTransform->rect();
    const engine::Vector2 lo = fitted.position() + fullScreenReference->anchorMin * fitted.size();
    const engine::Vector2 hi = fitted.position() + fullScreenReference->anchorMax * fitted.size();
    // With the reference anchored 0 to 1 and spanning y 0 to 2000, and the fitted rectangle
    // spanning 100 to 1900, the y offsets are -100 and +100.
    return {onScreen.position() - lo, onScreen.position() + onScreen.size() - hi};
}

void SafeArea::UpdateCurrentValues() {
    currentScreenOrientation = engine::Screen::orientation();
    currentSafeAreaRect = engine::Screen::safeArea();
}

void SafeAreaIgnorer::UpdateRectTransform(engine::Vector2 offsetMin, engine::Vector2 offsetMax) {
    auto rect = gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    Utils::SetLeft(*rect, offsetMin.x);
    // Right and top are insets, so their sign flips: an offset of +100 becomes an inset of -100,
    // reaching past the parent's edge.
    Utils::SetRight(*rect, -offsetMax.x);
    Utils::SetBottom(*rect, offsetMin.y);
    Utils::SetTop(*rect, -offsetMax.y);
}

}  // namespace Corvello
