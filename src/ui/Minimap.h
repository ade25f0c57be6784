#pragma once
// The minimap, a scene singleton: once the map has been found (preference "minimap" above 0) it shows the
// leader's surroundings from the top-down camera, an arrow for the leader's heading and a flag toward the
// current story destination. Switched on without a destination it picks the next one itself, in story order.
// It turns with the main camera when a remote switch asks for it, fades out during chases and boss chats,
// and is hidden at once (without stopping) while the upgrades menu is open.

#include <optional>

#include "engine/core/Transform.h"
#include "engine/packages/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/SingletonMB.h"

class GameplayManager2;

class Minimap : public OstrelPackages::Tech::SingletonMB<Minimap> {
public:
    static constexpr float fadeTime = 0.3f;
    // Within this flat distance the flag sits at the offset times flagScale; beyond it, on the rim.
    static constexpr float flagNearDistance = 100.f;
    static constexpr float flagScale = 1.2f;
    static constexpr float flagRimRadius = flagNearDistance * flagScale;

    // ---- scene data ----
    engine::Ref<engine::Transform> arrow;
    engine::Ref<engine::GameObject> minimapCamera;
    // Its object is active exactly while a destination is set.
    engine::Ref<engine::Transform> flag;
    // The opacity of the instant hide and show.
    engine::Ref<engine::CanvasGroup> canvasGroup;

    // ---- state ----
    bool rotateMinimap = false;
    engine::Vector3 currentDestinationPosition{0.f};
    engine::RoutineHandle currentState;

    static void DescribeFields(engine::FieldBinder<Minimap>& b) {
        b("arrow", &Minimap::arrow)("minimapCamera", &Minimap::minimapCamera)("flag", &Minimap::flag);
        b("canvasGroup", &Minimap::canvasGroup);
    }

    void Start() override;

    // With the map found: picks a destination when none is set, starts the per-frame work, fades in and
    // switches the top-down camera on. Without it, nothing happens.
    void Enable();
    // Fades out; once faded, the camera goes off and the per-frame work stops. The destination stays.
    void Disable();
    // The destination is the transform's position now (a later move is not followed).
    void SetDestination(engine::Transform& destination);
    void DisableDestination();
    // The instant opacity switch; nothing stops.
    void ToggleVisible(bool on);
    // Stops the running routine, if any, and starts this one on the minimap's object.
    void ChangeState(engine::Routine state);

    bool HasDestination() const { return flag && flag->gameObject().activeSelf(); }
    // The next story destination by the orchestrator's boss flags and the cave preferences; none when the
    // story is done.
    static engine::Ref<engine::Transform> NextStoryDestination(const GameplayManager2& level);
    // The flag's place on the map for a flat offset (dx, dz) from the leader to the destination.
    static engine::Vector2 FlagPosition(engine::Vector2 offset);
    // The map's turn for a camera yaw (degrees): about the screen normal, so yaw 90 brings world +x up.
    static engine::Quaternion MapRotation(float cameraYaw);
    // The rotation about z whose up is the direction (x, y, 0); none for a zero direction.
    static std::optional<engine::Quaternion> UpTowards(engine::Vector2 direction);

private:
    engine::Routine ActiveState();
    void UpdateMap();
    void FadeTo(bool in);

    // The running fade of Enable or Disable; each cancels the other's, completion included.
    engine::TweenHandle fade_;
};
