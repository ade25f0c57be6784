#pragma once
// Small helpers shared by the pack wolf's state files: animator parameter names, ray masks, 2D sounds and
// angles. Internal to the animals folder.

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Camera.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"

namespace pack_detail {

// Animator parameters of a pack wolf.
inline constexpr const char* kMoving = "moving";
inline constexpr const char* kGrounded = "grounded";
inline constexpr const char* kSwimming = "swimming";
inline constexpr const char* kFwdVel = "fwdVel";
inline constexpr const char* kSleep = "sleep";
// Properties of a wolf's glow shell (material slot 1).
inline constexpr const char* kGlowColor2 = "_Color2";
inline constexpr const char* kGlowColorR = "_ColorR";
inline constexpr const char* kGlowBrightness = "_Brightness";
inline constexpr const char* kGlowOffset = "_Offset";
// The tag on the colliders of pack members.
inline constexpr const char* kPredatorTag = "predator";

inline const engine::LayerMask& WaterMask() {
    static const auto mask = engine::LayerMask::GetMask({"Water"});
    return mask;
}
inline const engine::LayerMask& GroundMask() {
    static const auto mask = engine::LayerMask::GetMask({"terrain", "Default"});
    return mask;
}
inline const engine::LayerMask& GroundedMask() {
    static const auto mask = engine::LayerMask::GetMask({"terrain", "Default", "Water"});
    return mask;
}
inline const engine::LayerMask& TerrainMask() {
    static const auto mask = engine::LayerMask::GetMask({"terrain"});
    return mask;
}

// Ground rays start this far above a point and reach this far down.
inline constexpr float kGroundRayLift = 10.f;
inline constexpr float kGroundRayLength = 20.f;

// What a ray from 10 units above the point, 20 units straight down, hits on the terrain layer.
inline std::optional<engine::RaycastHit> TerrainBelow(const engine::Vector3& point) {
    return engine::Physics::Raycast(point + engine::Vector3{0.f, kGroundRayLift, 0.f}, engine::math::Down(),
                                    kGroundRayLength, TerrainMask());
}

// The point lifted onto the terrain's surface when it lies below it; unchanged above it or without a terrain.
// Every step that places a wolf goes through this, so that none is ever put under the ground.
inline engine::Vector3 NotBelowGround(engine::Vector3 point) {
    if (const engine::Ref<engine::Terrain> terrain = engine::Terrain::activeTerrain())
        point.y = std::max(point.y, terrain->GetPosition().y + terrain->SampleHeight(point));
    return point;
}

// The point with the height of the terrain hit under it (unchanged without a hit), never below the ground.
inline engine::Vector3 OnTerrain(engine::Vector3 point) {
    if (const auto hit = TerrainBelow(point)) point.y = hit->point.y;
    return NotBelowGround(point);
}

inline AudioManager* Audio() { return GameManager::instance ? GameManager::instance->audioManager.get() : nullptr; }

inline void Play2D(const AudioManager::SoundTemplate& sound) {
    if (AudioManager* audio = Audio()) audio->PlaySound(sound, false, nullptr);
}

// The angle in degrees between two vectors, 0 when the product of their lengths is below 1e-15.
inline float AngleBetween(const engine::Vector3& a, const engine::Vector3& b) {
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    const double lengths = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
    if (lengths < 1e-15) return 0.f;
    const double cosine = std::clamp((ax * bx + ay * by + az * bz) / lengths, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * 180.0 / 3.14159265358979323846);
}

// The main camera's forward, or world forward when the scene has no main camera.
inline engine::Vector3 CameraForward() {
    engine::Camera* camera = engine::Camera::main();
    return camera ? camera->transform().forward() : engine::math::Forward();
}

}  // namespace pack_detail
