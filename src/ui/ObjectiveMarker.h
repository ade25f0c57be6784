#pragma once
// An on-screen arrow toward a world object: it follows the object's screen point inside the four limit points
// of the orchestrator, shows the leader's distance to it in feet and fades near and far. The orchestrator
// holds two: one toward the minimap's destination, one toward the recruitable black wolf.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

class ObjectiveMarker : public engine::Component {
public:
    static constexpr const char* distanceSuffix = "ft.";

    // ---- scene data ----
    float nearMinDistanceThreshold = 0.f;
    float nearMaxDistanceThreshold = 0.f;
    float nearMinDistanceAlpha = 1.f;
    float farMinDistanceThreshold = 0.f;
    float farMaxDistanceThreshold = 0.f;
    float farMaxDistanceAlpha = 1.f;
    engine::Ref<engine::Text> distanceText;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::GameObject> marker;

    // ---- state ----
    // Whole units from the leader to the objective, at the last measure.
    int playerDistanceToObjetiveMarker = 0;
    // The object the arrow points at.
    engine::Ref<engine::GameObject> objectiveObject;

    static void DescribeFields(engine::FieldBinder<ObjectiveMarker>& b);

    void SetObjectiveMarkerObject(engine::GameObject& objective) { objectiveObject = engine::Ref<engine::GameObject>(objective); }

    // After every other per-frame step: place, measure, label, fade.
    void LateUpdate() override;

    // The marker's place for a screen point (pixels and depth) inside the limits: behind the camera (depth
    // below 0) the point is mirrored through the origin first.
    static engine::Vector2 ClampedScreenPoint(engine::Vector3 screenPoint, float left, float right, float down, float up);
    // The opacity for a distance, or none where it stays as it is (between the near and the far ranges).
    std::optional<float> AlphaForDistance(int distance) const;
    // "42ft." for 42.
    static std::string DistanceLabel(int distance);

private:
    void Place();
    std::optional<int> labelledDistance_;
};
