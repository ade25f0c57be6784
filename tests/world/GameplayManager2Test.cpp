// The level orchestrator on the world scene: the starting cards, the pack built from the saved cards and where
// it stands, the turn order, the lookups and the pack strength, the joystick routing, the recruit payment, the
// failed hunt, the collect-meat menu over the ad outcomes, the return home through the fade and the leader pose
// written on quit.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "animals/BiteUI.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/HomeCave.h"

namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

// Each test writes preferences and a save file into a temporary folder, loads the OpenWorld scene
// from it, then calls the orchestrator directly and reads its public state, the wolves and the
// stored record. Writing has to come before loading. The scene's own wolves exist once it is
// loaded, and the first step after that builds the pack from the saved cards, so most tests begin
// after this step. Time, input and routines advance only when the test runs the engine.
struct SavedCard {
    AnimalType type;
    int level;
};

// What a test leaves out stays empty: no cards, no pack, or no saved position.
struct Save {
    std::vector<SavedCard> unlocked;  // unlocked cards with their levels
    std::vector<AnimalType> pack;     // saved pack, leader first
    std::optional<Vector3> pose;      // saved leader position (rotation: a quarter turn)
};

// Shared by the writer, which stores degrees, and by the pose test, which compares a rotation, so
// both stay in agreement.
constexpr float kSavedYaw = 90.f;
const Quaternion kSavedRotation = math::Euler(0.f, kSavedYaw, 0.f);

// The world scene from a data folder holding the given preferences and save file.
class Level : public ::testing::Test {
protected:
    // Declared before the engine and therefore destroyed after it, so the engine does not outlive
    // the folder it was given.
    test::TempDir data;
    std::unique_ptr<engine::Engine> e;
    engine::Ref<GameplayManager2> level;

    // The default preferences mark the tutorial as done. A missing "tutorial" key means it is
    // still pending, and then the pack is not built from the cards.
    void Write(const Save& save, const std::string& prefs = R"({"int": {"tutorial": 0}})") {
        test::WriteFile(data / "prefs.json", prefs);
        scenario::Save written{.pack = save.pack, .pose = save.pose, .poseYawDegrees = kSavedYaw};
        for (const SavedCard& c : save.unlocked) written.unlocked.push_back({c.type, c.level});
        scenario::WriteSave(data.path(), written);
    }

    // Loads the scene with the remote record (none: not arrived) and runs the start steps.
    void Load(std::optional<TarnwickConfig> config = TarnwickConfig{}) {
        e = test::MakeEngine({.dataFolder = data.path()});
        // Set before the scene loads, so the level's start already finds it. An empty optional is
        // different from a record with its switches off: it stands for no answer yet.
        Preloader::config = config;
        e->scenes().LoadScene("OpenWorld");
        level = GameplayManager2::Instance();
        ASSERT_TRUE(level);
        // The pack is built in this step. References to the scene's own wolves taken before it can
        // be dead afterwards.
        e->Step();
    }

    // A reference into the live record, not a copy: changes the level makes show up on the next
    // call.
    PersistentData& record() const { return GameManager::instance->persistentDataManager->persistentData; }
    // at() throws for a cave number the scene does not have.
    engine::Transform& SpawnPoint(int cave) const { return *level->homeCaves.at(cave)->predatorLeaderSpawnPoint; }
    std::vector<AnimalType> PackKinds() const {
        std::vector<AnimalType> kinds;
        for (auto& m : level->predators) kinds.push_back(m->animalSettings->type);
        return kinds;
    }
    // The controller is off while the body jumps, so it takes no part in the move, and comes back
    // on for the next step. Leaving out the yaw also turns the wolf to 0 degrees.
    static void Place(PredatorAnimal& wolf, Vector3 position, float yaw = 0.f) {
        wolf.controller->setEnabled(false);
        wolf.body().SetPositionAndRotation(position, math::Euler(0.f, yaw, 0.f));
        wolf.controller->setEnabled(true);
    }
};

// Compares axis by axis, so a failure names the coordinate that is off.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---- starting cards ----

TEST_F(Level, FirstRunUnlocksTheAlphaAtLevelOneOnceAndKeepsTheTutorialWolves) {
    test::WriteFile(data / "prefs.json", "{}");  // "tutorial" missing: pending
    Load();
    const auto alpha = GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::AlphaWolf);
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->unlocked);
    EXPECT_EQ(alpha->level, 1);
    ASSERT_EQ(record().currentPackAnimalCardDatasList.size(), 1u);
    // The pack list holds the very same card object as the lookup, so a level raised through one
    // is seen through the other.
    EXPECT_EQ(record().currentPackAnimalCardDatasList[0], alpha);
    EXPECT_EQ(level->GetCurrentPackLeaderAnimalCardData(), alpha);
    // The scene's own wolves stay the pack while the tutorial is pending.
    EXPECT_EQ(PackKinds(), (std::vector{AnimalType::AlphaWolf, AnimalType::PuppyWolf}));
    // The first setup counts as done even though no wolf was replaced.
    EXPECT_TRUE(level->alreadySettedUpFirstPack);

    // Asked again (a later creation) nothing changes; the pup joins at the tutorial's end.
    level->UnlockStartingAnimal(AnimalType::AlphaWolf);
    // The first call adds the pup's card at level 1 and the second finds it unlocked, so the list
    // ends at two entries and neither level rises.
    level->UnlockStartingAnimal(AnimalType::PuppyWolf);
    level->UnlockStartingAnimal(AnimalType::PuppyWolf);
    EXPECT_EQ(alpha->level, 1);
    ASSERT_EQ(record().currentPackAnimalCardDatasList.size(), 2u);
    EXPECT_EQ(record().currentPackAnimalCardDatasList[1]->animalType, AnimalType::PuppyWolf);
    EXPECT_EQ(record().currentPackAnimalCardDatasList[1]->level, 1);
}

TEST_F(Level, AnEmptySavedPackWithTheAlphaUnlockedStillGetsALeader) {
    // The card is already unlocked, so unlocking alone would add nothing here; the empty pack has
    // to be noticed separately.
    Write({.unlocked = {{AnimalType::AlphaWolf, 3}}, .pack = {}});
    Load();
    ASSERT_EQ(record().currentPackAnimalCardDatasList.size(), 1u);
    EXPECT_EQ(record().currentPackAnimalCardDatasList[0]->level, 3) << "an unlocked card is not raised";
    ASSERT_TRUE(level->predatorLeader);
    EXPECT_EQ(level->predatorLeader->level, 3);
}

// ---- the build ----

TEST_F(Level, ALaterRunBuildsThePackFromTheSavedCardsInOrderAtTheHomeCave) {
    // The pack order differs from the unlock order on purpose: the build has to follow the pack
    // list, which gives levels 3, 5, 2 and not 3, 2, 5.
    Write({.unlocked = {{AnimalType::AlphaWolf, 3}, {AnimalType::PuppyWolf, 2}, {AnimalType::BlackWolf, 5}},
           .pack = {AnimalType::AlphaWolf, AnimalType::BlackWolf, AnimalType::PuppyWolf}});
    // Load's steps are written out here because the scene's wolves must be caught after the scene
    // loads and before the step that replaces them.
    e = test::MakeEngine({.dataFolder = data.path()});
    Preloader::config = TarnwickConfig{};
    e->scenes().LoadScene("OpenWorld");
    level = GameplayManager2::Instance();
    const engine::Ref<PredatorAnimal> sceneAlpha = level->predators.at(0), scenePup = level->predators.at(1);
    e->Step();

    // A Ref turns false once its object is destroyed, which is what these two checks rely on.
    EXPECT_FALSE(sceneAlpha) << "the scene's wolves are destroyed by the build";
    EXPECT_FALSE(scenePup);
    EXPECT_EQ(PackKinds(), (std::vector{AnimalType::AlphaWolf, AnimalType::BlackWolf, AnimalType::PuppyWolf}));
    std::vector<int> levels;
    for (auto& m : level->predators) levels.push_back(m->level);
    EXPECT_EQ(levels, (std::vector{3, 5, 2}));
    EXPECT_EQ(level->predatorLeader, level->predators[0]);
    EXPECT_EQ(level->curPredator, level->predators[0]);
    EXPECT_TRUE(level->isInCave) << "a pack built at the home cave starts inside";
    // The levels add up to 10, and a pack of three earns 1 more, so 11.
    EXPECT_EQ(level->LevelSum(), 3 + 5 + 2 + 1);

    // The camera stands behind the leader by the rig's starting offset.
    auto rig = CameraBehaviour::Instance();
    const engine::Transform& body = level->predatorLeader->body();
    // The rig's offset is the starting offset turned by the leader's rotation, so the camera is
    // behind it whichever way the cave faces.
    ExpectNear(rig->diff, math::Rotate(body.rotation(), rig->startDiff));
}

// The rule under test: the saved position is used only if the remote record has arrived with the
// switch on, a position was saved, and that position lies inside the world and not under the
// ground. In every other case here the pack starts at the chosen home cave.
struct PoseCase {
    const char* name;
    std::optional<bool> rememberLastPosition;  // none: the remote record has not arrived
    bool poseSaved;
    int homeCave;
    bool atSavedPose;  // else at the home cave's spawn point
    Vector3 saved{140.f, 9.f, 125.f};
};

class SpawnPose : public Level, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(SpawnPose, FirstBuildOfTheScene) {
    const PoseCase& c = GetParam();
    const Vector3 saved = c.saved;
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}},
           .pack = {AnimalType::AlphaWolf},
           .pose = c.poseSaved ? std::optional(saved) : std::nullopt},
          R"({"int": {"tutorial": 0, "homeCaveIndex": )" + std::to_string(c.homeCave) + "}}");
    std::optional<TarnwickConfig> config;
    // Asks whether the record exists at all; the value of the switch is read inside.
    if (c.rememberLastPosition) {
        config = TarnwickConfig{};
        config->rememberLastPosition = *c.rememberLastPosition;
    }
    Load(config);
    ASSERT_TRUE(level->predatorLeader);
    const engine::Transform& body = level->predatorLeader->body();
    if (c.atSavedPose) {
        // A start at the saved position also counts as outside the cave, so both the pose and the
        // flag depend on the same choice.
        ExpectNear(level->packSpawnPosition, saved);
        EXPECT_NEAR(math::Angle(level->packSpawnRotation, kSavedRotation), 0.f, 0.1f);
        EXPECT_FALSE(level->isInCave);
    } else {
        ExpectNear(level->packSpawnPosition, SpawnPoint(c.homeCave).position());
        EXPECT_TRUE(level->isInCave);
    }
    // Height is left out, so a leader that settles on the ground during the first step still
    // counts as standing at its start.
    Vector3 flat = body.position() - level->packSpawnPosition;
    flat.y = 0.f;
    EXPECT_LT(glm::length(flat), 0.05f) << "the leader starts there";
}

// Rows mostly differ from the first by one condition. The under-ground row keeps x and z and
// lowers y from 9 to 2, the off-world row moves x to -30, and x = 0.5 is still inside. The names
// become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rule, SpawnPose,
                         ::testing::Values(PoseCase{"SwitchOnAndPoseSaved", true, true, 0, true},
                                           PoseCase{"SwitchOff", false, true, 0, false},
                                           PoseCase{"NothingSavedYet", true, false, 0, false},
                                           PoseCase{"NoRemoteRecord", std::nullopt, true, 0, false},
                                           PoseCase{"SecondHomeCave", false, false, 1, false},
                                           // A pack that fell off the world saved its fall: it starts at home.
                                           PoseCase{"SavedUnderTheGround", true, true, 0, false, {140.f, 2.f, 125.f}},
                                           PoseCase{"SavedOffTheWorld", true, true, 0, false, {-30.f, 9.f, 125.f}},
                                           PoseCase{"SavedOnTheGroundAtTheEdge", true, true, 0, true, {0.5f, 9.5f, 125.f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Level, ARebuildKeepsThePackWhereItsLeaderStandsAndDropsStrangersInTheList) {
    // The pup is unlocked but not in the saved pack, so the first build makes the alpha alone, out
    // at the saved position.
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}, {AnimalType::PuppyWolf, 1}},
           .pack = {AnimalType::AlphaWolf},
           .pose = Vector3{140.f, 9.f, 125.f}});
    TarnwickConfig config;
    config.rememberLastPosition = true;
    Load(config);
    const Vector3 standing{150.f, 9.f, 130.f};
    Place(*level->predatorLeader, standing, 45.f);
    // Spawning puts the white wolf into the level's list without a card in the saved pack, which
    // makes it a stranger to the rebuild.
    auto stranger = level->SpawnPredatorAnimal(
        GameManager::instance->GetAnimalSettingsOfType(AnimalType::WhiteWolf)->predatorPrefab);
    ASSERT_TRUE(stranger);
    const engine::Ref<PredatorAnimal> strangerRef(stranger);
    // Changes only the saved pack; the pup's wolf appears with the rebuild below.
    GameManager::instance->persistentDataManager->AddPackMemberAnimalCardData(
        GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::PuppyWolf), -1);

    level->ResetPack();
    e->Step();
    EXPECT_FALSE(strangerRef);
    EXPECT_EQ(PackKinds(), (std::vector{AnimalType::AlphaWolf, AnimalType::PuppyWolf}));
    // The leader was moved from (140, 9, 125) to (150, 9, 130), so the rebuild must read where it
    // stands now and not the saved position.
    ExpectNear(level->packSpawnPosition, standing);
    EXPECT_NEAR(math::Angle(level->packSpawnRotation, math::Euler(0.f, 45.f, 0.f)), 0.f, 0.1f);
}

// ---- turn order, lookups, strength ----

class FourWolves : public Level {
protected:
    // The levels 1 to 4 follow the pack order, so a level also tells which member a check is
    // looking at.
    void SetUp() override {
        Write({.unlocked = {{AnimalType::AlphaWolf, 1},
                            {AnimalType::PuppyWolf, 2},
                            {AnimalType::BlackWolf, 3},
                            {AnimalType::WhiteWolf, 4}},
               .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf, AnimalType::BlackWolf, AnimalType::WhiteWolf}});
        Load();
        ASSERT_EQ(level->predators.size(), 4u);
    }
    // Drops members from the back until `size` remain.
    void Shrink(std::size_t size) {
        while (level->predators.size() > size) level->predators.pop_back();
    }
};

// A wolf has started its leap: the "bite" trigger is set or has already taken it into the leap.
bool Leaping(const PredatorAnimal& wolf) {
    return wolf.animator->GetBool("bite") || wolf.animator->GetCurrentAnimatorStateInfo().IsName("Bite");
}

// The bite button stops the bar and lets the member whose turn it is bite with the zone it stopped on: a head
// shot 0.3 s of real time later (the member current then, also with the game paused), any other zone at once.
TEST_F(FourWolves, TheBiteButtonBitesWithTheBarsResultAndAHeadShotWaitsInRealTime) {
    struct Case {
        const char* name;
        float pointerOffset;  // from the red zone's centre
        bool atOnce;
    };
    // The offset is added to the centre of the red zone: 0 stops on it, 200 beside it and 2000 far
    // off the bar.
    const Case cases[] = {{"head shot", 0.f, false}, {"body bite", 200.f, true}, {"miss", 2000.f, true}};
    ASSERT_TRUE(level->biteGroup);
    auto bar = level->biteGroup->gameObject().GetComponent<BiteUI>();
    ASSERT_TRUE(bar);
    // The prey the bites go for, some way ahead.
    engine::GameObject& deer = engine::Instantiate(e->assets().LoadTemplate("templates/prey/Deer"),
                                                   level->predators[0]->body().position() + Vector3{0.f, 0.f, 8.f},
                                                   math::Identity());
    // The deer is handed to the level directly, so the bites have a target without a hunt being
    // started.
    level->preyAnimal = engine::Ref<PreyAnimal>(deer.GetComponent<PreyAnimal>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in each round, or the value written by the round before would satisfy the check
        // further down.
        e->prefs().DeleteKey(PrefKeys::kBitten);
        for (auto& m : level->predators) {
            // A trigger or leap left from the round before would make Leaping true before the
            // button is pressed.
            m->animator->ResetTrigger("bite");
            m->animator->Play("Idle");
        }
        level->biteGroup->gameObject().SetActive(true);
        // Bite switches both off, so each round has to switch them on again.
        level->biteGroup->interactable = level->biteGroup->blocksRaycasts = true;
        e->Step();
        // Read after the step that follows activation. No step runs from here to Bite, so the
        // pointer cannot move on from where it is put.
        const Vector3 red = bar->redBarRectTransform->transform().position();
        bar->pointer->setPosition(red + Vector3{c.pointerOffset, 0.f, 0.f});
        level->curPredator = level->predators[0];
        // With game time stopped, a delay counted in game time would not end, so the head shot
        // below can only come from real time.
        e->clock().timeScale = 0.0;

        level->Bite();
        EXPECT_FALSE(level->biteGroup->interactable);
        EXPECT_FALSE(level->biteGroup->blocksRaycasts);
        EXPECT_EQ(e->prefs().GetInt(PrefKeys::kBitten, 0), 1);
        // No step has run since Bite, so a leap found here was started inside the call itself.
        EXPECT_EQ(Leaping(*level->predators[0]), c.atOnce);
        if (!c.atOnce) {
            level->curPredator = level->predators[1];  // the turn moved on meanwhile
            // After 0.25 s the 0.3 s wait is still running. Another 0.1 s makes 0.35 s, and then
            // the new current member leaps: the wolf is chosen when the wait ends, not at the
            // press.
            e->RunSeconds(0.25);
            EXPECT_FALSE(Leaping(*level->predators[1]));
            e->RunSeconds(0.1);
            EXPECT_TRUE(Leaping(*level->predators[1]));
            EXPECT_FALSE(Leaping(*level->predators[0]));
        }
        e->clock().timeScale = 1.0;
        // Ends the bites in progress so that they do not run into the next round.
        for (auto& m : level->predators) m->ChangeState(m->Stop());
    }
}

TEST_F(FourWolves, TurnOrderWalksThePackOnceAndGoesBackToTheLeader) {
    // The size is unsigned, but the loop leaves at 0 before it could wrap. Members go from the
    // back, so the leader stays first in every round.
    for (std::size_t size = 4; size >= 1; --size) {
        SCOPED_TRACE("pack of " + std::to_string(size));
        Shrink(size);
        level->ResetPredator();
        for (std::size_t i = 1; i < size; ++i) {
            ASSERT_TRUE(level->SetNextPredatorActive());
            EXPECT_EQ(level->curPredIdx, static_cast<int>(i));
            EXPECT_EQ(level->curPredator, level->predators[i]);
        }
        // In a pack of four, three calls move the index to 3 and the fourth returns false and
        // leaves it there.
        EXPECT_FALSE(level->SetNextPredatorActive()) << "no member left";
        EXPECT_EQ(level->curPredIdx, static_cast<int>(size) - 1) << "unchanged";
        level->ResetPredator();
        EXPECT_EQ(level->curPredIdx, 0);
        EXPECT_EQ(level->curPredator, level->predatorLeader);
        // The index of a member is its place in the list, the same count that curPredIdx uses.
        for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(level->getIdx(*level->predators[i]), static_cast<int>(i));
    }
}

TEST_F(FourWolves, LevelSumAddsABonusForPacksOfThreeOrMore) {
    struct Case {
        std::vector<int> levels;
        int sum;
    };
    // Three members give 1 extra and four give 2: 1+1+1 becomes 4 and 1+2+3+4 becomes 12. The
    // bonus depends on the size alone, so four wolves at level 0 still make 2.
    const Case cases[] = {{{1}, 1}, {{1, 1}, 2}, {{1, 1, 1}, 4}, {{1, 2, 3, 4}, 12}, {{0, 0, 0, 0}, 2}};
    for (const Case& c : cases) {
        // The full list is copied first, since the next line overwrites the original from it.
        // Putting it back restores the members but not their levels, which each case sets for the
        // wolves it uses.
        auto all = level->predators;
        level->predators.assign(all.begin(), all.begin() + static_cast<long>(c.levels.size()));
        for (std::size_t i = 0; i < c.levels.size(); ++i) level->predators[i]->level = c.levels[i];
        EXPECT_EQ(level->LevelSum(), c.sum) << c.levels.size() << " members";
        level->predators = all;
    }
}

TEST_F(FourWolves, LookupByKindFindsTheLastMemberAndACardsNewLevelReachesIt) {
    // A second pup joins at the end of the list, at index 4, so the kind now has two members and
    // the lookup has to choose.
    auto second = level->SpawnPredatorAnimal(
        GameManager::instance->GetAnimalSettingsOfType(AnimalType::PuppyWolf)->predatorPrefab);
    ASSERT_TRUE(second);
    EXPECT_EQ(level->GetPredatorAnimalOfType(AnimalType::PuppyWolf), second);
    EXPECT_EQ(level->GetPredatorAnimalOfType(AnimalType::Deer), nullptr);
    EXPECT_EQ(level->getIdx(*second), 4);

    // The card finds its wolf by kind, so the new level lands on the last pup, and the first one
    // stays at 2.
    GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::PuppyWolf)->SetLevel(9);
    EXPECT_EQ(second->level, 9);
    EXPECT_EQ(level->predators[1]->level, 2) << "only the last member of the kind follows its card";
}

// ---- joystick ----

TEST_F(FourWolves, TheStickSteersTheCurrentMemberAndItsReleaseClearsEveryMember) {
    ASSERT_TRUE(level->SetNextPredatorActive());  // a follower's bite turn
    PredatorAnimal& follower = *level->curPredator;
    // The drag is only stored here; the following step passes it to the current member.
    e->input().SetJoystickDrag(Vector2{0.f, 1.f});
    e->Step();
    EXPECT_EQ(follower.joystickDir, Vector2(0.f, 1.f));
    EXPECT_EQ(level->predatorLeader->joystickDir, Vector2(0.f)) << "the leader does not get the stick meanwhile";

    for (auto& m : level->predators) m->joystickDir = Vector2{0.3f, 0.4f};  // stale vectors from earlier drags
    // No value means the finger is off the stick, which is not the same as a drag of length zero.
    e->input().SetJoystickDrag(std::nullopt);
    e->Step();
    for (auto& m : level->predators) EXPECT_EQ(m->joystickDir, Vector2(0.f)) << m->gameObject().name();
}

TEST_F(FourWolves, DisablingTheJoystickClearsEveryMembersStick) {
    for (auto& m : level->predators) m->joystickDir = Vector2{0.3f, 0.4f};
    // The vectors are cleared inside the call: no step runs before they are checked.
    level->DisableJoystick();
    EXPECT_FALSE(level->JoystickEnabled());
    for (auto& m : level->predators) EXPECT_EQ(m->joystickDir, Vector2(0.f)) << m->gameObject().name();
    level->EnableJoystick();
    EXPECT_TRUE(level->JoystickEnabled());
}

// ---- recruit ----

TEST_F(FourWolves, RecruitPaysNothingForAWolfThatIsNotChatting) {
    // A pack member left as the candidate (a stale pop-up) is never bought again, whatever the balance.
    PredatorAnimal* member = level->predators[3].get();
    // The balances lie below, at and above this price, so the refusal cannot be put down to too
    // little meat.
    member->priceToBuy = 50;
    level->recruitCandidate = engine::Ref<PredatorAnimal>(member);
    engine::GameObject& popup = e->CreateGameObject("RecruitPopup");
    level->recruitPopup = engine::Ref<engine::GameObject>(&popup);
    for (const int balance : {30, 50, 80}) {
        SCOPED_TRACE(balance);
        // The balance lives in the preferences and in the level, so both are set and both are
        // checked. The fallback of -1 in the check makes a missing key fail.
        e->prefs().SetInt("meat", balance);
        level->meatCount = balance;
        level->Recruit();
        EXPECT_EQ(level->meatCount, balance);
        EXPECT_EQ(e->prefs().GetInt("meat", -1), balance);
        EXPECT_EQ(level->predators.size(), 4u);
        // A refused purchase also leaves the pop-up at its full scale.
        EXPECT_EQ(popup.transform().localScale(), Vector3(1.f));
    }
}

// ---- failed hunt ----

TEST_F(FourWolves, AFailedHuntTurnsTheCameraToTheLeadersPelvis) {
    auto rig = CameraBehaviour::Instance();
    ASSERT_TRUE(rig && level->predatorLeader->puppetPelvis);
    // Keeps the handle of the routine running now, so that the check can tell a new camera routine
    // from the old one still going.
    const engine::RoutineHandle freeFollow = rig->currentState;
    level->HuntFailed();  // no prey held: only the camera and the pack react
    EXPECT_TRUE(rig->currentState);
    EXPECT_NE(rig->currentState, freeFollow) << "the rig runs its fail shot";
}

// ---- collect-meat menu ----

struct VideoCase {
    const char* name;
    const char* ads;
    int groups;
};

class CollectMeat : public Level, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(CollectMeat, TheVideoButtonGrantsThreeGroupsOnlyWhenARewardWasEarned) {
    const VideoCase& c = GetParam();
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}}, .pack = {AnimalType::AlphaWolf}});
    // The ads text is pasted in as it stands, so each case must supply a complete JSON object.
    test::WriteFile(data / "remote.json", std::string(R"({"initDelay": 0, "ads": )") + c.ads + "}");
    // The remote record comes from a file with no delays here, not from Preloader::config, so Load
    // is not used.
    e = test::MakeEngine({.dataFolder = data.path(), .remoteConfigFile = data / "remote.json", .sdkInitDelay = 0});
    e->scenes().LoadScene("OpenWorld");
    level = GameplayManager2::Instance();
    e->Step();
    // A bare object stands in for the scene's menu, which lets the test watch it open and close.
    engine::GameObject& menu = e->CreateGameObject("CollectMeatMenu");
    level->collectMeatMenuCanvasGroup = engine::Ref<engine::CanvasGroup>(&menu.AddComponent<engine::CanvasGroup>());

    level->readyToCollectMeat = false;
    // Brings the amount back to one group, which is what remains when no reward is earned.
    level->ResetCollectMeatGroupsAmount();
    level->ToggleCollectMeatMenu(true);
    level->OnPressedCollectMeatRewardVideoButton();
    EXPECT_FALSE(level->collectMeatMenuCanvasGroup->interactable);
    // At most 300 frames, or about 5 s, while the ads last 0.5 s. The ready flag has to come in
    // the cases without a reward too.
    for (int i = 0; i < 60 * 5 && !level->readyToCollectMeat; ++i) e->Step();
    EXPECT_TRUE(level->readyToCollectMeat);
    EXPECT_EQ(level->collectMeatGroupsAmount, c.groups);
    EXPECT_FALSE(menu.activeSelf()) << "the menu closes either way";
}

// An interstitial shown in place of the video earns the three groups as well; a skipped video or
// no ad at all leaves one.
INSTANTIATE_TEST_SUITE_P(
    SdkOutcome, CollectMeat,
    ::testing::Values(
        VideoCase{"VideoWatched", R"({"rewardedAvailable": true, "rewardedCompletes": true, "adSeconds": 0.5})", 3},
        VideoCase{"VideoSkipped", R"({"rewardedAvailable": true, "rewardedCompletes": false, "adSeconds": 0.5})", 1},
        VideoCase{"InterstitialInstead", R"({"interstitialAvailable": true, "adSeconds": 0.5})", 3},
        VideoCase{"NothingToShow", R"({})", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Level, ThePlainCollectButtonGrantsOneGroupAtOnce) {
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}}, .pack = {AnimalType::AlphaWolf}});
    Load();
    // Starts at 3 so that the 1 expected below proves the button sets the amount.
    level->collectMeatGroupsAmount = 3;
    level->OnPressedCollectMeatButton();
    EXPECT_TRUE(level->readyToCollectMeat);
    EXPECT_EQ(level->collectMeatGroupsAmount, 1);
}

// ---- return home ----

TEST_F(FourWolves, ReturnHomeSendsThePackToTheCaveWhileTheScreenIsCoveredAndASecondPressRestartsTheFade) {
    const Vector3 home = SpawnPoint(0).position();
    // About 31.6 from home, well beyond the 10 that the check before the move asks for.
    for (auto& m : level->predators) Place(*m, home + Vector3{30.f, 1.f, 10.f});
    // Switched on so that the moment the pack is sent home can be seen from the flag as well as
    // from the positions.
    level->rotateWithSlope = true;

    level->OnPressedReturnHomeButton();
    e->RunSeconds(0.1);
    // Without a restart the first fade would move the pack 0.3 s after the first press. Restarted
    // at 0.1 s, the move comes 0.4 s after it, so the checks at 0.3 s and 0.4 s tell the two
    // apart.
    level->OnPressedReturnHomeButton();  // the first fade's middle never comes
    e->RunSeconds(0.2);                  // 0.3 s after the first press
    EXPECT_GT(glm::length(level->predatorLeader->body().position() - home), 10.f);
    EXPECT_TRUE(level->rotateWithSlope);

    e->RunSeconds(0.1);  // 0.3 s after the second press
    EXPECT_LT(glm::length(level->predatorLeader->body().position() - home), 0.1f);
    // Followers stand around the leader and not on its spot, so they get a wider limit.
    for (auto& m : level->predators) EXPECT_LT(glm::length(m->body().position() - home), 2.5f) << "at its slot";
    EXPECT_FALSE(level->rotateWithSlope);
    auto rig = CameraBehaviour::Instance();
    ExpectNear(rig->diff, math::Rotate(level->predatorLeader->body().rotation(), rig->startDiff));
}

// ---- caves ----

TEST_F(Level, LeavingTheHomeCaveNamesTheHomeRegionAndOnlyTheLeaderCounts) {
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}, {AnimalType::PuppyWolf, 1}},
           .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf}},
          R"({"int": {"tutorial": 0, "homeCaveIndex": 1}})");
    Load();
    // Gives the level a banner of the test's own, with the group and the text on one object.
    engine::GameObject& banner = e->CreateGameObject("WorldInfo");
    level->worldInfoGroup = engine::Ref<engine::CanvasGroup>(&banner.AddComponent<engine::CanvasGroup>());
    level->worldNameText = engine::Ref<engine::Text>(&banner.AddComponent<engine::Text>());
    ASSERT_TRUE(level->isInCave);
    // The event is raised by hand, so this covers the level's answer to it and not the cave's
    // triggers.
    HomeCave::onPredatorAnimalExitedCave.Invoke(*level->predators[1]);
    EXPECT_TRUE(level->isInCave) << "a follower leaving changes nothing";
    HomeCave::onPredatorAnimalExitedCave.Invoke(*level->predatorLeader);
    EXPECT_FALSE(level->isInCave);
    EXPECT_EQ(level->worldNameText->text, "Deepwood Forest");
    HomeCave::onPredatorAnimalEnteredCave.Invoke(*level->predatorLeader);
    EXPECT_TRUE(level->isInCave);
}

// ---- pop-ups ----

// A second reward text or region banner shown while the first is up stays for its own display time: the
// first one's pending hide does not end it.
TEST_F(Level, ASecondPopUpWithinTheFirstsDisplayTimeStaysForItsOwnTime) {
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}}, .pack = {AnimalType::AlphaWolf}});
    Load();
    ASSERT_TRUE(level->rewardText);
    ASSERT_TRUE(level->worldInfoGroup);
    engine::GameObject& reward = *level->rewardText;
    engine::CanvasGroup& banner = *level->worldInfoGroup;

    level->ShowRewardText("first", 1.5f);  // hidden at 1.8 s on its own
    level->ShowWorldNameText(WorldName::Evergreen_Glade);  // faded out at 3.0 s on its own
    e->RunSeconds(1.0);
    level->ShowRewardText("second", 1.5f);  // hidden at 2.8 s
    level->ShowWorldNameText(WorldName::Deepwood_Forest);  // fades out from 3.5 s
    // Now at 2.2 s: past 1.8 s, when the first text's hide was due, and before 2.8 s, when the
    // second's is.
    e->RunSeconds(1.2);
    EXPECT_TRUE(reward.activeSelf()) << "the second text is still up";
    EXPECT_NEAR(reward.transform().localScale().x, 1.f, 1e-3f);
    EXPECT_EQ(reward.GetComponent<engine::Text>()->text, "second");
    // Now at 3.2 s: the second text is gone, and the first banner's fade would have ended at 3.0
    // s, while the second one starts fading at 3.5 s.
    e->RunSeconds(1.0);
    EXPECT_FALSE(reward.activeSelf()) << "hidden after its own time";
    EXPECT_NEAR(banner.alpha, 1.f, 1e-3f) << "the second banner is still up";
    EXPECT_EQ(level->worldNameText->text, "Deepwood Forest");
    // Now at 4.2 s, after the second banner's fade from 3.5 s to 4.0 s.
    e->RunSeconds(1.0);
    EXPECT_NEAR(banner.alpha, 0.f, 1e-3f) << "faded out after its own time";
}

// The leader leaving the home cave clears the in-cave flag and names the region; a follower outside does not.
TEST_F(Level, TheLeaderLeavingTheHomeCaveClearsTheInCaveFlagAndNamesTheRegion) {
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}, {AnimalType::PuppyWolf, 1}},
           .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf}},
          R"({"int": {"tutorial": 0, "homeCaveIndex": 1}})");
    Load();
    ASSERT_TRUE(level->isInCave) << "the pack starts at the home cave";
    const engine::Transform& spawn = SpawnPoint(1);
    // The follower goes 20 ahead of the spawn point, outside the cave, while the leader at 5 ahead
    // is still inside.
    Place(*level->predators[1], spawn.position() + spawn.forward() * 20.f);
    Place(*level->predatorLeader, spawn.position() + spawn.forward() * 5.f, spawn.eulerAngles().y);
    e->RunFrames(3);
    EXPECT_TRUE(level->isInCave) << "still inside, and a follower outside changes nothing";
    // The index below is not checked by operator[], so the test stops here if the second cave is
    // missing.
    ASSERT_GT(level->homeCaves.size(), 1u);
    // The leader stops on the outer trigger for two frames before going on to 30 ahead. A single
    // jump from 5 to 30 would leave no frame in which it stands in the trigger.
    Place(*level->predatorLeader, level->homeCaves[1]->outsideCaveTriggerHandler->transform().position() +
                                      engine::Vector3{0.f, 0.06f, 0.f});
    e->RunFrames(2);
    Place(*level->predatorLeader, spawn.position() + spawn.forward() * 30.f, spawn.eulerAngles().y);
    e->RunFrames(2);
    EXPECT_FALSE(level->isInCave) << "the leader left the cave";
    EXPECT_EQ(level->worldNameText->text, "Deepwood Forest");
}

// ---- quit ----

TEST_F(Level, QuittingStoresTheLeadersPoseInTheSaveFile) {
    Write({.unlocked = {{AnimalType::AlphaWolf, 1}}, .pack = {AnimalType::AlphaWolf}});
    Load();  // the switch is off: the pose is stored anyway
    const Vector3 standing{150.f, 9.f, 130.f};
    // No step runs between this and the quit, so the pose stored must be the one given here.
    Place(*level->predatorLeader, standing, 30.f);
    e->SendApplicationQuit();
    // Read back from the file and not from the record in memory, which shows that quitting really
    // wrote it.
    const DecodeResult saved = DecodePersistentData(test::ReadFile(data / PersistentDataManager::kFileName));
    ASSERT_TRUE(saved.data) << saved.error;
    // The two optionals below are opened without a check of their own, so the flag has to hold
    // first.
    ASSERT_TRUE(saved.data->alreadySavedOneLastPredatorLeaderPosition);
    ExpectNear(saved.data->lastPredatorLeaderPosition->ToVector3(), standing);
    EXPECT_NEAR(math::Angle(saved.data->lastPredatorLeaderRotation->ToQuaternion(), math::Euler(0.f, 30.f, 0.f)),
                0.f, 0.1f);
}

}  // namespace
