#pragma once
// Clocks of the frame loop, and the static accessors game code reads them through.

#include <cstdint>

namespace engine {

struct Clock {
    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    double time = 0;               // game time: sum of scaled deltas
    double realtimeSinceStartup = 0;
    double deltaTime = 0;          // game delta of this frame (fixed delta inside fixed steps)
    double unscaledDeltaTime = 0;
    double fixedTime = 0;
    double fixedAccumulator = 0;
    double timeScale = 1;
    std::int64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
};

// Reads and writes the clock of the current engine.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static double timeAsDouble();
    static double realtimeSinceStartup();
    static float fixedDeltaTime();
    static float timeScale();
    static void setTimeScale(float scale);  // negative or NaN values become 0
    static std::int64_t frameCount();
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
};

}  // namespace engine
