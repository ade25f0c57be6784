// The game manager's start-up, manager registration, duplicates, save triggers, pause and settings.

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "framework/AudioManager.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/ScenesManager.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own temporary folder and its own engine. The folder is declared first, so it
// is destroyed last and outlives the engine that may write into it.
struct WorldFixture : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<engine::Engine> engine;

    // Builds an engine, loads the world and runs one frame, after which the game manager can be
    // reached through gm(). A save file meant to be picked up has to be in the folder before this
    // call. With false the engine is not told about the folder, although the folder itself still
    // exists.
    void Load(bool withDataFolder = true) {
        test::EngineSetup setup;
        setup.assetsFolder = test::ManagersOnlyAssetsFolder();
        if (withDataFolder) setup.dataFolder = dir.path();
        engine = test::MakeEngine(setup);
        engine->scenes().LoadScene("OpenWorld");
        engine->Step();
    }
    // Dereferences without a check, so it may be used only after Load and while the game manager
    // lives. Tests that destroy the game manager look at GameManager::instance directly.
    GameManager& gm() { return *GameManager::instance; }
    std::filesystem::path saveFile() const { return dir / PersistentDataManager::kFileName; }
};

TEST_F(WorldFixture, GlobalManagersRegisterOnTheSurvivingObject) {
    Load();
    ASSERT_TRUE(GameManager::instance);
    EXPECT_TRUE(gm().audioManager);
    EXPECT_TRUE(gm().persistentDataManager);
    EXPECT_TRUE(gm().scenesManager);
    EXPECT_TRUE(gm().analyticsManager);
    EXPECT_EQ(gm().gameObject().scene(), engine::SceneManager::kPersistentScene);
    EXPECT_EQ(engine::Time::targetFrameRate(), GameManager::targetFrameRate);
    EXPECT_TRUE(gm().scenesManager->firstSceneLoaded);
    // First run: the defaults, one locked level-0 card per settings entry, an empty pack.
    const auto& data = gm().persistentDataManager->persistentData;
    EXPECT_TRUE(data.soundOn);
    EXPECT_TRUE(data.hapticsOn);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(data.animalCardDatasList.size(), gm().animalSettingsList.size());
    for (std::size_t i = 0; i < data.animalCardDatasList.size(); ++i) {
        EXPECT_EQ(data.animalCardDatasList[i]->animalType, gm().animalSettingsList[i]->type);
        EXPECT_FALSE(data.animalCardDatasList[i]->unlocked);
        EXPECT_EQ(data.animalCardDatasList[i]->level, 0);
    }
    EXPECT_TRUE(data.currentPackAnimalCardDatasList.empty());
    EXPECT_FALSE(std::filesystem::exists(saveFile())) << "nothing is written at start";
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.f);
}

TEST_F(WorldFixture, ReloadedWorldKeepsTheFirstGameManagerAndEveryManagerAlive) {
    Load();
    // The references are copied out before the reload, so the checks afterwards compare with the
    // objects of the first load and not with whatever the fields hold by then.
    engine::Ref<GameManager> first = GameManager::instance;
    auto audio = gm().audioManager;
    auto data = gm().persistentDataManager;
    auto scenes = gm().scenesManager;
    auto analytics = gm().analyticsManager;
    data->persistentData.soundOn = false;  // the record in memory must survive the reload

    engine->scenes().LoadScene("OpenWorld");
    // The copy destroyed itself in its creation step and ran no set-up.
    auto copies = engine->FindObjectsOfType<GameManager>(true);
    for (const auto& copy : copies) {
        if (copy != first.get()) {
            EXPECT_TRUE(copy->instanceDestroyed);
        }
    }
    // Only after this step is the count of game managers expected to be back to one, with the copy
    // gone.
    engine->Step();

    EXPECT_TRUE(first);
    EXPECT_EQ(GameManager::instance, first);
    EXPECT_EQ(engine->FindObjectsOfType<GameManager>().size(), 1u);
    // The four references have different types. Each is converted to Ref<Manager> because a braced
    // list in a range loop needs a single element type.
    for (auto m : {engine::Ref<Manager>(audio), engine::Ref<Manager>(data), engine::Ref<Manager>(scenes),
                   engine::Ref<Manager>(analytics)})
        EXPECT_TRUE(m) << "a registered manager died with the reload";
    EXPECT_EQ(gm().audioManager, audio);
    EXPECT_EQ(gm().persistentDataManager, data);
    EXPECT_EQ(gm().scenesManager, scenes);
    // The first-run default is true and nothing was saved, so false can only come from the record
    // the first manager kept in memory. A manager that had set itself up again would show true
    // here.
    EXPECT_FALSE(gm().persistentDataManager->persistentData.soundOn);
    for (auto& m : gm().managersList) EXPECT_TRUE(m);
}

// A manager registers only into an empty field or one that holds a destroyed manager.
TEST_F(WorldFixture, RegistrationTakesOnlyEmptyOrDestroyedFields) {
    Load();
    auto original = gm().audioManager;
    auto& other = engine->CreateGameObject("OtherAudio").AddComponent<AudioManager>();
    // Setup is called by hand while the first audio manager is still alive, so the field is
    // occupied and has to keep its old value.
    other.Setup();
    EXPECT_EQ(gm().audioManager, original) << "first one wins while it lives";

    engine::Destroy(original->gameObject());  // destroys the game manager's object too
    engine->Step();
    // A reference tests false once its object is destroyed. Without this the rest of the test
    // would say nothing about a missing game manager.
    ASSERT_FALSE(original);
    auto& third = engine->CreateGameObject("ThirdAudio").AddComponent<AudioManager>();
    // The game manager died with its object: nothing to register in.
    third.Setup();
    EXPECT_FALSE(GameManager::instance);
}

TEST_F(WorldFixture, RegistrationReplacesADestroyedManager) {
    Load();
    // The spare is made while the original still lives. Its Setup runs only after the field has
    // been seen to hold a destroyed manager, so the last check shows that this call filled it.
    auto& spare = engine->CreateGameObject("SpareAnalytics").AddComponent<GameAnalyticsManager>();
    auto original = gm().analyticsManager;
    // Destroying just the component leaves the shared object and the game manager on it alive, so
    // gm() stays usable, unlike in the test above.
    engine::Destroy(*original);  // the component only
    engine->Step();
    ASSERT_FALSE(gm().analyticsManager);
    spare.Setup();
    EXPECT_EQ(gm().analyticsManager.get(), &spare);
}

// One application event and whether it should write the save file. The name becomes part of the
// test name, so it must be unique and made of letters and digits. The lambdas capture nothing,
// which lets them convert to the plain function pointer.
struct SaveTrigger {
    const char* name;
    void (*send)(engine::Engine&);
    bool writes;
};

class SaveTriggerTest : public WorldFixture, public ::testing::WithParamInterface<SaveTrigger> {};

TEST_P(SaveTriggerTest, WritesTheWholeFileOnlyWhenItShould) {
    Load();
    // Haptics are on by default, so finding them off in the file proves that the record in memory
    // was written and not a fresh default one.
    gm().persistentDataManager->persistentData.hapticsOn = false;
    GetParam().send(*engine);
    // No file exists after Load, so its presence alone tells whether the event wrote. It is an
    // ASSERT because the lines below read the file.
    ASSERT_EQ(std::filesystem::exists(saveFile()), GetParam().writes);
    if (!GetParam().writes) return;
    auto decoded = DecodePersistentData(test::ReadFile(saveFile()));
    ASSERT_TRUE(decoded.data) << decoded.error;
    EXPECT_FALSE(decoded.data->hapticsOn);
    EXPECT_EQ(decoded.data->animalCardDatasList.size(), gm().animalSettingsList.size());
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, SaveTriggerTest,
    ::testing::Values(SaveTrigger{"pause", [](engine::Engine& e) { e.SendApplicationPause(true); }, true},
                      SaveTrigger{"resume", [](engine::Engine& e) { e.SendApplicationPause(false); }, false},
                      SaveTrigger{"focusLost", [](engine::Engine& e) { e.SendApplicationFocus(false); }, true},
                      SaveTrigger{"focusGained", [](engine::Engine& e) { e.SendApplicationFocus(true); }, false},
                      SaveTrigger{"quit", [](engine::Engine& e) { e.SendApplicationQuit(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldFixture, FocusLostThenPauseWritesTwiceBothWhole) {
    Load();
    engine->SendApplicationFocus(false);
    std::string first = test::ReadFile(saveFile());
    // The pack changes between the two events, so the second file must differ from the first. Had
    // the second event written nothing, the bytes would be equal.
    gm().persistentDataManager->persistentData.currentPackAnimalCardDatasList.push_back(
        gm().persistentDataManager->persistentData.animalCardDatasList[0]);
    engine->SendApplicationPause(true);
    std::string second = test::ReadFile(saveFile());
    EXPECT_NE(first, second);
    auto decoded = DecodePersistentData(second);
    ASSERT_TRUE(decoded.data) << decoded.error;
    EXPECT_EQ(decoded.data->currentPackAnimalCardDatasList.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "PersistentData.data.tmp"));
}

TEST_F(WorldFixture, SoundSwitchDrivesTheListenerVolume) {
    // A saved record with sound off: the volume is 0 from the first frame.
    {
        // The file is written before Load, since the saved switch has to be in place when the
        // managers start. The record has no cards, which the load also has to cope with.
        PersistentData saved;
        saved.soundOn = false;
        test::WriteFile(saveFile(), EncodePersistentData(saved));
    }
    Load();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.f);
    gm().ToggleSound(true);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.f);
    EXPECT_TRUE(gm().persistentDataManager->persistentData.soundOn);
    gm().ToggleHaptics(false);
    EXPECT_FALSE(gm().persistentDataManager->persistentData.hapticsOn);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.f) << "haptics touch nothing else";
}

TEST_F(WorldFixture, PackMembersListHasSpaceUpToFour) {
    Load();
    auto& data = gm().persistentDataManager->persistentData;
    // The list is filled directly and not through the pack operations, so it can be taken past the
    // limit. Counts 0 to 3 have space, while 4 and 5 do not. The collection must hold at least
    // five cards for the iterator range to be valid.
    for (std::size_t count = 0; count <= 5; ++count) {
        data.currentPackAnimalCardDatasList.assign(data.animalCardDatasList.begin(),
                                                   data.animalCardDatasList.begin() + static_cast<long>(count));
        EXPECT_EQ(gm().PackMembersListHasSpace(), count < 4) << count << " members";
    }
}

TEST_F(WorldFixture, SettingsLookupByKind) {
    Load();
    for (int kind = 0; kind < AnimalTypeCount; ++kind) {
        auto s = gm().GetAnimalSettingsOfType(static_cast<AnimalType>(kind));
        ASSERT_TRUE(s) << kind;
        EXPECT_EQ(static_cast<int>(s->type), kind);
    }
    // A number that belongs to no kind gives an empty reference, so callers have to test the
    // result.
    EXPECT_FALSE(gm().GetAnimalSettingsOfType(static_cast<AnimalType>(99)));
}

// Pause stops exactly the sounds that played; a second pause before the resume must not lose them.
TEST_F(WorldFixture, PauseTwiceThenResumeResumesEverySoundTheFirstPauseStopped) {
    Load();
    // Creates a named object with a sound source and returns a reference that can be tested later.
    // Sources made with play set to false serve as the control that a resume must not start.
    auto makeSource = [&](const char* name, bool play) {
        auto& s = engine->CreateGameObject(name).AddComponent<engine::AudioSource>();
        s.clip = engine::AudioClip{name, 100.f};
        if (play) s.Play();
        return engine::Ref<engine::AudioSource>(&s);
    };
    auto a = makeSource("a", true);
    auto b = makeSource("b", true);
    auto idle = makeSource("idle", false);

    gm().TogglePause(true);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_FALSE(a->isPlaying());
    // The first pause stopped a and b, so the second one finds only c playing. If it replaced the
    // list of stopped sounds instead of adding to it, the resume would start c and leave a and b
    // silent.
    auto c = makeSource("startedDuringPause", true);
    gm().TogglePause(true);
    EXPECT_FALSE(c->isPlaying());
    gm().TogglePause(false);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_TRUE(c->isPlaying());
    EXPECT_FALSE(idle->isPlaying()) << "a sound that was not playing stays quiet";

    // The argument has the opposite sense to TogglePause: false sets the time scale to 0 and true
    // sets it back to 1.
    gm().ToggleTimeScale(false);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_TRUE(a->isPlaying()) << "the time-scale switch leaves sounds alone";
    gm().ToggleTimeScale(true);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(WorldFixture, WithoutDataFolderNothingIsWritten) {
    // The manager starts without a folder, so Save has to report false and the quit event, which
    // otherwise writes, must leave no file behind.
    Load(false);
    EXPECT_FALSE(gm().persistentDataManager->Save());
    engine->SendApplicationQuit();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
