#pragma once
// A turntable: the object turns about its own up axis at a steady pace of game time.

#include "engine/core/Component.h"

class Show : public engine::Component {
public:
    static constexpr float degreesPerSecond = 50.f;

    void Update() override;
};
