// The fade transition and scene changes through the scenes manager.

#include <gtest/gtest.h>

#include "engine/scene/ComponentRegistry.h"
#include "framework/GameManager.h"
#include "framework/ScenesManager.h"
#include "support/TestSupport.h"

namespace {

// Counts the managers' finished-transition calls.
class NotifiedManager : public Manager {
public:
    static inline int notified = 0;
    void OnSceneChangeTransitionInFinished() override { ++notified; }
};

struct TransitionFixture : ::testing::Test {
    std::unique_ptr<engine::Engine> e;
    void SetUp() override {
        e = test::MakeEngine();
        e->registry().Register<NotifiedManager>("NotifiedManager");
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        NotifiedManager::notified = 0;
    }
    GameManager& gm() { return *GameManager::instance; }
    engine::AnimatorStateInfo overlay() { return gm().transitionAnimator->GetCurrentAnimatorStateInfo(); }
    void Seconds(double s) { e->RunSeconds(s); }
};

TEST_F(TransitionFixture, FullTransitionRunsOutPauseInAndCallsBack) {
    std::vector<std::string> calls;
    gm().DoFullTransition(0.5f, 0.5f, 0.25f, [&] { calls.push_back("out"); }, [&] { calls.push_back("in"); });
    EXPECT_EQ(overlay().name, "FadeOut");
    EXPECT_FLOAT_EQ(gm().transitionAnimator->speed, 2.f);
    Seconds(0.4);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(overlay().normalizedTime, 0.8f, 0.05f);
    Seconds(0.15);
    EXPECT_EQ(calls, std::vector<std::string>{"out"});
    EXPECT_EQ(overlay().name, "FadeOut") << "the pause keeps the dark screen";
    Seconds(0.25);
    EXPECT_EQ(overlay().name, "FadeIn");
    Seconds(0.55);
    EXPECT_EQ(calls, (std::vector<std::string>{"out", "in"}));
    EXPECT_NEAR(overlay().normalizedTime, 1.f, 1e-4f);
}

TEST_F(TransitionFixture, StandsStillAtTimeScaleZero) {
    bool out = false;
    gm().DoFullTransition(0.5f, 0.5f, 0.f, [&] { out = true; }, {});
    engine::Time::setTimeScale(0.f);
    Seconds(2.0);
    EXPECT_FALSE(out);
    EXPECT_NEAR(overlay().normalizedTime, 0.f, 1e-4f);
    engine::Time::setTimeScale(1.f);
    Seconds(0.55);
    EXPECT_TRUE(out);
}

TEST_F(TransitionFixture, ASecondTransitionCancelsTheFirstOnesCallbacks) {
    int firstCalls = 0, secondOut = 0;
    gm().DoFullTransition(0.5f, 0.5f, 0.f, [&] { ++firstCalls; }, [&] { ++firstCalls; });
    Seconds(0.2);
    gm().DoFullTransition(0.25f, 0.25f, 0.f, [&] { ++secondOut; }, {});
    Seconds(2.0);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondOut, 1);
    EXPECT_EQ(overlay().name, "FadeIn");
}

TEST_F(TransitionFixture, ZeroTimeHalfShowsTheEndAtOnce) {
    bool done = false;
    gm().TransitionOut(0.f, [&] { done = true; });
    EXPECT_EQ(overlay().name, "FadeOut");
    EXPECT_FLOAT_EQ(overlay().normalizedTime, 1.f);
    e->Step();
    EXPECT_TRUE(done);
}

TEST_F(TransitionFixture, GoToSceneWithoutTransitionReplacesAtOnceWithoutNotifying) {
    auto& extra = e->CreateGameObject("Extra").AddComponent<NotifiedManager>();
    engine::Ref<NotifiedManager> extraRef(&extra);
    gm().scenesManager->GoToScene("OpenWorld", false, false);
    EXPECT_FALSE(extraRef) << "the old scene's objects are gone at once";
    e->Step();
    EXPECT_EQ(NotifiedManager::notified, 0);
    EXPECT_TRUE(gm().scenesManager->firstSceneLoaded);
}

TEST_F(TransitionFixture, GoToSceneWithTransitionFadesLoadsAndNotifiesAtTheEnd) {
    // A local manager that comes with the new scene is set up after the load and notified at the end.
    e->CreateGameObjectInScene("Keep", engine::SceneManager::kPersistentScene).AddComponent<NotifiedManager>();
    auto& marker = e->CreateGameObject("OldSceneObject");
    engine::Ref<engine::GameObject> old(&marker);
    gm().scenesManager->GoToScene("OpenWorld", true, false);
    EXPECT_EQ(overlay().name, "FadeOut");
    EXPECT_FLOAT_EQ(gm().transitionAnimator->speed, 2.f);
    Seconds(0.45);
    EXPECT_TRUE(old) << "the load waits for the dark screen";
    Seconds(0.1);
    EXPECT_FALSE(old);
    EXPECT_EQ(overlay().name, "FadeIn");
    EXPECT_EQ(NotifiedManager::notified, 0);
    Seconds(0.5);
    EXPECT_EQ(NotifiedManager::notified, 1);
}

}  // namespace
