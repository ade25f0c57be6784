// The documented first hunt (examples/first-hunt.txt) plays through the executable from a data folder preset as
// the README says, twice in a row on the same folder: the script's own expect-log lines hold and nothing warns.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

TEST(FirstHunt, TheExampleScriptRunsLocksOnAndBitesOnEveryRun) {
    test::TempDir scratch, data;
    std::filesystem::copy_file(PACKHUNT_EXAMPLES_DIR "/prefs-tutorial-done.json", data / "prefs.json");
    const std::string args = "--data-dir " + test::Quote(data.path()) + " --input " +
                             test::Quote(PACKHUNT_EXAMPLES_DIR "/first-hunt.txt");
    for (int run = 1; run <= 2; ++run) {
        const test::ExecutableRun r = test::RunExecutable(args, scratch.path());
        EXPECT_EQ(r.exitCode, 0) << "run " << run << "\n" << r.output;
        EXPECT_NE(r.output.find("hunt: Alpha Wolf bites Deer"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    }
}

}  // namespace
