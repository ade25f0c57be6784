// Two headless runs of the game from a fresh data folder with the tutorial done: the first builds the pack from
// the saved cards at the first home cave with the camera behind the leader, runs out of the cave and quits,
// which stores the leader's pose in the save file; the second, with the remote switch to remember the last
// position on, starts the pack there.

#include <gtest/gtest.h>

#include <optional>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "framework/PersistentDataRecords.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"
#include "world/HomeCave.h"

namespace {

using engine::Vector3;

constexpr const char* kRemember = R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"rememberLastPosition": true}}})";

Vector3 Of(const Vector3Serializable& v) { return {v.x, v.y, v.z}; }

PersistentData SavedData(const test::TempDir& data) {
    const auto decoded = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    EXPECT_TRUE(decoded.data) << decoded.error;
    return decoded.data.value_or(PersistentData{});
}

// The first home cave's spawn point and the camera rig's offset behind a leader standing there, from the
// world scene itself.
struct Home {
    Vector3 spawn{0.f};
};

Home ReadHome() {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    auto level = GameplayManager2::Instance();
    return Home{level->homeCaves.at(0)->predatorLeaderSpawnPoint->position()};
}

TEST(HomeRun, TheFirstRunStartsAtTheHomeCaveAndQuittingStoresThePoseWhereTheNextRunStarts) {
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    test::WriteFile(scratch / "remote.json", kRemember);
    test::WriteFile(scratch / "run.txt", "1 drag 0 1\n4 release\n5 quit\n");
    const std::string common = " --data-dir " + test::Quote(data.path()) + " --remote-config " +
                               test::Quote(scratch / "remote.json");

    // In process through the driver, to watch the start: the pack at the cave, the camera behind.
    const Home home = ReadHome();
    {
        struct Start {
            std::size_t packSize = 0;
            float fromSpawn = -1.f;
            Vector3 toCamera{0.f}, leaderForward{0.f};
        } start;
        std::optional<double> packSince;
        scenario::Player watcher([&](double now, std::vector<app::ScriptCommand>& commands) {
            const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
            if (now > 10.0) return commands.push_back(scenario::Quit());
            if (!level || !level->predatorLeader || !level->alreadySettedUpFirstPack) return;
            const engine::Transform& leader = level->predatorLeader->body();
            if (!packSince) {
                packSince = now;
                start.packSize = level->predators.size();
                start.fromSpawn = glm::distance(leader.position(), home.spawn);
            }
            if (now - *packSince < 0.5) return;
            start.toCamera = level->camera->transform().position() - leader.position();
            start.leaderForward = leader.forward();
            commands.push_back(scenario::Quit());
        });
        auto game = scenario::StartGame(scenario::OptionsFor(data.path(), scratch / "remote.json"));
        ASSERT_EQ(scenario::Play(*game, watcher), app::kExitOk);
        ASSERT_TRUE(packSince) << "the pack was built";
        EXPECT_EQ(start.packSize, 1u) << "the alpha card alone after the tutorial";
        EXPECT_LT(start.fromSpawn, 0.3f);
        EXPECT_LT(glm::dot(start.toCamera, start.leaderForward), 0.f) << "the camera is behind the leader";
        EXPECT_GT(start.toCamera.y, 0.f) << "and above it";
    }
    std::filesystem::remove(data / "PersistentData.data");
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");

    auto first = test::RunExecutable(common + " --input " + test::Quote(scratch / "run.txt"), scratch.path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const PersistentData afterFirst = SavedData(data);
    ASSERT_TRUE(afterFirst.alreadySavedOneLastPredatorLeaderPosition);
    ASSERT_TRUE(afterFirst.lastPredatorLeaderPosition);
    const Vector3 left = Of(*afterFirst.lastPredatorLeaderPosition);
    EXPECT_GT(glm::distance(left, home.spawn), 5.f) << "the leader ran out of the cave";

    test::WriteFile(scratch / "stand.txt", "1 quit\n");
    auto second = test::RunExecutable(common + " --input " + test::Quote(scratch / "stand.txt"), scratch.path());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const PersistentData afterSecond = SavedData(data);
    ASSERT_TRUE(afterSecond.lastPredatorLeaderPosition);
    EXPECT_LT(glm::distance(Of(*afterSecond.lastPredatorLeaderPosition), left), 0.3f)
        << "the second run started where the first ended";
}

}  // namespace
