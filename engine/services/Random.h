#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

// One seedable generator. Integer ranges exclude the upper bound, float ranges include it.
//
// The output for a seed is the same on every platform and standard library: the engine is std::mt19937_64
// (fully specified by the standard) and every distribution is computed here in IEEE double arithmetic.
// Degenerate ranges return their bound without drawing.
class Random {
public:
    explicit Random(std::uint64_t seed = 0);
    void Seed(std::uint64_t seed);

    // Uniform in [minInclusive, maxExclusive), without modulo bias; minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [min, max]; swapped bounds are allowed (the result lies between them); equal bounds give
    // that value.
    float Range(float minInclusive, float maxInclusive);
    float Value(); // [0, 1]

    glm::vec2 InsideUnitCircle(); // uniform over the disc, length <= 1
    glm::vec3 InsideUnitSphere(); // uniform over the ball, length <= 1
    glm::vec3 OnUnitSphere();     // uniform over the sphere, length 1

    std::uint64_t NextU64();

private:
    double NextUnit(); // [0, 1], 53 bits
    double NextSigned(); // [-1, 1]

    std::mt19937_64 engine_;
};

} // namespace engine
