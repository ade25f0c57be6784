// A headless run of the world scene from an input script, with the tutorial already done: the leader, steered
// by drag lines, crosses the meadow, swims across the lake, climbs the slope up to the next region, turns and
// stops; the pup keeps its formation slot all the way.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "animals/PredatorAnimal.h"
#include "app/Driver.h"
#include "app/InputScript.h"
#include "engine/input/Input.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/SceneManager.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Vector3;

constexpr const char* kScript = R"(# across the meadow, the lake and up the slope, then a turn and a stop
0.5 drag 0 1
31 drag 0.7 0.7
34 release
38 quit
)";

struct RunResult {
    Vector3 leaderStart{0.f}, leader{0.f}, pup{0.f}, slot{0.f};
    float leaderGround = 0.f, pupGround = 0.f;
    bool leaderGrounded = false, pupStands = false;
    int swimmingFrames = 0;
    float farthestFromSlot = 0.f;  // while the leader runs
};

Vector3 SlotOf(const PredatorAnimal& leader, const PredatorAnimal& follower) {
    const engine::Transform& lead = leader.body();
    return lead.position() + engine::math::Rotate(lead.rotation(), follower.leaderOffset);
}

float FlatDistance(Vector3 a, Vector3 b) {
    a.y = b.y = 0.f;
    return glm::length(a - b);
}

// Runs the script the way the headless driver does: commands at their real time, then one 1/60 s frame.
RunResult RunScript(const std::string& script) {
    auto parsed = app::ParseInputScript(script, "run.txt");
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    test::TempDir data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    auto e = test::MakeEngine({.dataFolder = data.path()});
    e->scenes().LoadScene("OpenWorld");
    auto level = GameplayManager2::Instance();
    level->UnlockStartingAnimal(AnimalType::PuppyWolf);  // the pup joins the saved pack, as after the tutorial
    e->Step(app::kFrameSeconds);                          // start steps: the pack is built at the home cave
    level->isInCave = false;                              // and runs from the cave's mouth into the open
    PredatorAnimal& leader = *level->predatorLeader;
    PredatorAnimal& pup = *level->predators.at(1);
    RunResult r;
    r.leaderStart = leader.body().position();

    std::size_t next = 0;
    bool quit = false;
    while (!quit) {
        const double now = e->clock().realtimeSinceStartup;
        while (next < parsed.commands.size() && parsed.commands[next].time <= now + 1e-9) {
            const app::ScriptCommand& c = parsed.commands[next++];
            if (c.kind == app::ScriptCommand::Kind::Drag) e->input().SetJoystickDrag(c.point);
            if (c.kind == app::ScriptCommand::Kind::Release) e->input().SetJoystickDrag(std::nullopt);
            if (c.kind == app::ScriptCommand::Kind::Quit) quit = true;
        }
        if (quit) break;
        e->Step(app::kFrameSeconds);
        r.swimmingFrames += leader.animator->GetBool("swimming");
        if (leader.curSpeed > 0.f && e->clock().time > 1.0)
            r.farthestFromSlot = std::max(r.farthestFromSlot, FlatDistance(pup.body().position(), SlotOf(leader, pup)));
    }
    auto terrain = engine::Terrain::activeTerrain();
    r.leader = leader.body().position();
    r.pup = pup.body().position();
    r.slot = SlotOf(leader, pup);
    r.leaderGround = terrain->SampleHeight(r.leader);
    r.pupGround = terrain->SampleHeight(r.pup);
    r.leaderGrounded = leader.isGrounded;
    r.pupStands = !pup.animator->GetBool("moving") && pup.isGrounded;
    return r;
}

TEST(PackRun, TheLeaderCrossesGroundWaterAndSlopeAndThePupKeepsItsSlot) {
    const RunResult r = RunScript(kScript);
    EXPECT_GT(r.swimmingFrames, 4 * 60) << "several seconds across the lake";
    EXPECT_GT(r.leader.z, r.leaderStart.z + 140.f) << "beyond the lake and the slope";
    EXPECT_GT(r.leader.y, r.leaderStart.y + 6.f) << "up on the next region's ground";
    EXPECT_NEAR(r.leader.y, r.leaderGround, 0.12f);
    EXPECT_TRUE(r.leaderGrounded);
    EXPECT_LT(r.farthestFromSlot, 4.5f) << "at most a few steps behind its slot while running";
    EXPECT_LT(FlatDistance(r.pup, r.slot), 0.11f) << "in its slot once the leader stands";
    EXPECT_NEAR(r.pup.y, r.pupGround, 0.12f);
    EXPECT_TRUE(r.pupStands);
}

TEST(PackRun, TheSameScriptEndsInTheSamePlace) {
    const RunResult a = RunScript(kScript);
    const RunResult b = RunScript(kScript);
    EXPECT_EQ(a.leader, b.leader);
    EXPECT_EQ(a.pup, b.pup);
}

TEST(PackRun, TheExecutableRunsTheScriptCleanly) {
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    test::WriteFile(scratch / "run.txt", kScript);
    const std::string out = (scratch / "out.txt").string();
    const std::string command = "'" PACKHUNT_EXE "' --data-dir '" + data.path().string() + "' --input '" +
                                (scratch / "run.txt").string() + "' > '" + out + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    const std::string output = test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
}

}  // namespace
