// Recruiting strangers: the wander around the start spot, the notice and the chat with its pop-up, the buy
// through the orchestrator's button (the meat in three steps, once only), the walk into the pack's slot and the
// wise stranger's map scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animals/PackWorld.h"
#include "engine/sdk/Sdk.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "support/Bubbles.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "world/CameraBehaviour.h"

namespace {

using engine::Ref;
using engine::Vector3;
using engine::Vector4;
using packtest::FlatDistance;
using packtest::PackWorld;

const Vector4 kYellow2{1.f, 251.f / 255.f, 0.f, 1.f};
const Vector4 kGreen{0.f, 1.f, 0.f, 1.f};
const Vector4 kBlue2{0.f, 104.f / 255.f, 1.f, 1.f};

class Strangers : public PackWorld {
protected:
    Ref<PredatorAnimal> wise, white;  // the white wolf by the home cave is the wise one
    Ref<engine::GameObject> popup;

    void SetUp() override {
        PackWorld::SetUp();
        wise = e->Find("Strangers/BlackWolf_Lowpoly")->GetComponent<PredatorAnimal>();
        white = e->Find("Strangers/WhiteWolf_Lowpoly")->GetComponent<PredatorAnimal>();
        ASSERT_TRUE(wise && white);
        ASSERT_TRUE(wise->canBuy && wise->isWise && white->canBuy && !white->isWise);
        popup = level->recruitPopup;
        ASSERT_TRUE(popup);
        // The leader waits far from both.
        FreezeCamera({150.f, 14.f, 120.f}, 0.f);
        Place(*leader, OnGround(150.f, 134.f));
    }
    Vector4 Glow2(const PredatorAnimal& wolf) const { return wolf.glowMat->GetColor("_Color2"); }
    // The leader steps up to `wolf`, `distance` away on its +x side, and a frame passes.
    void LeaderTo(const PredatorAnimal& wolf, float distance) {
        const Vector3 at = wolf.body().position();
        Place(*leader, OnGround(at.x + distance, at.z));
        e->Step();
    }
    // The pop-up of `wolf` open with the balance at `meat`.
    void Chat(PredatorAnimal& wolf, int meat) {
        level->meatCount = meat;
        e->RunSeconds(1.1);  // past the wander's first wait
        LeaderTo(wolf, 1.5f);
        ASSERT_TRUE(wolf.IsChatting());
    }
    engine::CanvasGroup& PopupGroup() const { return *popup->GetComponent<engine::CanvasGroup>(); }
};

TEST_F(Strangers, AStrangerGlowsYellowAndWandersAroundItsStartSpot) {
    EXPECT_EQ(Glow2(*white), kYellow2);
    EXPECT_EQ(level->getIdx(*white), -1);
    const Vector3 start = white->body().position();
    const engine::Vector2 center = white->wanderCenter;
    float farthest = 0.f, moved = 0.f;
    for (int i = 0; i < 20 * 60; ++i) {
        e->Step();
        const Vector3 at = white->body().position();
        farthest = std::max(farthest, glm::distance(engine::Vector2(at.x, at.z), center));
        moved = std::max(moved, FlatDistance(at, start));
    }
    EXPECT_GT(moved, 0.3f) << "it walks to its goals";
    EXPECT_LE(farthest, white->wanderRadius + 0.3f) << "within its radius";
    EXPECT_FALSE(white->IsChatting());
}

TEST_F(Strangers, TheLeaderNearerThanTwoOpensThePopupAffordableOrNot) {
    struct Case {
        const char* name;
        int meat;
        bool affordable;
    };
    const Case cases[] = {{"the price exactly", 60, true}, {"one short", 59, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(white->priceToBuy, 60);
        Chat(*white, c.meat);
        EXPECT_TRUE(popup->activeSelf());
        EXPECT_EQ(level->recruitCandidate, white);
        EXPECT_EQ(level->recruitPriceText->text, "60");
        EXPECT_FLOAT_EQ(PopupGroup().alpha, c.affordable ? 1.f : 0.6f);
        EXPECT_EQ(PopupGroup().interactable, c.affordable);
        EXPECT_EQ(PopupGroup().blocksRaycasts, c.affordable);
        EXPECT_EQ(Glow2(*white), c.affordable ? kGreen : kYellow2);
        e->RunSeconds(0.4);
        EXPECT_NEAR(popup->transform().localScale().x, 1.f, 1e-3f) << "popped in";

        // Walking away: back to wandering, the pop-up shrinks and goes, and its button buys nothing.
        LeaderTo(*white, 2.5f);
        EXPECT_FALSE(white->IsChatting());
        EXPECT_EQ(Glow2(*white), kYellow2);
        EXPECT_FALSE(level->recruitCandidate);
        e->RunSeconds(0.4);
        EXPECT_FALSE(popup->activeSelf());
        level->meatCount = 1000;
        level->Recruit();
        EXPECT_EQ(level->meatCount, 1000);
        EXPECT_EQ(level->getIdx(*white), -1);

        // Back within the wander's first second: the chat waits for it.
        LeaderTo(*white, 1.5f);
        EXPECT_FALSE(white->IsChatting());
        e->RunSeconds(1.1);
        EXPECT_TRUE(white->IsChatting());
        LeaderTo(*white, 2.5f);
    }
}

TEST_F(Strangers, BuyingTakesThePriceOnceAndTheRecruitFollowsInItsSlotAtLevelZero) {
    Chat(*white, 100);
    // Bought while the pop-in still runs: the pop-up goes and stays gone.
    e->Step();
    level->Recruit();
    EXPECT_EQ(level->meatCount, 40);
    EXPECT_EQ(e->prefs().GetInt("meat", -1), 40);
    EXPECT_EQ(level->currencyCounter->currencyText->text, "40");
    EXPECT_FALSE(popup->activeSelf());
    // A second press, at once and later, buys nothing more.
    level->Recruit();
    e->RunSeconds(0.5);
    level->Recruit();
    EXPECT_EQ(level->meatCount, 40);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(level->predators.size(), 3u);
    EXPECT_EQ(level->getIdx(*white), 2);
    EXPECT_EQ(Glow2(*white), kBlue2);
    EXPECT_EQ(e->prefs().GetInt("WhiteWolf_Lowpoly_bought", 0), 1);
    EXPECT_EQ(white->level, 0);
    EXPECT_EQ(e->sdk().events().back().levelName, "WhiteWolf_Lowpoly_bought");
    EXPECT_TRUE(level->rewardText->activeSelf());
    EXPECT_EQ(level->rewardText->GetComponent<engine::Text>()->text, "You gained a pack member!");
    EXPECT_TRUE(level->JoystickEnabled()) << "an ordinary recruit leaves the joystick alone";

    // It walks into slot 2 behind the leader and keeps it as the leader runs.
    e->RunSeconds(4.0);
    const auto slot = [&] {
        const engine::Transform& l = leader->body();
        return l.position() + engine::math::Rotate(l.rotation(), PredatorAnimal::FormationOffset(leader->offsets, 2, 3));
    };
    EXPECT_LT(FlatDistance(white->body().position(), slot()), 0.5f);
    e->input().SetJoystickDrag(engine::Vector2{0.f, 1.f});
    e->RunSeconds(2.0);
    e->input().SetJoystickDrag(std::nullopt);
    e->RunSeconds(2.0);
    EXPECT_LT(FlatDistance(white->body().position(), slot()), 0.5f);
}

TEST_F(Strangers, ThePriceIsCheckedAgainAtThePress) {
    Chat(*white, 60);
    // The balance changed while the pop-up was open: short of the price, the press takes nothing.
    struct Case {
        int balance, after;
        bool bought;
    };
    for (const Case& c : {Case{0, 0, false}, Case{59, 59, false}, Case{60, 0, true}}) {
        SCOPED_TRACE(c.balance);
        level->meatCount = c.balance;
        level->Recruit();
        EXPECT_EQ(level->meatCount, c.after);
        EXPECT_EQ(level->getIdx(*white) >= 0, c.bought);
        EXPECT_EQ(white->IsChatting(), !c.bought);
    }
}

TEST_F(Strangers, ARecruitIntoAFullPackTakesASlotBehindIt) {
    for (const char* member : {"templates/wolves/BlackWolf", "templates/wolves/WhiteWolf"})
        level->SpawnPredatorAnimal(e->assets().LoadTemplate(member));
    ASSERT_EQ(level->predators.size(), 4u);
    Chat(*white, 100);
    level->Recruit();
    EXPECT_EQ(level->getIdx(*white), 4);
    e->RunSeconds(5.0);
    const engine::Transform& l = leader->body();
    const Vector3 slot =
        l.position() + engine::math::Rotate(l.rotation(), PredatorAnimal::FormationOffset(leader->offsets, 4, 5));
    EXPECT_LT(FlatDistance(white->body().position(), slot), 0.6f);
}

TEST_F(Strangers, TheWiseStrangerTellsItsFiveLinesInOrderAndGivesTheMap) {
    Chat(*wise, 100);
    level->Recruit();
    EXPECT_FALSE(level->JoystickEnabled());
    const auto lines = test::TapThroughBubbles(*e, *level, [&] { return level->JoystickEnabled(); });
    const std::vector<std::string> expected = {
        "My fellow wolves, we must gather together and listen to what I have to say.",
        "Winter is coming, and we must prepare for it.",
        "We have only 100 days left before the cold weather arrives, and we must use this time wisely.",
        "We must hunt and gather as much food as we can, and find a safe and secure place to call home.",
        "Follow this map carefully, it will guide you to the sacred land.",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(e->prefs().GetInt("minimap", 0), 1);
    ASSERT_TRUE(Minimap::Instance());
    EXPECT_TRUE(Minimap::Instance()->currentState.running()) << "the map is switched on";
    EXPECT_EQ(e->prefs().GetInt("BlackWolf_Lowpoly_bought", 0), 1);
    EXPECT_EQ(level->getIdx(*wise), 2);
    EXPECT_TRUE(leader->isInFreeMovementState) << "the leader walked up and is free again";
}

}  // namespace
