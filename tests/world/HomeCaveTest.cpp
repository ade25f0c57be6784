// The home caves of the world scene: the pack crossing the inside volume and the ring at the mouth, the first
// arrivals that move the home, the sprint and pace inside, the banner on the way out and the home icons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../animals/PackWorld.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/services/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "framework/PrefKeys.h"
#include "support/Bubbles.h"
#include "world/HomeCave.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

// Drives the leader and the pup in and out of the home caves and checks what an entry or exit
// changes: the inside flag, the home index, the sprint and the pace. Wolves are placed by position
// and frames are then stepped, so the cave's own triggers do the work. Listeners added in setup
// collect the names of the wolves that raise the enter and exit events. Setup ends with both
// wolves on open ground, the inside flag down and both lists empty, and each test starts from
// there.
class Caves : public PackWorld {
protected:
    std::vector<std::string> entered, exited;
    engine::SubscriptionId enterSub = 0, exitSub = 0;

    void Preset(engine::PreferenceStore& prefs) override {
        PackWorld::Preset(prefs);
        // With the sprint already unlocked, its absence in a test comes from the cave and not from
        // a locked ability.
        prefs.SetInt(PrefKeys::kUnlockedSprint, 1);
    }
    void SetUp() override {
        PackWorld::SetUp();
        enterSub = HomeCave::onPredatorAnimalEnteredCave.Add(
            [this](PredatorAnimal& p) { entered.push_back(p.gameObject().name()); });
        exitSub = HomeCave::onPredatorAnimalExitedCave.Add(
            [this](PredatorAnimal& p) { exited.push_back(p.gameObject().name()); });
        Out(*leader);
        Out(*pup, 4.f);
        Frames(2);
        // The trip through the mouth in Out can touch the flag and the lists, so they are reset
        // only after the frames have run.
        level->isInCave = false;
        entered.clear();
        exited.clear();
    }
    void TearDown() override {
        // The events are static and the listeners capture this fixture, so they must be gone
        // before it is destroyed.
        HomeCave::onPredatorAnimalEnteredCave.Remove(enterSub);
        HomeCave::onPredatorAnimalExitedCave.Remove(exitSub);
    }

    HomeCave& Cave(int i) const { return *level->homeCaves.at(static_cast<std::size_t>(i)); }
    Vector3 Spawn(int i) const { return Cave(i).predatorLeaderSpawnPoint->position(); }
    // Through the mouth of the first cave, then on to open ground away from every cave.
    void Out(Animal& a, float dx = 0.f) {
        Place(a, Cave(0).outsideCaveTriggerHandler->transform().position() + Vector3{0.f, 0.06f, 0.f});
        Frames(2);
        // The offset keeps two wolves sent out together apart: the leader lands at x 150, the pup
        // at 154.
        Place(a, OnGround(150.f + dx, 160.f));
    }
    void Into(Animal& a, int cave) { Place(a, Spawn(cave) + Vector3{0.f, 0.06f, 0.f}); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
    bool SprintShown() const { return level->touchJoystick->rangeMultiplier > 1.f; }
    // A key never written reads 0, which also means "not visited" and "home is the first cave".
    int Pref(const char* key) const { return e->prefs().GetInt(key, 0); }
};

TEST_F(Caves, TheLeadersEntryMarksItInsideAndTakesTheSprintEveryTimeButMovesTheHomeOnlyOnAFirstArrival) {
    struct Case {
        int cave;
        const char* visitKey;  // null: no first arrival
        int homeAfter;
    };
    // For cave 2 the first visit must log ReachedHome3, set its visit key and make the home index
    // 2; the second visit keeps these values but logs nothing and leaves the joystick on.
    const Case cases[] = {{0, nullptr, 0}, {2, PrefKeys::kHasVisitedCave3, 2}, {1, PrefKeys::kHasVisitedCave2, 1}};
    for (const Case& c : cases) {
        const std::string what = "cave " + std::to_string(c.cave);
        for (int visit = 0; visit < 2; ++visit) {
            // Cleared on each visit, or the first visit's event would still be found on the
            // second.
            engine::Log::Clear();
            Out(*leader);
            Frames(2);
            ASSERT_TRUE(SprintShown()) << what;
            Into(*leader, c.cave);
            Frames(2);
            EXPECT_TRUE(level->isInCave) << what;
            EXPECT_FALSE(SprintShown()) << what << ": no sprint inside";
            ASSERT_FALSE(entered.empty()) << what;
            EXPECT_EQ(entered.back(), leader->gameObject().name());
            EXPECT_EQ(Pref(PrefKeys::kHomeCaveIndex), c.homeAfter) << what;
            EXPECT_EQ(level->curHomeCave.get(), &Cave(c.visitKey ? c.cave : 0)) << what;
            const std::string event = "ANALYTICS SECTION START: ReachedHome" + std::to_string(c.cave + 1);
            EXPECT_EQ(engine::Log::Contains(event), c.visitKey && visit == 0) << what << " visit " << visit;
            if (c.visitKey) {
                EXPECT_EQ(Pref(c.visitKey), 1) << what;
                EXPECT_EQ(level->JoystickEnabled(), visit == 1) << what << ": the cave's scene plays once";
            }
            // The first arrival's scene holds the joystick, so it is tapped through before the
            // next visit.
            test::TapThroughBubbles(*e, *level, [&] { return level->JoystickEnabled(); });
            level->isInCave = false;
        }
        // The later first arrival wins, so the home can go down again.
        e->prefs().SetInt(PrefKeys::kHomeCaveIndex, 0);
        // The checks read both the saved index and this reference, so the two go back together.
        level->curHomeCave = level->homeCaves[0];
    }
}

TEST_F(Caves, AFollowerRaisesTheEventsButChangesNothing) {
    Into(*pup, 1);
    Frames(2);
    ASSERT_FALSE(entered.empty());
    // Checking every name also proves that the leader raised no entry.
    for (const std::string& name : entered) EXPECT_EQ(name, pup->gameObject().name());
    EXPECT_FALSE(level->isInCave);
    EXPECT_EQ(Pref(PrefKeys::kHasVisitedCave2), 0);
    EXPECT_EQ(Pref(PrefKeys::kHomeCaveIndex), 0);
    EXPECT_TRUE(SprintShown());
}

TEST_F(Caves, WalkingOutThroughTheMouthKeepsTheCavePaceThenShowsTheHomeRegionAndGivesTheSprintBack) {
    e->prefs().SetInt(PrefKeys::kHomeCaveIndex, 1);
    // Marked as visited so that entering plays no arrival scene, which would take the joystick
    // this walk needs.
    e->prefs().SetInt(PrefKeys::kHasVisitedCave2, 1);
    level->curHomeCave = level->homeCaves[1];
    for (int round = 0; round < 2; ++round) {
        Out(*leader);
        Frames(2);
        Into(*leader, 1);
        Frames(2);
        ASSERT_TRUE(level->isInCave);
        exited.clear();
        // Emptied so that the second round cannot pass on the banner text left by the first.
        level->worldNameText->text.clear();
        std::vector<float> insidePace;
        // At most 300 frames, five seconds at 60 a second; a leader who never gets out fails the
        // assertion after the loop instead of hanging the test.
        for (int frame = 0; frame < 60 * 5 && level->isInCave; ++frame) {
            e->input().SetJoystickDrag(engine::Vector2{0.f, 1.f});
            e->Step();
            // Read after the step, so the frame that crosses the mouth is left out of the inside
            // samples.
            if (level->isInCave) insidePace.push_back(leader->curSpeed);
        }
        ASSERT_FALSE(level->isInCave) << "round " << round;
        ASSERT_FALSE(insidePace.empty());
        for (float pace : insidePace) EXPECT_FLOAT_EQ(pace, PredatorAnimal::caveWalkSpeed);
        EXPECT_EQ(exited.front(), leader->gameObject().name());
        EXPECT_EQ(level->worldNameText->text, "Deepwood Forest");
        e->Step();
        EXPECT_FLOAT_EQ(leader->curSpeed, leader->PackSpeed()) << "the open-world pace outside";
        Frames(10);  // the body follows its nose through the mouth
        EXPECT_TRUE(SprintShown());
        // Releases the drag, so the next round does not start with the leader still walking.
        e->input().SetJoystickDrag(std::nullopt);
        Frames(2);
    }
}

TEST_F(Caves, IconsShowForTheCavesUpToTheHome) {
    std::vector<engine::Ref<engine::GameObject>> icons;
    for (auto& cave : level->homeCaves) {
        cave->minimapHomeIcon = engine::Ref<engine::GameObject>(&e->CreateGameObject("Icon"));
        icons.push_back(cave->minimapHomeIcon);
    }
    e->prefs().SetInt(PrefKeys::kHomeCaveIndex, 1);
    level->UpdateHomeCaveIcons();
    std::vector<bool> shown;
    for (auto& icon : icons) shown.push_back(icon->activeSelf());
    // Home index 1 shows caves 0 and 1; comparing whole vectors also requires exactly four caves.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false}));
}

}  // namespace
