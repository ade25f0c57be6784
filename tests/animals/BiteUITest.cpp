// The bite timing bar: its template, the zone test, the zone widths from the accuracy upgrade and the chaser's
// kind, the sweep of the pointer in game time, the label pop and click sound, and the pointer routine ending
// with the bar.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Data/UpgradesSettings.h"
#include "animals/BiteUI.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/packages/Tween.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/SoundHandler.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Ref;
using engine::Vector3;
using Upgrade = UpgradesSettings::UpgradeSettings;

// A zone's horizontal scale is expected to be 1 plus level times this, so level 2 gives 1.5 and
// level 3 gives 1.75.
constexpr float kAccuracyPerLevel = 0.25f;
constexpr const char* kClickClip = "ui_popup";

// Looks through every entry the log holds, not just new ones. A test that checks several cases in
// turn should clear the log first if an error is to be pinned on one of them.
bool ErrorLogged() {
    for (const auto& entry : engine::Log::Entries())
        if (entry.level == engine::LogLevel::Error) return true;
    return false;
}

// Builds one entry for each type in the order given, so tests can put Accuracy among other kinds
// or leave it out altogether.
std::shared_ptr<UpgradesSettings> Settings(std::vector<Upgrade::Type> types) {
    auto settings = std::make_shared<UpgradesSettings>();
    for (Upgrade::Type type : types) {
        Upgrade u;
        u.type = type;
        // Entries of other kinds carry a large effect, so that reading the wrong one shows.
        u.effectIncreaseAmount = type == Upgrade::Type::Accuracy ? kAccuracyPerLevel : 9.f;
        settings->upgradeSettingsList.push_back(u);
    }
    return settings;
}

// A world with the managers and the orchestrator (or, when asked, only the managers, or nothing at all), a
// heads-up canvas, and the bite bar template under it, hidden as it comes.
class BiteBar : public ::testing::Test {
protected:
    enum class World { Level, ManagersOnly, Bare };

    std::unique_ptr<engine::Engine> e;
    Ref<GameplayManager2> level;
    engine::GameObject* canvas = nullptr;
    Ref<engine::GameObject> bar;
    Ref<BiteUI> ui;

    void SetUp() override { Build(World::Level); }

    // Can be called again within a test to swap the world. Everything the fixture refers to
    // belongs to the old engine, so the level, canvas, bar and component are all fetched anew
    // here.
    void Build(World world) {
        // The old engine is destroyed before the next one is made, so two never exist side by side
        // behind the static accessors for the managers.
        e.reset();
        e = test::MakeEngine(world == World::ManagersOnly ? test::EngineSetup{.assetsFolder = test::ManagersOnlyAssetsFolder()}
                                                          : test::EngineSetup{});
        if (world != World::Bare) {
            e->scenes().LoadScene("OpenWorld");
            // The managers are looked up only after a frame has run on the loaded scene.
            e->Step();
            ASSERT_TRUE(GameManager::instance && GameManager::instance->audioManager);
            // With a single known clip in the list, the sound that is played can be checked by
            // name.
            audio().onHeadshotClickSoundTemplate.audioClipsList = {engine::AudioClip{kClickClip, 0.4f}};
        }
        // Read in every kind of world; without an orchestrator it comes back empty, which the
        // tests of missing sources depend on.
        level = GameplayManager2::Instance();
        if (world == World::Level) {
            ASSERT_TRUE(level);
            level->upgradesSettings = Settings({Upgrade::Type::Speed, Upgrade::Type::Accuracy, Upgrade::Type::Stamina});
        }
        canvas = &e->CreateGameObject("HUD");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
        MakeBar();
    }

    // Also used alone to put a fresh bar into the same world. Afterwards the fixture's references
    // point to the new bar, and an earlier one stays under the canvas until someone destroys it.
    void MakeBar() {
        bar = Ref<engine::GameObject>(
            &engine::Instantiate(e->assets().LoadTemplate("templates/ui/BiteBar"), &canvas->transform()));
        ui = Ref<BiteUI>(bar->GetComponent<BiteUI>());
        ASSERT_TRUE(ui);
    }

    AudioManager& audio() { return *GameManager::instance->audioManager; }
    // Writes the preference and nothing else. The bar picks it up when it is next shown, so set
    // the level before Show.
    void SetAccuracyLevel(int l) { e->prefs().SetInt(PrefKeys::kAccuracy, l); }
    void Show() { bar->SetActive(true); }
    void Hide() { bar->SetActive(false); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }

    engine::Transform& Orange() { return ui->orangeBarRectTransform->transform(); }
    engine::Transform& Red() { return ui->redBarRectTransform->transform(); }
    engine::Transform& Green() { return ui->greenBarRectTransform->transform(); }
    float PointerX() { return ui->pointer->position().x; }
    // Moves the pointer by hand and stops it with no frame in between, so a running sweep has no
    // chance to move it before the zone is read. Height is kept; only x decides the zone.
    int StopAt(float x) {
        ui->pointer->setPosition({x, ui->pointer->position().y, 0.f});
        return ui->StopPointer();
    }
    // Zones around the bar's centre X0 = 540: orange 500 ± 300, red 560 ± 100, green 600 ± 20 (at scale 1).
    void LayOutZones() {
        ui->orangeBarRectTransform->anchoredPosition.x = -40;
        ui->orangeBarRectTransform->sizeDelta.x = 600;
        ui->redBarRectTransform->anchoredPosition.x = 20;
        ui->redBarRectTransform->sizeDelta.x = 200;
        ui->greenBarRectTransform->anchoredPosition.x = 60;
        ui->greenBarRectTransform->sizeDelta.x = 40;
        e->Step();  // the layout reaches the transforms
    }
};

// Compares the axes one by one, so a failure names the axis that is off and the caller's text
// tells which object it was.
void ExpectScale(const engine::Transform& t, Vector3 expected, const std::string& what) {
    EXPECT_FLOAT_EQ(t.localScale().x, expected.x) << what;
    EXPECT_FLOAT_EQ(t.localScale().y, expected.y) << what;
    EXPECT_FLOAT_EQ(t.localScale().z, expected.z) << what;
}

// ---- template ----

TEST_F(BiteBar, TemplateComesHiddenWithEveryPieceWired) {
    EXPECT_FALSE(bar->activeSelf()) << "the chase shows the bar";
    EXPECT_TRUE(bar->GetComponent<engine::CanvasGroup>());
    EXPECT_TRUE(bar->GetComponent<engine::RectTransform>());
    struct Piece {
        const char* name;
        const engine::Object* wired;
    };
    // Pairs each child's name with the reference the component holds, so that the loop below can
    // check that both lead to the same object.
    const Piece pieces[] = {
        {"Pointer", ui->pointer.get()},
        {"StartPoint", ui->barStartPoint.get()},
        {"EndPoint", ui->barEndPoint.get()},
        {"HeadshotText", ui->headshotText.get()},
        {"DoubleAttackText", ui->doubleAttackText.get()},
        {"OrangeBar", ui->orangeBarRectTransform.get()},
        {"RedBar", ui->redBarRectTransform.get()},
        {"GreenBar", ui->greenBarRectTransform.get()},
    };
    for (const Piece& p : pieces) {
        auto child = bar->transform().Find(p.name);
        ASSERT_TRUE(child) << p.name;
        ASSERT_TRUE(p.wired) << p.name;
        // Some pieces are wired as components and others as plain game objects. The cast tells
        // them apart, and either way the owning game object is what gets compared.
        const auto* asComponent = dynamic_cast<const engine::Component*>(p.wired);
        const engine::GameObject* owner =
            asComponent ? &asComponent->gameObject() : dynamic_cast<const engine::GameObject*>(p.wired);
        // Comparing identity catches two references that were swapped, which a check for null
        // would let through.
        EXPECT_EQ(owner, &child->gameObject()) << p.name;
    }
    for (const auto& label : {ui->headshotText, ui->doubleAttackText}) {
        ExpectScale(label->transform(), {0, 0, 0}, label->name());
        ASSERT_TRUE(label->GetComponent<engine::Text>());
        EXPECT_FALSE(label->GetComponent<engine::Text>()->text.empty());
    }
    ExpectScale(Green(), {0, 1, 1}, "green starts closed");
    auto button = bar->transform().Find("BiteButton");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->gameObject().GetComponent<engine::Button>());

    // Shown: the sweep spans the orange zone, the red and green zones sit inside it, the pointer at the start.
    Show();
    e->Step();
    const float start = ui->barStartPoint->position().x, end = ui->barEndPoint->position().x;
    const float orangeHalf = ui->orangeBarRectTransform->rect().width / 2;
    EXPECT_FLOAT_EQ(start, Orange().position().x - orangeHalf);
    EXPECT_FLOAT_EQ(end, Orange().position().x + orangeHalf);
    // The inner zone fits if the distance between centres plus its own half-width stays within the
    // outer half-width. With centres 40 apart, an inner half of 20 and an outer half of 100, 60 is
    // within 100.
    auto inside = [](engine::RectTransform& inner, engine::RectTransform& outer) {
        const float offset = std::abs(inner.transform().position().x - outer.transform().position().x);
        return offset + inner.rect().width / 2 <= outer.rect().width / 2;
    };
    EXPECT_TRUE(inside(*ui->greenBarRectTransform, *ui->redBarRectTransform));
    EXPECT_TRUE(inside(*ui->redBarRectTransform, *ui->orangeBarRectTransform));
    // One pass takes a second, so the single frame since the showing covers a sixtieth of the way:
    // 10 pixels on a bar 600 wide.
    EXPECT_NEAR(PointerX(), start + (end - start) / 60.f, 1e-3f) << "one frame into the sweep";
    EXPECT_FALSE(ErrorLogged());
}

// ---- zone test ----

TEST_F(BiteBar, ZoneTestTakesGreenThenRedThenOrangeWithInclusiveEdges) {
    Show();
    LayOutZones();
    // A closed zone has a horizontal scale of 0 and so a half-width of 0. As edges are inclusive,
    // the exact centre still counts and half a pixel beside it does not.
    enum class GreenZone { Open, Closed };
    struct Case {
        const char* what;
        GreenZone green;
        bool deer;  // DisableHeadShot: red closed, orange 0.8 (half-width 240: 260 to 740)
        float x;
        int expected;
    };
    // Zones are tried from the smallest outward. At 579.5 the distance to green is 20.5, more than
    // its 20, but the distance to red is 19.5, well within 100, so the result is 2.
    const Case cases[] = {
        {"green centre, over red and orange", GreenZone::Open, false, 600, 3},
        {"green left edge", GreenZone::Open, false, 580, 3},
        {"green right edge", GreenZone::Open, false, 620, 3},
        {"just left of green, in red", GreenZone::Open, false, 579.5f, 2},
        {"red left edge", GreenZone::Open, false, 460, 2},
        {"red right edge", GreenZone::Open, false, 660, 2},
        {"just right of red, in orange", GreenZone::Open, false, 660.5f, 1},
        {"orange left edge", GreenZone::Open, false, 200, 1},
        {"orange right edge", GreenZone::Open, false, 800, 1},
        {"left of every zone", GreenZone::Open, false, 199.5f, 0},
        {"right of every zone", GreenZone::Open, false, 800.5f, 0},
        {"closed green still holds its exact centre", GreenZone::Closed, false, 600, 3},
        {"beside the closed green centre", GreenZone::Closed, false, 600.5f, 2},
        {"closed red still holds its exact centre", GreenZone::Closed, true, 560, 2},
        {"beside the closed red centre", GreenZone::Closed, true, 559.5f, 1},
        {"narrowed orange right edge", GreenZone::Closed, true, 740, 1},
        {"past the narrowed orange", GreenZone::Closed, true, 740.5f, 0},
        {"narrowed orange left edge", GreenZone::Closed, true, 260, 1},
        {"before the narrowed orange", GreenZone::Closed, true, 259.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three scales are set afresh for each row, because a deer row before it leaves red
        // closed and orange narrowed.
        Orange().setLocalScale({1, 1, 1});
        Red().setLocalScale({1, 1, 1});
        Green().setLocalScale(c.green == GreenZone::Open ? Vector3{1, 1, 1} : Vector3{0, 1, 1});
        // Has to follow the reset, since it overrides red and orange: 300 times 0.8 gives the
        // half-width of 240.
        if (c.deer) ui->DisableHeadShot();
        // Label tweens outlive the row that started them. Killing them first means a running tween
        // must come from the stop made in this row.
        for (const auto& label : {ui->headshotText, ui->doubleAttackText}) e->tweens().KillTarget(label->transform());
        // Sound handlers pile up over the rows, so each row compares with the count just before
        // its own stop.
        const std::size_t soundsBefore = audio().soundSoundHandlersList.size();

        EXPECT_EQ(StopAt(c.x), c.expected);

        // Only a head shot or a double attack pops its own label and clicks.
        EXPECT_EQ(e->tweens().IsTweening(ui->doubleAttackText->transform()), c.expected == 3);
        EXPECT_EQ(e->tweens().IsTweening(ui->headshotText->transform()), c.expected == 2);
        EXPECT_EQ(audio().soundSoundHandlersList.size(), soundsBefore + (c.expected >= 2 ? 1 : 0));
    }
}

TEST_F(BiteBar, HalfWidthUsesTheZonesOwnScaleNotTheCanvasScale) {
    // Accuracy level 2: orange at 1.5, half-width 450 around 500; a canvas scale of 2 must not double it.
    canvas->transform().setLocalScale({2, 2, 2});
    SetAccuracyLevel(2);
    Show();
    // Laid out after the showing, which has already applied the accuracy scale. The layout changes
    // centres and widths and leaves that scale in place.
    LayOutZones();
    ASSERT_FLOAT_EQ(Orange().localScale().x, 1.5f);
    ASSERT_FLOAT_EQ(Orange().lossyScale().x, 3.f) << "the canvas scale is really there";
    EXPECT_FLOAT_EQ(Orange().position().x, 500) << "centres stay pixel positions";
    // 300 times 1.5 is 450, which puts the edges at 50 and 950. If the canvas scale counted as
    // well, the half-width would be 900 and the two outer points would wrongly land inside.
    const struct {
        float x;
        int expected;
    } cases[] = {{50, 1}, {950, 1}, {49.5f, 0}, {950.5f, 0}};
    for (const auto& c : cases) EXPECT_EQ(StopAt(c.x), c.expected) << c.x;
}

TEST_F(BiteBar, LabelPopsUpHoldsAndShrinksWithTheClickSound) {
    Show();
    LayOutZones();
    ui->EnableGreenBar();
    struct Case {
        float x;
        int expected;
        Ref<engine::GameObject> popped, other;
    };
    // The double attack goes first and its label has shrunk away by the end of its round, so the
    // second round can also require the other label to be at zero.
    const Case cases[] = {{600, 3, ui->doubleAttackText, ui->headshotText},
                          {500, 2, ui->headshotText, ui->doubleAttackText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.expected == 2) Green().setLocalScale({0, 1, 1});  // 500 is then in red alone
        const std::size_t soundsBefore = audio().soundSoundHandlersList.size();
        ASSERT_EQ(StopAt(c.x), c.expected);

        ASSERT_EQ(audio().soundSoundHandlersList.size(), soundsBefore + 1);
        // A new handler is added at the end of the list, so the last one belongs to the stop just
        // made.
        const auto& sound = audio().soundSoundHandlersList.back();
        ASSERT_TRUE(sound && sound->audioSource && sound->audioSource->clip);
        EXPECT_EQ(sound->audioSource->clip->name, kClickClip);
        EXPECT_FALSE(sound->audioSource->loop);
        EXPECT_FLOAT_EQ(sound->audioSource->spatialBlend, AudioManager::spatialBlend2D);

        const engine::Transform& label = c.popped->transform();
        // The frame counts add up from the stop: 14, then 54, then 74 frames, checked against the
        // pop, the hold and the shrink.
        Frames(14);  // 0.23 s: popped up
        ExpectScale(label, {1, 1, 1}, "popped");
        Frames(40);  // 0.9 s: still held
        ExpectScale(label, {1, 1, 1}, "held");
        Frames(20);  // 1.23 s: shrunk away
        ExpectScale(label, {0, 0, 0}, "shrunk");
        ExpectScale(c.other->transform(), {0, 0, 0}, "the other label stays away");
    }
}

// ---- zone widths ----

TEST_F(BiteBar, AccuracyWidensOrangeAndRedAtEachShowingAndHidingResets) {
    // Odd values on the other two axes reveal any code that writes the whole scale instead of just
    // its horizontal part.
    Orange().setLocalScale({1, 0.5f, 2});  // the vertical and depth scales are left alone
    // Going back to level 0 at the end shows that widening starts from 1 at each showing and does
    // not build on the one before.
    const struct {
        int level;
        float expected;
    } levels[] = {{0, 1.f}, {2, 1.f + 2 * kAccuracyPerLevel}, {3, 1.f + 3 * kAccuracyPerLevel}, {0, 1.f}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        SetAccuracyLevel(l.level);  // bought while hidden: taken at the next showing
        Show();
        ExpectScale(Orange(), {l.expected, 0.5f, 2}, "orange shown");
        ExpectScale(Red(), {l.expected, 1, 1}, "red shown");
        ExpectScale(Green(), {0, 1, 1}, "green untouched by the showing");
        Hide();
        // Hiding puts the horizontal scale back to 1 but keeps the 0.5 and 2 that were set on the
        // other axes.
        ExpectScale(Orange(), {1, 0.5f, 2}, "orange hidden");
        ExpectScale(Red(), {1, 1, 1}, "red hidden");
        ExpectScale(Green(), {0, 1, 1}, "green hidden");
    }
}

TEST_F(BiteBar, MissingAccuracySourcesCountAsNoWidening) {
    struct Case {
        const char* what;
        World world;
        bool settings;
    };
    const Case cases[] = {
        {"settings without an Accuracy entry", World::Level, true},
        {"orchestrator without upgrade settings", World::Level, false},
        {"no orchestrator", World::ManagersOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a whole new world, so nothing read or cached in the previous one can
        // supply the missing source.
        Build(c.world);
        if (c.world == World::Level)
            level->upgradesSettings =
                c.settings ? Settings({Upgrade::Type::Speed, Upgrade::Type::Stamina}) : nullptr;
        else
            ASSERT_FALSE(level);
        // A level that would show: an Accuracy entry would widen to 1.75, and taking one of the
        // other entries by mistake would give 1 + 3 * 9 = 28.
        SetAccuracyLevel(3);
        Show();
        ExpectScale(Orange(), {1, 1, 1}, "orange");
        ExpectScale(Red(), {1, 1, 1}, "red");
        EXPECT_TRUE(ui->pointerMovementCoroutine.running()) << "the pointer sweeps all the same";
        EXPECT_FALSE(ErrorLogged());
    }
}

TEST_F(BiteBar, DeerNarrowsFromTheNextStepAndWhiteMooseGreenSurvivesTheShowing) {
    SetAccuracyLevel(2);
    // Deer: the chase narrows before it shows on the same step; the showing widens again.
    ui->DisableHeadShot();
    Show();
    ExpectScale(Orange(), {1.5f, 1, 1}, "deer, the showing step");
    ExpectScale(Red(), {1.5f, 1, 1}, "deer, the showing step");
    // The same call again, now after the showing. Showing sets orange and red from the accuracy
    // level, so a narrowing done before it is lost and has to be repeated while the bar is up.
    ui->DisableHeadShot();
    // The narrowed scale replaces the accuracy widening instead of multiplying it: orange ends at
    // 0.8, not at 1.5 * 0.8 = 1.2.
    ExpectScale(Orange(), {BiteUI::headShotDisabledOrangeScale, 1, 1}, "deer, the next step");
    ExpectScale(Red(), {0, 1, 1}, "deer, the next step");
    Hide();

    // White moose: the green zone opened before the showing is there at once, and closes with the hiding.
    SetAccuracyLevel(0);
    // May come before the showing, because showing leaves the green scale alone. Hiding closes it,
    // so it must be opened anew for each chase that wants it.
    ui->EnableGreenBar();
    Show();
    ExpectScale(Green(), {1, 1, 1}, "moose, the showing step");
    ExpectScale(Orange(), {1, 1, 1}, "moose");
    Hide();
    ExpectScale(Green(), {0, 1, 1}, "moose hidden");
}

// ---- pointer sweep ----

TEST_F(BiteBar, PointerPingPongsInGameTimeAndRestartsAtEachShowing) {
    Show();
    const Vector3 from = ui->barStartPoint->position(), to = ui->barEndPoint->position();
    ASSERT_GT(to.x - from.x, 100.f);
    // The argument is the fraction of the way from start to end. Both axes are checked, so a
    // pointer that drifts off the line between the two points fails as well.
    auto expectAt = [&](float a, const std::string& what) {
        const Vector3 expected = from + (to - from) * a;
        EXPECT_NEAR(ui->pointer->position().x, expected.x, 1e-2f) << what;
        EXPECT_NEAR(ui->pointer->position().y, expected.y, 1e-2f) << what;
    };
    // No frame has run yet, so it is the showing itself that puts the pointer at the start.
    expectAt(0, "at the start as soon as it is shown");
    // Frames of 1/60 s: a rises over the first second and falls over the next.
    const struct {
        int frame;
        float a;
    } sweep[] = {{15, 0.25f}, {30, 0.5f}, {60, 1.f}, {75, 0.75f}, {120, 0.f}, {150, 0.5f}};
    // The table holds absolute frame numbers, and the loop runs just the difference to the last
    // one. At frame 75 the pointer is 15 frames into its way back: 1 - 15 / 60 = 0.75.
    int frame = 0;
    for (const auto& s : sweep) {
        Frames(s.frame - frame);
        frame = s.frame;
        expectAt(s.a, "frame " + std::to_string(s.frame));
    }

    // Paused game, paused sweep.
    engine::Time::setTimeScale(0.f);
    Frames(60);
    expectAt(0.5f, "time scale 0");
    engine::Time::setTimeScale(1.f);
    // The sweep goes on from where it stood at frame 150, so 15 frames add a quarter to 0.5; the
    // 60 paused frames add nothing.
    Frames(15);
    expectAt(0.75f, "resumed");

    // Hidden, it sweeps on; shown again, a fresh sweep from the start replaces it.
    const engine::RoutineHandle first = ui->pointerMovementCoroutine;
    Hide();
    Frames(10);
    // Ten more frames from 0.75 give about 0.917, still short of the turn at 1.
    expectAt(0.75f + 10.f / 60.f, "hidden");
    EXPECT_TRUE(first.running());
    Show();
    expectAt(0, "shown again");
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(ui->pointerMovementCoroutine.running());
    Frames(15);
    expectAt(0.25f, "the new sweep");

    // Stopped, it stays.
    EXPECT_EQ(ui->StopPointer(), BiteUI::bodyBiteResult) << "a quarter along the sweep: the orange zone alone";
    EXPECT_FALSE(ui->pointerMovementCoroutine.running());
    Frames(20);
    expectAt(0.25f, "stopped");
}

// ---- lifetime ----

TEST_F(BiteBar, PointerRoutineEndsWithTheBarOrAnyPieceOfTheSweep) {
    enum class Gone { BarObject, BiteUIComponent, Pointer, StartPoint, EndPoint };
    const struct {
        const char* what;
        Gone gone;
    } cases[] = {
        {"the bar object", Gone::BarObject},     {"the bar component", Gone::BiteUIComponent},
        {"the pointer", Gone::Pointer},         {"the start point", Gone::StartPoint},
        {"the end point", Gone::EndPoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so an error found at its end was logged by that case.
        engine::Log::Clear();
        MakeBar();
        Show();
        Frames(10);
        // The handle and the pointer are copied out of the component, since some cases destroy the
        // component or the whole bar and the copies are still needed afterwards.
        const engine::RoutineHandle sweep = ui->pointerMovementCoroutine;
        const Ref<engine::Transform> pointer = ui->pointer;
        ASSERT_TRUE(sweep.running());
        switch (c.gone) {
            case Gone::BarObject: engine::Destroy(*bar); break;
            case Gone::BiteUIComponent: engine::Destroy(*ui); break;
            case Gone::Pointer: engine::Destroy(ui->pointer->gameObject()); break;
            case Gone::StartPoint: engine::Destroy(ui->barStartPoint->gameObject()); break;
            case Gone::EndPoint: engine::Destroy(ui->barEndPoint->gameObject()); break;
        }
        // Gives the destruction and the routine's next turn time to happen before the routine is
        // expected to have ended.
        Frames(2);
        EXPECT_FALSE(sweep.running());
        const float x = pointer ? pointer->position().x : 0.f;
        Frames(20);
        // In some cases the pointer is itself destroyed or goes with the bar, so its position is
        // compared only where it survives.
        if (pointer) {
            EXPECT_FLOAT_EQ(pointer->position().x, x) << "nothing moves the pointer any more";
        }
        EXPECT_FALSE(ErrorLogged());
        // Cases that remove just one piece leave the rest of the bar behind. It is cleared here,
        // with a step after it, so that the next case starts with its own bar alone.
        if (bar && !bar->isDestroyed()) engine::Destroy(*bar);
        e->Step();
    }
}

TEST_F(BiteBar, StoppingWithoutARoutineDoesNothing) {
    // A bar never shown holds no routine.
    EXPECT_FALSE(ui->pointerMovementCoroutine.running());
    // There is no handle to stop yet, and the call has to cope with that.
    ui->StopPointer();
    // Without a game manager there is no routine host: showing starts nothing, and the zone test still works.
    Build(World::Bare);
    Show();
    e->Step();
    EXPECT_FALSE(ui->pointerMovementCoroutine.running());
    // The template's green zone starts closed, so it is opened to make its centre a plain hit. The
    // position is then taken from the zone itself, as no layout is set up in this world.
    ui->EnableGreenBar();
    EXPECT_EQ(StopAt(Green().position().x), BiteUI::doubleAttackResult) << "no audio manager to click with";
    // The first stop leaves the pointer where it is, so asking again gives the same zone even
    // though nothing is running.
    EXPECT_EQ(ui->StopPointer(), BiteUI::doubleAttackResult) << "a second stop";
    Hide();
    // Goes through hiding and showing once more without a routine host, where there is no earlier
    // sweep to replace.
    Show();
    EXPECT_FALSE(ErrorLogged());
}

}  // namespace
