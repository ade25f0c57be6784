#include "engine/services/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

Random::Random(std::uint64_t seed) : engine_(seed) {}

void Random::Seed(std::uint64_t seed) { engine_.seed(seed); }

std::uint64_t Random::NextU64() { return engine_(); }

double Random::NextUnit() {
    // 53 random bits over 2^53 - 1 steps: both 0 and 1 can come out.
    constexpr double steps = static_cast<double>((std::uint64_t{1} << 53) - 1);
    return static_cast<double>(NextU64() >> 11) / steps;
}

double Random::NextSigned() { return NextUnit() * 2.0 - 1.0; }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
    // Draws below 2^64 mod span would make the low residues more likely: reject them.
    const std::uint64_t threshold = (std::uint64_t{0} - span) % span;
    std::uint64_t draw = NextU64();
    while (draw < threshold) draw = NextU64();
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(draw % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    float low = minInclusive;
    float high = maxInclusive;
    if (high < low) std::swap(low, high);
    if (!(low < high)) return minInclusive; // equal (or NaN) bounds
    // In double, high - low cannot overflow; the clamp keeps rounding inside the bounds.
    const double value = static_cast<double>(low) + (static_cast<double>(high) - static_cast<double>(low)) * NextUnit();
    return std::clamp(static_cast<float>(std::clamp(value, static_cast<double>(low), static_cast<double>(high))), low,
                      high);
}

float Random::Value() { return static_cast<float>(NextUnit()); }

// Rejection sampling over the enclosing square or cube. The test runs on the float-rounded coordinates, so
// the returned vector itself lies inside.
glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const glm::vec2 point(static_cast<float>(NextSigned()), static_cast<float>(NextSigned()));
        const double x = point.x, y = point.y;
        if (x * x + y * y <= 1.0) return point;
    }
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        const glm::vec3 point(static_cast<float>(NextSigned()), static_cast<float>(NextSigned()),
                              static_cast<float>(NextSigned()));
        const double x = point.x, y = point.y, z = point.z;
        if (x * x + y * y + z * z <= 1.0) return point;
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        const double x = NextSigned();
        const double y = NextSigned();
        const double z = NextSigned();
        const double lengthSquared = x * x + y * y + z * z;
        // Points too near the centre have no reliable direction.
        if (lengthSquared <= 1.0 && lengthSquared > 1e-6) {
            const double length = std::sqrt(lengthSquared);
            return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
        }
    }
}

} // namespace engine
