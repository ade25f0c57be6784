// The shared helpers: the routine host, delayed calls, timed copies, the rewarded-video flow, the number format,
// lookups, easing curves and the small operations.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/KTLerp.h"
#include "framework/SoundHandler.h"
#include "framework/Utils.h"
#include "support/TestSupport.h"

namespace {

using engine::BigInteger;

class Marker : public engine::Component {};

struct UtilsWorld : ::testing::Test {
    std::unique_ptr<engine::Engine> e;
    void Start(const test::EngineSetup& setup = {}) {
        e = test::MakeEngine(setup);
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        ASSERT_TRUE(GameManager::instance);
    }
    void SetUp() override { Start(); }
    void Seconds(double s) { e->RunSeconds(s); }
};

engine::Routine CountFrames(engine::LongLived<int> frames) {
    for (;;) {
        ++*frames;
        co_await engine::NextFrame{};
    }
}

// ---- routine host ----

using RoutineHostTest = UtilsWorld;

TEST_F(RoutineHostTest, RoutinesOutliveTheirStarterAndSceneLoadsUntilStopped) {
    auto& starter = e->CreateGameObject("Menu");
    int frames = 0;
    engine::RoutineHandle handle = Utils::StartCoroutine(CountFrames(&frames));
    EXPECT_EQ(frames, 1) << "the first step runs inside the call";
    engine::Destroy(starter);
    e->scenes().LoadScene("OpenWorld");
    Seconds(0.5);
    EXPECT_TRUE(handle.running());
    EXPECT_GT(frames, 25);
    Utils::StopCoroutine(handle);
    int stoppedAt = frames;
    Seconds(0.2);
    EXPECT_EQ(frames, stoppedAt);
    Utils::StopCoroutine(handle);  // an ended handle
    Utils::StopCoroutine({});      // an empty one
}

TEST(RoutineHost, WithoutAGameManagerNothingStarts) {
    auto e = test::MakeEngine();
    int frames = 0;
    EXPECT_FALSE(Utils::StartCoroutine(CountFrames(&frames)));
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(engine::Log::Contains("no game manager to host a routine"));
    EXPECT_FALSE(Utils::InvokeAfterDelay([] {}, 1.f, true));
}

// ---- delayed calls ----

struct DelayCase {
    const char* name;
    bool useScaledTime;
    bool firesWhileTimeStandsStill;
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class DelayedCallTest : public UtilsWorld, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayedCallTest, GameTimeStandsStillAtTimeScaleZeroRealTimeDoesNot) {
    const DelayCase& c = GetParam();
    int calls = 0;
    engine::Time::setTimeScale(0.f);
    Utils::InvokeAfterDelay([&] { ++calls; }, 1.f, c.useScaledTime);
    Seconds(0.9);
    EXPECT_EQ(calls, 0);
    Seconds(0.2);
    EXPECT_EQ(calls, c.firesWhileTimeStandsStill ? 1 : 0);
    Seconds(2.0);
    EXPECT_EQ(calls, c.firesWhileTimeStandsStill ? 1 : 0);
    engine::Time::setTimeScale(1.f);
    Seconds(1.1);
    EXPECT_EQ(calls, 1) << "once, in either case";
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayedCallTest,
                         ::testing::Values(DelayCase{"gameTime", true, false}, DelayCase{"realTime", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UtilsWorld, ADelayedCallTiedToATargetIsDroppedWithIt) {
    auto& prey = e->CreateGameObject("Prey");
    auto& keeper = e->CreateGameObject("Keeper");
    engine::Ref<engine::GameObject> preyRef(&prey);
    int dropped = 0, kept = 0, untied = 0;
    Utils::InvokeAfterDelay([&] { ++dropped; }, 0.5f, true, preyRef);
    Utils::InvokeAfterDelay([&] { ++kept; }, 0.5f, false, engine::Ref<engine::GameObject>(&keeper));
    Utils::InvokeAfterDelay([&] { ++untied; }, 0.5f, true);
    engine::Destroy(prey);
    Seconds(0.6);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(untied, 1);
    // A target that is already gone starts nothing.
    ASSERT_FALSE(preyRef);
    EXPECT_FALSE(Utils::InvokeAfterDelay([&] { ++dropped; }, 0.f, true, preyRef));
    Utils::InvokeAfterDelay({}, 0.1f, true);  // no callback: nothing to call
    Seconds(0.2);
    EXPECT_EQ(dropped, 0);
}

// ---- timed copies ----

engine::TemplateRef SparkTemplate() {
    auto t = std::make_shared<engine::TemplateAsset>();
    t->id = "templates/Spark";
    t->file = "templates/Spark.json";
    t->root = {{"name", "Spark"}, {"components", engine::Json::array({{{"type", "AudioSource"}}})}};
    return t;
}

TEST_F(UtilsWorld, InstantiateAndDestroyMakesACopyThatGoesAfterItsTime) {
    auto& holder = e->CreateGameObject("Holder");
    holder.transform().setPosition({10, 0, 0});
    const engine::Vector3 at{1, 2, 3};
    const engine::Quaternion turn = engine::math::Euler(0, 90, 0);
    auto copy = Utils::InstantiateAndDestroy(SparkTemplate(), at, turn, engine::Ref<engine::Transform>(&holder.transform()),
                                             1.f);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform().parent(), &holder.transform());
    EXPECT_NEAR(engine::math::Distance(copy->transform().position(), at), 0.f, 1e-4f);
    EXPECT_NEAR(engine::math::Angle(copy->transform().rotation(), turn), 0.f, 1e-2f);
    auto typed = Utils::InstantiateAndDestroy<engine::AudioSource>(SparkTemplate(), at, turn, {}, 1.f);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->gameObject().transform().parent(), nullptr);
    engine::Time::setTimeScale(0.f);
    Seconds(2.0);
    EXPECT_TRUE(copy) << "game time stands still";
    engine::Time::setTimeScale(1.f);
    Seconds(0.9);
    EXPECT_TRUE(copy);
    Seconds(0.2);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(typed);
}

TEST_F(UtilsWorld, InstantiateAndDestroyToleratesWhatIsAlreadyGone) {
    auto copy = Utils::InstantiateAndDestroy(SparkTemplate(), {}, engine::math::Identity(), {}, 1.f);
    engine::Destroy(*copy);  // its owner took it first
    Seconds(1.5);
    EXPECT_FALSE(copy);

    auto& parent = e->CreateGameObject("Parent");
    engine::Ref<engine::Transform> parentRef(&parent.transform());
    auto child = Utils::InstantiateAndDestroy(SparkTemplate(), {}, engine::math::Identity(), parentRef, 1.f);
    engine::Destroy(parent);  // takes the copy along
    Seconds(1.5);
    EXPECT_FALSE(child);
    EXPECT_FALSE(Utils::InstantiateAndDestroy(SparkTemplate(), {}, engine::math::Identity(), parentRef, 1.f))
        << "a parent that is already gone makes nothing";
    EXPECT_FALSE(Utils::InstantiateAndDestroy(nullptr, {}, engine::math::Identity(), {}, 1.f));
    for (auto& entry : engine::Log::Entries()) EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

// ---- interface layout ----

engine::TemplateRef BadgeTemplate() {
    auto t = std::make_shared<engine::TemplateAsset>();
    t->id = "templates/Badge";
    t->file = "templates/Badge.json";
    t->root = {{"name", "Badge"},
               {"position", {500, 500, 7}},
               {"components", engine::Json::array({{{"type", "RectTransform"}, {"sizeDelta", {40, 20}}},
                                                   {{"type", "Image"}, {"sprite", "meat"}}})}};
    return t;
}

TEST_F(UtilsWorld, InstantiateUIElementPlacesTheCopyInItsParentsSpace) {
    auto& canvas = e->CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::RectTransform>();
    // A 200 × 100 panel whose pivot is at (540, 960).
    auto& panel = e->CreateGameObject("Panel", &canvas.transform());
    panel.AddComponent<engine::RectTransform>().sizeDelta = {200, 100};
    engine::Ref<engine::Transform> panelRef(&panel.transform());
    e->Step();

    auto badge = Utils::InstantiateUIElement(BadgeTemplate(), panelRef, {30, -20});
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->transform().parent(), &panel.transform());
    EXPECT_EQ(badge->transform().localPosition(), engine::Vector3(30, -20, 0));
    auto rect = badge->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rect->pivotPixel(), engine::Vector2(570, 940)) << "the layout takes the place over at once";
    e->Step();
    EXPECT_EQ(badge->transform().position(), engine::Vector3(570, 940, 0)) << "and keeps it";

    auto image = Utils::InstantiateUIElement<engine::Image>(BadgeTemplate(), panelRef, {0, 0});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sprite, "meat");
    EXPECT_FALSE(Utils::InstantiateUIElement<engine::CanvasGroup>(BadgeTemplate(), panelRef, {0, 0}))
        << "no such component on the copy";
    EXPECT_FALSE(Utils::InstantiateUIElement(nullptr, panelRef, {0, 0}));
    engine::Destroy(panel);
    e->Step();
    EXPECT_FALSE(Utils::InstantiateUIElement(BadgeTemplate(), panelRef, {0, 0})) << "the parent is gone";
}

TEST_F(UtilsWorld, FadeTakesAGroupToOneOrZeroAndEndsWithIt) {
    auto& panel = e->CreateGameObject("Panel");
    auto& group = panel.AddComponent<engine::CanvasGroup>();
    group.alpha = 0.3f;
    Utils::Fade(group, true, 0.5f);
    Seconds(0.6);
    EXPECT_FLOAT_EQ(group.alpha, 1.f);
    Utils::Fade(group, false, 0.5f);
    Seconds(0.25);
    EXPECT_GT(group.alpha, 0.f);
    EXPECT_LT(group.alpha, 1.f);
    Seconds(0.35);
    EXPECT_FLOAT_EQ(group.alpha, 0.f);

    Utils::Fade(group, true, 1.f);
    engine::Ref<engine::CanvasGroup> ref(&group);
    engine::Destroy(panel);
    Seconds(1.5);  // the fade stops with its group, touching nothing
    EXPECT_FALSE(ref);
}

TEST_F(UtilsWorld, InsetSettersMoveOneEdgeOfAStretchedRect) {
    struct Case {
        const char* what;
        void (*set)(engine::RectTransform&, float);
        float inset;
        engine::Rect expected;  // on a 1080 × 1920 screen, from a rect inset by 10 on every side
    };
    const Case cases[] = {
        {"left", &Utils::SetLeft, 50, {50, 10, 1020, 1900}},
        {"right", &Utils::SetRight, 50, {10, 10, 1020, 1900}},
        {"bottom", &Utils::SetBottom, 80, {10, 80, 1060, 1830}},
        {"top", &Utils::SetTop, 80, {10, 10, 1060, 1830}},
        {"negative left reaches past the edge", &Utils::SetLeft, -5, {-5, 10, 1075, 1900}},
    };
    for (const Case& c : cases) {
        auto& object = e->CreateGameObject(c.what);
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.setAnchors({0, 0}, {1, 1});
        rect.pivot = {0.3f, 0.8f};  // the pivot does not change what an inset means
        rect.setOffsetMin({10, 10});
        rect.setOffsetMax({-10, -10});
        c.set(rect, c.inset);
        const engine::Rect r = rect.rect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << c.what;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << c.what;
    }
}

// ---- rewarded video ----

struct RewardCase {
    const char* name;
    bool rewardedAvailable;
    bool rewardedCompletes;
    bool interstitialAvailable;
    bool rewarded;
    bool showsAnAd;
};
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

// Runs the flow nested in a routine of its own, as the menus do.
class RewardCaller : public engine::Component {
public:
    std::vector<std::string> journal;
    engine::Routine Flow() {
        journal.push_back("start");
        engine::RoutineHandle video = StartCoroutine(Utils::WatchRewardVideoCoroutine([this] { journal.push_back("reward"); }));
        co_await video;
        journal.push_back("after");
    }
};

class RewardedVideoTest : public UtilsWorld, public ::testing::WithParamInterface<RewardCase> {
protected:
    test::TempDir dir;
    void SetUp() override {
        const RewardCase& c = GetParam();
        std::string config = std::string(R"({"ads": {"rewardedAvailable": )") + (c.rewardedAvailable ? "true" : "false") +
                             R"(, "rewardedCompletes": )" + (c.rewardedCompletes ? "true" : "false") +
                             R"(, "interstitialAvailable": )" + (c.interstitialAvailable ? "true" : "false") +
                             R"(, "adSeconds": 0.5}})";
        test::WriteFile(dir / "sdk.json", config);
        Start({.remoteConfigFile = dir / "sdk.json"});
    }
};

TEST_P(RewardedVideoTest, RewardsOnlyWhatWasWatchedAndResumesTheCallerAfterwards) {
    const RewardCase& c = GetParam();
    auto& caller = e->CreateGameObject("Menu").AddComponent<RewardCaller>();
    caller.StartCoroutine(caller.Flow());
    EXPECT_EQ(caller.journal, std::vector<std::string>{"start"});
    EXPECT_EQ(e->sdk().adShowing(), c.showsAnAd);
    if (c.showsAnAd) {
        Seconds(0.4);
        EXPECT_EQ(caller.journal, std::vector<std::string>{"start"}) << "waits for the ad to close";
    }
    Seconds(0.6);
    std::vector<std::string> expected{"start"};
    if (c.rewarded) expected.push_back("reward");
    expected.push_back("after");
    EXPECT_EQ(caller.journal, expected);
    EXPECT_EQ(engine::Log::Contains("sdk: interstitial shown"), c.showsAnAd && !c.rewardedAvailable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewardedVideoTest,
    ::testing::Values(RewardCase{"videoCompleted", true, true, false, true, true},
                      RewardCase{"videoSkipped", true, false, false, false, true},
                      RewardCase{"videoSkippedWithInterstitialAround", true, false, true, false, true},
                      RewardCase{"interstitialOnly", false, true, true, true, true},
                      RewardCase{"nothing", false, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RewardedVideo, AFlowStoppedWhileTheAdShowsNeverRewards) {
    test::TempDir dir;
    test::WriteFile(dir / "sdk.json", R"({"ads": {"rewardedAvailable": true, "adSeconds": 0.5}})");
    auto e = test::MakeEngine({.remoteConfigFile = dir / "sdk.json"});
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    int rewards = 0;
    auto flow = Utils::StartCoroutine(Utils::WatchRewardVideoCoroutine([&] { ++rewards; }));
    e->RunSeconds(0.2);
    Utils::StopCoroutine(flow);
    e->RunSeconds(1.0);  // the ad closes and calls back into the stopped run
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(e->sdk().adShowing());
}

// ---- number format ----

BigInteger Big(const std::string& digits) { return *BigInteger::Parse(digits); }

struct FormatCase {
    std::string amount;
    const char* text;
};

TEST(NumberFormat, ToStringWithLetterKeepsOneToThreeLeadingDigitsAndTheGroupLetter) {
    const std::string z18(18, '0'), z20(20, '0'), z21(21, '0'), z24(24, '0'), z30(30, '0');
    const FormatCase cases[] = {
        {"0", "0"},
        {"7", "7"},
        {"9999", "9999"},
        {"10000", "10K"},
        {"12345", "12K"},
        {"99999", "99K"},
        {"100000", "100K"},
        {"123456", "123K"},
        {"999999", "999K"},
        {"1000000", "1M"},
        {"1234567", "1M"},
        {"99999999", "99M"},
        {"999999999", "999M"},
        {"1000000000", "1B"},
        {"999999999999", "999B"},
        {"1000000000000", "1T"},
        {"999999999999999", "999T"},
        {"1000000000000000", "1Q"},
        {std::string(18, '9'), "999Q"},
        {"1" + z18, "1Z"},
        {"1" + z20, "100Z"},
        {"1" + z21, "1Z"},
        {"123" + z24, "123Z"},
        {"1" + z30, "1Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::ToStringWithLetter(Big(c.amount)), c.text) << c.amount;
}

TEST(NumberFormat, SuffixLetterByDigitCount) {
    struct Case {
        int digits;
        int maxWithout;
        const char* letter;
    };
    const Case cases[] = {{0, 4, ""},  {1, 4, ""},  {4, 4, ""},   {5, 4, "K"},  {6, 4, "K"},  {7, 4, "M"},
                          {9, 4, "M"}, {10, 4, "B"}, {12, 4, "B"}, {13, 4, "T"}, {15, 4, "T"}, {16, 4, "Q"},
                          {18, 4, "Q"}, {19, 4, "Z"}, {21, 4, "Z"}, {22, 4, "Z"}, {400, 4, "Z"}, {6, 6, ""},
                          {7, 6, "M"}, {3, 0, ""},  {4, 0, "K"},  {-3, 4, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Utils::GetSuffixLetterForDigitsAmount(c.digits, c.maxWithout), c.letter)
            << c.digits << " digits, " << c.maxWithout << " without a letter";
}

TEST(NumberFormat, DigitsAndDigitTexts) {
    EXPECT_EQ(Utils::GetDigitsAmount(0), 1);
    EXPECT_EQ(Utils::GetDigitsAmount(9999), 4);
    EXPECT_EQ(Utils::GetDigitsAmount(-123), 3) << "the sign is no digit";
    EXPECT_EQ(Utils::GetDigitsAmount(BigInteger::Pow10(20)), 21);

    EXPECT_EQ(Utils::ToInt('0'), 0);
    EXPECT_EQ(Utils::ToInt('9'), 9);
    EXPECT_FALSE(Utils::ToInt('a'));
    EXPECT_FALSE(Utils::ToInt('-'));

    struct Case {
        const char* text;
        std::optional<BigInteger> value;
    };
    const Case cases[] = {{"0", BigInteger(0)},
                          {"1205", BigInteger(1205)},
                          {"", BigInteger(0)},
                          {"007", BigInteger(7)},
                          {"1000000000000000000000", BigInteger::Pow10(21)},
                          {"12a", std::nullopt},
                          {"-5", std::nullopt},
                          {" 5", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(Utils::ToBigInteger(c.text), c.value) << '"' << c.text << '"';
}

// ---- interface sounds and animation ----

TEST_F(UtilsWorld, InterfaceSoundsPlayTheirTemplatesIn2D) {
    AudioManager& audio = *GameManager::instance->audioManager;
    audio.uiPressSoundTemplate.audioClipsList = {engine::AudioClip{"press", 0.2f}};
    audio.uiPopupSoundTemplate.audioClipsList = {engine::AudioClip{"popup", 0.2f}};
    Utils::OnPressedButton();
    Utils::OnUIElementPoppedUp();
    ASSERT_EQ(audio.soundSoundHandlersList.size(), 2u);
    std::vector<std::string> clips;
    for (auto& h : audio.soundSoundHandlersList) {
        EXPECT_EQ(&h->gameObject(), &audio.gameObject());
        EXPECT_FLOAT_EQ(h->audioSource->spatialBlend, 0.f);
        EXPECT_FALSE(h->audioSource->loop);
        clips.push_back(h->audioSource->clip->name);
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"press", "popup"}));
}

TEST(Animation, RestartsFromTheBeginningAndResetsEveryTrigger) {
    auto e = test::MakeEngine();
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->parameters = {{"Bite", engine::AnimatorParameterSpec::Kind::Trigger, 0},
                              {"Run", engine::AnimatorParameterSpec::Kind::Bool, 0},
                              {"Jump", engine::AnimatorParameterSpec::Kind::Trigger, 0}};
    engine::AnimatorLayerSpec layer;
    layer.states = {{"Idle", 1.f, true}, {"Punch", 2.f, false}};
    controller->layers = {layer};
    auto& animator = e->CreateGameObject("Button").AddComponent<engine::Animator>();
    animator.controller = controller;
    animator.Play("Punch", 0, 0.5f);
    e->Step();
    Utils::PlayAnimationFromStart(animator, Utils::defaultUIElementAnimationPunch);
    EXPECT_EQ(animator.GetCurrentAnimatorStateInfo().name, "Punch");
    EXPECT_FLOAT_EQ(animator.GetCurrentAnimatorStateInfo().normalizedTime, 0.f);

    animator.SetTrigger("Bite");
    animator.SetTrigger("Jump");
    animator.SetBool("Run", true);
    Utils::ResetAllTriggers(animator);
    EXPECT_FALSE(animator.GetBool("Bite"));
    EXPECT_FALSE(animator.GetBool("Jump"));
    EXPECT_TRUE(animator.GetBool("Run")) << "only triggers are reset";
}

// ---- lookups ----

struct Tree {
    engine::GameObject *a, *b, *c, *d, *e, *f, *g, *h, *x;
};

// A -> (B -> (D -> X), C [inactive] -> E, F -> G [inactive] -> H); markers on C, D, E, H.
Tree BuildTree(engine::Engine& engine) {
    Tree t{};
    auto make = [&](const char* name, engine::GameObject* parent) {
        return &engine.CreateGameObject(name, parent ? &parent->transform() : nullptr);
    };
    t.a = make("A", nullptr);
    t.b = make("B", t.a);
    t.c = make("C", t.a);
    t.f = make("F", t.a);
    t.d = make("D", t.b);
    t.x = make("X", t.d);
    t.e = make("E", t.c);
    t.g = make("G", t.f);
    t.h = make("H", t.g);
    for (auto* o : {t.c, t.d, t.e, t.h}) o->AddComponent<Marker>();
    t.c->SetActive(false);
    t.g->SetActive(false);
    return t;
}

std::vector<std::string> Names(const std::vector<engine::GameObject*>& objects) {
    std::vector<std::string> out;
    for (auto* o : objects) out.push_back(o->name());
    return out;
}
template <class T>
std::vector<std::string> OwnerNames(const std::vector<engine::Ref<T>>& components) {
    std::vector<std::string> out;
    for (const auto& c : components) out.push_back(c->gameObject().name());
    return out;
}
using Strings = std::vector<std::string>;

TEST(Lookups, ChildrenSkipInactiveSubtreesUnlessAsked) {
    auto e = test::MakeEngine();
    Tree t = BuildTree(*e);
    EXPECT_EQ(Names(Utils::GetChildren(*t.a, false)), (Strings{"B", "F"}));
    EXPECT_EQ(Names(Utils::GetChildren(*t.a, true)), (Strings{"B", "C", "F"}));
    EXPECT_EQ(Names(Utils::GetAllChildren(*t.a, false)), (Strings{"B", "F", "D", "X"}));
    EXPECT_EQ(Names(Utils::GetAllChildren(*t.a, true)), (Strings{"B", "C", "F", "D", "X", "E", "G", "H"}));
    EXPECT_TRUE(Utils::GetAllChildren(*t.x, true).empty());
    EXPECT_EQ(OwnerNames(Utils::GetChildrenWithComponent<Marker>(*t.a, true)), (Strings{"C"}));
    EXPECT_TRUE(Utils::GetChildrenWithComponent<Marker>(*t.a, false).empty());
    EXPECT_EQ(OwnerNames(Utils::GetAllChildrenWithComponent<Marker>(*t.a, false)), (Strings{"D"}));
    EXPECT_EQ(OwnerNames(Utils::GetAllChildrenWithComponent<Marker>(*t.a, true)), (Strings{"C", "D", "E", "H"}));
    EXPECT_TRUE(Utils::ObjectHasComponent<Marker>(*t.d));
    EXPECT_FALSE(Utils::ObjectHasComponent<Marker>(*t.b));

    // A -> (B -> D, C -> E) gives B, C, D, E: every child before any grandchild.
    auto& root = e->CreateGameObject("Root");
    auto& b = e->CreateGameObject("B", &root.transform());
    auto& c = e->CreateGameObject("C", &root.transform());
    e->CreateGameObject("D", &b.transform());
    e->CreateGameObject("E", &c.transform());
    EXPECT_EQ(Names(Utils::GetAllChildren(root, false)), (Strings{"B", "C", "D", "E"}));
}

TEST(Lookups, ComponentInParentsStartsAboveTheObject) {
    auto e = test::MakeEngine();
    Tree t = BuildTree(*e);
    ASSERT_NE(Utils::GetComponentInParents<Marker>(t.x->transform()), nullptr);
    EXPECT_EQ(&Utils::GetComponentInParents<Marker>(t.x->transform())->gameObject(), t.d);
    EXPECT_EQ(Utils::GetComponentInParents<Marker>(t.d->transform()), nullptr) << "the object itself is excluded";
    EXPECT_EQ(Utils::GetComponentInParents<Marker>(t.a->transform()), nullptr) << "nothing above the top";
    ASSERT_NE(Utils::GetComponentInParents<Marker>(t.e->transform()), nullptr);
    EXPECT_EQ(&Utils::GetComponentInParents<Marker>(t.e->transform())->gameObject(), t.c) << "inactive parents count";
}

TEST(Lookups, ColliderHandlerListenerByIndex) {
    auto e = test::MakeEngine();
    auto& wolf = e->CreateGameObject("Wolf");
    auto& marker = wolf.AddComponent<Marker>();
    auto& plain = e->CreateGameObject("Plain");
    auto& collider = e->CreateGameObject("Collider", &wolf.transform());
    auto& handler = collider.AddComponent<ColliderHandler>();
    handler.listenersList = {engine::Ref<engine::GameObject>(&wolf), {}, engine::Ref<engine::GameObject>(&plain)};
    struct Case {
        int index;
        Marker* expected;
    };
    const Case cases[] = {{-1, nullptr}, {0, &marker}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {1000, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(Utils::GetColliderHandlerListenerComponent<Marker>(collider, c.index), c.expected) << c.index;
    EXPECT_EQ(Utils::GetColliderHandlerListenerComponent<Marker>(plain, 0), nullptr) << "no handler";
}

TEST(Lookups, RandomInListIsUniformOverTheEntriesAndNoneForAnEmptyList) {
    auto e = test::MakeEngine();
    const std::vector<int> empty;
    EXPECT_EQ(Utils::GetRandomInList(empty), nullptr);
    const std::vector<int> list{10, 20, 30};
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 300; ++i) {
        const int* pick = Utils::GetRandomInList(list);
        ASSERT_NE(pick, nullptr);
        ++seen[static_cast<std::size_t>(pick - list.data())];
    }
    for (int n : seen) EXPECT_GT(n, 60);
}

// ---- easing ----

TEST(KTLerpCurves, EndPointsAndMidpoints) {
    const engine::Vector3 a{1, 2, 3}, b{5, -2, 7}, c = b - a;
    const float d = 2.f;
    struct Case {
        const char* name;
        engine::Vector3 (*curve)(const engine::Vector3&, const engine::Vector3&, float, float);
        float t;
        engine::Vector3 expected;
    };
    const Case cases[] = {
        {"inQuad start", KTLerp::EaseInQuad, 0.f, a},       {"inQuad half", KTLerp::EaseInQuad, 1.f, a + c * 0.25f},
        {"inQuad end", KTLerp::EaseInQuad, d, b},           {"outQuad start", KTLerp::EaseOutQuad, 0.f, a},
        {"outQuad half", KTLerp::EaseOutQuad, 1.f, a + c * 0.75f}, {"outQuad end", KTLerp::EaseOutQuad, d, b},
        {"inOut start", KTLerp::EaseInOut, 0.f, a},         {"inOut quarter", KTLerp::EaseInOut, 0.5f, a + c * 0.125f},
        {"inOut half", KTLerp::EaseInOut, 1.f, (a + b) * 0.5f},
        {"inOut three quarters", KTLerp::EaseInOut, 1.5f, a + c * 0.875f},
        {"inOut end", KTLerp::EaseInOut, d, b},
    };
    for (const auto& k : cases) {
        engine::Vector3 got = k.curve(a, b, k.t, d);
        EXPECT_TRUE(Utils::Vector3EqualsVector3(got, k.expected, 1e-5f))
            << k.name << ": " << got.x << ", " << got.y << ", " << got.z;
    }
    for (auto curve : {KTLerp::EaseInQuad, KTLerp::EaseOutQuad, KTLerp::EaseInOut})
        EXPECT_EQ(curve(a, b, 0.f, 0.f), b) << "a zero duration is already at the end";
}

// ---- small operations ----

TEST(SmallOperations, BetweenTwoValuesHonoursEachBoundsFlag) {
    struct Case {
        float value;
        bool aInclusive, bInclusive, inside;
    };
    const Case cases[] = {{1.f, false, false, false}, {1.f, true, false, true},  {2.f, false, false, false},
                          {2.f, false, true, true},   {1.5f, false, false, true}, {0.5f, true, true, false},
                          {2.5f, true, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Utils::ValueIsBetweenTwoValues(c.value, 1.f, 2.f, c.aInclusive, c.bInclusive), c.inside)
            << c.value << " " << c.aInclusive << c.bInclusive;
}

TEST(SmallOperations, VectorsEqualWithinAThresholdOnEveryAxis) {
    const engine::Vector3 p{1, 2, 3};
    EXPECT_TRUE(Utils::Vector3EqualsVector3(p, p, 0.f));
    EXPECT_TRUE(Utils::Vector3EqualsVector3(p, {1.1f, 2.f, 2.9f}, 0.11f));
    EXPECT_FALSE(Utils::Vector3EqualsVector3(p, {1.f, 2.f, 3.2f}, 0.1f));
    EXPECT_FALSE(Utils::Vector3EqualsVector3(p, {1.2f, 2.f, 3.f}, 0.1f));
}

TEST(SmallOperations, RandomPositionInCircleStaysInsideTheRadius) {
    auto e = test::MakeEngine({.seed = 5});
    engine::Random expected(5);
    for (int i = 0; i < 200; ++i) {
        engine::Vector2 p = Utils::GetRandomPositionInCircle(3.f);
        EXPECT_LE(glm::length(p), 3.f + 1e-5f);
        engine::Vector2 q = expected.InsideUnitCircle() * 3.f;
        EXPECT_FLOAT_EQ(p.x, q.x);
        EXPECT_FLOAT_EQ(p.y, q.y);
    }
}

TEST(SmallOperations, SerializableRecordsKeepTheComponents) {
    EXPECT_EQ(Utils::ToVector3Serializable({1.5f, -2.f, 3.25f}), Vector3Serializable(1.5f, -2.f, 3.25f));
    engine::Quaternion q = engine::math::Euler(10, 20, 30);
    QuaternionSerializable s = Utils::ToQuaternionSerializable(q);
    EXPECT_EQ(s, QuaternionSerializable(q.x, q.y, q.z, q.w));
    EXPECT_EQ(s.ToQuaternion(), q);
}

}  // namespace
