// The tutorial in the world scene: what a first run's scene start hides and starts, the wake press and its ray,
// the hand's bob, the pup's trigger, the stages in order up to the pup in the pack, quitting in each stage, and
// the unlock tutorial's steps over the real cards screen, card panel and reveal.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "animals/PackWorld.h"
#include "animals/PredatorAnimal.h"
#include "app/InputScript.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "scenarios/Scenario.h"
#include "support/TestSupport.h"
#include "ui/AnimalCard.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/CurrencyCounter.h"
#include "world/GameplayManager2.h"
#include "world/TutorialManager.h"
#include "world/UnlockEnvironment.h"

namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// The world scene as a first run (or a later one) loads it, with the game's preferences in memory.
struct World {
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    Ref<GameplayManager2> level;
    Ref<TutorialManager> tutorial;
    Ref<PredatorAnimal> leader, pup;

    explicit World(std::optional<int> tutorialPref = std::nullopt) {
        if (tutorialPref) e->prefs().SetInt(PrefKeys::kTutorial, *tutorialPref);
        e->scenes().LoadScene("OpenWorld");
        level = GameplayManager2::Instance();
        tutorial = TutorialManager::Instance();
        if (level) leader = level->predatorLeader;
        if (level && level->predators.size() > 1) pup = level->predators[1];
        e->Step();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.f))); }
    // Steps until `done` holds, at most `limit` seconds; true when it did.
    bool Until(const std::function<bool()>& done, float limit = 30.f) {
        for (int i = 0; i < static_cast<int>(limit * 60.f); ++i) {
            if (done()) return true;
            e->Step();
        }
        return done();
    }
    void Tap(Vector2 p) {
        e->input().PointerDown(p);
        e->Step();
        e->input().PointerUp();
        e->Step();
    }
    Vector2 ScreenPointOf(Vector3 world) const {
        const Vector3 p = engine::Camera::main()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    Vector2 WolfOnScreen() const { return ScreenPointOf(tutorial->awakeTarget->position()); }
    bool HandShown() const { return tutorial->hand && tutorial->hand->activeInHierarchy(); }
    static void Place(PredatorAnimal& wolf, Vector3 at) {
        if (wolf.controller) wolf.controller->setEnabled(false);
        wolf.body().setPosition(at);
        if (wolf.controller) wolf.controller->setEnabled(true);
    }
    // From the scene start: the wake tap, the two monologue lines and the press that ends the drag hint.
    void PlayToThePupStage() {
        ASSERT_TRUE(Until([&] { return HandShown(); }));
        Tap(WolfOnScreen());
        for (const std::string& line : tutorial->monologueStr) {
            ASSERT_TRUE(Until([&] { return tutorial->monologueTxt->text == line && tutorial->monologueTxt->alpha() > 0.99f; }));
            Seconds(0.5f);
            Tap({540.f, 700.f});
        }
        ASSERT_TRUE(Until([&] { return tutorial->tutStage == TutorialManager::Movement; }));
        Seconds(TutorialManager::gestureShowWait);
        Tap({540.f, 300.f});
        ASSERT_TRUE(Until([&] { return tutorial->tutStage == TutorialManager::Pup; }));
    }
};

app::ScriptCommand QuitAt(double time) {
    app::ScriptCommand quit = scenario::Quit();
    quit.time = time;
    return quit;
}

int SavedTutorial(engine::Engine& e) { return e.prefs().GetInt(PrefKeys::kTutorial, PrefKeys::kTutorialDefault); }

TEST(Tutorial, TheSceneStartHidesTheCardsButtonAndTheCounterAndStartsTheStagesOnlyWhilePending) {
    struct Case {
        const char* name;
        std::optional<int> pref;
        bool pending;
    } cases[] = {{"a first run (no key)", std::nullopt, true}, {"tutorial 1", 1, true}, {"tutorial 0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(c.pref);
        ASSERT_TRUE(w.level && w.tutorial);
        EXPECT_EQ(w.level->currencyCounter->gameObject().activeSelf(), !c.pending);
        EXPECT_FALSE(w.level->cardsMenuButtonCanvasGroup->gameObject().activeSelf());
        w.Seconds(TutorialManager::wakeStartWait + 0.1f);
        EXPECT_EQ(w.HandShown(), c.pending);
        EXPECT_EQ(engine::Log::Contains("tutorial: wake the leader"), c.pending);
        if (c.pending) {
            EXPECT_EQ(w.tutorial->tutStage, TutorialManager::WakeUp);
            EXPECT_EQ(w.leader->puppet->mode, engine::PuppetMode::Kinematic) << "its body takes the tap";
            EXPECT_FALSE(w.level->JoystickEnabled());
            EXPECT_EQ(w.level->predators.size(), 2u) << "the scene's own wolves are the pack";
        }
    }
}

TEST(Tutorial, TheWakeRayReachesTheSleepingLeaderFromTheCameraStartPose) {
    World w;
    w.Seconds(TutorialManager::wakeStartWait + 0.1f);
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_TRUE(camera);
    const engine::Ray ray = camera->ScreenPointToRay(w.WolfOnScreen());
    const auto hit = engine::Physics::Raycast(ray.origin, ray.direction, TutorialManager::wakeRayLength,
                                              engine::LayerMask::GetMask({TutorialManager::wakeLayer}));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->transform->IsChildOf(w.leader->transform())) << "the leader's ragdoll takes the ray";
    EXPECT_LT(hit->distance, TutorialManager::wakeRayLength - 5.f) << "with room to spare";
}

TEST(Tutorial, OnlyAPressWhoseRayHitsTheRagdollWithinTwentyUnitsWakesTheLeader) {
    enum class Press { Beside, OtherLayer, TooFar, OnTheWolf };
    struct Case {
        const char* name;
        Press press;
        bool wakes;
    } cases[] = {{"the ray misses", Press::Beside, false},
                 {"a collider on another layer", Press::OtherLayer, false},
                 {"the wolf beyond 20 units", Press::TooFar, false},
                 {"on the wolf", Press::OnTheWolf, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        ASSERT_TRUE(w.Until([&] { return w.HandShown(); }));
        Vector2 at = w.WolfOnScreen();
        if (c.press == Press::Beside) at.x += 300.f;
        if (c.press == Press::OtherLayer) {
            // A ball on the default layer between the camera and a point beside the wolf.
            const engine::Ray ray = engine::Camera::main()->ScreenPointToRay(at + Vector2{300.f, 0.f});
            auto& ball = w.e->CreateGameObject("Ball");
            ball.transform().setPosition(ray.origin + ray.direction * 6.f);
            ball.AddComponent<engine::SphereCollider>().radius = 0.5f;
            w.e->Step();
            at.x += 300.f;
        }
        if (c.press == Press::TooFar) {
            // The rig stopped and the camera moved back along its view until the wolf is 25 units away.
            CameraBehaviour::Instance()->StopState();
            engine::Transform& camera = engine::Camera::main()->transform();
            const Vector3 target = w.tutorial->awakeTarget->position();
            camera.setPosition(target - camera.forward() * 25.f);
            w.e->Step();
            at = w.WolfOnScreen();
        }
        w.Tap(at);
        w.Seconds(0.5f);
        EXPECT_EQ(w.HandShown(), !c.wakes);
        EXPECT_EQ(w.leader->puppet->mode, c.wakes ? engine::PuppetMode::Disabled : engine::PuppetMode::Kinematic);
        EXPECT_EQ(w.leader->animator->GetCurrentAnimatorStateInfo().name != "Sleep", c.wakes);
        w.Seconds(TutorialManager::afterWakeWait + 0.5f);
        EXPECT_EQ(w.tutorial->monologueTxt->text == w.tutorial->monologueStr[0], c.wakes) << "the monologue starts";
    }
}

TEST(Tutorial, TheHandSlidesAHundredPixelsDownItsUpAxisAndBackEverySecond) {
    struct Case {
        float seconds;
        float down;  // share of the 100 pixels
    } cases[] = {{0.f, 0.f}, {0.25f, 0.5f}, {0.5f, 1.f}, {0.75f, 0.5f}, {1.f, 0.f}, {1.25f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(TutorialManager::HandBob(c.seconds), c.down, 1e-5f) << c.seconds;

    World w;
    ASSERT_TRUE(w.Until([&] { return w.HandShown(); }));
    const Vector2 point = w.WolfOnScreen();
    const double shown = engine::Time::timeAsDouble();
    for (const Case& c : cases) {
        while (engine::Time::timeAsDouble() - shown < c.seconds - 1e-6) w.e->Step();
        const Vector3 hand = w.tutorial->hand->transform().position();
        const float expected = TutorialManager::HandBob(engine::Time::timeAsDouble() - shown);
        EXPECT_NEAR(hand.x, point.x, 0.01f) << c.seconds;
        EXPECT_NEAR(point.y - hand.y, expected * TutorialManager::handBobDistance, 0.01f) << c.seconds;
        EXPECT_NEAR(expected, c.down, 0.04f) << c.seconds;
    }
}

TEST(Tutorial, OnlyAnEntryIntoThePupsTriggerAfterItsStageStartedCountsAndThePupJoins) {
    World w;
    const Vector3 home = w.leader->body().position();
    const Vector3 pupSpot = w.tutorial->pupTrigger->transform().position();
    // Before its stage: the leader runs through the trigger and back, and nothing counts.
    w.Seconds(1.f);
    World::Place(*w.leader, pupSpot + Vector3{1.f, 0.f, 1.f});
    w.Frames(5);
    World::Place(*w.leader, home);
    w.Frames(5);
    EXPECT_FALSE(w.tutorial->enteredCubTrigger);

    w.PlayToThePupStage();
    w.Frames(10);
    EXPECT_FALSE(w.tutorial->enteredCubTrigger) << "waiting for the pack at the pup";
    EXPECT_EQ(SavedTutorial(*w.e), 1);

    World::Place(*w.leader, pupSpot + Vector3{1.f, 0.f, 1.f});
    ASSERT_TRUE(w.Until([&] { return w.tutorial->enteredCubTrigger; }, 1.f));
    EXPECT_FALSE(w.level->JoystickEnabled()) << "the pup's scene takes the stick";
    // The tutorial's end and the stage's change fall in one frame, with the pup in the saved pack.
    ASSERT_TRUE(w.Until([&] { return w.tutorial->tutStage == TutorialManager::Done; }, 15.f));
    EXPECT_EQ(SavedTutorial(*w.e), 0);
    EXPECT_TRUE(w.level->JoystickEnabled());
    const auto& pack = GameManager::instance->persistentDataManager->persistentData.currentPackAnimalCardDatasList;
    ASSERT_EQ(pack.size(), 2u);
    EXPECT_EQ(pack[0]->animalType, AnimalType::AlphaWolf);
    EXPECT_EQ(pack[1]->animalType, AnimalType::PuppyWolf);
    for (const auto& card : pack) {
        EXPECT_TRUE(card->unlocked);
        EXPECT_EQ(card->level, 1);
    }
    EXPECT_TRUE(w.tutorial->rewardText->gameObject().activeSelf()) << "the reward line is going";
    w.Seconds(1.f);
    EXPECT_FALSE(w.tutorial->rewardText->gameObject().activeSelf());
    EXPECT_EQ(w.pup->animator->GetCurrentAnimatorStateInfo().name == "Sleep", false) << "awake and following";
}

// A first run's script cut off in each stage: "tutorial" stays 1 and the next run begins again at the wake-up.
TEST(Tutorial, QuittingDuringAnyStageLeavesItPendingForTheNextRun) {
    struct Case {
        const char* name;
        double quitAt;
        const char* reached;
    } cases[] = {{"wake-up", 4.0, "tutorial: wake the leader"},
                 {"movement", 8.0, "tutorial: drag to move"},
                 {"pup", 12.0, "tutorial: find the pup"}};
    const std::string script = test::ReadFile(PACKHUNT_EXAMPLES_DIR "/tutorial.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        auto parsed = app::ParseInputScript(script, "tutorial.txt");
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        std::erase_if(parsed.commands, [&](const app::ScriptCommand& k) { return k.time >= c.quitAt; });
        parsed.commands.push_back(QuitAt(c.quitAt));
        for (int run = 0; run < 2; ++run) {
            // The second run only starts, and quits once the hand shows.
            app::ScriptInput input(run == 0 ? parsed.commands : std::vector<app::ScriptCommand>{QuitAt(3.0)},
                                   "tutorial.txt");
            auto game = scenario::StartGame(scenario::OptionsFor(data.path()));
            EXPECT_EQ(scenario::Play(*game, input), app::kExitOk);
            EXPECT_TRUE(engine::Log::Contains(run == 0 ? c.reached : "tutorial: wake the leader")) << run;
            EXPECT_FALSE(engine::Log::Contains("tutorial: done")) << run;
            EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kTutorial, 1), 1) << run;
        }
    }
}

// The unlock tutorial with the first run done: the pack stands at the first home cave.
class UnlockTutorial : public packtest::PackWorld {
protected:
    Ref<TutorialManager> tutorial;
    Ref<CardsMenu> cards;

    void SetUp() override {
        PackWorld::SetUp();
        tutorial = TutorialManager::Instance();
        cards = level->cardsMenu;
        ASSERT_TRUE(tutorial && cards);
        // The deer card can be unlocked: two cards and the price.
        auto deer = GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::Deer);
        deer->cardsAmount = 2;
        level->meatCount = 20;
        e->prefs().SetInt(PrefKeys::kMeat, 20);
        engine::Log::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Step();
    }
    void Tap(Vector2 p) {
        e->input().PointerDown(p);
        e->Step();
        e->input().PointerUp();
        e->Step();
    }
    static Vector2 Pivot(const engine::RectTransform& r) { return r.pivotPixel(); }
    Vector2 HoleAt() const { return Pivot(*tutorial->unmaskCircle); }
    Vector2 HandAt() const {
        const Vector3 p = tutorial->tutorialHand->transform().position();
        return {p.x, p.y};
    }
    bool OverlayShown() const { return tutorial->tutorialCanvas->activeInHierarchy(); }
    engine::ScrollRect& Scroll() const { return *cards->cardsScrollView->GetComponent<engine::ScrollRect>(); }
};

TEST_F(UnlockTutorial, LeadsFromTheCardsButtonToTheDeerCardAndItsUnlockButtonUntilTheReveal) {
    level->ToggleCardsMenuButton(false, false);
    leader->StartCoroutine(tutorial->ShowUnlockTut());
    EXPECT_TRUE(OverlayShown());
    EXPECT_FALSE(level->JoystickEnabled());
    EXPECT_TRUE(level->cardsMenuButtonCanvasGroup->gameObject().activeInHierarchy())
        << "forced on, so the player is never left without a way on";
    const auto& button = *level->cardsMenuButtonCanvasGroup->gameObject().GetComponent<engine::RectTransform>();
    Frames(1);
    EXPECT_EQ(HoleAt(), Pivot(button));
    EXPECT_EQ(tutorial->unmaskCircle->sizeDelta, button.sizeDelta);
    // A second start, from another feaster, does nothing.
    pup->StartCoroutine(tutorial->ShowUnlockTut());
    EXPECT_EQ(engine::Log::Count("tutorial: open the cards"), 1u);
    // The hand bobs from its first pose, at most 50 pixels down its up axis.
    const Vector2 pose1 = Pivot(*tutorial->handTransform1);
    Frames(15);
    EXPECT_GT(glm::distance(HandAt(), pose1), 10.f);
    EXPECT_LE(glm::distance(HandAt(), pose1), TutorialManager::unlockHandBobDistance + 0.01f);

    // The tap on the cards button passes the overlay.
    Tap(Pivot(button));
    ASSERT_TRUE(cards->gameObject().activeInHierarchy());
    EXPECT_FALSE(Scroll().vertical) << "the list cannot scroll";
    EXPECT_FLOAT_EQ(Scroll().verticalNormalizedPosition(), 1.f) << "and starts at its top";
    EXPECT_EQ(tutorial->tutorialCanvasGroup->alpha, 0.f);
    const Ref<AnimalCard> deer = cards->GetAnimalCardOfType(AnimalType::Deer);
    ASSERT_TRUE(deer);
    EXPECT_EQ(HoleAt(), Pivot(*deer->gameObject().GetComponent<engine::RectTransform>()));
    Frames(30 + 20);
    EXPECT_EQ(engine::Log::Count("tutorial: pick the deer card"), 1u);
    EXPECT_FLOAT_EQ(tutorial->tutorialCanvasGroup->alpha, 1.f);
    EXPECT_LE(glm::distance(HandAt(), Pivot(*tutorial->handTransform2)), TutorialManager::unlockHandBobDistance + 0.01f);

    deer->gameObject().GetComponent<engine::Button>()->OnPointerClick({});
    Frames(1);
    ASSERT_TRUE(cards->cardInfoSubMenu->gameObject().activeInHierarchy());
    EXPECT_EQ(HoleAt(), Pivot(*tutorial->unlockButtonTransform));
    Frames(50);
    EXPECT_EQ(engine::Log::Count("tutorial: unlock the deer card"), 1u);

    Tap(Pivot(*tutorial->unlockButtonTransform));
    const auto& stage = *UnlockEnvironment::Instance()->environment;
    for (int i = 0; i < 120 && !stage.activeInHierarchy(); ++i) e->Step();
    ASSERT_TRUE(stage.activeInHierarchy()) << "the reveal shows";
    Frames(1);
    EXPECT_TRUE(engine::Log::Contains("tutorial: unlock shown"));
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(Scroll().vertical);
    EXPECT_FALSE(tutorial->unlockTutorialRunning());
    EXPECT_TRUE(GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::Deer)->unlocked);
}

// A player who closes the cards screen before the reveal (say, short of the unlock's price) gets the game back
// as it was: no overlay, a list that scrolls, and a tutorial that a later feast can start again.
TEST_F(UnlockTutorial, ClosingTheCardsScreenBeforeTheRevealEndsItWithItsOverlayAndTheListsLock) {
    for (const bool atThePanel : {false, true}) {
        SCOPED_TRACE(atThePanel ? "closed with the card's panel open" : "closed at the deer card");
        leader->StartCoroutine(tutorial->ShowUnlockTut());
        Tap(Pivot(*level->cardsMenuButtonCanvasGroup->gameObject().GetComponent<engine::RectTransform>()));
        ASSERT_TRUE(cards->gameObject().activeInHierarchy());
        ASSERT_FALSE(Scroll().vertical);
        Frames(60);
        if (atThePanel) {
            cards->GetAnimalCardOfType(AnimalType::Deer)->gameObject().GetComponent<engine::Button>()->OnPointerClick({});
            Frames(60);
            ASSERT_TRUE(cards->cardInfoSubMenu->gameObject().activeInHierarchy());
        }
        cards->OnPressedCloseButton();
        Frames(30);
        EXPECT_FALSE(cards->gameObject().activeInHierarchy());
        EXPECT_FALSE(OverlayShown());
        EXPECT_TRUE(Scroll().vertical);
        EXPECT_FALSE(tutorial->unlockTutorialRunning());
        EXPECT_FALSE(engine::Log::Contains("tutorial: unlock shown"));
    }
    EXPECT_EQ(engine::Log::Count("tutorial: open the cards"), 2u) << "the second round started afresh";
}

TEST_F(UnlockTutorial, AnUnlockTutorialCutShortByItsWolfTakesItsOverlayAlongAndCanStartAgain) {
    pup->StartCoroutine(tutorial->ShowUnlockTut());
    Tap(Pivot(*level->cardsMenuButtonCanvasGroup->gameObject().GetComponent<engine::RectTransform>()));
    ASSERT_FALSE(Scroll().vertical);
    e->Destroy(pup->gameObject());
    Frames(2);
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(Scroll().vertical);
    EXPECT_FALSE(tutorial->unlockTutorialRunning());

    cards->HideMenu();
    Frames(30);
    leader->StartCoroutine(tutorial->ShowUnlockTut());
    EXPECT_TRUE(OverlayShown());
    EXPECT_FLOAT_EQ(tutorial->tutorialCanvasGroup->alpha, 1.f) << "the first step shows again";
    EXPECT_EQ(engine::Log::Count("tutorial: open the cards"), 2u);
}

}  // namespace
