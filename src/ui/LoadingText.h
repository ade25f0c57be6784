#pragma once
// The animated loading label: "加载中." with one, two, three dots, then one again, every 0.5 s of game time.

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

class LoadingText : public engine::Component {
public:
    static constexpr float stepTime = 0.5f;
    static constexpr std::array<std::string_view, 3> texts = {"加载中.", "加载中..", "加载中..."};

    void Start() override;

private:
    engine::Routine Animate();
};
