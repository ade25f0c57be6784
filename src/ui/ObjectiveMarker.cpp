/*
 * Keeps a screen marker on a world objective, held inside four limits, and shows how far away the
 * leader is. LateUpdate first runs Place, which moves the marker and stores the distance in whole
 * units; the label and the opacity are then derived from that stored number. Without an objective
 * or a leader the last distance stays in use.
 */
#include "ui/ObjectiveMarker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animals/PredatorAnimal.h"
#include "world/GameplayManager2.h"

namespace {

// (d - from) / (to - from) clamped to [0, 1]; 0 when the two are equal.
float Progress(float d, float from, float to) {
    // Guards the division. from may be the larger one: both differences are then negative, and the
    // result still goes from 0 at from to 1 at to.
    if (to == from) return 0.f;
    return std::clamp((d - from) / (to - from), 0.f, 1.f);
}

// Truncated toward zero, saturating at the int range (a distance is never negative).
int WholeUnits(float distance) {
    // Written as a negated test so that NaN, which fails the comparison, gives 0 too.
    if (!(distance >= 0.f)) return 0;
    // As a float the int maximum rounds up to 2147483648, so what passes this test fits the cast
    // below, which would be undefined beyond the range.
    if (distance >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(distance);
}

}  // namespace

void ObjectiveMarker::DescribeFields(engine::FieldBinder<ObjectiveMarker>& b) {
    using M = ObjectiveMarker;
    b("nearMinDistanceThreshold", &M::nearMinDistanceThreshold)("nearMaxDistanceThreshold", &M::nearMaxDistanceThreshold);
    b("nearMinDistanceAlpha", &M::nearMinDistanceAlpha)("farMinDistanceThreshold", &M::farMinDistanceThreshold);
    b("farMaxDistanceThreshold", &M::farMaxDistanceThreshold)("farMaxDistanceAlpha", &M::farMaxDistanceAlpha);
    b("distanceText", &M::distanceText)("canvasGroup", &M::canvasGroup)("marker", &M::marker);
}

engine::Vector2 ObjectiveMarker::ClampedScreenPoint(engine::Vector3 p, float left, float right, float down, float up) {
    // A negative z means behind the camera, and both coordinates change sign before clamping:
    // (300, 200) becomes (-300, -200) and ends at the left and down limits if those are positive.
    if (p.z < 0.f) {
        p.x = -p.x;
        p.y = -p.y;
    }
    // max then min, so that crossed limits give the right (up) one rather than undefined behaviour.
    return {std::min(std::max(p.x, left), right), std::min(std::max(p.y, down), up)};
}

std::optional<float> ObjectiveMarker::AlphaForDistance(int distance) const {
    const float d = static_cast<float>(distance);
    if (d <= nearMaxDistanceThreshold) {
        // The range runs downwards, from full opacity at the near maximum to nearMinDistanceAlpha
        // at the near minimum. With thresholds 20 and 10 and alpha 0.2, distance 15 gives t 0.5
        // and opacity 0.6.
        const float t = Progress(d, nearMaxDistanceThreshold, nearMinDistanceThreshold);
        return 1.f + t * (nearMinDistanceAlpha - 1.f);
    }
    if (d >= farMinDistanceThreshold) {
        const float t = Progress(d, farMinDistanceThreshold, farMaxDistanceThreshold);
        return 1.f + t * (farMaxDistanceAlpha - 1.f);
    }
    // Between the two bands there is no value, and LateUpdate leaves the group's alpha as it was.
    return std::nullopt;
}

std::string ObjectiveMarker::DistanceLabel(int distance) { return std::to_string(distance) + distanceSuffix; }

// Needs objectiveObject to be set, which LateUpdate checks before the call.
void ObjectiveMarker::Place() {
    auto level = GameplayManager2::Instance();
    if (!level) return;
    const engine::Vector3 objective = objectiveObject->transform().position();
    if (level->camera && level->objectiveMarkerArrowLeftLimit && level->objectiveMarkerArrowRightLimit &&
        level->objectiveMarkerArrowDownLimit && level->objectiveMarkerArrowUpLimit) {
        const engine::Vector2 at = ClampedScreenPoint(
            level->camera->WorldToScreenPoint(objective), level->objectiveMarkerArrowLeftLimit->position().x,
            level->objectiveMarkerArrowRightLimit->position().x, level->objectiveMarkerArrowDownLimit->position().y,
            level->objectiveMarkerArrowUpLimit->position().y);
        transform().setPosition({at.x, at.y, 0.f});
    }
    if (level->predatorLeader)
        playerDistanceToObjetiveMarker =
            WholeUnits(glm::distance(level->predatorLeader->body().position(), objective));
}

void ObjectiveMarker::LateUpdate() {
    if (objectiveObject) Place();
    // The label is rebuilt only when the distance changed, so a steady frame builds no text.
    if (distanceText && labelledDistance_ != playerDistanceToObjetiveMarker) {
        distanceText->text = DistanceLabel(playerDistanceToObjetiveMarker);
        labelledDistance_ = playerDistanceToObjetiveMarker;
    }
    if (canvasGroup)
        if (auto alpha = AlphaForDistance(playerDistanceToObjetiveMarker)) canvasGroup->alpha = *alpha;
}
