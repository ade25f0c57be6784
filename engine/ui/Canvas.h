#pragma once
// An overlay canvas: the root of a tree of widgets drawn over the 3D view in screen pixels. A root canvas (one
// with no canvas above it) covers the whole screen; a canvas nested in another lays out as a plain widget but
// brings its own sortingOrder. Widgets count for hit testing only below an enabled canvas; the widget's nearest
// canvas gives its sorting order (higher is on top).

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpaceOverlay };

class Canvas : public Component {
public:
    using KindOwner = Canvas;
    static constexpr ComponentKinds kKind = ComponentKind::Canvas;
    Canvas() { AddKind(kKind); }
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;

    static void DescribeFields(FieldBinder<Canvas>& b) { b("sortingOrder", &Canvas::sortingOrder); }

    // No canvas on any parent.
    bool isRootCanvas() const;
};

}  // namespace engine
