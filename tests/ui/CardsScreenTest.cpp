// The cards screen, the card detail panel and the unlock reveal on the world scene, from a data folder with a
// save file and the meat balance: the pack row and the collection, replace mode, the level badge's ready
// display, the panel's stats, buttons and payments, the leader swap, and the reveal's timeline and buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/PrefKeys.h"
#include "framework/SoundHandler.h"
#include "framework/Utils.h"
#include "support/TestSupport.h"
#include "ui/AnimalCard.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/CurrencyCounter.h"
#include "ui/LevelBadge.h"
#include "world/GameplayManager2.h"
#include "world/UnlockEnvironment.h"

namespace {

using T = AnimalType;

// One card record of the save. The defaults make {T::Deer} an owned level 1 card with no spare
// cards, while {T::Boar, 0, 1, false} is a locked kind with one card collected.
struct Card {
    AnimalType type;
    int level = 1;
    int cards = 0;
    bool unlocked = true;
};

// What Load writes to disk. A kind named in `pack` needs an entry in `cards` too: Load fills the
// pack from the card records and passes over a kind that has none.
struct Save {
    std::vector<Card> cards;
    std::vector<AnimalType> pack;  // leader first
    int meat = 0;
};

const std::vector<Card> kWolves = {{T::AlphaWolf}, {T::PuppyWolf}, {T::BlackWolf}, {T::WhiteWolf}};

// Holds a running world scene started from a save that the test describes. Members are destroyed
// in reverse order, so the references go first, then the engine, and the data folder is removed
// last. A test may call Load again for each of its cases; level, menu and panel are then fetched
// anew, and any other reference the test kept belongs to the earlier engine.
class CardsScreen : public ::testing::Test {
protected:
    test::TempDir data;
    std::unique_ptr<engine::Engine> e;
    engine::Ref<GameplayManager2> level;
    engine::Ref<CardsMenu> menu;
    engine::Ref<CardInfoSubMenu> panel;

    // Both files are written before the engine is made, so the game starts from them as it would
    // after an earlier run. The tutorial value 0 is what a finished tutorial leaves, and it keeps
    // the tutorial out of these tests.
    void Load(const Save& save) {
        test::WriteFile(data / "prefs.json",
                        R"({"int": {"tutorial": 0, "meat": )" + std::to_string(save.meat) + "}}");
        PersistentData record;
        for (const Card& c : save.cards) {
            auto card = std::make_shared<AnimalCardData>();
            card->animalType = c.type;
            card->level = c.level;
            card->cardsAmount = c.cards;
            card->unlocked = c.unlocked;
            record.animalCardDatasList.push_back(card);
        }
        // The outer loop runs over the pack, so the saved pack keeps the order of save.pack with
        // the leader first, whatever the order of the cards. The pack entries share the
        // collection's records instead of copying them.
        for (AnimalType t : save.pack)
            for (auto& card : record.animalCardDatasList)
                if (card->animalType == t) record.currentPackAnimalCardDatasList.push_back(card);
        test::WriteFile(data / PersistentDataManager::kFileName, EncodePersistentData(record));
        e = test::MakeEngine({.dataFolder = data.path()});
        e->scenes().LoadScene("OpenWorld");
        level = GameplayManager2::Instance();
        ASSERT_TRUE(level && level->cardsMenu);
        menu = level->cardsMenu;
        panel = menu->cardInfoSubMenu;
        ASSERT_TRUE(panel);
        Frame();
    }

    void Frame() { e->Step(1.0 / 60.0); }
    void Run(double seconds) { e->RunSeconds(seconds); }

    // Clicks the button at the path as a player's press would; fails when it is not there and active.
    void Press(const std::string& path) {
        const auto object = e->Find(path);
        ASSERT_TRUE(object) << path;
        auto button = object->GetComponent<engine::Button>();
        ASSERT_TRUE(button) << path;
        // Calls the handler directly, without a hit test on the screen. A press therefore reaches
        // a button that is covered or not usable, and the tests of ignored presses check that the
        // handler itself turns it down.
        button->OnPointerClick({});
    }
    // Looks in the pack row first, then at the card to use while in replace mode, and last in the
    // collection. With a full wolf pack, the first "Deer" press lands in the collection, and a
    // second one in replace mode lands on the card to use. A name found nowhere fails in the last
    // Press.
    void PressCard(const std::string& displayName) {
        const bool replacing = menu->mode == CardsMenu::Mode::ReplacePackMembers;
        const std::string pack = "CardsMenu/Pack/" + displayName;
        if (e->Find(pack)) return Press(pack);
        if (replacing && e->Find("CardsMenu/ReplaceSection/CardToUse/" + displayName))
            return Press("CardsMenu/ReplaceSection/CardToUse/" + displayName);
        Press("CardsMenu/ScrollView/Viewport/Content/" + displayName);
    }
    void OpenCards() {
        level->OnPressedCardsMenuButton();
        Frame();
    }

    // The running game's record in memory; SavedOnDisk reads the file instead. Use it only after
    // Load.
    PersistentDataManager& saved() { return *GameManager::instance->persistentDataManager; }
    std::vector<AnimalType> SavedPack() {
        std::vector<AnimalType> out;
        for (const auto& c : saved().persistentData.currentPackAnimalCardDatasList) out.push_back(c->animalType);
        return out;
    }
    // Kinds of the live animals in list order. Only predators are listed, so a deer in the saved
    // pack has no entry here and the two lists can differ.
    std::vector<AnimalType> Roster() {
        std::vector<AnimalType> out;
        for (const auto& m : level->predators) out.push_back(m->animalSettings->type);
        return out;
    }
    // Picks either the real cards or the fake ones, in display order. Cards without settings are
    // skipped, as they have no kind to report.
    static std::vector<AnimalType> Types(const std::vector<engine::Ref<AnimalCard>>& cards, bool fake) {
        std::vector<AnimalType> out;
        for (const auto& c : cards)
            if (c->isFake == fake && c->animalSettings) out.push_back(c->animalSettings->type);
        return out;
    }
    // The collection's expected content: every kind in the settings' order, less those in the
    // pack.
    std::vector<AnimalType> SettingsOrderWithout(const std::vector<AnimalType>& pack) {
        std::vector<AnimalType> out;
        for (const auto& s : GameManager::instance->animalSettingsList)
            if (std::find(pack.begin(), pack.end(), s->type) == pack.end()) out.push_back(s->type);
        return out;
    }
    // Counts the pack row's children that carry no AnimalCard, which are the markers of free
    // places. A pack of three in a row of four gives 1.
    int SlotMarkers() {
        int n = 0;
        for (engine::GameObject* child : Utils::GetChildren(menu->packCardsParent->gameObject(), true))
            n += child->GetComponent<AnimalCard>() ? 0 : 1;
        return n;
    }
    // Analytics events sent whose name contains the text.
    static int EventCount(const std::string& text) {
        // MakeEngine clears the log, so the count starts at the last Load. The text may match
        // anywhere in an entry: "_upgraded_" finds upgrades of any kind and level, while "Puppy
        // Wolf_upgraded_2" narrows it to one.
        int n = 0;
        for (const auto& entry : engine::Log::Entries())
            n += entry.text.starts_with(GameAnalyticsManager::kSectionStartPrefix) &&
                 entry.text.find(text) != std::string::npos;
        return n;
    }
    // Decodes the file afresh, so it shows what a run ending now would leave. A file that doesn't
    // decode fails the test and yields an empty record, which lets the remaining checks run.
    PersistentData SavedOnDisk() {
        auto decoded = DecodePersistentData(test::ReadFile(data / PersistentDataManager::kFileName));
        EXPECT_TRUE(decoded.data) << decoded.error;
        return decoded.data.value_or(PersistentData{});
    }
    // Null when the record has no card of that kind.
    static std::shared_ptr<AnimalCardData> CardOf(const PersistentData& d, AnimalType t) {
        for (const auto& c : d.animalCardDatasList)
            if (c->animalType == t) return c;
        return nullptr;
    }
    // Tells only whether the button is displayed; whether it can be used is the group's
    // `interactable`, which the tests check apart.
    bool Shown(const engine::Ref<engine::CanvasGroup>& button) { return button->gameObject().activeSelf(); }
};

// ---- the list ----

TEST_F(CardsScreen, ThePackRowAndTheCollectionShowEveryKindOnceInOrderForPacksOfOneToFour) {
    // The third pack is led by the black wolf, so a row sorted by the settings or by the card list
    // instead of the saved order would fail.
    const std::vector<std::vector<AnimalType>> packs = {{T::AlphaWolf},
                                                        {T::AlphaWolf, T::PuppyWolf},
                                                        {T::BlackWolf, T::AlphaWolf, T::PuppyWolf},
                                                        {T::AlphaWolf, T::PuppyWolf, T::BlackWolf, T::WhiteWolf}};
    for (const auto& pack : packs) {
        SCOPED_TRACE(testing::Message() << "pack of " << pack.size());
        Load({.cards = kWolves, .pack = pack});
        for (int opening = 0; opening < 2; ++opening) {  // reopening rebuilds the same screen
            OpenCards();
            EXPECT_TRUE(menu->gameObject().activeSelf());
            EXPECT_EQ(Types(menu->packAnimalCardsList, false), pack);
            EXPECT_EQ(SlotMarkers(), 4 - static_cast<int>(pack.size()));
            EXPECT_EQ(Types(menu->collectionAnimalCardsList, false), SettingsOrderWithout(pack));
            const auto fakes = std::count_if(menu->collectionAnimalCardsList.begin(),
                                             menu->collectionAnimalCardsList.end(),
                                             [](const auto& c) { return c->isFake && c->cardIsOnItsBack; });
            EXPECT_EQ(fakes, CardsMenu::fakeAnimalCardsAmount);
            // Only the first place wears the crown, so the leader is recognised by position and
            // not by kind.
            for (std::size_t i = 0; i < menu->packAnimalCardsList.size(); ++i)
                EXPECT_EQ(menu->packAnimalCardsList[i]->packLeaderCrown->activeSelf(), i == 0) << i;
            Press("CardsMenu/CloseButton");
            // The small extra time carries the run past the frame in which the fade ends.
            Run(CardsMenu::fadeTime + 0.05);
            EXPECT_FALSE(menu->gameObject().activeSelf());
        }
    }
}

TEST_F(CardsScreen, OpeningHandsTheInputToTheScreenAndClosingGivesItBack) {
    Load({.cards = kWolves, .pack = {T::AlphaWolf}});
    OpenCards();
    EXPECT_FALSE(level->JoystickEnabled());
    EXPECT_FALSE(level->mainCanvasGroup->interactable);
    EXPECT_EQ(level->mainCanvasGroup->alpha, 0.f);
    Run(CardsMenu::fadeTime);
    EXPECT_FLOAT_EQ(menu->canvasGroup->alpha, 1.f);
    Press("CardsMenu/CloseButton");
    // Half the fade time leaves the screen halfway out; the full fade time added below makes one
    // and a half, which is well past the end.
    Run(CardsMenu::fadeTime / 2);
    EXPECT_TRUE(menu->gameObject().activeSelf()) << "still fading out";
    // Input must stay off during the fade, or the player could steer the pack while the screen
    // still covers the level.
    EXPECT_FALSE(level->JoystickEnabled());
    Run(CardsMenu::fadeTime);
    EXPECT_FALSE(menu->gameObject().activeSelf());
    EXPECT_TRUE(level->JoystickEnabled());
    EXPECT_TRUE(level->mainCanvasGroup->interactable && level->mainCanvasGroup->blocksRaycasts);
    EXPECT_EQ(level->mainCanvasGroup->alpha, 1.f);
}

TEST_F(CardsScreen, UnseenKindsShowTheirBackAndIgnorePressesLockedSeenKindsAreGrey) {
    // One collected card is enough for a kind to count as seen: the boar has one and shows its
    // front, the deer has none and shows its back. Both are locked.
    Load({.cards = {{T::AlphaWolf}, {T::Deer, 0, 0, false}, {T::Boar, 0, 1, false}}, .pack = {T::AlphaWolf}});
    OpenCards();
    const auto deer = menu->GetAnimalCardOfType(T::Deer);
    const auto boar = menu->GetAnimalCardOfType(T::Boar);
    ASSERT_TRUE(deer && boar);
    EXPECT_TRUE(deer->cardIsOnItsBack);
    EXPECT_TRUE(deer->cardBack->activeSelf());
    EXPECT_FALSE(deer->cardFront->activeSelf());
    PressCard("Deer");
    EXPECT_FALSE(panel->gameObject().activeSelf()) << "a card on its back ignores the press";
    EXPECT_FALSE(boar->cardIsOnItsBack);
    EXPECT_EQ(boar->animalPortraitImage->material, boar->grayscaleMaterial);
    EXPECT_EQ(boar->levelBadge->cardsCounterText->text, "1/2");
    // An owned card has no material set, so the grey one marks locked kinds only.
    EXPECT_TRUE(menu->GetAnimalCardOfType(T::AlphaWolf)->animalPortraitImage->material.empty());
    PressCard("Boar");
    EXPECT_TRUE(panel->gameObject().activeSelf());
}

// ---- replace mode ----

// A full wolf pack; the deer card is unlocked and is to join it.
const Save kFullPack = {.cards = {{T::AlphaWolf}, {T::PuppyWolf}, {T::BlackWolf}, {T::WhiteWolf}, {T::Deer, 1, 0}},
                        .pack = {T::AlphaWolf, T::PuppyWolf, T::BlackWolf, T::WhiteWolf}};

// Each case loads the full pack again, opens the deer's panel, enters replace mode and presses one
// thing. Pressing a member gives its place to the deer, and pressing the deer itself or the
// section's area cancels. The saved pack, the screen and the live animals must agree after each.
TEST_F(CardsScreen, ReplaceModeTakesTheChosenMembersPlaceOrChangesNothing) {
    struct Case {
        const char* pressed;  // empty: the replace section's area
        std::vector<AnimalType> pack;
        std::vector<AnimalType> roster;
    };
    // The roster lacks the deer even where the pack holds it, since only predators live in that
    // list. Replacing the alpha puts the deer first in the saved pack and leaves the pup first
    // among the live animals.
    const std::vector<Case> cases = {
        {"Deer", kFullPack.pack, kFullPack.pack},  // the card to use itself
        {"Puppy Wolf", {T::AlphaWolf, T::Deer, T::BlackWolf, T::WhiteWolf}, {T::AlphaWolf, T::BlackWolf, T::WhiteWolf}},
        {"Alpha Wolf", {T::Deer, T::PuppyWolf, T::BlackWolf, T::WhiteWolf}, {T::PuppyWolf, T::BlackWolf, T::WhiteWolf}},
        {"", kFullPack.pack, kFullPack.pack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pressed ") + (*c.pressed ? c.pressed : "the section area"));
        Load(kFullPack);
        // Kept to compare identity: a rebuilt pack would have a new leader object even if its kind
        // were the same.
        const auto leaderBefore = level->predatorLeader;
        OpenCards();
        PressCard("Deer");
        ASSERT_TRUE(panel->gameObject().activeSelf());
        EXPECT_EQ(panel->useButtonText->text, CardInfoSubMenu::useLabel);
        Press("CardsMenu/CardInfo/UseButton");
        EXPECT_FALSE(panel->gameObject().activeSelf());
        ASSERT_EQ(menu->mode, CardsMenu::Mode::ReplacePackMembers);
        EXPECT_FALSE(menu->closeButtonCanvasGroup->interactable);
        EXPECT_FALSE(menu->cardsScrollView->activeSelf());
        EXPECT_TRUE(menu->replacePackMembersSection->activeSelf());
        ASSERT_TRUE(menu->animalCardToUse);
        EXPECT_EQ(menu->animalCardToUse->animalSettings->type, T::Deer);
        // A reference of the test's own, since the menu's may be cleared on leaving the mode. It
        // turns false once the card is destroyed.
        const auto toUse = menu->animalCardToUse;
        if (*c.pressed)
            PressCard(c.pressed);
        else
            Press("CardsMenu/ReplaceSection");
        Frame();
        EXPECT_EQ(SavedPack(), c.pack);
        EXPECT_EQ(menu->mode, CardsMenu::Mode::Default);
        EXPECT_TRUE(menu->closeButtonCanvasGroup->interactable);
        EXPECT_FALSE(toUse) << "the card to use is gone";
        EXPECT_EQ(Types(menu->packAnimalCardsList, false), c.pack) << "the screen shows the new pack";
        EXPECT_TRUE(menu->packAnimalCardsList.front()->packLeaderCrown->activeSelf());
        EXPECT_EQ(Roster(), c.roster);
        if (!*c.pressed) {
            EXPECT_EQ(level->predatorLeader, leaderBefore) << "a cancel rebuilds nothing";
        }
    }
}

// ---- the level badge ----

TEST_F(CardsScreen, TheBadgeCountsCardsAndTurnsReadyOnCardsAlone) {
    // `counter` is also the trace label, so it has to differ between cases for a failure to name
    // its case.
    struct Case {
        Card card;
        const char* counter;
        float slider;
        bool ready;
    };
    // The cards needed are 2 x (level + 1): 2 at level 0 and 8 at level 3. With 5 of 8 the slider
    // stands at 5 / 8 = 0.625. With 12 of 8 the counter shows the true number while the slider
    // stops at 1.
    const std::vector<Case> cases = {
        {{T::Boar, 0, 1, false}, "1/2", 0.5f, false},  {{T::Boar, 0, 2, false}, "2/2", 1.f, true},
        {{T::Boar, 3, 5, true}, "5/8", 0.625f, false}, {{T::Boar, 3, 8, true}, "8/8", 1.f, true},
        {{T::Boar, 3, 12, true}, "12/8", 1.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        Load({.cards = {{T::AlphaWolf}, c.card}, .pack = {T::AlphaWolf}, .meat = 0});  // no meat: cards decide
        OpenCards();
        const LevelBadge& badge = *menu->GetAnimalCardOfType(T::Boar)->levelBadge;
        EXPECT_EQ(badge.levelText->text, std::to_string(c.card.level));
        EXPECT_EQ(badge.cardsCounterText->text, c.counter);
        EXPECT_FLOAT_EQ(badge.progressSlider->value(), c.slider);
        EXPECT_EQ(badge.IsReady(), c.ready);
        // The ready display runs four tweens, and a badge that isn't ready must hold none.
        EXPECT_EQ(badge.upgradeTweens.size(), c.ready ? 4u : 0u);
        EXPECT_EQ(badge.progressBarImage->color,
                  c.ready ? badge.readyForUpgradeColorDark : badge.progressBarImageDefaultColor);
    }
}

// Drives one badge through not ready, ready three times over and not ready again. Setup captures
// the resting pose the first time, and each later call has to return to that pose before it starts
// or stops the tweens; otherwise the arrow would drift a little further with every refresh.
TEST_F(CardsScreen, TheReadyDisplayRestartsFromTheCapturedRestingPoseAndGoesBack) {
    Load({.cards = {{T::AlphaWolf}, {T::Boar, 1, 0}}, .pack = {T::AlphaWolf}});
    // A badge of its own, outside the cards screen, so that the Setup calls below are the ones
    // that decide its state.
    engine::GameObject& object = engine::Instantiate(e->assets().LoadTemplate("templates/ui/LevelBadge"));
    LevelBadge& badge = *object.GetComponent<LevelBadge>();
    // A resting pose at exactly the origin must count as captured like any other.
    engine::Transform& arrow = badge.levelUpArrowImage->transform();
    // Has to come before the first Setup, which is where the pose is captured.
    arrow.setLocalPosition(engine::Vector3{0.f});
    const engine::Vector4 arrowColor = badge.levelUpArrowImage->color;
    const auto boarSettings = GameManager::instance->GetAnimalSettingsOfType(T::Boar);
    // The live record, not a copy: changing cardsAmount here is what the next Setup reads.
    auto card = saved().GetAnimalCardData(T::Boar);

    badge.Setup(boarSettings);  // not ready
    EXPECT_TRUE(badge.upgradeTweens.empty());
    // The captured position is optional, so "not captured yet" and "captured at the origin" stay
    // distinct. A test against a zero vector would mix them up and capture the moved arrow later.
    ASSERT_TRUE(badge.upgradeArrowDefaultPosition);
    EXPECT_EQ(*badge.upgradeArrowDefaultPosition, engine::Vector3{0.f});

    // Level 1 needs 2 x (1 + 1) = 4 cards, so 4 is just enough and the 3 set further down is one
    // short.
    card->cardsAmount = 4;  // ready
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        badge.Setup(boarSettings);
        EXPECT_EQ(badge.upgradeTweens.size(), 4u) << "restarted, not stacked";
        EXPECT_EQ(arrow.localPosition(), engine::Vector3{0.f}) << "back at its resting pose";
        EXPECT_EQ(arrow.localScale(), engine::Vector3{1.f});
        EXPECT_EQ(badge.levelContainerImage->color, badge.readyForUpgradeColorBright);
        // Leaves the arrow displaced on purpose, so the next round's Setup starts from a moved
        // arrow and has something to put back.
        Run(0.3);  // the arrow pulses away from its pose
        EXPECT_GT(arrow.localPosition().y, 1.f);
    }

    card->cardsAmount = 3;  // back to not ready
    badge.Setup(boarSettings);
    EXPECT_TRUE(badge.upgradeTweens.empty());
    EXPECT_EQ(arrow.localPosition(), engine::Vector3{0.f});
    EXPECT_EQ(badge.levelUpArrowImage->color, arrowColor);
    EXPECT_EQ(badge.levelContainerShadow->color, badge.levelContainerShadowDefaultColor);
    Run(0.3);
    EXPECT_EQ(arrow.localPosition(), engine::Vector3{0.f}) << "nothing moves it any more";
}

// ---- the detail panel ----

TEST_F(CardsScreen, ThePanelsStatsAndButtonsFollowTheCardsAndTheMeat) {
    // The pup's card: unlock price 30; the next level's price 30 + 20 x level.
    struct Case {
        Card pup;
        int meat;
        bool unlockShown, unlockUsable, upgradeShown, upgradeUsable, useShown;
    };
    // Rows sit one below, at and one above each price. Unlocking takes 30 meat and 2 cards.
    // Upgrading from level 2 takes 30 + 20 x 2 = 70 meat and 2 x (2 + 1) = 6 cards, so 71 meat
    // with 5 cards is refused. A button that can't be paid for stays visible but unusable.
    const std::vector<Case> cases = {
        {{T::PuppyWolf, 0, 2, false}, 29, true, false, false, false, false},  // meat short by one
        {{T::PuppyWolf, 0, 2, false}, 30, true, true, false, false, false},   // exact
        {{T::PuppyWolf, 0, 2, false}, 31, true, true, false, false, false},   // more
        {{T::PuppyWolf, 0, 1, false}, 31, true, false, false, false, false},  // a card short
        {{T::PuppyWolf, 2, 6, true}, 69, false, false, true, false, true},
        {{T::PuppyWolf, 2, 6, true}, 70, false, false, true, true, true},
        {{T::PuppyWolf, 2, 6, true}, 71, false, false, true, true, true},
        {{T::PuppyWolf, 2, 5, true}, 71, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.pup.level << ", " << c.pup.cards << " cards, " << c.meat
                                        << " meat");
        Load({.cards = {{T::AlphaWolf}, c.pup}, .pack = {T::AlphaWolf}, .meat = c.meat});
        OpenCards();
        PressCard("Puppy Wolf");
        ASSERT_TRUE(panel->gameObject().activeSelf());
        EXPECT_EQ(panel->titleText->text, "Puppy Wolf");
        EXPECT_EQ(Shown(panel->unlockButtonCanvasGroup), c.unlockShown);
        EXPECT_EQ(panel->unlockButtonCanvasGroup->interactable, c.unlockUsable);
        EXPECT_EQ(Shown(panel->upgradeButtonCanvasGroup), c.upgradeShown);
        EXPECT_EQ(panel->upgradeButtonCanvasGroup->interactable, c.upgradeUsable);
        EXPECT_EQ(Shown(panel->useButtonCanvasGroup), c.useShown);
        // Both labels are checked in every row, so their prices are filled in even while the
        // button is hidden.
        EXPECT_EQ(panel->unlockButtonText->text, "解锁\n<sprite=0> 30");
        EXPECT_EQ(panel->upgradeButtonText->text,
                  "升级\n<sprite=0>  " + std::to_string(30 + 20 * c.pup.level));
        const auto& settings = *panel->animalSettings;
        const AnimalCardData& card = *panel->animalCardData;
        const std::vector<std::string> stats = {panel->strengthNumberText->text, panel->speedNumberText->text,
                                                panel->accuracyNumberText->text, panel->staminaNumberText->text};
        // An unlocked card shows the values its settings compute for its level; a locked one hides
        // all four behind a question mark.
        if (c.pup.unlocked)
            EXPECT_EQ(stats, (std::vector<std::string>{std::to_string(settings.GetCurrentStrength(card)),
                                                       std::to_string(settings.GetCurrentSpeed(card)),
                                                       std::to_string(settings.GetCurrentAccuracy(card)),
                                                       std::to_string(settings.GetCurrentStamina(card))}));
        else
            EXPECT_EQ(stats, (std::vector<std::string>(4, "?")));
    }
}

// The use button depends on where the card stands: the leader has none, another pack member is
// offered the lead, and a card outside the pack is offered a place.
TEST_F(CardsScreen, UseButtonLabelsAndTheLeadersOwnPanel) {
    Load({.cards = kWolves, .pack = {T::AlphaWolf, T::PuppyWolf}});
    OpenCards();
    PressCard("Alpha Wolf");
    EXPECT_FALSE(Shown(panel->useButtonCanvasGroup)) << "the leader's panel has no use button";
    Press("CardsMenu/CardInfo/CloseButton");
    PressCard("Puppy Wolf");
    EXPECT_TRUE(Shown(panel->useButtonCanvasGroup));
    EXPECT_TRUE(panel->replacingLeader);
    EXPECT_EQ(panel->useButtonText->text, "做领袖  ");
    Press("CardsMenu/CardInfo/CloseButton");
    PressCard("Black Wolf");
    EXPECT_FALSE(panel->replacingLeader);
    EXPECT_EQ(panel->useButtonText->text, "Use");
    Press("CardsMenu/CardInfo/UseButton");
    // The pack has two members and room for four, so the card joins at the end at once and replace
    // mode is not entered.
    EXPECT_EQ(SavedPack(), (std::vector<AnimalType>{T::AlphaWolf, T::PuppyWolf, T::BlackWolf}));
    EXPECT_EQ(Roster(), SavedPack()) << "the live pack is rebuilt";
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_EQ(Types(menu->packAnimalCardsList, false), SavedPack());
}

TEST_F(CardsScreen, UnlockPaysOnceSpendsTheCardsAndIsSavedWithThePayment) {
    // 60 meat would cover the price of 30 twice, so a second payment would show up as 0 instead of
    // being stopped by a lack of meat.
    Load({.cards = {{T::AlphaWolf}, {T::PuppyWolf, 0, 2, false}}, .pack = {T::AlphaWolf}, .meat = 60});
    OpenCards();
    PressCard("Puppy Wolf");
    Press("CardsMenu/CardInfo/UnlockButton");
    Press("CardsMenu/CardInfo/UnlockButton");  // the second press of a double press
    EXPECT_EQ(level->meatCount, 30) << "paid once";
    // This reads the running engine's preferences; the check on a new PreferenceStore below reads
    // the file, which proves that the payment was written along with the card.
    EXPECT_EQ(e->prefs().GetInt(PrefKeys::kMeat), 30);
    EXPECT_EQ(level->currencyCounter->currencyText->text, "30");
    EXPECT_FALSE(panel->canvasGroup->interactable);
    EXPECT_EQ(EventCount("Puppy Wolf_unlocked"), 1);
    // Written at once: a run that ends now keeps the card it paid for.
    const auto onDisk = CardOf(SavedOnDisk(), T::PuppyWolf);
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->unlocked);
    EXPECT_EQ(onDisk->level, 1);
    EXPECT_EQ(onDisk->cardsAmount, 0);
    EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt(PrefKeys::kMeat), 30);

    auto stage = UnlockEnvironment::Instance();
    ASSERT_TRUE(stage);
    // Stops 0.1 s short of the delay; the next 0.2 s crosses it. The payment and the save are
    // already done by now, and only the display waits.
    Run(CardInfoSubMenu::revealDelay - 0.1);
    EXPECT_FALSE(stage->environment->activeSelf());
    Run(0.2);
    EXPECT_TRUE(stage->environment->activeSelf()) << "the reveal starts 0.5 s after the payment";
    EXPECT_EQ(panel->useButtonText->text, "Use");
    EXPECT_TRUE(Shown(panel->useButtonCanvasGroup));
    EXPECT_FALSE(Shown(panel->unlockButtonCanvasGroup));
    EXPECT_FALSE(panel->canvasGroup->interactable) << "the panel waits for the reveal's buttons";
    EXPECT_EQ(menu->GetAnimalCardOfType(T::PuppyWolf)->levelBadge->levelText->text, "1");
}

// Follows one upgrade through the payment, the card, the live animal, the file and the panel, then
// waits for the panel to accept input again.
TEST_F(CardsScreen, UpgradePaysOnceRaisesTheLevelAndUnlocksThePanelAgain) {
    // 200 meat covers this upgrade at 70 and the next at 90, so meat alone can't be what stops the
    // second press.
    Load({.cards = {{T::AlphaWolf}, {T::PuppyWolf, 2, 6, true}}, .pack = {T::AlphaWolf, T::PuppyWolf}, .meat = 200});
    OpenCards();
    PressCard("Puppy Wolf");
    Press("CardsMenu/CardInfo/UpgradeButton");
    Press("CardsMenu/CardInfo/UpgradeButton");
    EXPECT_EQ(level->meatCount, 200 - 70);
    // The event carries the level the card had before the upgrade: 2 is reported while the card
    // becomes 3. The second count makes sure that no event for another level was sent.
    EXPECT_EQ(EventCount("Puppy Wolf_upgraded_2"), 1);
    EXPECT_EQ(EventCount("_upgraded_"), 1);
    const auto pup = saved().GetAnimalCardData(T::PuppyWolf);
    EXPECT_EQ(pup->level, 3);
    EXPECT_EQ(pup->cardsAmount, 0);
    EXPECT_EQ(level->GetPredatorAnimalOfType(T::PuppyWolf)->level, 3) << "the live member follows its card";
    EXPECT_EQ(CardOf(SavedOnDisk(), T::PuppyWolf)->level, 3);
    EXPECT_EQ(panel->levelBadge->levelText->text, "3");
    // The panel already shows the price of the step after this one: 30 + 20 x 3 = 90.
    EXPECT_EQ(panel->upgradeButtonText->text, "升级\n<sprite=0>  90");
    EXPECT_FALSE(panel->upgradeButtonCanvasGroup->interactable) << "no cards left";
    // The stats stay in the upgrade colour only while the panel is locked; both end together after
    // upgradeLockTime.
    EXPECT_EQ(panel->strengthNumberText->color, CardInfoSubMenu::statUpgradedColor);
    Run(CardInfoSubMenu::upgradeLockTime + 0.05);
    EXPECT_TRUE(panel->canvasGroup->interactable);
    EXPECT_EQ(panel->strengthNumberText->color, CardInfoSubMenu::statDefaultColor);
    EXPECT_EQ(panel->strengthNumberText->transform().localScale(), engine::Vector3{1.f}) << "the punch ends";
}

// ---- the leader swap ----

TEST_F(CardsScreen, TheLeaderSwapKeepsEveryMemberAndIgnoresASameKindStranger) {
    Load({.cards = kWolves, .pack = {T::AlphaWolf, T::PuppyWolf, T::BlackWolf, T::WhiteWolf}});
    // A copy of the references in their order before the swap. The checks below compare the
    // animals themselves, because kinds can't tell the black wolf from the stranger.
    const std::vector<engine::Ref<PredatorAnimal>> members = level->predators;
    // A stranger of the black wolf's kind that joined the live pack behind it.
    engine::GameObject& strangerObject = engine::Instantiate(e->assets().LoadTemplate("templates/wolves/BlackWolf"),
                                                             members[0]->body().position() + engine::Vector3{3.f, 0, 0},
                                                             engine::Quaternion{1.f, 0.f, 0.f, 0.f});
    const engine::Ref<PredatorAnimal> stranger(strangerObject.GetComponent<PredatorAnimal>());
    // Added to the live list only. The saved pack doesn't know it, so it must come through the
    // swap in its place, without being taken for the new leader.
    level->predators.push_back(stranger);
    OpenCards();
    PressCard("Black Wolf");
    Press("CardsMenu/CardInfo/UseButton");
    EXPECT_FALSE(panel->gameObject().activeSelf());
    // A press during the move could act on cards that are between two places.
    EXPECT_FALSE(menu->canvasGroup->interactable) << "the screen waits while the cards trade places";
    Run(CardInfoSubMenu::leaderSwapMoveTime + 0.1);
    EXPECT_TRUE(menu->canvasGroup->interactable);
    // In the saved pack the two cards trade places: the black wolf goes from third to first and
    // the alpha from first to third. The live list below changes differently: the new leader moves
    // to the front and the others close up behind it, so the alpha comes second.
    EXPECT_EQ(SavedPack(), (std::vector<AnimalType>{T::BlackWolf, T::PuppyWolf, T::AlphaWolf, T::WhiteWolf}));
    const std::vector<engine::Ref<PredatorAnimal>> expected = {members[2], members[0], members[1], members[3], stranger};
    EXPECT_EQ(level->predators, expected);
    EXPECT_EQ(level->predatorLeader, members[2]);
    // The leader and the currently controlled animal are separate references, and both have to
    // follow the swap along with the free movement state.
    EXPECT_EQ(level->curPredator, members[2]);
    EXPECT_TRUE(members[2]->isInFreeMovementState);
    EXPECT_FALSE(stranger->isInFreeMovementState);
    EXPECT_EQ(Types(menu->packAnimalCardsList, false), SavedPack());
    EXPECT_TRUE(menu->packAnimalCardsList.front()->packLeaderCrown->activeSelf());
    EXPECT_EQ(EventCount("Black Wolf_leader"), 1);
}

// ---- the reveal ----

TEST_F(CardsScreen, TheRevealRunsItsTimelineAndItsButtonsWaitForFourSeconds) {
    // The pup is already unlocked because RevealUnlock is called directly here, without a payment
    // or the delay before it. The clock of the reveal therefore starts at that call, and the times
    // noted below count from it.
    Load({.cards = {{T::AlphaWolf}, {T::PuppyWolf, 1, 0}}, .pack = {T::AlphaWolf}});
    auto stage = UnlockEnvironment::Instance();
    // The pup's settings with a display model, to watch it pop in.
    auto pup = std::make_shared<AnimalSettings>(*GameManager::instance->GetAnimalSettingsOfType(T::PuppyWolf));
    pup->animalModelPrefab = e->assets().LoadTemplate("templates/ui/CardSlot");
    OpenCards();
    PressCard("Puppy Wolf");
    stage->RevealUnlock(pup);
    EXPECT_FALSE(level->canvas->gameObject().activeSelf());
    EXPECT_TRUE(stage->environment->activeSelf());
    EXPECT_TRUE(stage->unlockParticles->gameObject().activeSelf());
    EXPECT_EQ(stage->unlockText->text, "Puppy Wolf 已解锁!");
    EXPECT_EQ(stage->unlockText->alpha(), 0.f);
    EXPECT_EQ(stage->strengthText->text, std::to_string(pup->baseStrength));
    EXPECT_EQ(stage->speedText->text, std::to_string(pup->baseSpeed));
    EXPECT_EQ(stage->accuracyText->text, std::to_string(pup->baseAccuracy));
    // The unlocking sound ended on its own before the particles grew: the step runs on all the same.
    for (const auto& handler : e->FindObjectsOfType<SoundHandler>()) e->Destroy(*handler);

    // The runs add up: 1.9 s is just before the model appears, and 0.2 s more gives 2.1 s, just
    // after.
    Run(1.9);
    EXPECT_FALSE(stage->animalModel);
    EXPECT_FALSE(stage->unlockedParticles->gameObject().activeSelf());
    Run(0.2);
    ASSERT_TRUE(stage->animalModel) << "the model pops in at 2 s";
    EXPECT_TRUE(stage->unlockedParticles->gameObject().activeSelf());
    EXPECT_NEAR(stage->unlockParticles->transform().localScale().x, UnlockEnvironment::particleGrowScale, 1e-4f);
    EXPECT_GT(stage->unlockText->alpha(), 0.f);
    Run(1.0);  // 3.1 s: the first stat row slides in, the others wait
    // The rows start one after another, so at 3.1 s the first is partly visible and the third
    // hasn't begun.
    EXPECT_GT(stage->statIcons[0]->alpha, 0.f);
    EXPECT_EQ(stage->statIcons[2]->alpha, 0.f);
    EXPECT_NEAR(stage->animalModel->transform().localScale().x, UnlockEnvironment::modelScale, 1e-3f);
    Run(0.8);  // 3.9 s
    EXPECT_FALSE(stage->buttons->interactable);
    // Press skips the hit test, so this shows that the button itself refuses while its group isn't
    // interactable.
    Press("UnlockEnvironment/Stage/Canvas/Buttons/LaterButton");
    EXPECT_TRUE(stage->environment->activeSelf()) << "a press before 4 s does nothing";
    Run(0.2);  // 4.1 s
    EXPECT_TRUE(stage->buttons->interactable && stage->buttons->blocksRaycasts);
    // Taken before the press, since the stage may drop its own reference; this one turns false
    // when the model is destroyed.
    const engine::Ref<engine::GameObject> model = stage->animalModel;
    Press("UnlockEnvironment/Stage/Canvas/Buttons/LaterButton");
    Frame();
    EXPECT_FALSE(stage->environment->activeSelf());
    EXPECT_FALSE(model);
    EXPECT_FALSE(panel->gameObject().activeSelf()) << "later closes the detail panel";
    EXPECT_FALSE(level->canvas->gameObject().activeSelf()) << "the HUD comes back with the screen's closing";
    // The reveal hid the whole canvas, and leaving the reveal returns to the cards screen only.
    // Closing that screen and letting its fade finish is what shows the canvas again.
    Press("CardsMenu/CloseButton");
    Run(CardsMenu::fadeTime + 0.05);
    EXPECT_TRUE(level->canvas->gameObject().activeSelf());
}

// Goes the whole way from the payment to the reveal's use button, once with a free place in the
// pack and once without one.
TEST_F(CardsScreen, TheRevealsUseButtonAddsTheCardOrSendsAFullPackToReplaceMode) {
    struct Case {
        std::vector<AnimalType> pack;
        bool replaceMode;
    };
    const std::vector<Case> cases = {
        {{T::AlphaWolf, T::BlackWolf}, false},
        {{T::AlphaWolf, T::BlackWolf, T::WhiteWolf, T::Deer}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack.size());
        // Everything needed for the unlock is there exactly once: 2 cards and 30 meat.
        Load({.cards = {{T::AlphaWolf}, {T::PuppyWolf, 0, 2, false}, {T::BlackWolf}, {T::WhiteWolf}, {T::Deer}},
              .pack = c.pack,
              .meat = 30});
        OpenCards();
        PressCard("Puppy Wolf");
        Press("CardsMenu/CardInfo/UnlockButton");
        // Waits through both delays in a row: from the payment to the reveal, then from its start
        // until the buttons work.
        Run(CardInfoSubMenu::revealDelay + UnlockEnvironment::buttonsStart + 0.1);
        Press("UnlockEnvironment/Stage/Canvas/Buttons/UseButton");
        Frame();
        EXPECT_FALSE(UnlockEnvironment::Instance()->environment->activeSelf());
        EXPECT_EQ(menu->mode == CardsMenu::Mode::ReplacePackMembers, c.replaceMode);
        if (c.replaceMode) {
            // Entering replace mode changes nothing yet; the pack changes only when a member is
            // chosen.
            EXPECT_EQ(SavedPack(), c.pack);
            // The deer is in the pack here, so PressCard finds it in the pack row, and the pup
            // takes its fourth place.
            PressCard("Deer");
            EXPECT_EQ(SavedPack(), (std::vector<AnimalType>{T::AlphaWolf, T::BlackWolf, T::WhiteWolf, T::PuppyWolf}));
        } else {
            EXPECT_EQ(SavedPack(), (std::vector<AnimalType>{T::AlphaWolf, T::BlackWolf, T::PuppyWolf}));
        }
        // Holds in both cases, because once the deer has left, the saved pack consists of wolves
        // alone.
        EXPECT_EQ(Roster(), SavedPack());
        // The save had the pup at level 0, so this shows that the live animal was built from the
        // card after the unlock.
        EXPECT_EQ(level->GetPredatorAnimalOfType(T::PuppyWolf)->level, 1);
    }
}

}  // namespace
