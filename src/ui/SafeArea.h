#pragma once
// Fits the interface rectangle it sits on to the screen's safe area (the part clear of notches and rounded
// corners) and keeps it fitted when the area or the orientation changes. Elements below it that must still
// cover the whole screen carry a SafeAreaIgnorer and are stretched back out.

#include <optional>

#include "engine/core/Component.h"
#include "engine/render/Rect.h"
#include "engine/render/Screen.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Corvello {

class SafeArea : public engine::Component {
public:
    // ---- scene data ----
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RectTransform> rectTransform;
    // Laid out over the full screen; its place relative to the fitted rectangle gives the ignorers' offsets.
    engine::Ref<engine::RectTransform> fullScreenReference;

    // ---- state at the last fit ----
    std::optional<engine::ScreenOrientation> currentScreenOrientation;
    std::optional<engine::Rect> currentSafeAreaRect;

    // Edge offsets of the full-screen reference moved under the fitted rectangle, keeping its place on screen.
    struct ReferenceOffsets {
        engine::Vector2 offsetMin{0.f};
        engine::Vector2 offsetMax{0.f};
    };

    static void DescribeFields(engine::FieldBinder<SafeArea>& b) {
        b("canvas", &SafeArea::canvas)("rectTransform", &SafeArea::rectTransform);
        b("fullScreenReference", &SafeArea::fullScreenReference);
    }

    void Start() override { UpdateSafeArea(); }
    void Update() override {
        if (SafeAreaNeedsUpdate()) UpdateSafeArea();
    }

    // Anchors, then ignorers, then the stored values. Skipped (and tried again next frame) while the canvas has
    // no area, which would give anchors of infinity or NaN.
    void UpdateSafeArea();
    bool SafeAreaNeedsUpdate() const;
    void UpdateRectTransform();
    void UpdateSafeAreaIgnorers();
    // The reference's copy, as offsets relative to the fitted rectangle (the copy itself is never drawn).
    ReferenceOffsets CreateFullScreenReferenceClone() const;
    void UpdateCurrentValues();

    // The anchors that fit safe area `safe` in canvas `canvasRect`; none for a canvas without area.
    struct Anchors {
        engine::Vector2 min, max;
    };
    static std::optional<Anchors> AnchorsFor(const engine::Rect& safe, const engine::Rect& canvasRect);

private:
    engine::Rect CanvasPixelRect() const;
};

}  // namespace Corvello
