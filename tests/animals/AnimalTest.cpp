// The animal base: one state routine at a time, the pack speed rule and the level tag found at set-up.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "animals/Animal.h"
#include "engine/core/Engine.h"
#include "support/TestSupport.h"
#include "ui/AnimalLevelTag.h"

namespace {

using Journal = std::vector<std::string>;

// An animal whose hook notes whether a state was still running when it ran.
class ProbeAnimal : public Animal {
public:
    Journal* journal = nullptr;
    using Animal::GetSpeed;

protected:
    void OnChangedState() override {
        if (journal) journal->push_back(currentState ? "hook(running)" : "hook(idle)");
    }
};

engine::Routine Steps(engine::LongLived<Journal> j, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        j->push_back(name + std::to_string(i));
        co_await engine::NextFrame{};
    }
    j->push_back(name + ".end");
}

// Switches its own animal to `next` from its second step, then goes on with the rest of that step.
engine::Routine SwitchesLater(ProbeAnimal& a, engine::LongLived<Journal> j) {
    j->push_back("S0");
    co_await engine::NextFrame{};
    a.ChangeState(Steps(j, "T", 3));
    j->push_back("S1.rest");
    co_await engine::NextFrame{};
    j->push_back("S2");
}

// Its first step switches the animal to X, which then runs beside it unrecorded.
engine::Routine SwitchesInFirstStep(ProbeAnimal& a, engine::LongLived<Journal> j) {
    a.ChangeState(Steps(j, "X", 3));
    j->push_back("O0.rest");
    for (int i = 1;; ++i) {
        co_await engine::NextFrame{};
        j->push_back("O" + std::to_string(i));
    }
}

class StateSwitchTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    Journal j;
    ProbeAnimal* animal = nullptr;
    void SetUp() override {
        animal = &e->CreateGameObject("Probe").AddComponent<ProbeAnimal>();
        animal->journal = &j;
    }
};

TEST_F(StateSwitchTest, AFirstStateStartsInsideTheCallAfterTheHookAndIsRecorded) {
    animal->ChangeState(Steps(&j, "A", 2));
    EXPECT_EQ(j, (Journal{"hook(idle)", "A0"}));
    EXPECT_TRUE(animal->currentState.running());
    e->RunFrames(3);
    EXPECT_EQ(j, (Journal{"hook(idle)", "A0", "A1", "A.end"}));
    EXPECT_FALSE(animal->currentState.running());
}

TEST_F(StateSwitchTest, TheHookRunsBeforeTheOldStateStopsAndTheOldStateNeverResumes) {
    animal->ChangeState(Steps(&j, "A", 5));
    e->Step();
    animal->ChangeState(Steps(&j, "B", 2));
    e->RunFrames(4);
    EXPECT_EQ(j, (Journal{"hook(idle)", "A0", "A1", "hook(running)", "B0", "B1", "B.end"}));
}

TEST_F(StateSwitchTest, AStateThatSwitchesFromALaterStepFinishesThatStepAndStops) {
    animal->ChangeState(SwitchesLater(*animal, &j));
    e->RunFrames(5);
    EXPECT_EQ(j, (Journal{"hook(idle)", "S0", "hook(running)", "T0", "S1.rest", "T1", "T2", "T.end"}));
}

TEST_F(StateSwitchTest, AFirstStepSwitchLeavesTheInnerStateRunningUnrecordedBesideTheOuterOne) {
    animal->ChangeState(SwitchesInFirstStep(*animal, &j));
    EXPECT_EQ(j, (Journal{"hook(idle)", "hook(idle)", "X0", "O0.rest"}));
    e->Step();
    // The later switch stops only the recorded (outer) state; X runs on to its own end.
    animal->ChangeState(Steps(&j, "P", 1));
    e->RunFrames(4);
    EXPECT_EQ(j, (Journal{"hook(idle)", "hook(idle)", "X0", "O0.rest", "O1", "X1", "hook(running)", "P0", "X2",
                          "P.end", "X.end"}));
}

TEST(PackSpeed, IsTheCappedSumInWholeQuarters) {
    struct Case {
        int baseSpeed, perLevel, maxSpeed, level;
        float expected;
    };
    const Case cases[] = {
        {9, 2, 12, 1, 2.f},          // 11 / 4 truncated
        {9, 2, 12, 3, 3.f},          // 15 capped at 12
        {10, 0, 40, 0, 2.f},         // not 2.5
        {7, 0, 40, 0, 1.f},
        {3, 0, 40, 0, 0.f},          // below 4: no pace at all
        {24, 2, 32, 1, 6.f},         // the level-1 alpha wolf
        {24, 2, 32, INT_MAX, 8.f},   // no overflow: the sum is capped
        {24, 2, 32, -20, -4.f},      // -16 / 4, truncated toward zero
        {-7, 0, 40, 0, -1.f},
    };
    auto e = test::MakeEngine();
    auto& animal = e->CreateGameObject("Probe").AddComponent<ProbeAnimal>();
    EXPECT_EQ(animal.GetSpeed(), 0.f) << "no settings";
    for (const Case& c : cases) {
        auto settings = std::make_shared<AnimalSettings>();
        settings->baseSpeed = c.baseSpeed;
        settings->speedIncreasePerLevel = c.perLevel;
        settings->maxSpeed = c.maxSpeed;
        animal.animalSettings = settings;
        animal.level = c.level;
        EXPECT_EQ(animal.GetSpeed(), c.expected) << c.baseSpeed << " + " << c.level << " x " << c.perLevel;
    }
}

TEST(AnimalSetup, FindsTheFirstLevelTagAmongActiveDescendantsAndHidesIt) {
    auto e = test::MakeEngine();
    // Built switched off so that every part exists before the set-up runs.
    auto build = [&](bool tagOnRoot, bool tagInInactiveChild, bool tagInGrandchild) {
        engine::GameObject& root = e->CreateGameObject("Animal");
        root.SetActive(false);
        auto& animal = root.AddComponent<ProbeAnimal>();
        if (tagOnRoot) root.AddComponent<AnimalLevelTag>();
        engine::GameObject& hidden = e->CreateGameObject("Hidden", &root.transform());
        hidden.SetActive(false);
        if (tagInInactiveChild) hidden.AddComponent<AnimalLevelTag>();
        engine::GameObject& body = e->CreateGameObject("Body", &root.transform());
        engine::GameObject& badge = e->CreateGameObject("Badge", &body.transform());
        AnimalLevelTag* tag = tagInGrandchild ? &badge.AddComponent<AnimalLevelTag>() : nullptr;
        if (tag) tag->canvasGroup = badge.AddComponent<engine::CanvasGroup>();
        root.SetActive(true);
        return std::make_pair(&animal, tag);
    };
    auto [withTag, tag] = build(true, true, true);
    EXPECT_EQ(withTag->animalLevelTag.get(), tag) << "the active grandchild, not the animal's own or the hidden one";
    e->RunSeconds(AnimalLevelTag::fadeTime + 0.05);
    EXPECT_EQ(tag->canvasGroup->alpha, 0.f) << "hidden at the set-up";

    auto [withoutTag, none] = build(true, true, false);
    EXPECT_FALSE(withoutTag->animalLevelTag) << "own object and inactive subtrees do not count";
    (void)none;
}

}  // namespace
