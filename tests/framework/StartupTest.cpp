// Start-up through the preloader, the remote configuration, analytics lines and the scene singleton.

#include <gtest/gtest.h>

#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/Preloader.h"
#include "framework/SingletonMB.h"
#include "support/TestSupport.h"

namespace {

// Frames until the world's game manager exists, at most `limit`.
int FramesUntilWorld(engine::Engine& e, int limit) {
    for (int i = 1; i <= limit; ++i) {
        e.Step();
        if (GameManager::instance) return i;
    }
    return -1;
}

TEST(Preloader, WaitsForTheSdkThenActivatesTheWorld) {
    auto e = test::MakeEngine({.sdkInitDelay = 0.5});
    e->scenes().LoadScene("Preloader");
    for (int i = 0; i < 20; ++i) e->Step();  // 0.33 s: the SDK has not reported
    EXPECT_FALSE(GameManager::instance);
    EXPECT_FALSE(Preloader::config);
    ASSERT_TRUE(Preloader::Instance());
    EXPECT_FLOAT_EQ(Preloader::Instance()->sceneOp->progress(), 0.9f);
    EXPECT_FALSE(Preloader::Config().sprintEnabled) << "no record reads as every switch off";

    EXPECT_GT(FramesUntilWorld(*e, 30), 0);
    EXPECT_TRUE(Preloader::config);
    EXPECT_EQ(e->scenes().GetActiveScene().name, "OpenWorld");
    ASSERT_TRUE(Preloader::Instance()) << "the preloader survives the world scene";
    EXPECT_TRUE(Preloader::Instance()->sceneOp->isDone());
}

TEST(Preloader, SdkAlreadyInitialisedCallsBackAtOnce) {
    auto e = test::MakeEngine({.sdkInitDelay = 0.0});
    e->Step();  // the SDK reports on the first frame
    ASSERT_TRUE(e->sdk().initialized());
    e->scenes().LoadScene("Preloader");
    e->Step();  // the preloader's start: the callback runs inside it
    EXPECT_TRUE(Preloader::config);
    EXPECT_EQ(FramesUntilWorld(*e, 2), 1) << "the world activates on the next frame, once loaded";
}

TEST(Preloader, FailedInitialisationStillActivatesWithDefaults) {
    test::TempDir dir;
    test::WriteFile(dir / "remote.json", R"({"initSucceeds": false, "initDelay": 0.1})");
    auto e = test::MakeEngine({.remoteConfigFile = dir / "remote.json"});
    e->scenes().LoadScene("Preloader");
    EXPECT_GT(FramesUntilWorld(*e, 30), 0);
    ASSERT_TRUE(Preloader::config);
    EXPECT_FALSE(Preloader::config->rememberLastPosition);
}

TEST(RemoteConfig, OnlyTheSwitchesTheRecordSets) {
    struct Case {
        const char* json;
        std::array<bool, 7> expected;  // rotateMap .. rememberLastPosition
    };
    const Case cases[] = {
        {R"({})", {false, false, false, false, false, false, false}},
        {R"({"sprintEnabled": true})", {false, true, false, false, false, false, false}},
        {R"({"rotateMap": true, "lessAds": true, "rememberLastPosition": true})",
         {true, false, false, false, false, true, true}},
        {R"({"objectiveMarkerEnabled": true, "unknown": "anything"})", {false, false, false, true, false, false, false}},
        {R"({"levelBadgesEnabled": true})", {false, false, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        TarnwickConfig r = TarnwickConfig::FromJson(nlohmann::json::parse(c.json), "remote.json: /remoteConfig/T");
        std::array<bool, 7> got = {r.rotateMap, r.sprintEnabled, r.pandaGuardEnabled, r.objectiveMarkerEnabled,
                                   r.levelBadgesEnabled, r.lessAds, r.rememberLastPosition};
        EXPECT_EQ(got, c.expected) << c.json;
    }
}

TEST(RemoteConfig, ASwitchOfTheWrongTypeIsBadDataNamingItsPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"pandaGuardEnabled": "yes"})", "remote.json: /remoteConfig/T/pandaGuardEnabled: expected true or false"},
        {R"({"lessAds": 1})", "remote.json: /remoteConfig/T/lessAds: expected true or false"},
        {R"({"rotateMap": null})", "remote.json: /remoteConfig/T/rotateMap: expected true or false"},
        {R"([true])", "remote.json: /remoteConfig/T: expected a record of switches"},
    };
    for (const auto& [json, message] : cases) {
        try {
            TarnwickConfig::FromJson(nlohmann::json::parse(json), "remote.json: /remoteConfig/T");
            ADD_FAILURE() << json << " was accepted";
        } catch (const engine::FatalError& e) {
            EXPECT_STREQ(e.what(), message) << json;
        }
    }
}

TEST(RemoteConfig, ReachesThePreloaderFromTheSdkFile) {
    test::TempDir dir;
    test::WriteFile(dir / "remote.json", R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"sprintEnabled": true}}})");
    auto e = test::MakeEngine({.remoteConfigFile = dir / "remote.json"});
    e->scenes().LoadScene("Preloader");
    e->Step();
    ASSERT_TRUE(Preloader::config);
    EXPECT_TRUE(Preloader::Config().sprintEnabled);
    EXPECT_FALSE(Preloader::Config().rotateMap);
}

TEST(Analytics, SectionEventsReachTheSdkAndTheLog) {
    auto e = test::MakeEngine();
    GameAnalyticsManager::SendOnSectionStartedAnalyticsEvent("ReachedHome2");
    EXPECT_TRUE(engine::Log::Contains("ANALYTICS SECTION START: ReachedHome2"));
    GameAnalyticsManager::SendOnSectionFinishedAnalyticsEvent("Boss", true, 1.5f);
    EXPECT_TRUE(engine::Log::Contains("ANALYTICS SECTION END: Boss (Completed: True) (Score: 1.5)"));
    GameAnalyticsManager::SendOnSectionFinishedAnalyticsEvent("Boss", false, 100.f);
    EXPECT_TRUE(engine::Log::Contains("ANALYTICS SECTION END: Boss (Completed: False) (Score: 100)"));
    const auto& events = e->sdk().events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, engine::AnalyticsEvent::Kind::GameStarted);
    EXPECT_EQ(events[0].levelName, "ReachedHome2");
    EXPECT_EQ(events[1].kind, engine::AnalyticsEvent::Kind::GameFinished);
    EXPECT_TRUE(events[1].completed);
    EXPECT_FLOAT_EQ(events[1].score, 1.5f);
}

TEST(Analytics, ScoreTextTable) {
    const std::pair<float, const char*> cases[] = {{0.f, "0"}, {1.5f, "1.5"}, {100.f, "100"}, {0.1f, "0.1"},
                                                   {-2.25f, "-2.25"}, {1e-7f, "1e-07"}};
    for (auto [score, text] : cases) EXPECT_EQ(GameAnalyticsManager::FormatScore(score), text);
}

// Two scene singletons of a type.
class Orchestrator : public OstrelPackages::Tech::SingletonMB<Orchestrator> {};

TEST(SingletonMB, FindsLazilyCachesAndWarnsOncePerMiss) {
    auto e = test::MakeEngine();
    EXPECT_FALSE(Orchestrator::Instance()) << "nothing before the object exists";
    auto& first = e->CreateGameObject("A").AddComponent<Orchestrator>();
    auto& second = e->CreateGameObject("B").AddComponent<Orchestrator>();
    EXPECT_EQ(Orchestrator::Instance().get(), &first);
    EXPECT_EQ(engine::Log::Count("There is more than one manager of this type in this scene : Orchestrator"), 1u);
    EXPECT_EQ(Orchestrator::Instance().get(), &first);
    EXPECT_EQ(engine::Log::Count("There is more than one manager"), 1u) << "a cached hit never warns";

    engine::Destroy(first.gameObject());
    e->Step();
    EXPECT_EQ(Orchestrator::Instance().get(), &second) << "a destroyed cache counts as a miss";
    second.gameObject().SetActive(false);
    EXPECT_EQ(Orchestrator::Instance().get(), &second) << "cached while alive";
    engine::Destroy(second.gameObject());
    e->Step();
    auto& inactive = e->CreateGameObject("C").AddComponent<Orchestrator>();
    inactive.gameObject().SetActive(false);
    EXPECT_FALSE(Orchestrator::Instance()) << "an inactive object is not found";
}

}  // namespace
