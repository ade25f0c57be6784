// The region gates of the world scene: what an entry of a pass trigger leads to, the refusal without the guard,
// and the guard's encounter with its fee menu, paying and going back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../animals/PackWorld.h"
#include "engine/core/Time.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "support/Bubbles.h"
#include "ui/CurrencyIcon.h"
#include "world/GuardPanda.h"
#include "world/WorldGate.h"

namespace {

using engine::Vector3;
using packtest::FlatDistance;
using packtest::PackWorld;

enum class Guard { NoConfig, Off, On };

class Gates : public PackWorld {
protected:
    void SetUp() override {
        PackWorld::SetUp();
        Preloader::config.reset();
        level->isHomeEnabled = true;
    }
    void TearDown() override { Preloader::config.reset(); }

    WorldGate& Gate(const std::string& name) const {
        auto gate = e->Find("WorldGates/" + name);
        EXPECT_TRUE(gate) << name;
        return *gate->GetComponent<WorldGate>();
    }
    void SetGuard(Guard g) {
        Preloader::config.reset();
        if (g == Guard::NoConfig) return;
        TarnwickConfig config;
        config.pandaGuardEnabled = g == Guard::On;
        Preloader::config = config;
    }
    // The leader on open ground just before the gate into Deepwood Forest, facing it, the camera behind.
    void BeforeDeepwoodGate() {
        FreezeCamera({230.f, 16.f, 128.f}, 90.f);
        for (const auto& m : level->predators) m->curWorldId = 0;
        Place(*leader, OnGround(250.f, 128.f), 90.f);
        Place(*pup, OnGround(248.f, 128.f), 90.f);
        leader->ChangeState(leader->FreeMovement(false));
        e->Step();
    }
    int Pref(const std::string& key) const { return e->prefs().GetInt(key, 0); }
    std::size_t Pandas() const { return e->FindObjectsOfType<GuardPanda>(true).size(); }
    engine::Text& Monologue() const { return *level->monologueTxt; }
    // Plays the encounter to its end, tapping the bubbles away and calling `answer` once the fee menu has shown
    // (for half a second); the lines shown, in order.
    std::vector<std::string> PlayEncounter(WorldGate& gate, const std::function<void(WorldGate&)>& answer = {}) {
        std::vector<std::string> lines;
        bool answered = false;
        auto menuUp = [&] { return !answered && gate.canvasGroup->gameObject().activeSelf(); };
        for (int round = 0; round < 20 && gate.EncounterRunning(); ++round) {
            auto some = test::TapThroughBubbles(*e, *level, [&] { return !gate.EncounterRunning() || menuUp(); },
                                                0.5f, 30.0);
            lines.insert(lines.end(), some.begin(), some.end());
            if (menuUp()) {
                answered = true;
                e->RunSeconds(0.5);
                if (answer) answer(gate);
            }
        }
        return lines;
    }
};

TEST_F(Gates, APassEntryIsDecidedByTheGuardTheKeyTheBossTheLeadersRegionAndWhoEntered) {
    WorldGate& gate = Gate("GateDeepwood");
    using D = WorldGate::Decision;
    for (Guard guard : {Guard::NoConfig, Guard::Off, Guard::On})
        for (int key : {0, 1})
            for (bool boss : {false, true})
                for (bool inRegion : {false, true})
                    for (bool byLeader : {true, false}) {
                        const std::string what = "guard " + std::to_string(static_cast<int>(guard)) + " key " +
                                                 std::to_string(key) + " boss " + std::to_string(boss) +
                                                 " inRegion " + std::to_string(inRegion) + " leader " +
                                                 std::to_string(byLeader);
                        SetGuard(guard);
                        e->prefs().SetInt(gate.GateKey(), key);
                        level->isBossMooseCleared = boss;
                        BeforeDeepwoodGate();
                        for (const auto& m : level->predators) m->curWorldId = inRegion ? 1 : 0;
                        level->worldNameText->text.clear();
                        Monologue().text.clear();

                        D expected = D::Ignore;
                        if (byLeader && !inRegion) {
                            if (guard == Guard::On)
                                expected = key == 1 ? D::Enter : D::Encounter;
                            else
                                expected = boss ? D::Enter : D::Refuse;
                        }
                        PredatorAnimal& who = byLeader ? *leader : *pup;
                        gate.OnPassTriggerEnter(*who.controller);
                        e->Step();

                        EXPECT_EQ(gate.EncounterRunning(), expected == D::Encounter) << what;
                        EXPECT_EQ(level->worldNameText->text, expected == D::Enter ? "Deepwood Forest" : "") << what;
                        for (const auto& m : level->predators)
                            EXPECT_EQ(m->curWorldId, expected == D::Enter || inRegion ? 1 : 0) << what;
                        EXPECT_EQ(Monologue().text, expected == D::Refuse ? WorldGate::refusalLine : "") << what;
                        EXPECT_EQ(Pref(gate.GateKey()), key) << what << ": an entry never pays";
                        if (gate.EncounterRunning()) GameManager::instance->StopAllCoroutines();
                    }
}

TEST_F(Gates, TheRefusalLineFadesInRealTimeEvenWhenTheGameStandsStill) {
    WorldGate& gate = Gate("GateDeepwood");
    BeforeDeepwoodGate();
    engine::Time::setTimeScale(0.f);
    gate.OnPassTriggerEnter(*leader->controller);
    ASSERT_TRUE(Monologue().gameObject().activeSelf());
    struct Sample {
        double at;  // real seconds after the entry
        float low, high;
    };
    const Sample samples[] = {{0.15, 0.2f, 0.8f}, {0.35, 0.99f, 1.f}, {0.55, 0.99f, 1.f}, {0.75, 0.2f, 0.8f}, {1.0, 0.f, 0.01f}};
    double elapsed = 0.0;
    for (const Sample& s : samples) {
        e->RunSeconds(s.at - elapsed);
        elapsed = s.at;
        EXPECT_GE(Monologue().alpha(), s.low) << s.at;
        EXPECT_LE(Monologue().alpha(), s.high) << s.at;
    }
    engine::Time::setTimeScale(1.f);
}

TEST_F(Gates, ARefusedLeaderWalksBackAtTheWalkingPaceForOneSecondEveryTimeItTries) {
    BeforeDeepwoodGate();
    Place(*pup, OnGround(200.f, 150.f));  // out of the way: the walk is the leader's alone
    pup->ChangeState(pup->Stop());
    const float gateX = Gate("GateDeepwood").transform().position().x;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string what = "attempt " + std::to_string(attempt);
        Monologue().text.clear();
        float entryX = 0.f;
        for (int frame = 0; frame < 60 * 10 && Monologue().text.empty(); ++frame) {
            e->input().SetJoystickDrag(engine::Vector2{0.f, 1.f});
            e->Step();
            entryX = leader->body().position().x;
        }
        ASSERT_EQ(Monologue().text, WorldGate::refusalLine) << what;
        EXPECT_GT(entryX, gateX - 1.f) << what;
        const Vector3 atEntry = leader->body().position();
        e->RunSeconds(1.0);
        const Vector3 back = leader->body().position();
        EXPECT_LT(back.x, atEntry.x) << what << ": back the way it came";
        EXPECT_NEAR(FlatDistance(back, atEntry), leader->wanderSpeed * WorldGate::turnBackTime, 0.1f) << what;
        EXPECT_LT(back.x, gateX) << what << ": out of the trigger again";
        e->RunSeconds(0.2);
        EXPECT_TRUE(leader->isInFreeMovementState) << what;
        EXPECT_EQ(leader->curWorldId, 0) << what;
    }
    e->input().SetJoystickDrag(std::nullopt);
}

TEST_F(Gates, TheGuardAsksTheFeeAndPaysOnlyWithEnoughMeatThenLetsThePackIn) {
    SetGuard(Guard::On);
    level->isBossMooseCleared = true;
    WorldGate& gate = Gate("GateDeepwood");
    struct Case {
        int meat;
        bool payable;
    };
    for (const Case c : {Case{149, false}, Case{150, true}}) {
        const std::string what = std::to_string(c.meat) + " meat";
        BeforeDeepwoodGate();
        level->meatCount = c.meat;
        gate.OnPassTriggerEnter(*leader->controller);
        ASSERT_TRUE(gate.EncounterRunning()) << what;
        EXPECT_FALSE(level->returnHomeButton->gameObject().activeSelf()) << what << ": no way home mid-encounter";

        bool menuChecked = false;
        const auto lines = PlayEncounter(gate, [&](WorldGate& g) {
            menuChecked = true;
            EXPECT_EQ(g.payFeeButtonText->text, "Pay <sprite=0> 150") << what;
            EXPECT_EQ(g.payFeeButton->interactable, c.payable) << what;
            EXPECT_EQ(Pandas(), 1u) << what;
            EXPECT_FALSE(level->returnHomeButton->gameObject().activeSelf()) << what;
            g.OnPressedPayFee();  // ignored while short
            if (!c.payable) {
                e->Step();
                EXPECT_EQ(g.buttonResponse, WorldGate::ButtonResponse::None) << what;
                g.OnPressedGoBack();
            }
        });
        ASSERT_FALSE(gate.EncounterRunning()) << what;
        ASSERT_TRUE(menuChecked) << what;
        std::vector<std::string> expected = {WorldGate::guardGreetingLine, WorldGate::bossDefeatedLine,
                                             WorldGate::askFeeLine,
                                             c.payable ? WorldGate::farewellLine : WorldGate::goneBackLine};
        EXPECT_EQ(lines, expected) << what;
        e->RunSeconds(1.5);
        EXPECT_EQ(Pandas(), 0u) << what << ": the panda jumped away";
        EXPECT_TRUE(e->FindObjectsOfType<CurrencyIcon>(true).size() <= 1u) << what << ": only the counter's icon";
        EXPECT_FALSE(gate.canvasGroup->gameObject().activeSelf()) << what;
        EXPECT_EQ(Pref(gate.GateKey()), c.payable ? 1 : 0) << what;
        EXPECT_EQ(level->meatCount, c.payable ? 0 : c.meat) << what;
        if (c.payable) {
            EXPECT_EQ(Pref(PrefKeys::kMeat), 0) << what;
        }
        EXPECT_EQ(leader->curWorldId, c.payable ? 1 : 0) << what;
        EXPECT_TRUE(leader->isInFreeMovementState) << what << ": walking again (after the turn-back when refused)";
        EXPECT_TRUE(level->returnHomeButton->gameObject().activeSelf()) << what << ": the way home is back";
        if (c.payable) {
            EXPECT_EQ(level->worldNameText->text, "Deepwood Forest");
        }
    }
    // Paid for: the gate lets the pack in at once from now on, without the guard.
    BeforeDeepwoodGate();
    gate.OnPassTriggerEnter(*leader->controller);
    EXPECT_FALSE(gate.EncounterRunning());
    EXPECT_EQ(leader->curWorldId, 1);
}

TEST_F(Gates, PayingRecordsHowFarTheLeaderIsAboveTheRegionsLevel) {
    SetGuard(Guard::On);
    level->isBossGorillaCleared = true;
    WorldGate& gate = Gate("GateCliffhanger");
    struct Case {
        int leaderLevel;
        int adjustAfter;
    };
    e->prefs().SetInt(PrefKeys::kPreyAdjustLevel, 7);
    for (const Case c : {Case{9, 7}, Case{12, 3}}) {
        const std::string what = "level " + std::to_string(c.leaderLevel);
        e->prefs().SetInt(gate.GateKey(), 0);
        for (const auto& m : level->predators) m->curWorldId = 1;
        leader->level = c.leaderLevel;
        level->meatCount = 600;
        gate.OnPassTriggerEnter(*leader->controller);
        PlayEncounter(gate, [](WorldGate& g) { g.OnPressedPayFee(); });
        EXPECT_EQ(level->meatCount, 100) << what;
        EXPECT_EQ(Pref(PrefKeys::kPreyAdjustLevel), c.adjustAfter) << what;
        EXPECT_EQ(Pref(gate.GateKey()), 1) << what;
        EXPECT_EQ(leader->curWorldId, 2) << what;
    }
}

TEST_F(Gates, WithTheBossStandingTheGuardSendsThePackBackWithoutAMenu) {
    SetGuard(Guard::On);
    level->isBossMooseCleared = false;
    WorldGate& gate = Gate("GateDeepwood");
    BeforeDeepwoodGate();
    level->meatCount = 1000;
    gate.OnPassTriggerEnter(*leader->controller);
    const auto lines = PlayEncounter(gate);
    EXPECT_EQ(lines, (std::vector<std::string>{WorldGate::guardGreetingLine, WorldGate::bossAliveLine,
                                               WorldGate::notWorthyLine}));
    EXPECT_EQ(level->meatCount, 1000);
    EXPECT_EQ(Pref(gate.GateKey()), 0);
    EXPECT_EQ(leader->curWorldId, 0);
}

TEST_F(Gates, TwoCollidersOfTheLeaderEnteringStartOneEncounter) {
    SetGuard(Guard::On);
    WorldGate& gate = Gate("GateDeepwood");
    BeforeDeepwoodGate();
    gate.OnPassTriggerEnter(*leader->controller);
    gate.OnPassTriggerEnter(*leader->controller);
    e->RunSeconds(WorldGate::shotWait + 0.2);
    EXPECT_EQ(Pandas(), 1u);
    PlayEncounter(gate);
    e->RunSeconds(1.5);
    EXPECT_EQ(Pandas(), 0u);
}

}  // namespace
