#include "framework/tools/Show.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void Show::Update() { transform().Rotate({0.f, degreesPerSecond * engine::Time::deltaTime(), 0.f}, false); }
