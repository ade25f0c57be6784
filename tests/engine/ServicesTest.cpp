/*
 * Checks the engine's services against real files and fixed expected values: logging, file reading
 * and writing, saved preferences, the choice of data folder and random draws. The disk tests work
 * in a TempFolder and use WriteRaw, ReadRaw and Listing to set up and inspect files, so the
 * expected state does not depend on the services being tested. The log is shared by the whole
 * process, so tests that look at its lines run on QuietLog, which empties it before and after. The
 * preference tests combine both: they save or damage a file, open a new store on it, then compare
 * values, leftover files and log lines. The random tests pin exact sequences, so a change in how
 * draws are made shows up there even if the results stay in range.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/services/DataFolder.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A fresh folder under the system temporary folder, unique to this process and test, removed afterwards.
class TempFolder {
public:
    // Needs a running test, because current_test_info() is null outside one. Two instances in the
    // same test would share one path, and the second would delete the first one's files.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests have slashes in their names, as in "Files/MalformedPreferencesTest",
        // which would otherwise turn into nested folders.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = fs::temp_directory_path() / ("packhunt-" + std::to_string(::getpid()) + "-" + name);
        // A killed run can leave its folder behind and its pid can be used again, so the path is
        // emptied before it is created.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a file system error. A throw from a
        // destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode and the string's own length keep NUL and newline bytes exactly as given. Earlier
// contents are dropped.
void WriteRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lists names one level deep, without their folder. Comparing the whole set reveals a leftover
// temporary file whatever it is called.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Keeps the log quiet and empty for each test.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderrEnabled(false);
        Log::Clear();
    }
    // Stderr output is switched back on because the setting outlives the test and would silence
    // later tests that do not use this fixture.
    void TearDown() override {
        Log::Clear();
        Log::SetStderrEnabled(true);
    }
};

} // namespace

// ---------------------------------------------------------------- Log

using LogTest = QuietLog;

TEST_F(LogTest, KeepsEntriesWithTheirLevelsAndFindsFragments) {
    Log::Info("pack formed");
    Log::Warning("pack lost a member");
    Log::Error("pack vanished");
    Log::Write(LogLevel::Warning, "raw write");

    const auto& entries = Log::Entries();
    // ASSERT stops the test here on a wrong count, so the indexing below cannot run past the end.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[1].level, LogLevel::Warning);
    EXPECT_EQ(entries[2].level, LogLevel::Error);
    EXPECT_EQ(entries[3].level, LogLevel::Warning);
    EXPECT_EQ(entries[2].text, "pack vanished");

    EXPECT_TRUE(Log::Contains("lost a"));
    EXPECT_FALSE(Log::Contains("[warning]")); // the level is not part of the text
    // Three of the four lines hold "pack"; "raw write" does not.
    EXPECT_EQ(Log::Count("pack"), 3u);
    EXPECT_EQ(Log::Count("absent"), 0u);

    Log::Clear();
    EXPECT_TRUE(Log::Entries().empty());
    EXPECT_FALSE(Log::Contains("pack"));
}

TEST_F(LogTest, StderrLinesCarryOnlyTheLevelAndText) {
    // The fixture has switched stderr off, so it must be switched on for the capture to receive
    // anything. It goes off again before "silent", which must be missing from the captured text.
    Log::SetStderrEnabled(true);
    ::testing::internal::CaptureStderr();
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    Log::SetStderrEnabled(false);
    Log::Info("silent");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[info] one\n[warning] two\n[error] three\n");
    EXPECT_TRUE(Log::Contains("silent")); // memory keeps lines while stderr is off
}

TEST_F(LogTest, KeepsOnlyTheNewestLines) {
    const std::size_t total = Log::MaxEntries + 5;
    for (std::size_t i = 0; i < total; ++i) Log::Info("line " + std::to_string(i));
    const auto& entries = Log::Entries();
    ASSERT_EQ(entries.size(), Log::MaxEntries);
    EXPECT_EQ(entries.front().text, "line 5");
    EXPECT_EQ(entries.back().text, "line " + std::to_string(total - 1));
}

// ---------------------------------------------------------------- FileIO

class FileIOTest : public ::testing::Test {
protected:
    // Must be declared before file, whose initialiser calls folder.Path(); members are initialised
    // in order of declaration.
    TempFolder folder;
    fs::path file = folder.Path() / "save.json";
};

TEST_F(FileIOTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    WriteRaw(file, "old contents");
    // The explicit length of 10 keeps the NUL in the middle; without it the string would end after
    // "new".
    const std::string bytes("new\0bytes\n", 10);
    // These file functions report success as nullopt and failure as a message.
    EXPECT_EQ(WriteFileAtomically(file, bytes), std::nullopt);
    EXPECT_EQ(ReadRaw(file), bytes);
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"save.json"});

    // Empty contents are a valid write and must replace the earlier bytes, not be skipped.
    EXPECT_EQ(WriteFileAtomically(file, ""), std::nullopt);
    EXPECT_EQ(ReadRaw(file), "");
}

TEST_F(FileIOTest, AtomicWriteFailingMidwayLeavesTheOldFile) {
    WriteRaw(file, "old contents");
    // A file size limit makes write() fail part way through, as a full disk would.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, write() returns an error that the code under test can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, so the process may raise it again without extra rights. At
    // 4096 bytes it is far below the 100000 written next.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = WriteFileAtomically(file, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit and the handler are restored before any check, since a failing ASSERT returns at
    // once and would leave them in force for later tests.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, ::testing::HasSubstr(file.string()));
    EXPECT_EQ(ReadRaw(file), "old contents");
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"save.json"});
}

TEST_F(FileIOTest, AtomicWriteOverAFolderFailsAndCleansUp) {
    // The target is itself a folder with something in it, which a regular file cannot replace. The
    // listing at the end also shows that no temporary was left beside it.
    fs::create_directories(file / "inside");
    const auto error = WriteFileAtomically(file, "bytes");
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, ::testing::HasSubstr(file.string()));
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(Listing(folder.Path()), std::set<std::string>{"save.json"});
}

TEST_F(FileIOTest, AtomicWriteUnderARegularFileFails) {
    WriteRaw(folder.Path() / "blocker", "x");
    // The parent of this path is a regular file, so nothing can be created there. The message must
    // still name the path the caller asked for.
    const fs::path target = folder.Path() / "blocker" / "save.json";
    const auto error = WriteFileAtomically(target, "bytes");
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, ::testing::HasSubstr(target.string()));
    EXPECT_EQ(ReadRaw(folder.Path() / "blocker"), "x");
}

TEST_F(FileIOTest, ReadWholeFileReadsBytesOrExplainsAndKeepsOutput) {
    // A NUL and a byte that is not valid UTF-8 show that reading neither stops early nor converts
    // text.
    const std::string bytes("a\0b\xff", 4);
    WriteRaw(file, bytes);
    std::string out = "stale";
    EXPECT_EQ(ReadWholeFile(file, out), std::nullopt);
    EXPECT_EQ(out, bytes);

    struct Case {
        const char* name;
        fs::path path;
    };
    const fs::path big = folder.Path() / "big.bin";
    WriteRaw(big, "");
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(big, MaxReadFileBytes + 1); // sparse: no real 64 MiB written
    const Case failures[] = {{"missing", folder.Path() / "missing.json"}, {"folder", folder.Path()}, {"too big", big}};
    for (const Case& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Set again for each case, so that a reader which clears or partly fills the output before
        // failing is caught.
        out = "kept";
        const auto error = ReadWholeFile(failure.path, out);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, ::testing::HasSubstr(failure.path.string()));
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(FileIOTest, SetFileAsideKeepsEveryEarlierCopyUpToTheBound) {
    // Names the nth copy: 0 gives "save.json.bad", 1 gives "save.json.bad.1", and so on up to
    // MaxFilesSetAside - 1.
    const auto copy = [&](int n) { return folder.Path() / ("save.json.bad" + (n ? "." + std::to_string(n) : "")); };
    for (int n = 0; n < MaxFilesSetAside; ++n) {
        WriteRaw(file, "damage " + std::to_string(n));
        EXPECT_EQ(SetFileAside(file, ".bad"), copy(n));
        EXPECT_FALSE(fs::exists(file));
    }
    // Read back only after the last move, so a later copy that replaced an earlier one would be
    // noticed.
    for (int n = 0; n < MaxFilesSetAside; ++n) EXPECT_EQ(ReadRaw(copy(n)), "damage " + std::to_string(n));

    WriteRaw(file, "one too many");
    EXPECT_EQ(SetFileAside(file, ".bad"), std::nullopt) << "every name is taken";
    EXPECT_EQ(ReadRaw(file), "one too many") << "the file stays where it was";
    EXPECT_EQ(ReadRaw(copy(0)), "damage 0");

    fs::remove(file);
    EXPECT_EQ(SetFileAside(file, ".bad"), std::nullopt); // nothing to move
    WriteRaw(file, "x");
    // With an empty suffix the new name would be the file's own, so there is nowhere to move it.
    EXPECT_EQ(SetFileAside(file, ""), std::nullopt);
}

// Opening a fifo normally blocks until a writer appears, and /dev/zero never reaches an end, so
// the type has to be checked before any reading. /dev/null would otherwise pass for an empty file.
TEST_F(FileIOTest, ReadingAFifoOrADeviceIsRefusedWithoutWaiting) {
    const fs::path fifo = folder.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero"), fs::path("/dev/null")}) {
        std::string out = "kept";
        const auto error = ReadWholeFile(path, out);
        ASSERT_TRUE(error.has_value()) << path;
        EXPECT_THAT(*error, ::testing::HasSubstr("not a regular file")) << path;
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(FileIOTest, StaleTemporariesOfDeadWritersAreRemoved) {
    // A pid far above any pid_max is no live process; pid 1 always is.
    const std::string dead = "prefs.json.tmp.2147483600.0", live = "PersistentData.data.tmp.1.3";
    for (const char* name : {"prefs.json.tmp.2147483600.0", "PersistentData.data.tmp.1.3", "notes.tmp.x.1",
                             "prefs.json", "prefs.json.tmp.2147483600"})
        WriteRaw(folder.Path() / name, "x");
    // A name carrying the caller's own pid is also removed, although that process is alive, so the
    // caller must not still need such a file when it cleans up.
    WriteRaw(folder.Path() / ("PersistentData.data.tmp." + std::to_string(::getpid()) + ".0"), "ours");
    const auto removed = RemoveStaleTemporaries(folder.Path());
    // The two are the dead writer's file and our own. The others stay: pid 1 is alive, "x" is not
    // a pid, "prefs.json" is no temporary, and the last name lacks the number after the pid.
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(fs::exists(folder.Path() / dead));
    EXPECT_FALSE(fs::exists(folder.Path() / ("PersistentData.data.tmp." + std::to_string(::getpid()) + ".0")));
    for (const char* kept : {"PersistentData.data.tmp.1.3", "notes.tmp.x.1", "prefs.json", "prefs.json.tmp.2147483600"})
        EXPECT_TRUE(fs::exists(folder.Path() / kept)) << kept;
}

// ---------------------------------------------------------------- PreferenceStore

class PreferenceStoreTest : public QuietLog {
protected:
    TempFolder folder;
    fs::path file = folder.Path() / "prefs.json";
    // The first name a damaged preference file is moved to; later copies add ".1", ".2" and so on.
    fs::path badFile = folder.Path() / "prefs.json.bad";
};

TEST_F(PreferenceStoreTest, RoundTripsThroughTheFile) {
    {
        // The scope ends this store before the file is opened again, so the values below can only
        // come from disk.
        PreferenceStore store(file);
        EXPECT_FALSE(store.IsDirty());
        store.SetInt("coins", 1234);
        store.SetInt("max", INT_MAX);
        store.SetInt("min", INT_MIN);
        store.SetFloat("volume", 0.1f);
        // The smallest and largest floats and the int limits show that the text form loses
        // nothing; the checks below compare exactly, without a tolerance.
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        store.SetFloat("big", -std::numeric_limits<float>::max());
        store.SetString("name", "Grey \"Fang\" \u00e9\n");
        store.SetString("empty", "");
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.IsDirty());
    }
    const PreferenceStore loaded(file);
    EXPECT_FALSE(loaded.IsDirty());
    EXPECT_EQ(loaded.GetInt("coins"), 1234);
    EXPECT_EQ(loaded.GetInt("max"), INT_MAX);
    EXPECT_EQ(loaded.GetInt("min"), INT_MIN);
    EXPECT_EQ(loaded.GetFloat("volume"), 0.1f);
    EXPECT_EQ(loaded.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(loaded.GetFloat("big"), -std::numeric_limits<float>::max());
    EXPECT_EQ(loaded.GetString("name"), "Grey \"Fang\" \u00e9\n");
    EXPECT_TRUE(loaded.HasKey("empty"));
    // A stored empty string is a value, so the default must not take its place.
    EXPECT_EQ(loaded.GetString("empty", "default"), "");
    EXPECT_EQ(loaded.GetInt("unset", -7), -7);
    // An ordinary load logs nothing that names the file.
    EXPECT_FALSE(Log::Contains("prefs.json"));
}

TEST_F(PreferenceStoreTest, FileIsTheThreeMemberJsonSortedByKey) {
    PreferenceStore first(file);
    first.SetInt("b", 2);
    first.SetInt("a", 1);
    first.SetFloat("speed", 0.1f);
    first.SetString("name", "Ash");
    ASSERT_TRUE(first.Save());
    const std::string text = ReadRaw(file);

    const auto json = nlohmann::json::parse(text);
    // This also checks the digits: 0.1f widened to double is about 0.100000001490116, which is not
    // equal to the 0.1 parsed here.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"int":{"a":1,"b":2},"float":{"speed":0.1},"string":{"name":"Ash"}})"));
    // The comparison of parsed JSON ignores member order, so order is checked on the text. The
    // order is int, float, string, not alphabetical; only the keys inside a member are sorted.
    EXPECT_LT(text.find("\"int\""), text.find("\"float\""));
    EXPECT_LT(text.find("\"float\""), text.find("\"string\""));
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("0.1000"))); // shortest form of the float

    // The same contents set in another order give the same bytes.
    const fs::path other = folder.Path() / "other.json";
    PreferenceStore second(other);
    second.SetString("name", "Ash");
    second.SetFloat("speed", 0.1f);
    second.SetInt("a", 1);
    second.SetInt("b", 2);
    ASSERT_TRUE(second.Save());
    EXPECT_EQ(ReadRaw(other), text);

    PreferenceStore empty(folder.Path() / "empty.json");
    ASSERT_TRUE(empty.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(empty.File())),
              nlohmann::json::parse(R"({"int":{},"float":{},"string":{}})"));
}

TEST_F(PreferenceStoreTest, ReadsAHandWrittenFile) {
    // Members come in a different order from the one the store writes, a whole number stands for a
    // float, and a null float counts as unset rather than as damage.
    WriteRaw(file, R"({
        "string": {"pack": "wolves"},
        "int": {"level": 3, "top": 2147483647, "bottom": -2147483648},
        "float": {"sensitivity": 1.5, "whole": 2, "skipped": null}
    })");
    const PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("level"), 3);
    EXPECT_EQ(store.GetInt("top"), INT_MAX);
    EXPECT_EQ(store.GetInt("bottom"), INT_MIN);
    EXPECT_EQ(store.GetFloat("sensitivity"), 1.5f);
    EXPECT_EQ(store.GetFloat("whole"), 2.f);
    EXPECT_FALSE(store.HasKey("skipped"));
    EXPECT_EQ(store.GetString("pack"), "wolves");
    EXPECT_FALSE(store.IsDirty());
    EXPECT_TRUE(fs::exists(file));

    // An unknown member is mentioned in the log by name, but the file stays in place and its known
    // members load.
    WriteRaw(file, R"({"int": {"only": 1}, "future": {"x": true}})"); // members may be missing or unknown
    const PreferenceStore partial(file);
    EXPECT_EQ(partial.GetInt("only"), 1);
    EXPECT_FALSE(fs::exists(badFile));
    EXPECT_TRUE(Log::Contains("future"));
}

struct MalformedCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string because some cases are built at run time from 100000 repeated brackets.
    std::string contents;
    const char* problem; // a fragment the warning must hold
};

// Adds only the parameter interface, because PreferenceStoreTest already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class MalformedPreferencesTest : public PreferenceStoreTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedPreferencesTest, IsSetAsideAndTheStoreStartsEmpty) {
    const MalformedCase& c = GetParam();
    // The plain ".bad" name is taken beforehand, so the damaged file has to move on to ".bad.1".
    WriteRaw(badFile, "an older bad file");
    WriteRaw(file, c.contents);

    PreferenceStore store(file);
    // Some cases hold a readable "a" before the damage. Nothing from a rejected file may be kept,
    // not even its good part.
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.IsDirty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadRaw(badFile), "an older bad file") << "an earlier copy is kept";
    // The += adds text without a path separator, and it works on a copy, so badFile itself does
    // not change.
    EXPECT_EQ(ReadRaw(fs::path(badFile) += ".1"), c.contents);

    ASSERT_EQ(Log::Entries().size(), 1u);
    const LogEntry& warning = Log::Entries().front();
    EXPECT_EQ(warning.level, LogLevel::Warning);
    EXPECT_THAT(warning.text, ::testing::HasSubstr(file.string()));
    EXPECT_THAT(warning.text, ::testing::HasSubstr(badFile.string() + ".1"));
    EXPECT_THAT(warning.text, ::testing::HasSubstr(c.problem));

    // After the move the store works as usual and can save to the original path.
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(file).GetInt("a"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedPreferencesTest,
    ::testing::Values(
        MalformedCase{"cut_short", R"({"int": {"a": 1})", "at 1:17: JSON syntax error"},
        MalformedCase{"empty", "", "at 1:1: JSON syntax error"},
        MalformedCase{"bad_utf8", "{\"string\": {\"a\": \"\xff\"}}", "JSON syntax error"},
        MalformedCase{"number_overflow", "{\"float\":\n {\"a\": 1e400}}", "at 2:8: JSON value out of range"},
        MalformedCase{"deep_value", "{\"int\": {\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}}",
                      "nested deeper than"},
        MalformedCase{"deep_member", "{\"future\": " + std::string(100000, '{') + std::string(100000, '}') + "}",
                      "nested deeper than"},
        MalformedCase{"int_is_list", R"({"int": {"a": [1, 2]}})", "/int/a is an array, not an integer"},
        MalformedCase{"top_level_array", R"([{"int": {"a": 1}}])", "not an object"},
        MalformedCase{"member_not_object", R"({"int": [1]})", "\"/int\" is array"},
        MalformedCase{"int_fraction", R"({"int": {"a": 1.5}})", "/int/a"},
        MalformedCase{"int_as_text", R"({"int": {"a": "1"}})", "not an integer"},
        MalformedCase{"int_above_range", R"({"int": {"a": 2147483648}})", "outside the 32-bit"},
        MalformedCase{"int_below_range", R"({"int": {"a": -2147483649}})", "outside the 32-bit"},
        MalformedCase{"int_huge_unsigned", R"({"int": {"a": 18446744073709551615}})", "outside the 32-bit"},
        MalformedCase{"float_as_text", R"({"float": {"a": "fast"}})", "/float/a"},
        MalformedCase{"float_out_of_range", R"({"float": {"a": 1e39}})", "outside the float range"},
        MalformedCase{"string_as_number", R"({"string": {"a": 5}})", "/string/a"},
        MalformedCase{"key_under_two_types", R"({"int": {"a": 1}, "string": {"a": "x"}})", "under both"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder cannot be read as preferences, yet it is moved away in the same manner as a damaged
// file, with one log line naming it.
TEST_F(PreferenceStoreTest, AFolderInPlaceOfTheFileIsSetAside) {
    fs::create_directories(file);
    const PreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(fs::is_directory(badFile));
    EXPECT_EQ(Log::Count(file.string()), 1u);
}

TEST_F(PreferenceStoreTest, AnUnusableFileThatCannotBeSetAsideIsNeverWrittenOver) {
    WriteRaw(badFile, "copy 0");
    // Together with ".bad" itself this takes every name SetFileAside may use, so the damaged file
    // has to stay where it is.
    for (int n = 1; n < MaxFilesSetAside; ++n) WriteRaw(fs::path(badFile) += "." + std::to_string(n), "copy");
    WriteRaw(file, "{ damaged");
    PreferenceStore store(file);
    EXPECT_THAT(Log::Entries().front().text, ::testing::HasSubstr("could not set it aside"));
    store.SetInt("a", 1);
    EXPECT_FALSE(store.Save());
    // The second failing save must not log again; the count below stays at one.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.SaveFailed());
    EXPECT_TRUE(store.IsDirty());
    // Saving here would destroy the only copy of the damaged data, so the store refuses and keeps
    // its changes in memory.
    EXPECT_EQ(ReadRaw(file), "{ damaged");
    EXPECT_EQ(Log::Count("saving preferences failed"), 1u) << "one line for a run of failures";
}

TEST_F(PreferenceStoreTest, WrittenFileKeepsItsLayout) {
    PreferenceStore store(file);
    store.SetInt("b", -2);
    store.SetInt("a", 1);
    store.SetFloat("f", 0.1f);
    store.SetFloat("nan", std::nanf(""));
    store.SetString("s\"q", "x\ny");
    // Compares the full text, which fixes the two-space indent, the sorted keys, the escapes and
    // the final newline. NaN has no JSON form and becomes null; an empty member stays on one line
    // as {}.
    EXPECT_EQ(store.ToJson(), "{\n  \"int\": {\n    \"a\": 1,\n    \"b\": -2\n  },\n  \"float\": {\n    \"f\": 0.1,\n"
                              "    \"nan\": null\n  },\n  \"string\": {\n    \"s\\\"q\": \"x\\ny\"\n  }\n}\n");
    EXPECT_EQ(PreferenceStore().ToJson(), "{\n  \"int\": {},\n  \"float\": {},\n  \"string\": {}\n}\n");
}

TEST_F(PreferenceStoreTest, AKeyHoldsOneType) {
    PreferenceStore store(file);
    store.SetInt("k", 1);
    // Setting a key with another type replaces the old entry. Reading it as the old type then
    // gives the default, with no conversion: "k" goes from 1 to 2.5 to "three".
    store.SetFloat("k", 2.5f);
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetFloat("k"), 2.5f);
    store.SetString("k", "three");
    EXPECT_EQ(store.GetFloat("k", -1.f), -1.f);
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "three");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadRaw(file)),
              nlohmann::json::parse(R"({"int":{},"float":{},"string":{"k":"three"}})"));

    store.SetInt("n", 5);
    EXPECT_EQ(store.GetString("n", "none"), "none");
    EXPECT_EQ(store.GetFloat("n", -1.f), -1.f);
    EXPECT_TRUE(store.HasKey("n"));
    store.DeleteKey("n");
    EXPECT_FALSE(store.HasKey("n"));
    EXPECT_EQ(store.GetInt("n", -1), -1);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("k"));
}

TEST_F(PreferenceStoreTest, DirtyOnlyAfterARealChange) {
    PreferenceStore store(file);
    store.SetInt("i", 1);
    store.SetFloat("f", 0.f);
    store.SetString("s", "x");
    ASSERT_TRUE(store.IsDirty());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.IsDirty());

    store.SetInt("i", 1);
    store.SetFloat("f", 0.f);
    store.SetString("s", "x");
    store.DeleteKey("missing");
    EXPECT_FALSE(store.IsDirty()) << "setting the held value is no change";

    // Each change alone must mark a freshly loaded store as dirty. The -0.f case matters because
    // -0.f == 0.f is true, so a plain comparison would miss it, and SetInt("f", 0) changes only
    // the type.
    const std::function<void(PreferenceStore&)> changes[] = {
        [](PreferenceStore& s) { s.SetInt("i", 2); },
        [](PreferenceStore& s) { s.SetFloat("f", -0.f); }, // a different value in the file
        [](PreferenceStore& s) { s.SetInt("f", 0); },      // same number, other type
        [](PreferenceStore& s) { s.SetString("s", "y"); },
        [](PreferenceStore& s) { s.DeleteKey("i"); },
        [](PreferenceStore& s) { s.DeleteAll(); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Loaded again from the saved file each time, so one change cannot hide the effect of the
        // next.
        PreferenceStore copy = PreferenceStore(file);
        ASSERT_FALSE(copy.IsDirty());
        changes[i](copy);
        EXPECT_TRUE(copy.IsDirty()) << "change " << i;
    }

    PreferenceStore empty;
    // Deleting everything from an empty store changes nothing, so it stays clean.
    empty.DeleteAll();
    EXPECT_FALSE(empty.IsDirty());
}

TEST_F(PreferenceStoreTest, FailedSaveKeepsDataAndStaysDirty) {
    WriteRaw(folder.Path() / "blocker", "a regular file");
    // Using a regular file as the parent makes the save fail even for root, whom folder
    // permissions would not stop.
    const fs::path unwritable = folder.Path() / "blocker" / "prefs.json";
    PreferenceStore store(unwritable);
    store.SetInt("coins", 10);

    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.IsDirty());
    EXPECT_EQ(store.GetInt("coins"), 10);
    // Guards the back() calls below, which are undefined on an empty list.
    ASSERT_FALSE(Log::Entries().empty());
    EXPECT_EQ(Log::Entries().back().level, LogLevel::Error);
    EXPECT_THAT(Log::Entries().back().text, ::testing::HasSubstr(unwritable.string()));
    EXPECT_EQ(ReadRaw(folder.Path() / "blocker"), "a regular file");
}

TEST_F(PreferenceStoreTest, NonFiniteFloatsSaveAsNullAndReadBackAsDefault) {
    PreferenceStore store(file);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("inf", std::numeric_limits<float>::infinity());
    store.SetFloat("-inf", -std::numeric_limits<float>::infinity());
    store.SetFloat("fine", 1.5f);
    ASSERT_TRUE(store.Save());

    const auto json = nlohmann::json::parse(ReadRaw(file)); // throws on invalid JSON
    EXPECT_TRUE(json["float"]["nan"].is_null());
    EXPECT_TRUE(json["float"]["inf"].is_null());

    const PreferenceStore loaded(file);
    // Saved as null, the key is gone after loading, so the getters return the caller's default and
    // the file does not count as damaged.
    EXPECT_FALSE(loaded.HasKey("nan"));
    EXPECT_EQ(loaded.GetFloat("inf", 7.f), 7.f);
    EXPECT_EQ(loaded.GetFloat("-inf", 7.f), 7.f);
    EXPECT_EQ(loaded.GetFloat("fine"), 1.5f);
    EXPECT_FALSE(fs::exists(badFile));
}

TEST_F(PreferenceStoreTest, TextThatIsNotUtf8StillSaves) {
    PreferenceStore store(file);
    // The byte 0xff cannot occur in UTF-8. Saving replaces it with U+FFFD, in keys as well as
    // values, so the file stays valid JSON and can be loaded again.
    store.SetString("name", "ok\xff");
    store.SetString("key\xfe", "v");
    ASSERT_TRUE(store.Save());
    const PreferenceStore loaded(file);
    EXPECT_EQ(loaded.GetString("name"), "ok\xef\xbf\xbd"); // U+FFFD
    EXPECT_EQ(loaded.GetString("key\xef\xbf\xbd"), "v");
}

TEST_F(PreferenceStoreTest, MemoryOnlyStoreSavesNothing) {
    // Without a path, Save succeeds and clears the dirty flag but has no file to write; the values
    // stay in memory.
    PreferenceStore store;
    EXPECT_TRUE(store.File().empty());
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.IsDirty());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_TRUE(Log::Entries().empty());
}

// ---------------------------------------------------------------- DataFolder

TEST(DataFolderTest, ResolvesInOrderOfPrecedence) {
    using Env = std::map<std::string, std::string>;
    const Env all = {{"PACKHUNT_DATA_DIR", "/env/dir"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/wolf"}};
    struct Case {
        const char* name;
        std::optional<std::string> commandLine;
        Env env;
        fs::path expected;
    };
    // The command line and PACKHUNT_DATA_DIR are used exactly as given, while XDG_DATA_HOME gets
    // "packhunt" added and HOME gets ".local/share/packhunt". An empty value counts as unset and a
    // relative XDG_DATA_HOME is skipped, so the search moves on to the next source. With nothing
    // usable, the result is the relative folder "packhunt-data".
    const Case cases[] = {
        {"command line first", "/cli/dir", all, "/cli/dir"},
        {"relative command line kept", "data", all, "data"},
        {"empty command line is unset", "", all, "/env/dir"},
        {"environment next", std::nullopt, all, "/env/dir"},
        {"empty variable is unset", std::nullopt, {{"PACKHUNT_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/packhunt"},
        {"xdg", std::nullopt, {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/wolf"}}, "/xdg/packhunt"},
        {"relative xdg ignored", std::nullopt, {{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/wolf"}},
         "/home/wolf/.local/share/packhunt"},
        {"empty xdg", std::nullopt, {{"XDG_DATA_HOME", ""}, {"HOME", "/home/wolf"}}, "/home/wolf/.local/share/packhunt"},
        {"home", std::nullopt, {{"HOME", "/home/wolf"}}, "/home/wolf/.local/share/packhunt"},
        {"nothing", std::nullopt, {{"HOME", ""}}, "packhunt-data"},
    };
    for (const Case& c : cases) {
        // Stands in for the real environment, so the cases do not depend on the machine. Like
        // getenv it returns null for a missing name and an empty string for an empty variable; the
        // pointers stay valid because the case outlives the call.
        const auto getenv = [&c](const char* name) -> const char* {
            const auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ResolveDataFolder(c.commandLine, getenv), c.expected) << c.name;
    }
    // Without a lookup function the result depends on the machine, so only its not being empty is
    // checked.
    EXPECT_FALSE(ResolveDataFolder(std::nullopt).empty());
}

TEST(DataFolderTest, EnsureFolderCreatesParentsAndNamesTheFolderOnFailure) {
    TempFolder folder;
    const fs::path nested = folder.Path() / "a" / "b" / "packhunt";
    EXPECT_EQ(EnsureFolder(nested), std::nullopt);
    EXPECT_TRUE(fs::is_directory(nested));
    // A folder that already exists is a success, so callers may repeat the call.
    EXPECT_EQ(EnsureFolder(nested), std::nullopt);

    WriteRaw(folder.Path() / "file", "x");
    // Two ways to fail: the path is itself a regular file, or one of its parents is.
    for (const fs::path& blocked : {folder.Path() / "file", folder.Path() / "file" / "sub"}) {
        const auto error = EnsureFolder(blocked);
        ASSERT_TRUE(error.has_value()) << blocked;
        EXPECT_THAT(*error, ::testing::HasSubstr(blocked.string()));
    }
}

// ---------------------------------------------------------------- Random

namespace {
// A mix of every kind of draw, to compare generators.
std::vector<double> Draws(Random& random) {
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) {
        values.push_back(random.Range(-50, 50));
        values.push_back(random.Range(-2.f, 3.f));
        values.push_back(random.Value());
        const glm::vec3 p = random.InsideUnitSphere();
        values.insert(values.end(), {p.x, p.y, p.z});
        const glm::vec2 c = random.InsideUnitCircle();
        values.insert(values.end(), {c.x, c.y});
        const glm::vec3 s = random.OnUnitSphere();
        values.insert(values.end(), {s.x, s.y, s.z});
        // Dropping 12 bits leaves 52, which a double holds exactly. All 64 would be rounded, and
        // two different outputs could then compare equal.
        values.push_back(static_cast<double>(random.NextU64() >> 12));
    }
    return values;
}
} // namespace

TEST(RandomTest, ASeedGivesOneSequence) {
    Random a(42), b(42), c(43);
    const auto first = Draws(a);
    EXPECT_EQ(first, Draws(b));
    EXPECT_NE(first, Draws(c));
    // This generator has already made many draws, so matching the first run shows that Seed resets
    // its whole state.
    a.Seed(42);
    EXPECT_EQ(Draws(a), first);
}

TEST(RandomTest, SequenceIsFixedAcrossPlatforms) {
    // The engine is the standard's mt19937_64: its 10000th output for the default seed is specified.
    Random standard(5489);
    // Skips 9999 outputs, so the next one is the 10000th.
    for (int i = 0; i < 9999; ++i) standard.NextU64();
    EXPECT_EQ(standard.NextU64(), 9981545732273789042ull);

    // The distributions are ours; these values hold on every standard library.
    Random random(7);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(random.Range(0, 100));
    EXPECT_THAT(ints, ::testing::ElementsAre(15, 50, 78, 46, 21, 28, 9, 18));
    // Depends on the eight integer draws above, which have already moved the engine on.
    EXPECT_FLOAT_EQ(random.Range(10.f, 20.f), 12.5715809f);
}

TEST(RandomTest, IntegerRangesExcludeTheUpperBound) {
    struct Case {
        int min, max;
    };
    // The cases include a single possible value, both ends of int, and a width of 4294967295 that
    // does not fit an int.
    const Case cases[] = {{0, 1}, {-3, 3}, {-5, -4}, {INT_MAX - 1, INT_MAX}, {INT_MIN, INT_MIN + 2}, {INT_MIN, INT_MAX}};
    Random random(1);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int value = random.Range(c.min, c.max);
            ASSERT_GE(value, c.min) << c.min << ".." << c.max;
            ASSERT_LT(value, c.max) << c.min << ".." << c.max;
            seen.insert(value);
        }
        // Widened before subtracting, since INT_MAX - INT_MIN overflows an int.
        const long long span = static_cast<long long>(c.max) - c.min;
        // Only the narrow ranges can be expected to show every value in 2000 draws; -3..3 has the
        // six values -3 to 2.
        if (span <= 6) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(span)) << "every value of " << c.min << ".." << c.max;
        }
    }
    // An empty or reversed range returns the first argument, even for the widest reversed pair.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 2), 5);
    EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomTest, FloatRangesIncludeBothBoundsAndAcceptSwappedOnes) {
    struct Case {
        float a, b;
    };
    const float big = std::numeric_limits<float>::max();
    // From -big to big the width overflows a float to infinity, hence the isfinite check. The last
    // pair are neighbouring floats, so only the two bounds themselves are valid results.
    const Case cases[] = {{0.f, 1.f}, {-2.5f, 7.f}, {5.f, 1.f}, {-big, big}, {1.f, std::nextafter(1.f, 2.f)}};
    Random random(2);
    for (const Case& c : cases) {
        const float low = std::min(c.a, c.b), high = std::max(c.a, c.b);
        for (int i = 0; i < 2000; ++i) {
            const float value = random.Range(c.a, c.b);
            ASSERT_TRUE(std::isfinite(value));
            ASSERT_GE(value, low);
            // The upper bound is allowed here, unlike in the integer version, but the test does
            // not require it to be drawn.
            ASSERT_LE(value, high);
        }
    }
    EXPECT_EQ(random.Range(2.f, 2.f), 2.f);
    for (int i = 0; i < 2000; ++i) {
        const float value = random.Value();
        ASSERT_GE(value, 0.f);
        ASSERT_LE(value, 1.f);
    }
}

TEST(RandomTest, PointsLieInsideOrOnTheUnitShapes) {
    Random random(3);
    for (int i = 0; i < 2000; ++i) {
        // No tolerance here: points inside the shapes may not go past length 1 even by rounding.
        // Points on the sphere get 1e-6, because a float vector can rarely have a length of
        // exactly 1.
        ASSERT_LE(glm::length(random.InsideUnitCircle()), 1.f);
        ASSERT_LE(glm::length(random.InsideUnitSphere()), 1.f);
        ASSERT_NEAR(glm::length(random.OnUnitSphere()), 1.f, 1e-6f);
    }
}
