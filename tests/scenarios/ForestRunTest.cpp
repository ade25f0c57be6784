// Five minutes of play through the executable (tests/fixtures/forest-run): the pack of a player who has beaten
// the Giant Moose runs from the first home cave across Evergreen Glade into Deepwood Forest and chases the prey
// it meets between the trees. Prey keep appearing ahead in both regions and are cleaned up behind, the number
// alive stays small, at least one chase ends in a tree crash, and the run ends in order. A second run on the
// same folder starts the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/PersistentDataRecords.h"
#include "support/TestSupport.h"

namespace {

const std::filesystem::path kScript = std::filesystem::path(PACKHUNT_FIXTURES_DIR) / "forest-run" / "five-minutes.txt";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(ForestRun, PreyKeepComingAcrossTwoRegionsAChaseEndsAtATreeAndTheRunEndsInOrder) {
    test::TempDir scratch, data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0, "isBossMooseCleared": 1}})");
    const std::string common = "--data-dir " + test::Quote(data.path()) + " --input " + test::Quote(kScript);
    const test::ExecutableRun r = test::RunExecutable(common, scratch.path());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    const std::vector<std::string> log = Lines(r.output);

    EXPECT_GE(Count(log, "spawner: "), 30) << r.output;
    EXPECT_GE(Count(log, "spawner: Deer in Evergreen Glade"), 3) << "the glade's prey on the way out";
    EXPECT_GE(Count(log, " in Deepwood Forest at "), 10) << "the forest's prey";
    EXPECT_GE(Count(log, " left behind"), 30) << "prey are cleaned up behind the pack";

    // The spawner's own count of the live prey it made, after every spawn and every clean-up.
    const std::regex alive(", (\\d+) alive$");
    int most = 0, samples = 0;
    for (const std::string& line : log) {
        std::smatch m;
        if (!std::regex_search(line, m, alive)) continue;
        most = std::max(most, std::stoi(m[1]));
        ++samples;
    }
    EXPECT_GE(samples, 60);
    EXPECT_LE(most, 10) << "the number alive stays bounded";

    // Chases among the trees: at least one ends in a crash, and every crash ends a chase.
    int chases = 0, crashes = 0;
    bool chasing = false;
    for (const std::string& line : log) {
        if (line.find("hunt: Alpha Wolf chases ") != std::string::npos) {
            ++chases;
            chasing = true;
        } else if (line.find("hunt: Alpha Wolf crashes into a tree") != std::string::npos) {
            EXPECT_TRUE(chasing) << "a crash without a chase";
            ++crashes;
            chasing = false;
        }
    }
    EXPECT_GE(chases, 3);
    EXPECT_GE(crashes, 1);

    // The orderly end saved the leader's pose, in the forest.
    const auto saved = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    ASSERT_TRUE(saved.data && saved.data->lastPredatorLeaderPosition) << saved.error;
    EXPECT_GT(saved.data->lastPredatorLeaderPosition->x, 256.f) << "the run ended in Deepwood Forest";

    // A second run on the same folder (the pack starts at home again) plays its first half minute alike.
    const test::ExecutableRun again = test::RunExecutable(common + " --seconds 30", scratch.path());
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const std::vector<std::string> start = Lines(again.output);
    ASSERT_GE(start.size(), 10u);
    ASSERT_LE(start.size(), log.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), log.begin())) << again.output;
}

}  // namespace
