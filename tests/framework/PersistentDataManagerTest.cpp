// The save file through its manager: defaults, loading, identity, pack operations, failures and damaged files.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRepair.h"
#include "support/TestSupport.h"

namespace {

// Runs the save file through a started engine. Start may be called several times in one test, and
// each call stands for a new launch of the game on whatever the folder holds then.
struct SaveFixture : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<engine::Engine> engine;

    std::filesystem::path file() const { return dir / PersistentDataManager::kFileName; }
    PersistentDataManager& Start() { return Start(dir.path()); }
    // The new engine is built first, then the assignment destroys the old one, and only then is
    // the world loaded. References taken from an earlier Start, to the manager or its record, must
    // not be used after this.
    PersistentDataManager& Start(const std::filesystem::path& folder) {
        engine = test::MakeEngine({.dataFolder = folder, .assetsFolder = test::ManagersOnlyAssetsFolder()});
        engine->scenes().LoadScene("OpenWorld");
        engine->Step();
        return *GameManager::instance->persistentDataManager;
    }
    // Looks the manager up on each call, so it follows the latest Start. A reference kept from an
    // earlier call does not.
    PersistentData& data() { return GameManager::instance->persistentDataManager->persistentData; }
};

TEST_F(SaveFixture, SaveThenLoadKeepsContentIdentityAndPose) {
    auto& pdm = Start();
    auto& cards = data().animalCardDatasList;
    cards[2]->unlocked = true;
    cards[2]->cardsAmount = 7;
    // An index of -1 appends. Adding card 2 before card 0 gives the pack an order different from
    // the collection's, so a load that sorted it would be noticed.
    pdm.AddPackMemberAnimalCardData(cards[2], -1);
    pdm.AddPackMemberAnimalCardData(cards[0], -1);
    data().lastPredatorLeaderPosition = Vector3Serializable(1.5f, -2.f, 1e6f);
    data().lastPredatorLeaderRotation = QuaternionSerializable(0.f, 0.70710677f, 0.f, 0.70710677f);
    data().alreadySavedOneLastPredatorLeaderPosition = true;
    ASSERT_TRUE(pdm.Save());
    std::string bytes = test::ReadFile(file());

    // This second start reads the file just saved. From here on pdm and cards refer to a destroyed
    // engine, so the test goes on with reloaded and d.
    auto& reloaded = Start();
    auto& d = reloaded.persistentData;
    ASSERT_EQ(d.currentPackAnimalCardDatasList.size(), 2u);
    EXPECT_EQ(d.currentPackAnimalCardDatasList[0], d.animalCardDatasList[2]) << "pack entries are the collection's";
    d.animalCardDatasList[2]->level = 5;
    EXPECT_EQ(d.currentPackAnimalCardDatasList[0]->level, 5);
    EXPECT_EQ(d.animalCardDatasList[2]->cardsAmount, 7);
    ASSERT_TRUE(d.lastPredatorLeaderPosition);
    EXPECT_EQ(*d.lastPredatorLeaderPosition, Vector3Serializable(1.5f, -2.f, 1e6f));
    // The two constructors order their values differently: QuaternionSerializable takes x, y, z, w
    // and glm::quat takes w, x, y, z. The saved (0, 0.707, 0, 0.707) therefore appears here as w
    // 0.707, x 0, y 0.707, z 0.
    EXPECT_EQ(d.lastPredatorLeaderRotation->ToQuaternion(), glm::quat(0.70710677f, 0.f, 0.70710677f, 0.f));
    EXPECT_TRUE(d.alreadySavedOneLastPredatorLeaderPosition);
    // Undoes the change made above to prove the shared identity. Otherwise the bytes of the second
    // save would rightly differ.
    d.animalCardDatasList[2]->level = 0;
    ASSERT_TRUE(reloaded.Save());
    EXPECT_EQ(test::ReadFile(file()), bytes) << "an unchanged record saves to the same bytes";
}

TEST_F(SaveFixture, KindsMissingFromAnOlderFileGetLockedRecords) {
    PersistentData old;
    old.soundOn = true;
    // The same pointer goes into both lists, because a pack entry counts as a member only when it
    // is the collection's own record.
    auto deer = std::make_shared<AnimalCardData>(AnimalCardData{AnimalType::Deer, 3, true, 4});
    old.animalCardDatasList = {deer};
    old.currentPackAnimalCardDatasList = {deer};
    test::WriteFile(file(), EncodePersistentData(old));
    Start();
    ASSERT_EQ(data().animalCardDatasList.size(), 18u);
    EXPECT_EQ(data().animalCardDatasList[0]->animalType, AnimalType::Deer);
    EXPECT_EQ(data().animalCardDatasList[0]->level, 3);
    EXPECT_EQ(data().currentPackAnimalCardDatasList.size(), 1u);
    int locked = 0;
    // The loaded deer has level 3 and is not counted. The 18 cards are thus the one from the file,
    // still in first place, and 17 added ones.
    for (auto& c : data().animalCardDatasList)
        if (!c->unlocked && c->level == 0 && c->cardsAmount == 0) ++locked;
    EXPECT_EQ(locked, 17);
}

TEST_F(SaveFixture, EraseGivesAnEmptyRecordWithLockedCardsAndSavesIt) {
    auto& pdm = Start();
    data().animalCardDatasList[0]->unlocked = true;
    pdm.AddPackMemberAnimalCardData(data().animalCardDatasList[0], -1);
    pdm.ErasePersistentData();
    // Erasing is not the same as a first run: there both switches start on, while here they end up
    // off.
    EXPECT_FALSE(data().soundOn);
    EXPECT_FALSE(data().hapticsOn);
    EXPECT_TRUE(data().currentPackAnimalCardDatasList.empty());
    EXPECT_EQ(data().animalCardDatasList.size(), 18u);
    EXPECT_FALSE(data().animalCardDatasList[0]->unlocked);
    // The test calls no Save itself, so a readable file here shows that erasing also writes.
    auto decoded = DecodePersistentData(test::ReadFile(file()));
    ASSERT_TRUE(decoded.data);
    EXPECT_FALSE(decoded.data->soundOn);
}

TEST_F(SaveFixture, PackOperations) {
    auto& pdm = Start();
    auto& c = data().animalCardDatasList;
    auto& pack = data().currentPackAnimalCardDatasList;
    using Cards = std::vector<PersistentDataManager::CardRef>;
    pdm.AddPackMemberAnimalCardData(c[0], -1);
    pdm.AddPackMemberAnimalCardData(c[1], -1);
    // Index 0 inserts in front: [c0, c1] becomes [c2, c0, c1].
    pdm.AddPackMemberAnimalCardData(c[2], 0);
    EXPECT_EQ(pack, (Cards{c[2], c[0], c[1]}));
    pdm.AddPackMemberAnimalCardData(c[3], 3);
    EXPECT_EQ(pack, (Cards{c[2], c[0], c[1], c[3]})) << "an index equal to the count appends";
    // A null card is ignored even though the index is valid, so the pack stays at four.
    pdm.AddPackMemberAnimalCardData(nullptr, 0);
    EXPECT_EQ(pack.size(), 4u);

    pdm.ReplacePackMemberAnimalCardData(c[4], c[0]);
    EXPECT_EQ(pack, (Cards{c[2], c[4], c[1], c[3]})) << "the new card takes the replaced one's place";
    // Card 9 is not in the pack, so card 5 goes to the end as a fifth entry. This operation does
    // not hold the pack to four members; a caller has to check for space first.
    pdm.ReplacePackMemberAnimalCardData(c[5], c[9]);
    EXPECT_EQ(pack, (Cards{c[2], c[4], c[1], c[3], c[5]})) << "replacing a non-member appends";
    // Takes card 5 out again, so that the following steps start from four members and card 5
    // counts as a non-member.
    pack.pop_back();
    pdm.ReplacePackMemberAnimalCardData(c[1], c[1]);
    EXPECT_EQ(pack, (Cards{c[2], c[4], c[1], c[3]})) << "a member replacing itself keeps its place";
    pdm.ReplacePackMemberAnimalCardData(c[5], c[5]);
    EXPECT_EQ(pack, (Cards{c[2], c[4], c[1], c[3]})) << "a non-member replacing itself is appended and removed";

    auto before = &pack;
    // Relocating swaps the places of two members: card 2 leaves place 0 for place 3 and card 3
    // goes the other way, while those between stay put.
    pdm.RelocatePackMemberAnimalCardData(c[2], c[3]);
    EXPECT_EQ(pack, (Cards{c[3], c[4], c[1], c[2]}));
    EXPECT_EQ(before, &pack);
    pdm.RelocatePackMemberAnimalCardData(c[1], c[1]);
    EXPECT_EQ(pack, (Cards{c[3], c[4], c[1], c[2]}));
    pdm.RelocatePackMemberAnimalCardData(c[1], c[9]);
    EXPECT_EQ(pack, (Cards{c[3], c[4], c[1], c[2]})) << "a swap with a non-member changes nothing";
    EXPECT_EQ(pdm.GetAnimalCardData(AnimalType::Deer), c[4]);
    // A kind without a record gives null, so callers have to test the result.
    EXPECT_EQ(pdm.GetAnimalCardData(static_cast<AnimalType>(42)), nullptr);
}

// A write that fails partway leaves the previous file as it was.
TEST_F(SaveFixture, FailedSaveKeepsThePreviousFile) {
    auto& pdm = Start();
    ASSERT_TRUE(pdm.Save());
    std::string previous = test::ReadFile(file());
    // Makes the record differ from the file, so a save that went through in spite of the limit
    // would change the bytes compared below.
    data().hapticsOn = false;

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error instead, and that error is what Save has to
    // handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without privileges. The limit has to be below the size of the save file for the write to
    // fail partway.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are restored. An
    // assertion that left the test in between would leave both in force for the rest of the
    // process.
    bool saved = pdm.Save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(engine::Log::Contains("saving failed"));
    EXPECT_EQ(test::ReadFile(file()), previous);
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), PersistentDataManager::kFileName) << "no temporary file is left";
}

// What a hand edit or another version can leave in a readable file: the pack keeps its first four known kinds,
// each once, and the collection one card per known kind.
TEST(RepairLoadedData, KeepsAPackTheGameCanBuild) {
    const auto card = [](int kind) {
        return std::make_shared<AnimalCardData>(AnimalCardData{static_cast<AnimalType>(kind), 1, true, 0});
    };
    // The kept cards and the kept pack are given as indices into the collection as it was before
    // the repair. The last number is how many lines the repair has to report.
    struct Case {
        const char* name;
        std::vector<int> collection;   // kinds
        std::vector<int> pack;         // indices into the collection
        std::vector<int> keptCards;    // indices into the collection
        std::vector<int> keptPack;     // indices into the collection
        std::size_t lines;
    };
    // In unknownKinds, kinds 99 and -1 go from the collection and their two entries go from the
    // pack, which makes 4 lines. In secondCardOfAKind, cards 1 and 2 are the same kind: card 2 is
    // dropped, and the pack entry that pointed to it now points to card 1, so {2, 0} becomes {1,
    // 0} with a single line.
    const Case cases[] = {
        {"fine", {0, 1, 2, 3, 4}, {2, 0, 1, 3}, {0, 1, 2, 3, 4}, {2, 0, 1, 3}, 0},
        {"fiveMembers", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3}, 1},
        {"sevenWithRepeats", {0, 1, 2, 3}, {0, 0, 1, 1, 2, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, 3},
        {"unknownKinds", {0, 99, -1, 1}, {1, 0, 2, 3}, {0, 3}, {0, 3}, 4},
        {"secondCardOfAKind", {0, 1, 1}, {2, 0}, {0, 1}, {1, 0}, 1},
    };
    for (const auto& c : cases) {
        PersistentData data;
        for (int kind : c.collection) data.animalCardDatasList.push_back(card(kind));
        // Copies the pointers before the repair changes the list, so the indices of the case keep
        // their meaning and the results can be compared by identity.
        const auto original = data.animalCardDatasList;
        for (int i : c.pack) data.currentPackAnimalCardDatasList.push_back(original[i]);
        const auto lines = RepairLoadedData(data, GameManager::maxPackMembers);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        std::vector<std::shared_ptr<AnimalCardData>> cards, pack;
        for (int i : c.keptCards) cards.push_back(original[i]);
        for (int i : c.keptPack) pack.push_back(original[i]);
        EXPECT_EQ(data.animalCardDatasList, cards) << c.name;
        EXPECT_EQ(data.currentPackAnimalCardDatasList, pack) << c.name << ": the collection's own records";
        // A second repair must find nothing to do, so a repaired record is a stable one.
        EXPECT_TRUE(RepairLoadedData(data, GameManager::maxPackMembers).empty()) << c.name;
    }
}

// Damaged files give the defaults, are kept aside and never crash the load.
TEST_F(SaveFixture, DamagedFilesGiveTheDefaultsAndAreKeptAside) {
    std::string fixture = test::ReadFile(PACKHUNT_FIXTURES_DIR "/save-files/pack3.data");
    ASSERT_FALSE(fixture.empty());
    std::string wrongRoot = fixture;
    auto at = wrongRoot.find("PersistentDataManager+PersistentData");
    // Both names are 36 characters long, so the length in front of the name stays right and only
    // the class name is wrong.
    wrongRoot.replace(at, 36, "PersistentDataManager+SomethingElse0");
    std::string hugeLength = fixture;
    // The byte before the name holds its length, 6 for "_items". Set to 0x7f it claims 127 bytes,
    // and the reader takes in what follows as part of the name.
    hugeLength.replace(hugeLength.find("_items") - 1, 1, "\x7f");
    std::string randomBytes;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    engine::Random rng(3);
    for (int i = 0; i < 4000; ++i) randomBytes.push_back(static_cast<char>(rng.Range(0, 256)));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", fixture.substr(0, fixture.size() / 2)},
        {"wrongRoot", wrongRoot},
        {"hugeLength", hugeLength},
        {"random", randomBytes},
    };
    // Each case has its own folder, so neither the save file nor the copy kept aside can come from
    // the case before.
    for (const auto& [name, bytes] : cases) {
        test::TempDir caseDir;
        auto caseFile = caseDir / PersistentDataManager::kFileName;
        test::WriteFile(caseFile, bytes);
        Start(caseDir.path());
        EXPECT_TRUE(data().soundOn) << name;
        EXPECT_EQ(data().animalCardDatasList.size(), 18u) << name;
        EXPECT_TRUE(data().currentPackAnimalCardDatasList.empty()) << name;
        EXPECT_EQ(test::ReadFile(caseDir / "PersistentData.data.bad"), bytes) << name;
        EXPECT_FALSE(std::filesystem::exists(caseFile)) << name << ": nothing written until a save trigger";
        EXPECT_TRUE(engine::Log::Contains("starting from the defaults")) << name;
    }
}

TEST_F(SaveFixture, FixturesLoadThroughTheManagerAndSaveToTheSameBytes) {
    for (const char* fixture : {"defaults.data", "pack3.data"}) {
        test::TempDir caseDir;
        const std::string bytes = test::ReadFile(std::string(PACKHUNT_FIXTURES_DIR "/save-files/") + fixture);
        test::WriteFile(caseDir / PersistentDataManager::kFileName, bytes);
        ASSERT_TRUE(Start(caseDir.path()).Save()) << fixture;
        EXPECT_EQ(test::ReadFile(caseDir / PersistentDataManager::kFileName), bytes) << fixture;
        // A fixture must pass the repair untouched; equal bytes alone would not show that nothing
        // was reported.
        EXPECT_FALSE(engine::Log::Contains("dropped")) << fixture;
    }
    std::filesystem::copy_file(PACKHUNT_FIXTURES_DIR "/save-files/pack3.data", file());
    Start();
    ASSERT_EQ(data().currentPackAnimalCardDatasList.size(), 3u);
    EXPECT_EQ(data().currentPackAnimalCardDatasList[0]->animalType, AnimalType::BlackWolf);
    // Compares pointers: the first pack entry is the collection's third record itself and not an
    // equal copy.
    EXPECT_EQ(data().currentPackAnimalCardDatasList[0], data().animalCardDatasList[2]);
    EXPECT_FALSE(data().hapticsOn);
    EXPECT_EQ(data().animalCardDatasList[17]->cardsAmount, 2147483221);
}

}  // namespace
