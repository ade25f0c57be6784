// Interface elements tied to the world: the objective marker's clamp to its limits (behind the camera too), its
// distance label and its fades near and far; the level tags' looks against the leader's level, their
// placement over the animal, and their fades with the lock-on and the hunt.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "animals/PreyWorld.h"
#include "ui/AnimalLevelTag.h"
#include "ui/ObjectiveMarker.h"
#include "ui/WorldToScreenUIHandler.h"

namespace {

using engine::Vector2;
using engine::Vector3;

TEST(ObjectiveMarkerRules, FadesNearAndFarAndStaysBetween) {
    auto e = test::MakeEngine();
    auto& marker = e->CreateGameObject("Marker").AddComponent<ObjectiveMarker>();
    marker.nearMinDistanceThreshold = 10;
    marker.nearMaxDistanceThreshold = 20;
    marker.nearMinDistanceAlpha = 0.2f;
    marker.farMinDistanceThreshold = 200;
    marker.farMaxDistanceThreshold = 400;
    marker.farMaxDistanceAlpha = 0.3f;
    struct Case {
        int distance;
        std::optional<float> alpha;  // none: unchanged
    };
    for (const Case& c : {Case{20, 1.f}, Case{15, 0.6f}, Case{3, 0.2f}, Case{0, 0.2f}, Case{300, 0.65f},
                          Case{500, 0.3f}, Case{400, 0.3f}, Case{100, std::nullopt}, Case{21, std::nullopt}}) {
        const auto got = marker.AlphaForDistance(c.distance);
        ASSERT_EQ(got.has_value(), c.alpha.has_value()) << c.distance;
        if (c.alpha) {
            EXPECT_NEAR(*got, *c.alpha, 1e-5f) << c.distance;
        }
    }
    // Equal thresholds do not divide by zero; overlapping ranges take the near rule.
    marker.nearMinDistanceThreshold = marker.nearMaxDistanceThreshold = 20;
    marker.farMinDistanceThreshold = 10;
    EXPECT_EQ(marker.AlphaForDistance(20), 1.f);
    EXPECT_EQ(marker.AlphaForDistance(15), 1.f);
    EXPECT_EQ(ObjectiveMarker::DistanceLabel(57), "57ft.");
}

TEST(ObjectiveMarkerRules, ClampsToTheLimitsAndMirrorsPointsBehindTheCamera) {
    struct Case {
        const char* name;
        Vector3 screen;
        Vector2 expected;
    };
    // Limits: x in [80, 1000], y in [420, 1660].
    const Case cases[] = {
        {"inside", {500, 900, 30}, {500, 900}},
        {"off to the right and above", {3000, 5000, 30}, {1000, 1660}},
        {"off to the left and below", {-300, -20, 30}, {80, 420}},
        {"behind, projected inside the screen", {600, 900, -30}, {80, 420}},
        {"behind, projected off to the left and below", {-600, -900, -30}, {600, 900}},
    };
    for (const Case& c : cases) {
        const Vector2 at = ObjectiveMarker::ClampedScreenPoint(c.screen, 80, 1000, 420, 1660);
        EXPECT_EQ(at, c.expected) << c.name;
    }
}

class Markers : public packtest::PreyWorld {};

TEST_F(Markers, TheSceneMarkerFollowsItsObjectiveMeasuresAndLabelsTheDistance) {
    const Vector3 spot = LeaderToOpenGround();  // camera at (128, 14, 100) looking along +z
    ObjectiveMarker& marker = *level->objectiveMarker;
    marker.gameObject().SetActive(true);
    engine::GameObject& goal = e->CreateGameObject("Goal");
    marker.SetObjectiveMarkerObject(goal);
    const float left = level->objectiveMarkerArrowLeftLimit->position().x;
    const float down = level->objectiveMarkerArrowDownLimit->position().y;

    // 57.9 units ahead of the leader: on screen, inside the limits, 57ft.
    goal.transform().setPosition(leader->body().position() + Vector3(0.f, 0.f, 57.9f));
    e->Step();
    const Vector3 screen = level->camera->WorldToScreenPoint(goal.transform().position());
    EXPECT_NEAR(marker.transform().position().x, screen.x, 0.5f);
    EXPECT_NEAR(marker.transform().position().y, screen.y, 0.5f);
    EXPECT_EQ(marker.playerDistanceToObjetiveMarker, 57);
    EXPECT_EQ(marker.distanceText->text, "57ft.");
    EXPECT_FLOAT_EQ(marker.canvasGroup->alpha, 1.f) << "between the fades it stays";

    // Straight behind the camera: pinned to the left and lower limits.
    goal.transform().setPosition({spot.x, 14.f, 60.f});
    e->Step();
    EXPECT_NEAR(marker.transform().position().x, left, 0.5f);
    EXPECT_NEAR(marker.transform().position().y, down, 0.5f);

    // Without an objective it keeps its last place and distance.
    const int last = marker.playerDistanceToObjetiveMarker;
    e->Destroy(goal);
    e->RunSeconds(0.1);
    EXPECT_EQ(marker.playerDistanceToObjetiveMarker, last);
    EXPECT_NEAR(marker.transform().position().x, left, 0.5f);
}

class LevelTags : public packtest::PreyWorld {
protected:
    AnimalLevelTag& TagOf(PreyAnimal& prey) {
        EXPECT_TRUE(prey.animalLevelTag) << "the prey templates carry a level tag";
        return *prey.animalLevelTag;
    }
    // The leader runs into the prey, which escapes.
    void Escape(PreyAnimal& prey) {
        TouchByLeader(prey);
        level->engagedPreys.Remove(prey);
    }
};

TEST_F(LevelTags, NumberOnYellowUpToFiveLevelsAboveTheLeaderSkullOnRedBeyondCrownOnBosses) {
    struct Case {
        const char* name;
        int level;
        bool boss;
        bool skull;
    };
    const Case cases[] = {
        {"level 10 against 5", 10, false, false}, {"level 11 against 5", 11, false, true},
        {"level 1 against 5", 1, false, false},   {"a boss at 10", 10, true, false},
        {"a boss at 11", 11, true, true},
    };
    leader->level = 5;
    PreyAnimal& deer = MakeDeer(OnGround(150.f, 150.f));
    AnimalLevelTag& tag = TagOf(deer);
    for (const Case& c : cases) {
        deer.level = c.level;
        deer.isBoss = c.boss;
        e->Step();
        EXPECT_EQ(tag.skullImage->enabled(), c.skull) << c.name;
        EXPECT_EQ(tag.levelText->enabled(), !c.skull) << c.name;
        EXPECT_EQ(tag.levelText->text, std::to_string(c.level)) << c.name;
        EXPECT_EQ(tag.backgroundImage->sprite, c.skull ? tag.redBackgroundSprite : tag.yellowBackgroundSprite) << c.name;
        EXPECT_EQ(tag.crownImage->enabled(), c.boss) << c.name;
        EXPECT_EQ(tag.crownImage->color, c.skull ? tag.crownRedColor : tag.crownYellowColor) << c.name;
    }
}

TEST_F(LevelTags, TheTagHangsAtTheScreenPointAboveItsAnimal) {
    PreyAnimal& deer = MakeDeer(OnGround(128.f, 135.f));
    AnimalLevelTag& tag = TagOf(deer);
    e->Step();
    ASSERT_TRUE(tag.worldToScreenUIHandler);
    EXPECT_EQ(tag.animal.get(), &deer);
    EXPECT_EQ(tag.worldToScreenUIHandler->objectToFollow.get(), &deer.animator->gameObject());
    const Vector3 over = WorldToScreenUIHandler::FollowedPoint(deer.body(), tag.worldToScreenUIHandler->objectToFollowOffset);
    const Vector3 screen = engine::Camera::main()->WorldToScreenPoint(over);
    const engine::Rect r = tag.gameObject().GetComponent<engine::RectTransform>()->rect();
    EXPECT_NEAR(r.center().x, screen.x, 1.f);
    EXPECT_NEAR(r.center().y, screen.y, 1.f);
}

TEST_F(LevelTags, ShownWhileTheLockBuildsWithBadgesOnAndHiddenWhenTheHuntStarts) {
    for (bool badges : {true, false}) {
        SCOPED_TRACE(badges ? "badges on" : "badges off");
        Badges(badges);
        PreyAnimal& deer = MakeDeer(OnGround(128.f, 150.f));
        AnimalLevelTag& tag = TagOf(deer);
        e->RunSeconds(0.6);
        EXPECT_FLOAT_EQ(tag.canvasGroup->alpha, 0.f) << "hidden at the set-up";
        Escape(deer);
        deer.targeted = true;  // what the leader's lock-on sets
        e->RunSeconds(0.6);
        EXPECT_FLOAT_EQ(tag.canvasGroup->alpha, badges ? 1.f : 0.f);
        deer.targeted = false;
        e->RunSeconds(0.6);
        EXPECT_FLOAT_EQ(tag.canvasGroup->alpha, 0.f) << "the lock let go";
        deer.targeted = true;
        e->RunSeconds(0.6);
        deer.Hunt();
        e->RunSeconds(0.6);
        EXPECT_FLOAT_EQ(tag.canvasGroup->alpha, 0.f) << "hidden for the hunt";
        level->preyAnimal = {};
        e->Destroy(deer.gameObject());
        e->Step();
    }
}

}  // namespace
