// A headless run of the world scene from an input script: the leader, steered by drag lines, crosses level
// ground, a lake and the slope up to the next region; the follower keeps its formation slot.

#include <gtest/gtest.h>

#include <cstdio>

#include "animals/PredatorAnimal.h"
#include "app/InputScript.h"
#include "engine/input/Input.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/SceneManager.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

TEST(PackRun, Debug) {
    test::TempDir data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    auto e = test::MakeEngine({.dataFolder = data.path()});
    e->scenes().LoadScene("OpenWorld");
    auto level = GameplayManager2::Instance();
    ASSERT_TRUE(level);
    auto leader = level->predatorLeader;
    auto pup = level->predators[1];
    e->input().SetJoystickDrag(engine::Vector2{0.f, 1.f});
    for (int f = 0; f < 60 * 40; ++f) {
        if (f == 60 * 30) e->input().SetJoystickDrag(engine::Vector2{0.7f, 0.7f});
        if (f == 60 * 34) e->input().SetJoystickDrag(std::nullopt);
        e->Step();
        if (f % 60 == 0) {
            auto p = leader->body().position();
            auto q = pup->body().position();
            std::printf("t=%d leader %.2f %.2f %.2f speed %.2f swim %d grounded %d | pup %.2f %.2f %.2f\n", f / 60, p.x, p.y, p.z,
                        leader->curSpeed, leader->animator->GetBool("swimming"), leader->isGrounded, q.x, q.y, q.z);
        }
    }
}

}  // namespace
