#pragma once
// The developer reset: the key R restarts the current scene behind the fade, at time scale 1, with every
// routine of the game manager stopped and the sounds a pause stopped playing again.

#include <string_view>

#include "engine/core/Component.h"

class DeveloperInputListener : public engine::Component {
public:
    static constexpr std::string_view resetKey = "R";

    void Update() override;
    static void DeveloperReset();
};
