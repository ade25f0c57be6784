#pragma once
// Small helpers shared by the pack wolf's state files: animator parameter names, ray masks, 2D sounds and
// angles. Internal to the animals folder.

#include <algorithm>
#include <cmath>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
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
