// A headless run of the game through the driver from an input script, with the tutorial already done and the
// pack of the alpha and the pup saved: the leader, steered by drag lines, runs out of the home cave, crosses the meadow, swims across the lake, climbs the slope up to the next region, turns and
// stops; the pup keeps its formation slot all the way.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "animals/PredatorAnimal.h"
#include "app/Driver.h"
#include "app/InputScript.h"
#include "scenarios/Scenario.h"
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
    bool leftCave = false;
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

// Plays the script through the driver from a data folder that holds the pack of the alpha and the pup; the
// script's clock starts once the pack stands at the home cave, as a player starts when the world shows.
RunResult RunScript(const std::string& script) {
    auto parsed = app::ParseInputScript(script, "run.txt");
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    test::TempDir data;
    // The Lion is defeated, so the gate on the way up into the next region lets the pack through.
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "isBossLionCleared": 1}})");
    scenario::WriteSave(data.path(), {.unlocked = {{AnimalType::AlphaWolf}, {AnimalType::PuppyWolf}},
                                      .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf}});
    app::ScriptInput input(std::move(parsed.commands), "run.txt");
    RunResult r;
    std::optional<double> start;
    scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
        const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (!level || !level->alreadySettedUpFirstPack || level->predators.size() < 2) return;
        const PredatorAnimal& leader = *level->predatorLeader;
        const PredatorAnimal& pup = *level->predators[1];
        if (!start) {
            start = now;
            r.leaderStart = leader.body().position();
        }
        r.swimmingFrames += leader.animator->GetBool("swimming");
        if (leader.curSpeed > 0.f && now - *start > 1.0)
            r.farthestFromSlot = std::max(r.farthestFromSlot, FlatDistance(pup.body().position(), SlotOf(leader, pup)));
        input.Due(now - *start, commands);
    });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path()));
    EXPECT_EQ(scenario::Play(*game, player), app::kExitOk);

    const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
    EXPECT_TRUE(level && level->predators.size() == 2);
    if (!level || level->predators.size() != 2) return r;
    const PredatorAnimal& leader = *level->predatorLeader;
    const PredatorAnimal& pup = *level->predators[1];
    const engine::Ref<engine::Terrain> terrain = engine::Terrain::activeTerrain();
    r.leader = leader.body().position();
    r.pup = pup.body().position();
    r.slot = SlotOf(leader, pup);
    r.leaderGround = terrain->SampleHeight(r.leader);
    r.pupGround = terrain->SampleHeight(r.pup);
    r.leaderGrounded = leader.isGrounded;
    r.pupStands = !pup.animator->GetBool("moving") && pup.isGrounded;
    r.leftCave = !level->isInCave;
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
    EXPECT_TRUE(r.leftCave) << "the pack ran out of the home cave";
}

TEST(PackRun, TheSameScriptEndsInTheSamePlace) {
    const RunResult a = RunScript(kScript);
    const RunResult b = RunScript(kScript);
    EXPECT_EQ(a.leader, b.leader);
    EXPECT_EQ(a.pup, b.pup);
}

TEST(PackRun, TheExecutableRunsTheScriptCleanly) {
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "isBossLionCleared": 1}})");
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
