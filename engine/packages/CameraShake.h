#pragma once
// Camera shake: one-shot shakes that add a wobble to the local pose of the shaker's transform.
//
// A shake of magnitude m and roughness r has an amplitude that rises linearly from 0 to 1 over fadeInTime, then
// falls linearly to 0 over fadeOutTime (game-time seconds since ShakeOnce), and ends exactly fadeIn + fadeOut
// after it started. While it runs it adds
//     position offset = noise(t × r) × m × amplitude × positionInfluence   (local units, per axis)
//     rotation offset = noise'(t × r) × m × amplitude × rotationInfluence  (local Euler degrees, per axis)
// where noise is a smooth value noise in [-1, 1] on six channels, seeded from `seed` and the shake's number, so
// the same calls give the same wobble on every run. Several shakes add up.
//
// The offsets are applied in late update on top of the base pose: the local pose as other code left it (when
// nothing else moved the transform since the last shake frame, the pose from before the shake). When the last
// shake ends the base pose is put back exactly. Disabling the shaker ends its shakes and puts the pose back.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

class CameraShaker : public Component {
public:
    Vector3 positionInfluence{0.15f};  // default influences of new shakes
    Vector3 rotationInfluence{1.f};
    std::uint32_t seed = 0;

    static void DescribeFields(FieldBinder<CameraShaker>& b) {
        b("positionInfluence", &CameraShaker::positionInfluence)("rotationInfluence", &CameraShaker::rotationInfluence);
        b("seed", &CameraShaker::seed);
    }

    // Starts a shake. Negative fade times count as 0; a magnitude, roughness or fade time that is not a finite
    // number refuses the shake with a warning.
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime, Vector3 positionWeights,
                   Vector3 rotationWeights);
    // Ends every shake now and puts the base pose back.
    void StopAll();

    std::size_t activeShakeCount() const { return shakes_.size(); }
    // The offsets applied in the last late update (zero when no shake ran).
    Vector3 positionOffset() const { return appliedPosition_; }
    Vector3 rotationOffset() const { return appliedRotation_; }

    void LateUpdate() override;
    void OnDisable() override;

    // The shake noise on one channel: smooth, in [-1, 1], the same for the same arguments.
    static float Noise(double x, std::uint32_t channelSeed);

private:
    struct Shake {
        float magnitude, roughness, fadeIn, fadeOut;
        Vector3 positionInfluence, rotationInfluence;
        double startTime;
        std::uint32_t seed;
    };
    void restoreBase();

    std::vector<Shake> shakes_;
    std::uint32_t shakesStarted_ = 0;
    bool applied_ = false;  // the transform carries an offset written by this shaker
    Vector3 basePosition_{0.f};
    Quaternion baseRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 writtenPosition_{0.f};
    Quaternion writtenRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 appliedPosition_{0.f};
    Vector3 appliedRotation_{0.f};
};

}  // namespace engine
