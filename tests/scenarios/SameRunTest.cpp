// Two scripted runs of the executable in a row from one data folder (the second starts where the first left the
// pack) print and save exactly what the recorded runs did: the same log and, byte for byte, the same save file,
// which holds the leader's pose at quit. A change of frame cost or save speed must not show here; a change of
// the game's rules that is meant to move the pack is recorded anew with scripts/record-run-fixtures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/PersistentDataRecords.h"
#include "support/TestSupport.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(PACKHUNT_FIXTURES_DIR) / "two-runs";

std::string Pose(const std::string& bytes) {
    const DecodeResult decoded = DecodePersistentData(bytes);
    if (!decoded.data || !decoded.data->lastPredatorLeaderPosition) return "no pose (" + decoded.error + ")";
    const Vector3Serializable& p = *decoded.data->lastPredatorLeaderPosition;
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

TEST(SameRun, TwoScriptedRunsInARowPrintAndSaveWhatTheRecordedRunsDid) {
    test::TempDir scratch, data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    for (const std::string run : {"run1", "run2"}) {
        SCOPED_TRACE(run);
        const test::ExecutableRun r = test::RunExecutable(
            "--data-dir " + test::Quote(data.path()) + " --seed 11 --input " + test::Quote(kFixtures / (run + ".txt")),
            scratch.path());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, test::ReadFile(kFixtures / (run + ".log")));
        const std::string saved = test::ReadFile(data / "PersistentData.data");
        const std::string recorded = test::ReadFile(kFixtures / (run + ".data"));
        EXPECT_TRUE(saved == recorded) << "the leader stopped at " << Pose(saved) << ", recorded at " << Pose(recorded);
    }
}

}  // namespace
