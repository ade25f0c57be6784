// The kill's card loot: the roll over a loot table (draws from the seeded generator), the meat ring rules, the
// grid the cards stand in, the card model's count-up, badge, banner and its tweens, and the game's card
// templates.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animals/CardLootModel.h"
#include "animals/KillRewards.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/packages/Tween.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "support/TestSupport.h"

namespace {

using engine::Vector3;
namespace kr = kill_rewards;

// ---- the roll ----

struct DrawCase {
    std::vector<float> chances;
    float x;
    int amount;
};

TEST(CardLootRoll, TheDrawPicksTheFirstAmountWhoseRunningSumPassesIt) {
    const std::vector<DrawCase> cases = {
        {{0.25f, 0.5f, 0.25f}, 0.f, 0},       {{0.25f, 0.5f, 0.25f}, 0.2499f, 0},
        {{0.25f, 0.5f, 0.25f}, 0.25f, 1},     {{0.25f, 0.5f, 0.25f}, 0.7499f, 1},
        {{0.25f, 0.5f, 0.25f}, 0.75f, 2},     {{0.25f, 0.5f, 0.25f}, 1.f, 0},  // the sum never passes 1
        {{0.25f, 0.5f}, 0.74f, 1},            {{0.25f, 0.5f}, 0.75f, 0},       // the chances leave 0.25 short
        {{}, 0.f, 0},                         {{}, 0.5f, 0},                   // no chances at all
        {{0.f, 0.f, 1.f}, 0.f, 2},            {{1.f}, 0.3f, 0},
        {{0.5f, 0.75f}, 0.9f, 1},             // chances beyond 1: the later ones are never reached
    };
    for (const DrawCase& c : cases)
        EXPECT_EQ(kr::CardAmountForDraw(c.chances, c.x), c.amount) << "x " << c.x << " over " << c.chances.size();
}

engine::TemplateRef CardTemplate(const std::string& id, std::optional<int> kind) {
    engine::Json root = {{"name", id}, {"components", engine::Json::array()}};
    if (kind) root["components"].push_back({{"type", "CardLootModel"}, {"animalType", *kind}});
    return std::make_shared<engine::TemplateAsset>(engine::TemplateAsset{id, id + ".json", root});
}

class CardLootRollTable : public ::testing::Test {
protected:
    std::map<std::string, engine::TemplateRef> cards = {
        {"deer", CardTemplate("deer", int(AnimalType::Deer))},
        {"boar", CardTemplate("boar", int(AnimalType::Boar))},
        {"pup", CardTemplate("pup", int(AnimalType::PuppyWolf))},
        {"plain", CardTemplate("plain", std::nullopt)},
    };
    engine::TemplateRef Card(const std::string& name) const { return name.empty() ? nullptr : cards.at(name); }
    std::string Name(const engine::TemplateRef& t) const { return t ? t->id : "(none)"; }
};

struct Row {
    std::string card;  // empty: a pack member's card
    std::vector<float> chances;
};
struct RollCase {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> pack;  // first-row cards of the saved pack members ("" = none)
    bool minimapUnlocked;
    std::vector<std::pair<std::string, int>> expected;
    bool warns = false;
};

// Chances of [0, 1] always give one card, [0, 0, 1] two, [1] none: the outcome holds for every draw.
TEST_F(CardLootRollTable, RowsGiveOneEntryPerTemplateInFirstSeenOrder) {
    const std::vector<RollCase> cases = {
        {"one row, one card", {{"boar", {0, 1}}}, {}, true, {{"boar", 1}}},
        {"a template met twice sums its amounts",
         {{"boar", {0, 1}}, {"pup", {0, 0, 1}}, {"boar", {0, 0, 1}}}, {}, true, {{"boar", 3}, {"pup", 2}}},
        {"a row of no cards takes no place in the order",
         {{"pup", {1}}, {"boar", {0, 1}}, {"pup", {0, 1}}}, {}, true, {{"boar", 1}, {"pup", 1}}},
        {"no chances give nothing", {{"boar", {}}}, {}, true, {}},
        {"a deer row gives one card while the minimap is locked", {{"deer", {1}}}, {}, false, {{"deer", 1}}},
        {"even when it rolls three", {{"deer", {0, 0, 0, 1}}}, {}, false, {{"deer", 1}}},
        {"an unlocked minimap keeps the roll", {{"deer", {1}}, {"boar", {0, 1}}}, {}, true, {{"boar", 1}}},
        {"and a roll of three", {{"deer", {0, 0, 0, 1}}}, {}, true, {{"deer", 3}}},
        {"two deer rows while locked give one each", {{"deer", {1}}, {"deer", {0, 0, 1}}}, {}, false, {{"deer", 2}}},
        {"an empty row is the card of a pack member", {{"", {0, 1}}}, {"pup"}, true, {{"pup", 1}}},
        {"a drawn deer member while locked", {{"", {1}}}, {"deer"}, false, {{"deer", 1}}},
        {"a member kind without a card gives nothing", {{"", {0, 1}}, {"boar", {0, 1}}}, {""}, true, {{"boar", 1}},
         true},
        {"an empty pack gives nothing", {{"", {0, 1}}}, {}, true, {}, true},
        {"a template without a card model gives nothing", {{"plain", {0, 1}}}, {}, false, {}, true},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CardLootDistribution> rows;
        for (const Row& r : c.rows) rows.push_back({Card(r.card), r.chances});
        std::vector<engine::TemplateRef> pack;
        for (const std::string& p : c.pack) pack.push_back(Card(p));
        engine::Log::Clear();
        engine::Random random(7);
        const kr::CardLoot loot = kr::RollCardLoot(rows, pack, c.minimapUnlocked, random, "Test");
        std::vector<std::pair<std::string, int>> got;
        for (const auto& [t, amount] : loot) got.emplace_back(Name(t), amount);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(engine::Log::Contains("card loot of Test"), c.warns);
    }
}

// Per row the roll draws x = Value(), then, for an empty row, the member with Range(0, members).
TEST_F(CardLootRollTable, DrawsFollowTheSeededGeneratorRowByRow) {
    const std::vector<CardLootDistribution> rows = {{Card("boar"), {0.2f, 0.5f}}, {nullptr, {0.f, 1.f}}};
    const std::vector<engine::TemplateRef> pack = {Card("pup"), Card("deer")};
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        engine::Random random(seed);
        engine::Random mirror(seed);
        const float x = mirror.Value();
        const int boar = x < 0.2f ? 0 : (x < 0.7f ? 1 : 0);
        const float x2 = mirror.Value();
        const engine::TemplateRef member = pack[static_cast<std::size_t>(mirror.Range(0, 2))];
        kr::CardLoot expected;
        if (boar > 0) expected.emplace_back(Card("boar"), boar);
        if (x2 < 1.f) expected.emplace_back(member, 1);

        const kr::CardLoot loot = kr::RollCardLoot(rows, pack, true, random, "Test");
        ASSERT_EQ(loot, expected) << "seed " << seed;
        for (const auto& [t, n] : loot) seen.insert(Name(t) + std::to_string(n));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"boar1", "pup1", "deer1"})) << "both members and both boar outcomes";
}

// ---- meat ----

TEST(MeatRings, AmountsRadiiAndWorth) {
    struct AmountCase {
        int meatDrop, draw, amount;
    };
    for (const AmountCase& c : std::vector<AmountCase>{{10, -2, 8}, {10, 1, 11}, {12, 0, 12}, {1, -2, 0},
                                                       {0, -1, 0}, {-5, 1, 0}, {INT_MAX, 1, INT_MAX}, {INT_MIN, -2, 0}})
        EXPECT_EQ(kr::MeatRingAmount(c.meatDrop, c.draw), c.amount) << c.meatDrop << " " << c.draw;

    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        engine::Random random(seed), mirror(seed);
        const int amount = kr::DrawMeatRingAmount(10, random);
        EXPECT_EQ(amount, 10 + mirror.Range(-2, 2)) << "one draw of Range(-2, 2), seed " << seed;
        seen.insert(amount);
    }
    EXPECT_EQ(seen, (std::set<int>{8, 9, 10, 11})) << "never meatDrop + 2";

    EXPECT_FLOAT_EQ(kr::MeatRingRadius(0), 0.5f);
    EXPECT_FLOAT_EQ(kr::MeatRingRadius(1), 1.f);
    EXPECT_FLOAT_EQ(kr::MeatRingRadius(2), 1.5f);

    EXPECT_EQ(kr::AddMeatWorth(5, engine::BigInteger(10)), 15);
    EXPECT_EQ(kr::AddMeatWorth(INT_MAX - 3, engine::BigInteger(10)), INT_MAX) << "held in the 32-bit range";
    EXPECT_EQ(kr::AddMeatWorth(5, engine::BigInteger::Pow10(30)), INT_MAX);
    EXPECT_EQ(kr::AddMeatWorth(5, engine::BigInteger(-3)), 5);
}

// ---- the grid ----

TEST(CardLootLayout, OneToFourCards) {
    struct Slot {
        float right, up, scale;
    };
    const std::vector<std::vector<Slot>> expected = {
        {{0.f, -0.6f, 1.f}},
        {{-0.25f, -0.6f, 1.f}, {0.25f, -0.6f, 1.f}},
        {{-0.35f, -0.6f, 0.8f}, {0.f, -0.6f, 0.8f}, {0.35f, -0.6f, 0.8f}},
        {{-0.35f, -0.6f, 0.8f}, {0.f, -0.6f, 0.8f}, {0.35f, -0.6f, 0.8f}, {-0.35f, 0.05f, 0.8f}},
    };
    for (std::size_t n = 1; n <= expected.size(); ++n)
        for (std::size_t i = 0; i < n; ++i) {
            const kr::CardSlot slot = kr::CardLootSlot(static_cast<int>(i), static_cast<int>(n));
            SCOPED_TRACE(std::to_string(i) + " of " + std::to_string(n));
            EXPECT_NEAR(slot.right, expected[n - 1][i].right, 1e-6f);
            EXPECT_NEAR(slot.up, expected[n - 1][i].up, 1e-6f);
            EXPECT_FLOAT_EQ(slot.scale, expected[n - 1][i].scale);
        }
    // Two units ahead along the camera's own axes.
    const Vector3 at = kr::CardLootSlotPosition({0.25f, -0.6f, 1.f}, {1, 2, 3}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
    EXPECT_NEAR(glm::length(at - Vector3{0.75f, 1.4f, 1.f}), 0.f, 1e-6f);
}

// ---- the card model, in the world of the managers ----

class CardModelWorld : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e;

    void SetUp() override {
        e = test::MakeEngine({.assetsFolder = test::ManagersOnlyAssetsFolder()});
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        ASSERT_TRUE(GameManager::instance && GameManager::instance->persistentDataManager);
    }
    AnimalCardData& Record(AnimalType kind) {
        auto record = GameManager::instance->persistentDataManager->GetAnimalCardData(kind);
        EXPECT_TRUE(record);
        return *record;
    }
    CardLootModel& MakeCard(const std::string& kind) {
        auto& copy = engine::Instantiate(e->assets().LoadTemplate("templates/cards/" + kind), Vector3(0.f),
                                         engine::math::Identity());
        auto card = copy.GetComponent<CardLootModel>();
        EXPECT_TRUE(card) << kind;
        return *card;
    }
    double Now() const { return e->clock().time; }
};

TEST_F(CardModelWorld, EveryCardTemplateNamesItsKindAndBindsItsWidgets) {
    const std::vector<std::pair<std::string, AnimalType>> kinds = {
        {"AlphaWolf", AnimalType::AlphaWolf}, {"PuppyWolf", AnimalType::PuppyWolf}, {"Deer", AnimalType::Deer},
        {"Moose", AnimalType::Moose},         {"WhiteMoose", AnimalType::WhiteMoose}, {"Boar", AnimalType::Boar},
        {"WhiteWolf", AnimalType::WhiteWolf}, {"BlackWolf", AnimalType::BlackWolf}};
    for (const auto& [file, kind] : kinds) {
        SCOPED_TRACE(file);
        auto t = e->assets().LoadTemplate("templates/cards/" + file);
        EXPECT_EQ(CardLootModel::TemplateAnimalType(*t), kind);
        CardLootModel& card = MakeCard(file);
        EXPECT_EQ(card.animalType, kind);
        EXPECT_EQ(card.amount, 0);
        EXPECT_TRUE(card.newIcon && card.progressBarCanvasGroup && card.cardGlow && card.progressBarImage &&
                    card.progressBarHighlightImage && card.arrowImage && card.progressText && card.upgradeGroup &&
                    card.upgradeText && card.progressBarReadyShine && card.amountText);
        EXPECT_FALSE(card.newIcon->activeSelf()) << "the badge waits for a new kind";
        EXPECT_FLOAT_EQ(card.progressBarCanvasGroup->alpha, 0.f);
        EXPECT_FLOAT_EQ(card.upgradeGroup->alpha, 0.f);
    }
    // An empty loot row draws a pack member and drops the card of its kind's first row: every wolf that can
    // be in the pack has one, or a kill would lose that card.
    for (const char* wolf : {"AlphaWolf", "PuppyWolf", "WhiteWolf", "BlackWolf"}) {
        SCOPED_TRACE(wolf);
        auto settings = e->assets().Load<AnimalSettings>(std::string("settings/animals/") + wolf);
        ASSERT_TRUE(settings && !settings->cardLoot.empty());
        const engine::TemplateRef card = settings->cardLoot.front().cardPrefab;
        ASSERT_TRUE(card);
        EXPECT_EQ(CardLootModel::TemplateAnimalType(*card), settings->type);
    }
    // The colours of a fresh card model.
    CardLootModel fresh;
    EXPECT_EQ(fresh.progressBarReadyColor, CardLootModel::Rgba8(9, 157, 0, 255));
    EXPECT_EQ(fresh.progressBarReadyHighlightColor, CardLootModel::Rgba8(0, 255, 0, 255));
    EXPECT_EQ(fresh.arrowReadyColor, CardLootModel::Rgba8(0, 255, 0, 255));
    EXPECT_EQ(fresh.progressBarColor, CardLootModel::Rgba8(0, 169, 248, 255));
}

TEST_F(CardModelWorld, BannerAndCountTexts) {
    EXPECT_EQ(std::string(CardLootModel::UpgradeBannerText(true)), "解锁可用!");
    EXPECT_EQ(std::string(CardLootModel::UpgradeBannerText(false)), "升级可用!     ") << "five trailing blanks";
    EXPECT_EQ(CardLootModel::ProgressText(3, 4), "3/4");
    EXPECT_EQ(CardLootModel::AmountText(2), "+2");
}

struct CountCase {
    const char* name;
    int level;
    bool unlocked;
    int cards;
    int amount;
    std::vector<std::string> progressTexts;  // every text the bar shows, in order
    std::string banner;                      // "" = none
    bool bannerAtOnce;                       // shown by GetCards itself, before the count
};

class CardCountUp : public CardModelWorld, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CardCountUp, CountsUpAfterTheDelayAndShowsTheBannerOnce) {
    const CountCase& c = GetParam();
    AnimalCardData& record = Record(AnimalType::Deer);
    record.level = c.level;
    record.unlocked = c.unlocked;
    record.cardsAmount = c.cards;
    CardLootModel& card = MakeCard("Deer");
    card.amount = c.amount;

    const double start = Now();
    card.GetCards();
    EXPECT_EQ(record.cardsAmount, c.cards + c.amount) << "the record gains the cards at once";
    EXPECT_EQ(card.upgradeText->text, c.bannerAtOnce ? c.banner : "");
    if (c.bannerAtOnce) card.upgradeText->text = "shown";

    std::vector<std::string> progress{card.progressText->text}, added;
    double firstRise = -1, lastChange = -1;
    bool bannerSeen = c.bannerAtOnce;
    while (Now() - start < 3.0) {
        e->Step();
        if (card.progressText->text != progress.back()) {
            progress.push_back(card.progressText->text);
            lastChange = Now() - start;
        }
        if (added.empty() || card.amountText->text != added.back()) {
            if (!card.amountText->text.empty()) {
                added.push_back(card.amountText->text);
                if (firstRise < 0) firstRise = Now() - start;
            }
        }
        if (!bannerSeen && !card.upgradeText->text.empty()) {
            EXPECT_EQ(card.upgradeText->text, c.banner);
            bannerSeen = true;
            card.upgradeText->text = "shown";  // a second banner would overwrite this
        }
    }
    EXPECT_EQ(progress, c.progressTexts);
    std::vector<std::string> rises;
    for (int i = 1; i <= c.amount; ++i) rises.push_back(CardLootModel::AmountText(i));
    EXPECT_EQ(added, rises);
    EXPECT_GE(firstRise, CardLootModel::countDelay);
    EXPECT_LE(lastChange, CardLootModel::countDelay + c.amount * CardLootModel::countTimePerCard + 0.05);
    EXPECT_EQ(card.upgradeText->text, c.banner.empty() ? "" : "shown") << "the banner shows at most once";
    EXPECT_NEAR(card.upgradeGroup->alpha, c.banner.empty() ? 0.f : 1.f, 1e-5f);
    EXPECT_NEAR(card.progressBarCanvasGroup->alpha, 1.f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardCountUp,
    ::testing::Values(
        CountCase{"newKindReachesTheUnlock", 0, false, 0, 3, {"0/2", "1/2", "2/2", "3/2"}, "解锁可用!", false},
        CountCase{"unlockedKindReachesAnUpgrade", 1, true, 2, 2, {"2/4", "3/4", "4/4"}, "升级可用!     ", false},
        CountCase{"readyBeforeTheCount", 0, false, 2, 1, {"2/2", "3/2"}, "解锁可用!", true},
        CountCase{"notEnoughCards", 2, true, 1, 1, {"1/6", "2/6"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardModelWorld, TheBadgePopsInAndHidesWithTheRest) {
    CardLootModel& card = MakeCard("Boar");
    const float size = card.newIcon->transform().localScale().x;
    card.PresentNewCard();
    EXPECT_TRUE(card.newIcon->activeSelf());
    EXPECT_TRUE(card.cardGlow->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(card.newIcon->transform().localScale().x, 0.f);
    e->RunSeconds(0.4);
    EXPECT_NEAR(card.newIcon->transform().localScale().x, size, 1e-5f);
    card.progressBarCanvasGroup->alpha = 1.f;
    card.upgradeGroup->alpha = 1.f;
    card.HideStuff();
    EXPECT_FALSE(card.newIcon->activeSelf());
    EXPECT_FALSE(card.cardGlow->isPlaying());
    EXPECT_FLOAT_EQ(card.progressBarCanvasGroup->alpha, 0.f);
    EXPECT_FLOAT_EQ(card.upgradeGroup->alpha, 0.f);
}

// The shine and the arrow loop without end, and the count runs on delayed tweens: all end with the card.
TEST_F(CardModelWorld, EndlessTweensEndWithTheCard) {
    ASSERT_EQ(e->tweens().activeCount(), 0u);
    CardLootModel& ready = MakeCard("Deer");
    ready.ShowUpgradeReady(false);
    e->RunSeconds(1.0);
    ASSERT_TRUE(engine::tween::IsTweening(ready.progressBarReadyShine->transform()));
    ASSERT_TRUE(engine::tween::IsTweening(ready.arrowImage->transform()));
    const Vector3 shineStart = ready.progressBarReadyShine->transform().localPosition();
    e->RunSeconds(1.3);
    EXPECT_NE(ready.progressBarReadyShine->transform().localPosition(), shineStart) << "still sweeping";

    CardLootModel& counting = MakeCard("Boar");
    counting.amount = 4;
    counting.GetCards();
    e->RunSeconds(0.6);
    ASSERT_GT(e->tweens().activeCount(), 0u);
    engine::Destroy(ready.gameObject());
    engine::Destroy(counting.gameObject());
    e->RunFrames(2);
    EXPECT_EQ(e->tweens().activeCount(), 0u);
}

// ---- the layout, on a prey before a camera ----

class LootLayout : public CardModelWorld {
protected:
    engine::Ref<PreyAnimal> prey;
    engine::Ref<engine::Camera> camera;
    std::shared_ptr<AnimalSettings> settings;

    void SetUp() override {
        CardModelWorld::SetUp();
        auto& cam = e->CreateGameObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().SetPositionAndRotation({10, 5, -3}, engine::math::Euler(10.f, 40.f, 0.f));
        camera = engine::Ref<engine::Camera>(&cam.AddComponent<engine::Camera>());
        auto& made = engine::Instantiate(e->assets().LoadTemplate("templates/prey/Deer"), {0, 0, 0},
                                         engine::math::Identity());
        prey = engine::Ref<PreyAnimal>(made.GetComponent<PreyAnimal>());
        ASSERT_TRUE(prey);
        settings = std::make_shared<AnimalSettings>(*prey->animalSettings);
        prey->animalSettings = settings;
        e->Step();
    }
    // Rows that each give one card of these kinds.
    void Loot(const std::vector<std::string>& kinds) {
        settings->cardLoot.clear();
        for (const std::string& k : kinds)
            settings->cardLoot.push_back({e->assets().LoadTemplate("templates/cards/" + k), {0.f, 1.f}});
    }
};

TEST_F(LootLayout, CardsStandInTheGridBeforeTheCameraWithTheirAmounts) {
    const std::vector<std::string> kinds = {"Deer", "Boar", "PuppyWolf", "WhiteMoose"};
    for (std::size_t n = 1; n <= kinds.size(); ++n) {
        SCOPED_TRACE(n);
        Loot(std::vector<std::string>(kinds.begin(), kinds.begin() + static_cast<long>(n)));
        std::vector<engine::Ref<CardLootModel>> list;
        prey->StartCoroutine(prey->SpawnCardLootModelsCoroutine({0, 1, 0}, list));
        ASSERT_EQ(list.size(), n) << "every card is made at once";
        e->RunSeconds(0.6);
        const engine::Transform& view = camera->transform();
        for (std::size_t i = 0; i < n; ++i) {
            const kr::CardSlot slot = kr::CardLootSlot(static_cast<int>(i), static_cast<int>(n));
            const Vector3 expected =
                view.position() + 2.f * view.forward() + slot.up * view.up() + slot.right * view.right();
            ASSERT_TRUE(list[i]);
            EXPECT_NEAR(glm::length(list[i]->transform().position() - expected), 0.f, 1e-4f) << i;
            EXPECT_NEAR(list[i]->transform().localScale().x, slot.scale, 1e-5f);
            EXPECT_EQ(list[i]->amount, 1);
        }
        e->RunSeconds(1.0);
        for (auto& card : list) engine::Destroy(card->gameObject());
        e->Step();
    }
    // The amount went onto the copies only.
    EXPECT_EQ(MakeCard("Deer").amount, 0);
}

// Whether a card is new is settled when it is laid out: a record changed during the spin does not move it.
TEST_F(LootLayout, TheNewBadgeFollowsTheRecordAsItWasAtTheLayout) {
    AnimalCardData& deer = Record(AnimalType::Deer);
    AnimalCardData& boar = Record(AnimalType::Boar);
    deer.cardsAmount = 0;
    deer.level = 0;
    boar.cardsAmount = 2;
    Loot({"Deer", "Boar"});
    std::vector<engine::Ref<CardLootModel>> list;
    prey->StartCoroutine(prey->SpawnCardLootModelsCoroutine({0, 1, 0}, list));
    ASSERT_EQ(list.size(), 2u);
    e->RunSeconds(0.5);
    deer.cardsAmount = 5;  // as another card's count might, before the spin ends
    boar.cardsAmount = 0;
    e->RunSeconds(0.5);
    EXPECT_FALSE(list[0]->newIcon->activeSelf()) << "the badge waits for the spin's end";
    e->RunSeconds(0.4);
    EXPECT_TRUE(list[0]->newIcon->activeSelf());
    EXPECT_FALSE(list[1]->newIcon->activeSelf());
    EXPECT_EQ(deer.cardsAmount, 6) << "then each card counts its cards in";
    EXPECT_EQ(boar.cardsAmount, 1);
}

}  // namespace
