// The minimap in the world scene: Enable and Disable crossing inside one fade, the turn with the camera and the
// arrow with the leader, the destination chosen in story order, the flag's place on the map, the objective
// marker a destination switches on, the instant hide, and the top-down camera above the leader.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animals/PackWorld.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "ui/Minimap.h"
#include "ui/MinimapCam.h"
#include "ui/ObjectiveMarker.h"
#include "world/HomeCave.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Compares the components one by one, and since EXPECT_NEAR does not end the test, one call can
// report a miss on several axes under the same label. The default tolerance of 0.001 absorbs the
// rounding that rotations bring.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// Shared start for the tests that need the real map: the world is loaded by PackWorld, the map's
// preference is on and no remote record exists. The helpers below read the map in three separate
// ways, by opacity, by running state and by camera, because a switch-off has to end all three.
class MinimapWorld : public packtest::PackWorld {
protected:
    // Taken once in SetUp, so it belongs to the scene loaded there. A test that loads the scene
    // again has to ask Minimap::Instance() anew.
    engine::Ref<Minimap> map;

    // The map's preference must be 1 here, because with 0 Enable does nothing, as
    // WithoutTheMapFoundEnableDoesNothing checks.
    void Preset(engine::PreferenceStore& prefs) override {
        PackWorld::Preset(prefs);
        prefs.SetInt(PrefKeys::kMinimap, 1);
    }
    void SetUp() override {
        // Must come before the base SetUp loads the world: the map takes its turning from this
        // record at the scene start, so a record left over would change rotateMinimap.
        Preloader::config.reset();
        PackWorld::SetUp();
        map = Minimap::Instance();
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // these four references without checking them again.
        ASSERT_TRUE(map && map->flag && map->arrow && map->minimapCamera && map->canvasGroup);
    }
    // The record is a static member and outlives the engine, so one set by a test here would
    // otherwise reach the tests that follow.
    void TearDown() override { Preloader::config.reset(); }

    float Alpha() const { return map->gameObject().GetComponent<engine::CanvasGroup>()->alpha; }
    // The map counts as on while its currentState routine runs, whatever the opacity says. The
    // instant hide relies on this difference.
    bool On() const { return map->currentState.running(); }
    bool CameraOn() const { return map->minimapCamera->activeSelf(); }
    // Runs until the free movement's switch-on has faded in, then the test takes over.
    void Settle() { e->RunSeconds(Minimap::fadeTime + 0.1); }
};

// The calls come 0.1 s apart, so a later call arrives while the fade of the earlier one is still
// going. For "off then on", Disable comes at 0 s and Enable at 0.1 s; if the first fade still
// finished its work, it would stop the routine and the camera that Enable had just started.
TEST_F(MinimapWorld, EnableAndDisableCrossingInsideOneFadeEndInTheStateOfTheLastCall) {
    struct Case {
        const char* name;
        std::vector<bool> calls;  // true Enable, false Disable, 0.1 s apart
        bool on;
    };
    const Case cases[] = {
        {"off then on", {false, true}, true},
        {"on then off", {true, false}, false},
        {"off, on, off", {false, true, false}, false},
        {"on, off, on", {true, false, true}, true},
    };
    for (const Case& c : cases) {
        // Lets the switch-on from the scene start, or from the end of the previous case, finish
        // first, so that the fades that cross are those of this case alone.
        Settle();
        for (bool enable : c.calls) {
            enable ? map->Enable() : map->Disable();
            e->RunSeconds(0.1);
        }
        // Three fade times outlast what any of the calls began, so a completion that was wrongly
        // left pending would have shown its effect by the checks.
        e->RunSeconds(Minimap::fadeTime * 3);
        EXPECT_EQ(On(), c.on) << c.name << ": a late completion must not stop the map that was switched on";
        EXPECT_EQ(CameraOn(), c.on) << c.name;
        EXPECT_FLOAT_EQ(Alpha(), c.on ? 1.f : 0.f) << c.name;
        // Leaves the map on for the next case, since two of the four cases begin with a switch-off
        // and need something to switch off.
        map->Enable();
    }
}

// The order matters: the map is switched off and faded out while its preference is still 1, and
// the preference drops to 0 just before Enable. What the checks find can then come from that last
// call alone.
TEST_F(MinimapWorld, WithoutTheMapFoundEnableDoesNothing) {
    map->Disable();
    Settle();
    // Clears the destination that an earlier switch-on may have picked. Otherwise the last check
    // could not tell an old destination from a new one.
    map->DisableDestination();
    e->prefs().SetInt(PrefKeys::kMinimap, 0);
    map->Enable();
    e->RunSeconds(0.5);
    EXPECT_FALSE(On());
    EXPECT_FALSE(CameraOn());
    EXPECT_FLOAT_EQ(Alpha(), 0.f);
    EXPECT_FALSE(map->HasDestination()) << "no destination is picked either";
}

// With turning on, the map's up is the camera's forward, and the arrow's angle clockwise from up
// is leader yaw minus camera yaw. Camera 90 and leader 0 give -90, so the arrow points left, (-1,
// 0, 0). With the map fixed, world +z stays up and leader yaw counts alone: 180 points down, (0,
// -1, 0).
TEST_F(MinimapWorld, TheMapTurnsWithTheCameraAndTheArrowWithTheLeader) {
    struct Case {
        const char* name;
        bool rotate;
        float cameraYaw, leaderYaw;
        Vector3 worldXOnMap;  // where world +x points on the screen
        Vector3 arrowUp;
    };
    const Case cases[] = {
        {"turning, camera yaw 90, leader toward +x", true, 90.f, 90.f, {0, 1, 0}, {0, 1, 0}},
        {"turning, camera yaw 0, leader toward +x", true, 0.f, 90.f, {1, 0, 0}, {1, 0, 0}},
        {"turning, camera yaw 90, leader toward +z", true, 90.f, 0.f, {0, 1, 0}, {-1, 0, 0}},
        {"fixed, camera yaw 90, leader toward +x", false, 90.f, 90.f, {1, 0, 0}, {1, 0, 0}},
        {"fixed, camera yaw 90, leader toward -z", false, 90.f, 180.f, {1, 0, 0}, {0, -1, 0}},
    };
    const Vector3 spot = LeaderToOpenGround();
    for (const Case& c : cases) {
        map->rotateMinimap = c.rotate;
        FreezeCamera({spot.x, spot.y + 5.f, spot.z}, c.cameraYaw);
        Place(*leader, spot, c.leaderYaw);
        // The leader is put in its Stop state before the step, because the arrow is compared with
        // the yaw given by Place and a turn made while moving would shift it.
        leader->ChangeState(leader->Stop());
        e->Step();
        // Turning the unit x axis by the map's rotation shows where world +x lands on the screen.
        // Comparing directions avoids the question of whether an angle reads as 90 or -270.
        ExpectNear(map->transform().rotation() * Vector3(1, 0, 0), c.worldXOnMap, c.name);
        ExpectNear(map->arrow->up(), c.arrowUp, c.name);
    }
}

// Either remote switch is enough to make the map turn. The preference is 1 in all four cases, so
// if it counted, the first two would come out true.
TEST_F(MinimapWorld, TheRemoteSwitchesDecideTheTurnAtTheSceneStart) {
    struct Case {
        const char* name;
        // An empty optional stands for no remote record at all, which is a different input from a
        // record whose switches are both off, though both must leave the map fixed.
        std::optional<TarnwickConfig> config;
        bool rotate;
    };
    TarnwickConfig rotate, marker, off;
    rotate.rotateMap = true;
    marker.objectiveMarkerEnabled = true;
    const Case cases[] = {{"no record", std::nullopt, false},
                          {"both off", off, false},
                          {"rotateMap", rotate, true},
                          {"objectiveMarkerEnabled", marker, true}};
    for (const Case& c : cases) {
        Preloader::config = c.config;
        e->prefs().SetInt(PrefKeys::kRotateMinimap, 1);  // the settings toggle plays no part
        // The record is read when the scene starts, so each case sets it first and then loads the
        // scene. The fixture's map belongs to the scene being replaced, which is why the checks
        // below go through Minimap::Instance().
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        ASSERT_TRUE(Minimap::Instance());
        EXPECT_EQ(Minimap::Instance()->rotateMinimap, c.rotate) << c.name;
    }
}

// The goals alternate between bosses and caves: moose, second cave, gorilla, third cave, then
// later the fourth cave and the rhino, and at the end nothing. Cave indexes start at 0, so the
// second cave, tracked by kHasVisitedCave2, is homeCaves.at(1). The fourth cave is aimed at
// through its outside trigger and not its own transform.
TEST_F(MinimapWorld, SwitchedOnWithoutADestinationItPicksTheNextStoryGoal) {
    struct Case {
        const char* name;
        std::vector<const char*> cleared;  // boss flags, by name
        std::vector<const char*> visited;  // cave preferences
        // A function and not a pointer, so the target is looked up while its case runs. It returns
        // null when no goal is left.
        std::function<engine::Transform*()> goal;
    };
    const auto cave = [&](std::size_t i) { return &level->homeCaves.at(i)->transform(); };
    const Case cases[] = {
        {"nothing done", {}, {}, [&] { return level->bossLocation.get(); }},
        {"moose defeated", {"moose"}, {}, [&] { return cave(1); }},
        {"moose, second cave", {"moose"}, {PrefKeys::kHasVisitedCave2}, [&] { return level->bossGorillaLocation.get(); }},
        {"gorilla too", {"moose", "gorilla"}, {PrefKeys::kHasVisitedCave2}, [&] { return cave(2); }},
        {"three bosses, two caves", {"moose", "gorilla", "lion"}, {PrefKeys::kHasVisitedCave2, PrefKeys::kHasVisitedCave3},
         [&] { return &level->homeCaves.at(3)->outsideCaveTriggerHandler->transform(); }},
        {"every cave", {"moose", "gorilla", "lion"},
         {PrefKeys::kHasVisitedCave2, PrefKeys::kHasVisitedCave3, PrefKeys::kHasVisitedCave4},
         [&] { return level->rhinoLocation.get(); }},
        {"all done", {"moose", "gorilla", "lion", "rhino"},
         {PrefKeys::kHasVisitedCave2, PrefKeys::kHasVisitedCave3, PrefKeys::kHasVisitedCave4},
         [] { return nullptr; }},
    };
    for (const Case& c : cases) {
        // Compares through std::string because comparing two const char* values would compare
        // addresses and not text.
        const auto has = [&](const char* name) {
            for (const char* n : c.cleared)
                if (std::string(n) == name) return true;
            return false;
        };
        level->isBossMooseCleared = has("moose");
        level->isBossGorillaCleared = has("gorilla");
        level->isBossLionCleared = has("lion");
        level->isRhinoCleared = has("rhino");
        // Visits are cleared before this case's own are set, and the four boss flags above are
        // written each time too, so no case inherits progress from the one before.
        for (const char* key : {PrefKeys::kHasVisitedCave2, PrefKeys::kHasVisitedCave3, PrefKeys::kHasVisitedCave4})
            e->prefs().SetInt(key, 0);
        for (const char* key : c.visited) e->prefs().SetInt(key, 1);
        // Enable keeps a destination that is already set, so without this call the second case
        // would still hold the first one's goal.
        map->DisableDestination();
        map->Enable();
        e->Step();
        // Null in the last case: the map must then report no destination and still be on.
        engine::Transform* goal = c.goal();
        EXPECT_EQ(map->HasDestination(), goal != nullptr) << c.name;
        if (goal) {
            EXPECT_EQ(map->currentDestinationPosition, goal->position()) << c.name;
        }
        EXPECT_TRUE(On()) << c.name << ": the map shows with or without a flag";
    }
}

// Disable hides the map but keeps its destination; DisableDestination is the call that clears it.
// The Enable that follows must therefore not replace the chosen place with the next story goal.
TEST_F(MinimapWorld, ADestinationSurvivesASwitchOffAndIsKeptByTheNextSwitchOn) {
    engine::GameObject& somewhere = e->CreateGameObject("Somewhere");
    somewhere.transform().setPosition({10.f, 0.f, 10.f});
    map->SetDestination(somewhere.transform());
    somewhere.transform().setPosition({500.f, 0.f, 500.f});  // a later move is not followed
    map->Disable();
    e->RunSeconds(0.5);
    map->Enable();
    e->Step();
    EXPECT_TRUE(map->HasDestination());
    EXPECT_EQ(map->currentDestinationPosition, Vector3(10.f, 0.f, 10.f));
}

// Offsets are scaled by 1.2 and the length is held at 120. (30, 40) is 50 long and becomes (36,
// 48), 60 long. (-600, 800) is 1000 long and would become 1200, so its direction (-0.6, 0.8) is
// put on the rim at (-72, 96). A length of 100 lands exactly on the limit, and a zero offset,
// which has no direction, must stay at the centre.
TEST(MinimapFlag, NearDestinationsScaleAndFarOnesSitOnTheRim) {
    struct Case {
        Vector2 offset, expected;
    };
    const Case cases[] = {
        {{0, 50}, {0, 60}},    {{0, 300}, {0, 120}},  {{30, 40}, {36, 48}},
        {{0, 100}, {0, 120}},  {{-600, 800}, {-72, 96}}, {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const Vector2 at = Minimap::FlagPosition(c.offset);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.offset.x << ", " << c.offset.y;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.offset.x << ", " << c.offset.y;
    }
}

// The flag's local position is in the map's own frame, where +z is up whatever the camera does: 50
// units ahead give 60 and 300 give the rim at 120. The map is turned by the camera's yaw of 90, so
// the flag must undo that turn for its up to stay (0, 1, 0) on the screen.
TEST_F(MinimapWorld, TheFlagSitsOnTheMapTowardTheDestinationAndStaysUpright) {
    const Vector3 spot = LeaderToOpenGround();
    map->rotateMinimap = true;
    FreezeCamera({spot.x, spot.y + 5.f, spot.z - 10.f}, 90.f);
    struct Case {
        float ahead;  // units along +z from the leader
        float onMap;  // flag's distance from the map's centre, map units
    };
    for (const Case& c : {Case{50.f, 60.f}, Case{300.f, 120.f}}) {
        engine::GameObject& goal = e->CreateGameObject("Goal");
        goal.transform().setPosition(spot + Vector3(0.f, 0.f, c.ahead));
        map->SetDestination(goal.transform());
        e->Step();
        ExpectNear(map->flag->localPosition(), {0.f, c.onMap, 0.f}, std::to_string(c.ahead));
        ExpectNear(map->flag->up(), {0, 1, 0}, "upright");
        e->Destroy(goal);
    }
}

// The remote switch is read when the destination is set, not at the scene start: the record
// changes between the rounds and no scene is loaded.
TEST_F(MinimapWorld, ANewDestinationPointsTheObjectiveMarkerOnlyWithItsRemoteSwitch) {
    engine::GameObject& goal = e->CreateGameObject("Goal");
    for (bool enabled : {false, true}) {
        TarnwickConfig config;
        config.objectiveMarkerEnabled = enabled;
        Preloader::config = config;
        // The marker is hidden and emptied before each round, so that what the checks see was done
        // by this round's SetDestination.
        level->objectiveMarker->gameObject().SetActive(false);
        level->objectiveMarker->objectiveObject = {};
        map->SetDestination(goal.transform());
        EXPECT_EQ(level->objectiveMarker->gameObject().activeSelf(), enabled);
        EXPECT_EQ(level->objectiveMarker->objectiveObject.get(), enabled ? &goal : nullptr);
    }
}

TEST_F(MinimapWorld, TheInstantToggleOnlyChangesOpacity) {
    // Waits out the switch-on fade, which would otherwise still be writing the opacity that the
    // toggle sets.
    Settle();
    map->ToggleVisible(false);
    // A frame passes while hidden, to show that the running map does not bring its opacity back by
    // itself. The routine and the camera go on, so showing the map again needs no fade.
    e->Step();
    EXPECT_FLOAT_EQ(map->canvasGroup->alpha, 0.f);
    EXPECT_TRUE(On());
    EXPECT_TRUE(CameraOn());
    map->ToggleVisible(true);
    EXPECT_FLOAT_EQ(map->canvasGroup->alpha, 1.f);
}

// The camera takes x and z from the leader, while its y is yOffset itself and not the leader's
// height plus yOffset.
TEST_F(MinimapWorld, TheTopDownCameraHoversAboveTheLeaderWhileOn) {
    const Vector3 spot = LeaderToOpenGround();
    const float height = map->minimapCamera->GetComponent<MinimapCam>()->yOffset;
    // Read before the leader moves, so the later comparison shows that following changes the
    // position and leaves the rotation alone.
    const engine::Quaternion turn = map->minimapCamera->transform().rotation();
    Place(*leader, spot + Vector3(3.f, 0.f, -4.f));
    e->Step();
    ExpectNear(map->minimapCamera->transform().position(), {spot.x + 3.f, height, spot.z - 4.f}, "above the leader");
    EXPECT_EQ(map->minimapCamera->transform().rotation(), turn) << "its rotation is the scene's";
    map->Disable();
    e->RunSeconds(0.5);
    EXPECT_FALSE(CameraOn());
}

}  // namespace
