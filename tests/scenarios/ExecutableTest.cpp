// The packhunt executable as a player or a script runs it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/PersistentDataRecords.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace {

using test::Quote;

// Runs the built program on temporary folders and judges it by its exit code, its captured output
// and the files it leaves in the data folder. RunGame hands the arguments, the scratch folder and
// an optional environment setting to test::RunExecutable. Each test passes its own --data-dir, so
// no saved state leaks from one test to another. The exit codes checked are 0 for an orderly end,
// 2 for refused arguments, scripts or data, and 3 for a script expectation that did not hold.
test::ExecutableRun RunGame(const std::string& args, const test::TempDir& scratch, const std::string& env = {}) {
    return test::RunExecutable(args, scratch.path(), env);
}

TEST(Executable, ThreeSecondsFromAnEmptyFolderStartAndQuitInOrder) {
    test::TempDir scratch, data;
    test::ExecutableRun r = RunGame("--data-dir " + Quote(data.path()) + " --seconds 3", scratch);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("sdk: initialisation finished"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(data / "prefs.json"));
    auto decoded = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    // Must be an ASSERT: the next line dereferences decoded.data, which is empty when decoding
    // fails.
    ASSERT_TRUE(decoded.data) << decoded.error;
    EXPECT_EQ(decoded.data->animalCardDatasList.size(), 18u);
}

TEST(Executable, SameSeedAndScriptGiveTheSameLog) {
    // Two data folders, because a second run in the first one would start from the save just
    // written and not from the same state.
    test::TempDir scratch, a, b;
    test::WriteFile(scratch / "script.txt",
                    "# a short session\n0.5 drag 0 1\n1.0 release\n1.2 tap 540 300\n1.5 pause\n1.6 resume\n"
                    "1.7 focus off\n1.8 focus on\n2.0 key R\n2.5 expect-log initialisation finished\n3 quit\n");
    std::string common = " --seed 7 --input " + Quote(scratch / "script.txt");
    test::ExecutableRun first = RunGame("--data-dir " + Quote(a.path()) + common, scratch);
    test::ExecutableRun second = RunGame("--data-dir " + Quote(b.path()) + common, scratch);
    // Exit 0 also shows that the script's expect-log line held, since a failed expectation exits
    // 3.
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output, second.output);
}

TEST(Executable, BadArgumentsAndScriptsExitTwoWithAClearMessage) {
    test::TempDir scratch, data;
    test::WriteFile(scratch / "bad.txt", "0.5 drag 0 1\n1.0 jump\n");
    // The length of (3, 4) is 5, over the limit of 3.
    test::WriteFile(scratch / "far.txt", "0.5 drag 3 4\n");
    test::WriteFile(scratch / "backwards.txt", "2 release\n1 release\n");
    // The error position is that of the number: on the second line a space, the 11 characters of
    // the quoted key, a colon and a space fill columns 1 to 14, so 1e400 starts at column 15.
    test::WriteFile(scratch / "huge.json", "{\"initSucceeds\": true,\n \"initDelay\": 1e400}");
    // The text before the brackets is 42 characters long and already opens three objects. The
    // 126th bracket therefore opens level 129, the first beyond 128, at column 42 + 126 = 168. The
    // nesting goes on far past that, so a parser that recursed without a limit would risk running
    // out of stack.
    test::WriteFile(scratch / "deep.json",
                    R"({"remoteConfig": {"TarnwickConfig": {"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}}}");
    // Well-formed JSON with a value of the wrong type, so the message gives the path to the key
    // and no line or column.
    test::WriteFile(scratch / "switch.json", R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"lessAds": "yes"}}})");
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does, so a run that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--seconds", "option --seconds needs a value"},
        {"--seconds abc", "--seconds takes a number"},
        {"--frames -3", "--frames takes a whole number"},
        {"--seconds 1 --frames 5", "cannot be used together"},
        {"--input " + Quote(scratch / "bad.txt"), "bad.txt:2: unknown command \"jump\""},
        {"--input " + Quote(scratch / "far.txt"), "far.txt:1: drag takes x and y with a length of at most 3"},
        {"--input " + Quote(scratch / "backwards.txt"), "backwards.txt:2: times must not go backwards"},
        {"--input " + Quote(scratch / "missing.txt"), "missing.txt"},
        {"--remote-config " + Quote(scratch / "bad.txt"), "bad.txt:1:5: JSON syntax error"},
        {"--remote-config " + Quote(scratch / "huge.json"), "huge.json:2:15: JSON value out of range"},
        {"--remote-config " + Quote(scratch / "deep.json"), "deep.json:1:168: JSON nested deeper than 128 levels"},
        {"--remote-config " + Quote(scratch / "switch.json"),
         "switch.json: /remoteConfig/TarnwickConfig/lessAds: expected true or false"},
        // Neither waits for a writer.
        {"--input " + Quote(scratch / "fifo"), "fifo': not a regular file"},
        {"--remote-config " + Quote(scratch / "fifo"), "fifo': not a regular file"},
        {"--input " + Quote(scratch.path()), "it is a folder"},
        {"--window --headless", "--window and --headless cannot be used together"},
        {"--screenshot 1", "option --screenshot needs a time and a file"},
        {"--screenshot soon a.png", "--screenshot takes a time in seconds"},
        {"--headless --screenshot 1 a.png", "--screenshot needs the window"},
    };
    // EXPECT, not ASSERT, inside the loop, so one failing row does not hide the rows after it.
    for (const auto& c : cases) {
        // The leading --seconds 1 is part of every case: the bare --seconds row becomes a second,
        // valueless option at the end of the line.
        test::ExecutableRun r = RunGame("--data-dir " + Quote(data.path()) + " --seconds 1 " + c.args, scratch);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // One data folder serves all the cases, so this single check covers every refused run above.
    EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "a refused run writes nothing";
}

TEST(Executable, FailedExpectationExitsThree) {
    test::TempDir scratch, data;
    test::WriteFile(scratch / "expect.txt", "1 expect-log no such line\n");
    // The run lasts 2 seconds so that the expectation, due at 1, is reached before the end.
    test::ExecutableRun r = RunGame("--data-dir " + Quote(data.path()) + " --seconds 2 --input " + Quote(scratch / "expect.txt"),
                          scratch);
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(r.output.find("expect.txt:1"), std::string::npos) << r.output;
}

// Broken game data stops the run with exit 2 before anything of the player's is overwritten.
TEST(Executable, BrokenSceneDataExitsTwoAndKeepsThePlayersFiles) {
    // A plain function pointer suffices because the lambdas capture nothing. Each takes the scene
    // text by value and returns the altered copy.
    struct Case {
        const char* name;
        std::string (*corrupt)(std::string);
        std::string message;
    };
    // Each edit needs its search text in the real scene file. If that text is gone, find returns
    // npos and replace throws std::out_of_range, so the test fails instead of running on intact
    // data. In numberTooLarge, column 15 follows from a two-space indent plus the 12 replaced
    // characters, so reformatting the scene file changes the expected position.
    const Case cases[] = {
        {"syntax", [](std::string s) { return s.substr(0, s.size() / 2); }, "OpenWorld.json:"},
        {"unknownType",
         [](std::string s) { return s.replace(s.find("\"AudioManager\""), 14, "\"NoSuchManager\""); },
         "/objects/0/components/3/type: unknown component type \"NoSuchManager\""},
        {"unknownField",
         [](std::string s) { return s.replace(s.find("\"openWorldScene\""), 16, "\"openWorldScenes\""); },
         "/objects/0/components/2/openWorldScenes: unknown field"},
        {"numberTooLarge",
         [](std::string s) { return s.replace(s.find("\"objects\": ["), 12, "\"objects\": [1e400, "); },
         "OpenWorld.json:2:15: JSON value out of range: number overflow parsing '1e400'"},
        {"deepChildren",
         [](std::string s) {
             return s.replace(s.find("\"objects\": ["), 12,
                              "\"objects\": [" + std::string(100000, '[') + std::string(100000, ']') + ", ");
         },
         "OpenWorld.json:2:"},
        {"danglingRef",
         [](std::string s) { return s.replace(s.find("GameManager/FadeOverlay"), 23, "GameManager/NoOverlay"); },
         "/objects/0/components/0/transitionAnimator: dangling reference \"GameManager/NoOverlay\""},
    };
    for (const auto& c : cases) {
        // Fresh folders for each case, so one corruption never adds to another and the shipped
        // assets stay untouched.
        test::TempDir scratch, data, assets;
        std::filesystem::copy(PACKHUNT_ASSETS_DIR, assets.path(), std::filesystem::copy_options::recursive);
        auto world = assets / "scenes/OpenWorld.json";
        test::WriteFile(world, c.corrupt(test::ReadFile(world)));
        // The contents are compared byte for byte afterwards, so even a rewrite of prefs.json with
        // the same values in another layout would fail.
        test::WriteFile(data / "PersistentData.data", "the player's save");
        test::WriteFile(data / "prefs.json", R"({"int": {"meat": 42}})");
        // The environment setting points the run at the altered copy of the assets.
        test::ExecutableRun r = RunGame("--data-dir " + Quote(data.path()) + " --seconds 3", scratch,
                              "PACKHUNT_ASSETS_DIR=" + Quote(assets.path()));
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(test::ReadFile(data / "PersistentData.data"), "the player's save") << c.name;
        EXPECT_EQ(test::ReadFile(data / "prefs.json"), R"({"int": {"meat": 42}})") << c.name;
    }
}

}  // namespace

namespace {
// What a run writes at its quit, the next run loads and writes back unchanged.
TEST(Executable, SaveFileRoundTripsThroughTwoRuns) {
    test::TempDir scratch, data;
    ASSERT_EQ(RunGame("--data-dir " + Quote(data.path()) + " --seconds 2", scratch).exitCode, 0);
    std::string first = test::ReadFile(data / "PersistentData.data");
    // Without this, two empty reads would compare equal below and the test would prove nothing.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(RunGame("--data-dir " + Quote(data.path()) + " --seconds 2", scratch).exitCode, 0);
    // Equal bytes alone could also come from a second run that dropped the save and built the same
    // defaults again, so no .bad file may appear either.
    EXPECT_EQ(test::ReadFile(data / "PersistentData.data"), first);
    EXPECT_FALSE(std::filesystem::exists(data / "PersistentData.data.bad"));
}
}  // namespace
