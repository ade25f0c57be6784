// The player's own files as the executable meets them: damaged, of the wrong kind, left half-written by a killed
// run, or impossible to replace. Nothing the player had is lost, and a run that could not save says so.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "animals/PredatorAnimal.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/FileIO.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRecords.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

namespace fs = std::filesystem;
using test::Quote;

constexpr const char* kTutorialDone = R"({"int": {"tutorial": 0}})";

test::ExecutableRun Play(const test::TempDir& data, const test::TempDir& scratch, const std::string& more = {}) {
    return test::RunExecutable("--data-dir " + Quote(data.path()) + " --seconds 2 " + more, scratch.path());
}

struct DamagedFile {
    const char* name;
    const char* file;  // in the data folder
    void (*make)(const fs::path&);
};

// Each damaged file is set aside next to an earlier copy, the game starts from the defaults and saves anew, and
// the next two runs start cleanly from what was saved.
TEST(PlayerFiles, DamagedFilesAreSetAsideBesideEarlierCopiesAndTheGameStarts) {
    const DamagedFile cases[] = {
        {"prefsNestedDeep", "prefs.json",
         [](const fs::path& p) {
             test::WriteFile(p, R"({"int": {"meat": )" + std::string(100000, '[') + std::string(100000, ']') + "}}");
         }},
        {"prefsNumberTooLarge", "prefs.json", [](const fs::path& p) { test::WriteFile(p, R"({"int": {"meat": 1e400}})"); }},
        {"prefsFifo", "prefs.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"saveFifo", "PersistentData.data", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"saveFolder", "PersistentData.data", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"saveGarbage", "PersistentData.data", [](const fs::path& p) { test::WriteFile(p, "not a save"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data, scratch;
        const fs::path file = data / c.file;
        test::WriteFile(data / (std::string(c.file) + ".bad"), "an earlier damaged copy");
        c.make(file);
        const auto kind = fs::symlink_status(file).type();

        const test::ExecutableRun first = Play(data, scratch);
        EXPECT_EQ(first.exitCode, 0) << first.output;
        EXPECT_NE(first.output.find(c.file), std::string::npos) << first.output;
        EXPECT_EQ(test::ReadFile(data / (std::string(c.file) + ".bad")), "an earlier damaged copy");
        EXPECT_EQ(fs::symlink_status(data / (std::string(c.file) + ".bad.1")).type(), kind) << "the damaged one is kept";
        EXPECT_TRUE(fs::is_regular_file(file)) << "a fresh file is saved";
        for (int run = 0; run < 2; ++run) {
            const test::ExecutableRun next = Play(data, scratch);
            EXPECT_EQ(next.exitCode, 0) << next.output;
            EXPECT_EQ(next.output.find("unusable"), std::string::npos) << next.output;
            EXPECT_FALSE(fs::exists(data / (std::string(c.file) + ".bad.2")));
        }
    }
}

// With every name for a copy taken, the damaged file stays where it is, untouched, and the run exits 4.
TEST(PlayerFiles, ADamagedFileThatCannotBeSetAsideIsKeptAndTheRunExitsFour) {
    for (const char* name : {"prefs.json", "PersistentData.data"}) {
        SCOPED_TRACE(name);
        test::TempDir data, scratch;
        test::WriteFile(data / "prefs.json", kTutorialDone);
        for (int n = 0; n < engine::MaxFilesSetAside; ++n)
            test::WriteFile(data / (std::string(name) + ".bad" + (n ? "." + std::to_string(n) : "")), "copy");
        test::WriteFile(data / name, "{ damaged");
        for (int run = 0; run < 2; ++run) {
            const test::ExecutableRun r = Play(data, scratch);
            EXPECT_EQ(r.exitCode, 4) << r.output;
            EXPECT_NE(r.output.find("could not save everything"), std::string::npos) << r.output;
            EXPECT_EQ(test::ReadFile(data / name), "{ damaged");
        }
    }
}

TEST(PlayerFiles, TemporariesOfAKilledSaveAreRemovedAtStart) {
    test::TempDir data, scratch;
    ASSERT_EQ(Play(data, scratch).exitCode, 0);
    const std::string saved = test::ReadFile(data / "PersistentData.data");
    // What a run killed between writing and renaming leaves: pids far above any pid_max are no live process.
    test::WriteFile(data / "PersistentData.data.tmp.2147483600.0", saved.substr(0, saved.size() / 2));
    test::WriteFile(data / "prefs.json.tmp.2147483601.4", "{");
    const test::ExecutableRun r = Play(data, scratch);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("left by an interrupted save"), std::string::npos) << r.output;
    for (const auto& entry : fs::directory_iterator(data.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
    EXPECT_EQ(test::ReadFile(data / "PersistentData.data"), saved);
}

// A save whose pack holds eight entries (duplicates, an unknown kind) gives a pack of the first four kinds,
// run after run; the repaired pack is what the next save holds.
TEST(PlayerFiles, AnOversizedPackLoadsAsItsFirstFourKinds) {
    test::TempDir data, scratch;
    test::WriteFile(data / "prefs.json", kTutorialDone);
    ASSERT_EQ(Play(data, scratch).exitCode, 0);
    auto decoded = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    ASSERT_TRUE(decoded.data) << decoded.error;
    PersistentData record = *decoded.data;
    auto& cards = record.animalCardDatasList;
    auto unknown = std::make_shared<AnimalCardData>(AnimalCardData{static_cast<AnimalType>(99), 1, true, 0});
    cards.push_back(unknown);
    for (int kind : {0, 1, 2}) cards[kind]->unlocked = true;
    record.currentPackAnimalCardDatasList = {cards[0], cards[1], cards[0], unknown, cards[2], cards[1], cards[3], cards[4]};
    test::WriteFile(data / "PersistentData.data", EncodePersistentData(record));

    const std::vector<AnimalType> expected = {AnimalType::AlphaWolf, AnimalType::PuppyWolf, AnimalType::BlackWolf,
                                              AnimalType::WhiteWolf};
    {
        // In process, as the executable runs it, to count the wolves that the pack is built of.
        auto e = test::MakeEngine({.dataFolder = data.path(), .sdkInitDelay = 0});
        e->scenes().LoadScene("Preloader");
        for (int i = 0; i < 600 && !(GameplayManager2::Instance() && GameplayManager2::Instance()->alreadySettedUpFirstPack);
             ++i)
            e->Step();
        ASSERT_TRUE(GameplayManager2::Instance());
        std::vector<AnimalType> kinds;
        for (const auto& member : GameplayManager2::Instance()->predators) kinds.push_back(member->animalSettings->type);
        EXPECT_EQ(kinds, expected);
        EXPECT_TRUE(engine::Log::Contains("pack member 2 (kind 0) dropped: the pack already has a member of that kind"));
        EXPECT_TRUE(engine::Log::Contains("pack member 3 (kind 99) dropped: unknown animal kind"));
        EXPECT_TRUE(engine::Log::Contains("pack member 7 (kind 4) dropped: the pack holds at most 4 members"));
        EXPECT_TRUE(engine::Log::Contains("collection card 18 (kind 99) dropped: unknown animal kind"));
    }
    for (int run = 0; run < 2; ++run) {
        const test::ExecutableRun r = Play(data, scratch);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        auto saved = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
        ASSERT_TRUE(saved.data) << saved.error;
        std::vector<AnimalType> kinds;
        for (const auto& member : saved.data->currentPackAnimalCardDatasList) kinds.push_back(member->animalType);
        EXPECT_EQ(kinds, expected) << "run " << run;
        EXPECT_EQ(saved.data->animalCardDatasList.size(), 18u) << "the card of the unknown kind is gone";
    }
}

// SIGTERM while a large preferences file is in use ends the run in order, with every key saved.
TEST(PlayerFiles, ATerminatedRunWithManyPreferencesQuitsInOrderAndKeepsThemAll) {
    test::TempDir data, scratch;
    constexpr int kKeys = 200000;
    std::string prefs = R"({"int": {"tutorial": 0)";
    for (int i = 0; i < kKeys; ++i) prefs += ",\"key" + std::to_string(i) + "\": " + std::to_string(i);
    prefs += "}}";
    test::WriteFile(data / "prefs.json", prefs);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string out = (scratch / "output.txt").string();
        ::freopen(out.c_str(), "w", stderr);
        ::execl(PACKHUNT_EXE, PACKHUNT_EXE, "--data-dir", data.path().c_str(), "--realtime", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the run has loaded the preferences and started its frames.
    for (int i = 0; i < 600 && test::ReadFile(scratch / "output.txt").find("sdk: initialisation") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    // A hang guard only: a run that does not end within a minute is killed and fails.
    for (int i = 0; i < 600 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the run did not end after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadFile(scratch / "output.txt");
    const auto saved = nlohmann::json::parse(test::ReadFile(data / "prefs.json"));
    EXPECT_EQ(saved["int"]["key0"], 0);
    EXPECT_EQ(saved["int"]["key199999"], 199999);
    EXPECT_EQ(saved["int"]["tutorial"], 0);
}

}  // namespace
