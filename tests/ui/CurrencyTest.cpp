// Meat as pieces and icons: the digit decomposition and the denomination lookups, the game's denomination list and
// its templates, the meat ring, the icon burst, the icons' flight, the tweens ending with their objects, and the
// heads-up meat counter.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/CurrencySettings.h"
#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/packages/Tween.h"
#include "engine/render/Renderer.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/AudioManager.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "support/TestSupport.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyIcon.h"
#include "ui/CurrencyObject.h"

namespace {

using engine::BigInteger;
using engine::Vector3;
using Pieces = std::vector<CurrencySettings::DigitPieces>;

// Sprites "d0", "d1" and so on keep the entries distinct, so a lookup by value finds exactly one
// of them. Entry k stands for 10^k. The templates stay null because these tests only do arithmetic
// and never instantiate a piece.
CurrencySettings SettingsWith(std::size_t entries) {
    CurrencySettings s;
    for (std::size_t k = 0; k < entries; ++k) s.currencyDigitsList.push_back({"d" + std::to_string(k), nullptr});
    return s;
}

// Reverses the decomposition by summing count times 10^position: {0,5}, {1,4}, {2,123} gives 5 +
// 40 + 12300 = 12345. The cast to unsigned needs positions of zero or more. No pieces are worth 0.
BigInteger Worth(const Pieces& pieces) {
    BigInteger sum;
    for (const auto& p : pieces) sum += BigInteger::Pow10(static_cast<unsigned>(p.digitPosition)) * p.count;
    return sum;
}

// Renders pieces for failure messages: {0,3}, {1,2} becomes "3x10^0 2x10^1 ", and an empty list
// becomes an empty string.
std::string Describe(const Pieces& pieces) {
    std::string s;
    for (const auto& p : pieces) s += std::to_string(p.count) + "x10^" + std::to_string(p.digitPosition) + " ";
    return s;
}

// Compares each axis on its own with non-fatal checks, so one failure reports every component that
// is off and the calling test carries on.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// ---- the digit decomposition and the lookups ----

TEST(CurrencyDigits, AmountsBecomePiecesUnitsFirst) {
    struct Case {
        const char* amount;
        std::size_t entries;
        Pieces expected;
    };
    // With 1000 and 3 entries, the units and tens are zero and leave no record, and the remaining
    // 10 hundreds go to position 2. With 12345 and 1 entry, 12345 units would be needed, but the
    // cap stops at 1000. Zero, negative amounts and an empty denomination list all give no pieces.
    const Case cases[] = {
        {"0", 10, {}},
        {"1", 10, {{0, 1}}},
        {"123", 10, {{0, 3}, {1, 2}, {2, 1}}},
        {"1205", 10, {{0, 5}, {2, 2}, {3, 1}}},  // no record for a zero digit
        {"1000", 4, {{3, 1}}},
        {"2147483647", 10, {{0, 7}, {1, 4}, {2, 6}, {3, 3}, {4, 8}, {5, 4}, {6, 7}, {7, 4}, {8, 1}, {9, 2}}},
        {"-1", 10, {}},
        {"-123", 10, {}},
        // More digits than denominations: the excess is counted in the largest one.
        {"1000", 3, {{2, 10}}},
        {"12345", 3, {{0, 5}, {1, 4}, {2, 123}}},
        {"12345", 1, {{0, 1000}}},  // at most 1000 pieces of the largest denomination
        {"99", 2, {{0, 9}, {1, 9}}},
        {"5", 0, {}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.amount) + " with " + std::to_string(c.entries) + " entries";
        const CurrencySettings settings = SettingsWith(c.entries);
        // The parse result is dereferenced unchecked, so every amount in the table has to be a
        // valid whole number.
        const BigInteger amount = *BigInteger::Parse(c.amount);
        const Pieces pieces = settings.GetDigitPieces(amount);
        EXPECT_EQ(pieces, c.expected) << what << ": got " << Describe(pieces);
        for (const auto& p : pieces)
            EXPECT_NE(settings.GetCurrencyDigit(p.digitPosition), nullptr) << what << ": a piece of no entry";
        // The worth can only match where nothing was lost. The condition leaves out zero and
        // negative amounts, the empty list, and the capped row, whose 1000 units are worth less
        // than 12345.
        if (amount > 0 && c.entries > 0 && Worth(c.expected) == amount) {
            EXPECT_EQ(Worth(pieces), amount) << what << ": the pieces are worth the amount";
        }
    }
}

TEST(CurrencyDigits, AHugeAmountIsCappedWithAWarning) {
    engine::Log::SetStderrEnabled(false);
    // Clearing first makes the later search match only a warning logged by this test. The clear at
    // the end keeps that warning out of the log for whatever runs next.
    engine::Log::Clear();
    const CurrencySettings settings = SettingsWith(3);
    // 10^40 + 7 has a units digit of 7 and a tens digit of 0, which leaves 10^38 hundreds for the
    // last of three entries. That count is cut to maxPiecesOfLastDenomination, so the result is
    // {0,7} and {2,1000}, with no record for the tens.
    const Pieces pieces = settings.GetDigitPieces(BigInteger::Pow10(40) + 7);
    EXPECT_EQ(pieces, (Pieces{{0, 7}, {2, CurrencySettings::maxPiecesOfLastDenomination}}));
    EXPECT_TRUE(engine::Log::Contains("needs more than 1000 pieces"));
    engine::Log::Clear();
}

TEST(CurrencyDigits, LookupsByPositionAndByEntry) {
    CurrencySettings settings = SettingsWith(4);
    // The list now holds five entries, positions 0 to 4, with entry 4 equal to entry 1.
    settings.currencyDigitsList.push_back(settings.currencyDigitsList[1]);  // a duplicate of position 1
    // -1 and 5 lie just outside the valid range 0 to 4, and both give null rather than reading
    // past the list.
    EXPECT_EQ(settings.GetCurrencyDigit(-1), nullptr);
    EXPECT_EQ(settings.GetCurrencyDigit(5), nullptr);
    // Comparing addresses shows that the lookup returns a pointer into the list and not a copy.
    // Such a pointer is valid only until the list is reallocated.
    ASSERT_EQ(settings.GetCurrencyDigit(3), &settings.currencyDigitsList[3]);
    for (int k = 0; k < 4; ++k) {
        // The copy has a different address from the entry, so it can be found only by comparing
        // values. Position k is worth 10^k, so the copy of entry 2 gives 100.
        const CurrencySettings::CurrencyDigit copy = settings.currencyDigitsList[static_cast<std::size_t>(k)];
        EXPECT_EQ(settings.GetCurrencyDigitDigitPosition(copy), k) << "a copy is found by its values";
        EXPECT_EQ(settings.GetCurrencyDigitValue(copy), BigInteger::Pow10(static_cast<unsigned>(k)));
    }
    EXPECT_EQ(settings.GetCurrencyDigitDigitPosition(settings.currencyDigitsList[4]), 1) << "first occurrence";
    const CurrencySettings::CurrencyDigit foreign{"other", nullptr};
    EXPECT_EQ(settings.GetCurrencyDigitDigitPosition(foreign), std::nullopt);
    EXPECT_EQ(settings.GetCurrencyDigitValue(foreign), 0) << "a denomination of no entry is worth nothing";
}

// ---- the world: the managers with a currency manager and a heads-up canvas holding the counter ----

class CurrencyWorld : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last: the references and the asset handle below are
    // released while the engine still exists.
    std::unique_ptr<engine::Engine> e;
    engine::Ref<CurrencyManager> manager;
    engine::Ref<CurrencyCounter> counter;
    engine::Ref<engine::Transform> destination;
    engine::Asset<CurrencySettings> gameSettings;
    // Number of tweens alive once set-up is done. The tween tests compare against it rather than
    // against zero, so tweens the scene itself runs do not disturb them.
    std::size_t baseTweens = 0;

    // Builds the world in order: engine, scene, one frame, then the managers and the canvas. The
    // ASSERT checks guard the pointers the tests dereference without checking, since googletest
    // skips the test body after a fatal failure here.
    void SetUp() override {
        test::EngineSetup setup;
        setup.assetsFolder = test::ManagersOnlyAssetsFolder();
        e = test::MakeEngine(setup);
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        ASSERT_TRUE(GameManager::instance && GameManager::instance->audioManager);
        gameSettings = e->assets().Load<CurrencySettings>("settings/Currency");
        // The world's own manager, with a sound the tests can count.
        manager = GameManager::instance->currencyManager;
        ASSERT_TRUE(manager);
        ASSERT_EQ(manager->currencySettings, gameSettings);
        manager->spawnCurrencyIconsSoundTemplate.audioClipsList = {{"wolf_howl", 2.5f}};
        audio().onMeatSpawnSoundTemplate.audioClipsList = {{"wolf_howl", 2.5f}};

        auto& hud = e->CreateGameObject("Hud");
        hud.AddComponent<engine::RectTransform>();
        hud.AddComponent<engine::Canvas>();
        auto& made = engine::Instantiate(e->assets().LoadTemplate("templates/ui/CurrencyCounter"), &hud.transform());
        counter = engine::Ref<CurrencyCounter>(made.GetComponent<CurrencyCounter>());
        ASSERT_TRUE(counter && counter->currencyIcon);
        // The icons' destination sits on the same canvas as the counter, 400 units below its
        // anchor.
        auto& target = e->CreateGameObject("GateButton", &hud.transform());
        target.AddComponent<engine::RectTransform>().anchoredPosition = {0.f, -400.f};
        destination = engine::Ref<engine::Transform>(&target.transform());
        // One more frame runs before the baseline is taken, so tweens started by the new counter's
        // first frame count as part of it.
        e->Step();
        baseTweens = e->tweens().activeCount();
    }

    AudioManager& audio() { return *GameManager::instance->audioManager; }
    // The size of the handler list stands for the number of sounds. Tests take it before and after
    // a call and compare the difference, because earlier sounds may still be listed.
    std::size_t sounds() { return audio().soundSoundHandlersList.size(); }
    // Searches the game's own list, not whatever settings the manager currently holds. A digit
    // that is not found gives -1, which equals none of the expected positions.
    int PositionOf(const CurrencySettings::CurrencyDigit& digit) {
        return gameSettings->GetCurrencyDigitDigitPosition(digit).value_or(-1);
    }
    // Makes a fresh object on each call, to which a test adds a Probe that runs the coroutines the
    // manager returns without starting.
    engine::GameObject& Host(const char* name) { return e->CreateGameObject(name); }
    // Engine time, which moves on as the test steps the engine, so the measured waits do not
    // depend on how fast the machine is.
    double Now() const { return e->clock().time; }
};

// ---- the game's denomination list and its templates ----

TEST_F(CurrencyWorld, TheGameDenominationsAreDistinctAndTheirTemplatesLoad) {
    const auto& list = gameSettings->currencyDigitsList;
    ASSERT_GE(list.size(), 3u) << "the counter shows position 2";
    for (std::size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(list[k].sprite);
        EXPECT_EQ(gameSettings->GetCurrencyDigitDigitPosition(list[k]), static_cast<int>(k))
            << "every entry is distinct, so a piece's copy finds its own position";
        ASSERT_TRUE(list[k].currencyObjectPrefab);
        auto& piece = engine::Instantiate(list[k].currencyObjectPrefab);
        EXPECT_NE(piece.GetComponent<CurrencyObject>(), nullptr);
        EXPECT_NE(piece.GetComponentInChildren<engine::MeshRenderer>(), nullptr);
        engine::Destroy(piece);
    }

    auto& icon = engine::Instantiate(manager->currencyIconPrefabDefault);
    auto i = icon.GetComponent<CurrencyIcon>();
    ASSERT_TRUE(i && i->animator && i->image);
    // The burst tests look for these two states by name: "PunchIn" right after spawning and
    // "WaveZ" once the icons have arrived.
    for (const char* state : {"PunchIn", "WaveZ"}) EXPECT_TRUE(i->animator->HasState(state)) << state;

    EXPECT_TRUE(counter->currencyText && counter->animator && counter->canvasGroup);
    EXPECT_TRUE(counter->animator->HasState("Punch"));
    EXPECT_TRUE(counter->currencyIcon->transform().IsChildOf(counter->transform()));
    EXPECT_TRUE(counter->currencyIcon->animator && counter->currencyIcon->image);
}

// ---- the meat ring ----

TEST_F(CurrencyWorld, TheRingLaysPiecesUnitsFirstAndWaitsByTheAmount) {
    const float s = 0.8660254f;  // sin 60°
    struct Case {
        int amount;
        float radius, totalTime;
        std::vector<int> positions;
        std::vector<Vector3> offsets;  // from the spawn position, at the end
    };
    // Pieces are spread evenly around the circle starting at +z, and end one unit above the
    // center. 123 gives 3 units, 2 tens and 1 hundred, so 6 pieces 60° apart: piece 1 ends at x =
    // 0.5 * sin 60° = 0.433, z = 0.25. 20 gives two tens on opposite sides.
    const Case cases[] = {
        {123, 0.5f, 1.f, {0, 0, 0, 1, 1, 2},
         {{0, 1, 0.5f}, {0.5f * s, 1, 0.25f}, {0.5f * s, 1, -0.25f}, {0, 1, -0.5f}, {-0.5f * s, 1, -0.25f},
          {-0.5f * s, 1, 0.25f}}},
        {1, 1.5f, 1.f, {0}, {{0, 1, 1.5f}}},
        {20, 1.f, 0.5f, {1, 1}, {{0, 1, 1}, {0, 1, -1}}},
        {0, 0.5f, 1.f, {}, {}},
        {-7, 0.5f, 1.f, {}, {}},  // a death's drop below zero
    };
    // A frame of 1 ms is shorter than the shortest wait in the table, 1 / 123 s or about 8 ms, so
    // each piece's start can be told apart from the next.
    constexpr double dt = 0.001;
    const Vector3 center{10.f, 2.f, -4.f};
    for (const Case& c : cases) {
        SCOPED_TRACE("amount " + std::to_string(c.amount));
        auto& prey = Host("Prey");
        std::vector<engine::Ref<CurrencyObject>> list;
        list.emplace_back(nullptr);  // what the caller already holds stays in front
        const std::size_t soundsBefore = sounds();
        const double start = Now();
        // No frame is stepped between this call and the checks after it, so the sound and the
        // creation of every piece have to happen before the coroutine's first wait.
        engine::RoutineHandle ring = prey.AddComponent<test::Probe>().StartCoroutine(
            manager->SpawnCurrencyObjectsGroupCircle(list, c.amount, center, c.radius, c.totalTime));
        EXPECT_EQ(sounds(), soundsBefore + 1) << "the spawn sound plays first";
        ASSERT_EQ(list.size(), c.positions.size() + 1) << "every piece is in the caller's list at once";
        std::vector<engine::Ref<CurrencyObject>> pieces(list.begin() + 1, list.end());
        // Leaving here for zero and negative amounts also keeps them away from the division by the
        // amount below.
        if (pieces.empty()) {
            EXPECT_FALSE(ring.running()) << "no piece: the ring ends at once";
            continue;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ASSERT_TRUE(pieces[i] && pieces[i]->currencyDigit);
            EXPECT_EQ(PositionOf(*pieces[i]->currencyDigit), c.positions[i]) << "piece " << i;
            ExpectNear(pieces[i]->transform().localScale(), Vector3(0.f), "created at scale 0");
            ExpectNear(pieces[i]->transform().position(), center, "created at the spawn position");
        }
        // Piece i starts moving one wait after piece i - 1; the ring ends one wait after the last.
        const double wait = double(c.totalTime) / c.amount;
        // -1 marks a piece that has not started moving yet.
        std::vector<double> started(pieces.size(), -1.0);
        double ended = -1.0;
        // The wait is the total time divided by the amount, not by the number of pieces: 123 waits
        // about 8 ms six times, and 1 waits a full second, or 1000 frames. The limit of 5000
        // frames turns a ring that never ends into a failed assertion instead of a hang.
        for (int frame = 0; ended < 0 && frame < 5000; ++frame) {
            // Looking before the step records the time at which the tween was created. Piece 0
            // already moves before the first step, which is why its start can be compared exactly.
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (started[i] < 0 && engine::tween::IsTweening(pieces[i]->transform())) started[i] = Now();
            e->Step(dt);
            if (!ring.running()) ended = Now();
        }
        ASSERT_GE(ended, 0.0);
        EXPECT_DOUBLE_EQ(started[0], start);
        for (std::size_t i = 1; i <= pieces.size(); ++i) {
            // The last round compares the end of the ring with the start of the last piece, so the
            // closing wait is checked as well.
            const double at = i < pieces.size() ? started[i] : ended;
            EXPECT_GE(at - started[i - 1], wait - 1e-6) << "wait before " << i;
            // A wait can only end on a frame boundary, so it may run over by up to one frame but
            // never fall short.
            EXPECT_LE(at - started[i - 1], wait + dt + 1e-6) << "wait before " << i;
        }
        // The ring ends when its last wait does, not when the last piece lands, so the remaining
        // tweens get time to finish before the final positions are read.
        e->RunSeconds(0.5);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ExpectNear(pieces[i]->transform().position(), center + c.offsets[i], "piece " + std::to_string(i));
            ExpectNear(pieces[i]->transform().localScale(), Vector3(1.f), "piece " + std::to_string(i));
        }
    }
}

TEST_F(CurrencyWorld, AmountsBeyondTheListUseTheLargestDenomination) {
    // A separate settings object holds copies of the first three entries, so the game's shared
    // asset is left unchanged.
    auto three = std::make_shared<CurrencySettings>();
    three->currencyDigitsList.assign(gameSettings->currencyDigitsList.begin(), gameSettings->currencyDigitsList.begin() + 3);
    manager->currencySettings = three;

    auto pieces = manager->CreateCurrencyObjectsList(12345, Vector3(0.f));
    // 12345 with three denominations is 5 units, 4 tens and 123 hundreds, 132 pieces in all. Units
    // come first, so the last piece is a hundred.
    ASSERT_EQ(pieces.size(), 5u + 4u + 123u);
    BigInteger worth;
    for (const auto& p : pieces) {
        ASSERT_TRUE(p && p->currencyDigit);
        worth += three->GetCurrencyDigitValue(*p->currencyDigit);
    }
    EXPECT_EQ(worth, 12345) << "the pieces are worth the amount";
    EXPECT_EQ(pieces.back()->currencyDigit->sprite, "meat_100");

    std::vector<engine::Ref<CurrencyIcon>> icons;
    // Icons go through the same decomposition as the pieces, hence the same 132 and the same last
    // sprite.
    manager->CreateCurrencyIconsGroup(icons, 12345, counter->currencyIcon->transform(), manager->currencyIconPrefabDefault);
    ASSERT_EQ(icons.size(), 132u);
    EXPECT_EQ(icons.back()->image->sprite, "meat_100");
}

// ---- the icon burst ----

TEST_F(CurrencyWorld, TheIconBurstMakesEveryGroupWithOneSoundAndWaves) {
    struct Case {
        int amount, fakeGroups;
        std::vector<std::string> sprites;
    };
    const std::vector<std::string> twelve = {"meat_1", "meat_1", "meat_10"};
    // The groups follow one another whole, not sorted by denomination: two units and a ten, three
    // times over, for one real and two fake groups.
    std::vector<std::string> threeTimesTwelve;
    for (int g = 0; g < 3; ++g) threeTimesTwelve.insert(threeTimesTwelve.end(), twelve.begin(), twelve.end());
    const Case cases[] = {
        {12, 2, threeTimesTwelve},
        {12, 0, twelve},
        {12, -1, twelve},  // below zero: no extra group
        {0, 1, {}},
    };
    constexpr float radius = 150.f, moveTime = 0.25f;
    engine::Transform& spawn = counter->currencyIcon->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE("amount " + std::to_string(c.amount) + ", fake groups " + std::to_string(c.fakeGroups));
        std::vector<engine::Ref<CurrencyIcon>> icons;
        const std::size_t soundsBefore = sounds();
        // Unlike the ring, this call starts its own routine and returns the handle, so no host
        // object is needed. The icons are in the list and punching in before any frame is stepped.
        engine::RoutineHandle burst =
            manager->SpawnCurrencyIcons(icons, c.amount, spawn, *destination, radius, nullptr, moveTime, c.fakeGroups);
        EXPECT_EQ(sounds(), soundsBefore + 1) << "one sound for all groups";
        ASSERT_EQ(icons.size(), c.sprites.size());
        for (std::size_t i = 0; i < icons.size(); ++i) {
            ASSERT_TRUE(icons[i]);
            EXPECT_EQ(icons[i]->image->sprite, c.sprites[i]) << "icon " << i;
            EXPECT_EQ(icons[i]->transform().parent(), &spawn) << "icon " << i;
            EXPECT_TRUE(icons[i]->animator->GetCurrentAnimatorStateInfo().IsName("PunchIn")) << "icon " << i;
        }
        // The two checks bracket the move time of 0.25 s: still running at 0.2 s, finished at 0.3
        // s. They hold for amount 0 too, so the burst plays its sound and waits even without
        // icons.
        e->RunSeconds(moveTime - 0.05);
        EXPECT_TRUE(burst.running()) << "it waits the move time";
        e->RunSeconds(0.1);
        EXPECT_FALSE(burst.running());
        const Vector3 center = destination->position();
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const Vector3 p = icons[i]->transform().position();
            // Each icon may land anywhere in the disc around the destination, so only its distance
            // in the canvas plane is checked, with a little room for rounding.
            EXPECT_LE(glm::length(engine::Vector2(p.x - center.x, p.y - center.y)), radius + 0.01f) << "icon " << i;
            EXPECT_TRUE(icons[i]->animator->GetCurrentAnimatorStateInfo().IsName("WaveZ")) << "icon " << i;
            EXPECT_FLOAT_EQ(icons[i]->animator->speed, 0.5f) << "icon " << i;
        }
        // The icons are destroyed and a frame is stepped so that the next case starts without them
        // under the spawn transform.
        for (auto& icon : icons) engine::Destroy(icon->gameObject());
        e->Step();
    }
}

TEST_F(CurrencyWorld, IconsFlyToAPointAndStay) {
    const Vector3 payButton{300.f, 500.f, 0.f};
    for (bool scaleDown : {true, false}) {
        SCOPED_TRACE(scaleDown ? "scaled down" : "full size");
        std::vector<engine::Ref<CurrencyIcon>> icons;
        // 21 makes three icons, one unit and two tens. Running 0.3 s lets the burst's 0.25 s move
        // finish before the flight takes over the same transforms.
        manager->SpawnCurrencyIcons(icons, 21, counter->currencyIcon->transform(), *destination, 150.f, nullptr, 0.25f, 0);
        e->RunSeconds(0.3);
        ASSERT_EQ(icons.size(), 3u);
        engine::RoutineHandle flight = Host("Gate").AddComponent<test::Probe>().StartCoroutine(
            manager->MoveCurrencyIconsToPosition(icons, payButton, 0.5f, scaleDown));
        for (auto& icon : icons) EXPECT_FALSE(icon->animator->enabled()) << "the animation stops";
        // The flight lasts 0.5 s, so it has to be running at 0.45 s and finished at 0.55 s.
        e->RunSeconds(0.45);
        EXPECT_TRUE(flight.running());
        e->RunSeconds(0.1);
        EXPECT_FALSE(flight.running());
        for (auto& icon : icons) {
            ASSERT_TRUE(icon) << "the icons stay with the caller";
            ExpectNear(icon->transform().position(), payButton, "at the pay button", 0.01f);
            ExpectNear(icon->transform().localScale(), Vector3(scaleDown ? 0.f : 1.f), "scale");
        }
    }
}

// ---- tweens end with their objects ----

TEST_F(CurrencyWorld, TweensEndWithTheirPiecesAndIcons) {
    auto& prey = Host("Prey");
    std::vector<engine::Ref<CurrencyObject>> pieces;
    engine::RoutineHandle ring = prey.AddComponent<test::Probe>().StartCoroutine(
        manager->SpawnCurrencyObjectsGroupCircle(pieces, 123, Vector3(0.f), 0.5f, 1.f));
    ASSERT_EQ(pieces.size(), 6u);
    e->RunFrames(2);
    ASSERT_GT(e->tweens().activeCount(), baseTweens);
    // Pieces already moving and pieces still waiting for their turn go alike.
    for (auto& p : pieces) engine::Destroy(p->gameObject());
    // This frame completes the destruction. The tween count has to be back at the baseline right
    // after it, because a tween outliving its piece would write to a transform that is gone.
    e->Step();
    EXPECT_EQ(e->tweens().activeCount(), baseTweens);
    // The six waits of 1 / 123 s take about 49 ms together, so 0.5 s is ample for the ring to walk
    // through its destroyed pieces and end.
    e->RunSeconds(0.5);
    EXPECT_FALSE(ring.running()) << "the ring passes over the pieces that are gone";
    EXPECT_EQ(e->tweens().activeCount(), baseTweens);

    std::vector<engine::Ref<CurrencyIcon>> icons;
    engine::RoutineHandle burst = manager->SpawnCurrencyIcons(icons, 111, counter->currencyIcon->transform(),
                                                              *destination, 150.f, nullptr, 0.25f, 0);
    ASSERT_EQ(icons.size(), 3u);
    ASSERT_GT(e->tweens().activeCount(), baseTweens);
    engine::Destroy(icons[0]->gameObject());
    e->Step();
    // 111 makes three icons with one tween each. Destroying one removes only its own tween and
    // leaves the other two flying.
    EXPECT_EQ(e->tweens().activeCount(), baseTweens + 2);
    e->RunSeconds(0.3);
    EXPECT_FALSE(burst.running());
    EXPECT_TRUE(icons[1]->animator->GetCurrentAnimatorStateInfo().IsName("WaveZ"));

    // A burst whose caller is gone still waves its icons: it runs on the game manager.
    std::vector<engine::Ref<CurrencyIcon>> more;
    {
        // The list is freed at the end of this block while the burst is still waiting, so the
        // routine has to keep its own references and not reach back into the caller's vector. The
        // copy in "more" lets the test look at the icon afterwards.
        auto callerList = std::make_unique<std::vector<engine::Ref<CurrencyIcon>>>();
        manager->SpawnCurrencyIcons(*callerList, 1, counter->currencyIcon->transform(), *destination, 150.f, nullptr,
                                    0.25f, 0);
        more = *callerList;
    }
    e->RunSeconds(0.3);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_TRUE(more[0]->animator->GetCurrentAnimatorStateInfo().IsName("WaveZ"));
}

// ---- the heads-up counter ----

TEST_F(CurrencyWorld, TheCounterShowsTheStoredBalanceAndPunchesOnlyAfterSetup) {
    // The counter reads its balance from this preference key, so the tests change the amount by
    // writing here and then asking for an update.
    e->prefs().SetInt("meat", 1234);
    counter->Setup();
    EXPECT_EQ(counter->currencyText->text, "1234");
    EXPECT_EQ(counter->currencyIcon->image->sprite, "meat_100") << "the icon shows the hundreds";
    e->RunSeconds(0.1);
    EXPECT_FALSE(counter->animator->GetCurrentAnimatorStateInfo().IsName("Punch")) << "no punch at set-up";

    e->prefs().SetInt("meat", 1300);
    counter->UpdateCurrencyText(false);
    EXPECT_EQ(counter->currencyText->text, "1300");
    e->Step();
    auto state = counter->animator->GetCurrentAnimatorStateInfo();
    ASSERT_TRUE(state.IsName("Punch"));
    // Progress exactly one frame after the punch began. The second punch is read after the same
    // single frame, so equal progress proves a restart, and the assertion in between shows that
    // the animation had really moved on.
    const float early = state.normalizedTime;
    e->RunFrames(5);
    ASSERT_GT(counter->animator->GetCurrentAnimatorStateInfo().normalizedTime, early);
    counter->UpdateCurrencyText(false);  // the same balance punches again, from the start
    e->Step();
    state = counter->animator->GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(state.IsName("Punch"));
    EXPECT_FLOAT_EQ(state.normalizedTime, early);
}

TEST_F(CurrencyWorld, TheCounterShortensFiveDigitsAndMore) {
    struct Case {
        std::optional<int> stored;
        const char* shown;
    };
    // 9999 is the largest balance here shown in full. From five digits on, a suffix replaces the
    // lower digits and no decimals are shown: 12345 becomes 12K and 2147483647 becomes 2B. A
    // missing key counts as 0.
    const Case cases[] = {{std::nullopt, "0"}, {7, "7"}, {9999, "9999"}, {10000, "10K"}, {12345, "12K"},
                          {2147483647, "2B"}};
    for (const Case& c : cases) {
        // Every row either writes or deletes the key, so no row depends on the balance left by the
        // one before it.
        if (c.stored)
            e->prefs().SetInt("meat", *c.stored);
        else
            e->prefs().DeleteKey("meat");
        counter->UpdateCurrencyText(false);
        EXPECT_EQ(counter->currencyText->text, c.shown) << c.stored.value_or(-1);
    }
}

TEST_F(CurrencyWorld, ToggleFadesTheCounterAndKeepsItActive) {
    engine::CanvasGroup& group = *counter->canvasGroup;
    EXPECT_FLOAT_EQ(group.alpha, 0.f) << "hidden until the first kill shows it";
    // Switched off by hand, so that the check after Toggle(true) proves the call activates the
    // object itself.
    group.gameObject().SetActive(false);
    counter->Toggle(true);
    EXPECT_TRUE(counter->shown);
    EXPECT_TRUE(group.gameObject().activeSelf()) << "showing activates it at once";
    // The fade is sampled halfway and at its end: strictly between 0 and 1 after 0.15 s, complete
    // after 0.3 s. An instant switch would fail the first check.
    e->RunSeconds(0.15);
    EXPECT_GT(group.alpha, 0.f);
    EXPECT_LT(group.alpha, 1.f);
    e->RunSeconds(0.15);
    EXPECT_FLOAT_EQ(group.alpha, 1.f);

    // The flag changes at once while the alpha is still on its way down, so "shown" tells the
    // target state and not what is visible at that moment.
    counter->Toggle(false);
    EXPECT_FALSE(counter->shown);
    e->RunSeconds(0.15);
    EXPECT_GT(group.alpha, 0.f);
    EXPECT_LT(group.alpha, 1.f);
    e->RunSeconds(0.15);
    EXPECT_FLOAT_EQ(group.alpha, 0.f);
    EXPECT_TRUE(group.gameObject().activeSelf()) << "hidden by alpha only";

    // The fade-in is only 0.05 s old when it is reversed. If it kept running beside the fade-out,
    // it could leave the alpha above 0 at the end.
    counter->Toggle(true);  // a quick toggle back wins
    e->RunSeconds(0.05);
    counter->Toggle(false);
    e->RunSeconds(0.3);
    EXPECT_FLOAT_EQ(group.alpha, 0.f);
}

}  // namespace
