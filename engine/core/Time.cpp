#include "engine/core/Time.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace engine {
namespace {
Clock& clock() { return Engine::Current().clock(); }
}  // namespace
float Time::deltaTime() { return static_cast<float>(clock().deltaTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(clock().unscaledDeltaTime); }
float Time::time() { return static_cast<float>(clock().time); }
float Time::unscaledTime() { return static_cast<float>(clock().realtimeSinceStartup); }
double Time::timeAsDouble() { return clock().time; }
double Time::realtimeSinceStartup() { return clock().realtimeSinceStartup; }
float Time::fixedDeltaTime() { return static_cast<float>(Clock::kFixedDeltaTime); }
float Time::timeScale() { return static_cast<float>(clock().timeScale); }
void Time::setTimeScale(float scale) { clock().timeScale = (std::isfinite(scale) && scale > 0.f) ? scale : 0.f; }
std::int64_t Time::frameCount() { return clock().frameCount; }
int Time::targetFrameRate() { return clock().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { clock().targetFrameRate = fps; }
}  // namespace engine
