/*
 * Drives the minimap from two sides: Enable and Disable switch it through FadeTo, while
 * ActiveState runs UpdateMap once a frame to turn the map and place the arrow and flag. The flag
 * object's active state doubles as the record that a destination is set. currentState and fade_
 * are shared: a completed fade-out stops the routine, so a new Enable has to cancel that fade
 * first.
 */
#include "ui/Minimap.h"

#include <cmath>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "framework/Utils.h"
#include "ui/ObjectiveMarker.h"
#include "world/GameplayManager2.h"
#include "world/HomeCave.h"

using engine::Quaternion;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// Gives an empty reference for an index past the list, an empty slot or an unset trigger, so the
// result has to be tested.
Ref<engine::Transform> CaveTransform(const GameplayManager2& level, std::size_t index, bool outsideTrigger) {
    if (index >= level.homeCaves.size() || !level.homeCaves[index]) return {};
    const HomeCave& cave = *level.homeCaves[index];
    if (!outsideTrigger) return Ref<engine::Transform>(cave.transform());
    return cave.outsideCaveTriggerHandler ? Ref<engine::Transform>(cave.outsideCaveTriggerHandler->transform())
                                          : Ref<engine::Transform>();
}

}  // namespace

void Minimap::Start() {
    const TarnwickConfig config = Preloader::Config();
    // The objective marker's switch turns the map as well, even with rotateMap off; without a
    // loaded config the map keeps yaw 0.
    rotateMinimap = Preloader::config && (config.rotateMap || config.objectiveMarkerEnabled);
}

Ref<engine::Transform> Minimap::NextStoryDestination(const GameplayManager2& level) {
    const engine::PreferenceStore& prefs = level.gameObject().engine().prefs();
    const auto unvisited = [&](const char* key) { return prefs.GetInt(key, 0) == 0; };
    // Bosses and caves alternate, and the first open step wins. The cave keys count from 1 and
    // homeCaves from 0, so cave 2 is index 1. An open step whose location is unset returns an
    // empty reference; the search does not move on to the next step.
    if (!level.isBossMooseCleared) return level.bossLocation;
    if (unvisited(PrefKeys::kHasVisitedCave2)) return CaveTransform(level, 1, false);
    if (!level.isBossGorillaCleared) return level.bossGorillaLocation;
    if (unvisited(PrefKeys::kHasVisitedCave3)) return CaveTransform(level, 2, false);
    if (!level.isBossLionCleared) return level.bossLionLocation;
    if (unvisited(PrefKeys::kHasVisitedCave4)) return CaveTransform(level, 3, true);
    if (!level.isRhinoCleared) return level.rhinoLocation;
    return {};
}

void Minimap::Enable() {
    if (gameObject().engine().prefs().GetInt(PrefKeys::kMinimap, 0) <= 0) return;
    if (!HasDestination())
        if (auto level = GameplayManager2::Instance())
            if (auto destination = NextStoryDestination(*level)) SetDestination(*destination);
    // ChangeState ends an earlier routine, so calling Enable twice still leaves a single update
    // loop.
    ChangeState(ActiveState());
    FadeTo(true);
    if (minimapCamera) minimapCamera->SetActive(true);
}

void Minimap::Disable() { FadeTo(false); }

void Minimap::FadeTo(bool in) {
    // A fade still running belongs to the other switch: its completion must not undo this one.
    fade_.Kill(false);
    const Ref<Minimap> self(this);
    const auto switchedOff = [self] {
        if (!self) return;
        if (self->minimapCamera) self->minimapCamera->SetActive(false);
        self->StopCoroutine(self->currentState);
        self->currentState = {};
    };
    auto group = gameObject().GetComponent<engine::CanvasGroup>();
    if (!group) {
        // With no canvas group there is no fade to wait for, so switching off takes effect at
        // once.
        if (!in) switchedOff();
        return;
    }
    fade_ = Utils::Fade(*group, in, fadeTime);
    if (!in) fade_.OnComplete(switchedOff);
}

void Minimap::SetDestination(engine::Transform& destination) {
    currentDestinationPosition = destination.position();
    if (flag) flag->gameObject().SetActive(true);
    auto level = GameplayManager2::Instance();
    if (!level) return;
    level->UpdateHomeCaveIcons();
    if (Preloader::config && Preloader::config->objectiveMarkerEnabled && level->objectiveMarker) {
        level->objectiveMarker->gameObject().SetActive(true);
        level->objectiveMarker->SetObjectiveMarkerObject(destination.gameObject());
    }
}

void Minimap::DisableDestination() {
    if (flag) flag->gameObject().SetActive(false);
}

void Minimap::ToggleVisible(bool on) {
    if (canvasGroup) canvasGroup->alpha = on ? 1.f : 0.f;
}

void Minimap::ChangeState(engine::Routine state) {
    StopCoroutine(currentState);
    currentState = StartCoroutine(std::move(state));
}

Vector2 Minimap::FlagPosition(Vector2 offset) {
    const float d = glm::length(offset);
    if (d < flagNearDistance) return offset * flagScale;
    // Far offsets keep their direction and get length 120: (300, 400) has length 500, so the
    // factor is 0.24 and the result (72, 96). At distance 100 both formulas scale by 1.2, so the
    // flag does not jump. A zero offset has already returned above, so d is not 0 here.
    return offset * (flagRimRadius / d);
}

Quaternion Minimap::MapRotation(float cameraYaw) { return engine::math::AngleAxis(cameraYaw, {0.f, 0.f, 1.f}); }

std::optional<Quaternion> Minimap::UpTowards(Vector2 direction) {
    if (glm::length(direction) <= 0.f || !std::isfinite(direction.x) || !std::isfinite(direction.y)) return {};
    // A turn by a about z takes up (0, 1) to (-sin a, cos a).
    const float degrees = glm::degrees(std::atan2(-direction.x, direction.y));
    // For example (1, 0) gives atan2(-1, 0), which is -90 degrees, and that turn takes up to (1,
    // 0).
    return engine::math::AngleAxis(degrees, {0.f, 0.f, 1.f});
}

engine::Routine Minimap::ActiveState() {
    for (;;) {
        UpdateMap();
        co_await engine::NextFrame{};
    }
}

void Minimap::UpdateMap() {
    auto level = GameplayManager2::Instance();
    if (!level) return;
    const float yaw = rotateMinimap && level->camera ? level->camera->transform().eulerAngles().y : 0.f;
    const Quaternion turn = MapRotation(yaw);
    transform().setRotation(turn);
    if (!level->predatorLeader) return;
    const engine::Transform& leader = level->predatorLeader->body();
    if (arrow) {
        const Vector3 f = leader.forward();
        // Ground x and z become map x and y, then get the map's own turn: at yaw 90 a leader
        // facing +x gives (1, 0), turned to (0, 1), so the arrow points up.
        const Vector3 heading = turn * Vector3(f.x, f.z, 0.f);
        if (auto up = UpTowards({heading.x, heading.y})) arrow->setRotation(*up);
    }
    if (HasDestination()) {
        const Vector3 offset = currentDestinationPosition - leader.position();
        const Vector2 at = FlagPosition({offset.x, offset.z});
        flag->setLocalPosition({at.x, at.y, 0.f});
        // Reset each frame, so the flag stays upright while the map turns.
        flag->setRotation(Quaternion(1.f, 0.f, 0.f, 0.f));
    }
}
