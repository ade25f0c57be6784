// The ground-section streamer: the square of sections for a draw distance, the rings it swaps as the target
// crosses a cell border in any direction, a still target, a jump, a destroyed target, and in the world scene
// the current pack member it follows through a rebuild of the pack.

#include <gtest/gtest.h>

#include <set>

#include "animals/PackWorld.h"
#include "engine/scene/AssetDatabase.h"
#include "support/TestSupport.h"
#include "world/EnvironmentGenerator.h"

namespace {

using engine::Vector3;
using Cell = EnvironmentGenerator::Cell;

constexpr float kSize = 16.f;  // the grass section's width

// The cells the streamer holds, and every section object under it (a destroyed one no longer counts).
std::set<Cell> Cells(const EnvironmentGenerator& g) {
    std::set<Cell> cells;
    for (const auto& [cell, section] : g.environmentSectionsDictionary) {
        EXPECT_TRUE(section) << cell.first << ", " << cell.second;
        cells.insert(cell);
    }
    return cells;
}

std::set<Cell> Square(Cell centre, int n) {
    std::set<Cell> cells;
    for (int i = centre.first - n; i <= centre.first + n; ++i)
        for (int j = centre.second - n; j <= centre.second + n; ++j) cells.insert({i, j});
    return cells;
}

class Streamer : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::Ref<engine::GameObject> target;
    engine::Ref<EnvironmentGenerator> streamer;

    void Make(float drawDistance, Vector3 start = {5.f, 0.f, -3.f}) {
        engine::GameObject& t = e->CreateGameObject("Target");
        t.transform().setPosition(start);
        target = engine::Ref<engine::GameObject>(&t);
        engine::GameObject& s = e->CreateGameObject("Streamer");
        auto& g = s.AddComponent<EnvironmentGenerator>();
        g.environmentSectionPrefab = e->assets().LoadTemplate("templates/world/GrassSection");
        g.drawDistance = drawDistance;
        g.target = engine::Ref<engine::Transform>(&t.transform());
        streamer = engine::Ref<EnvironmentGenerator>(&g);
        e->Step();
    }
    void MoveBy(float dx, float dz) {
        target->transform().setPosition(target->transform().position() + Vector3{dx, 0.f, dz});
        e->Step();
    }
    std::size_t LiveSectionObjects() const { return e->FindObjectsOfType<EnvironmentSection>().size(); }
};

TEST_F(Streamer, TheSquareReachesTheDrawDistancePlusOneSection) {
    struct Case {
        float drawDistance;
        int n;
    };
    for (const Case c : {Case{0.f, 1}, Case{2.5f * kSize, 3}, Case{kSize, 2}, Case{-4.f, 1}}) {
        streamer = {};
        target = {};
        e.reset();
        e = test::MakeEngine();
        Make(c.drawDistance);
        EXPECT_EQ(streamer->environmentSectionPrefabSize, kSize);
        EXPECT_EQ(streamer->environmentSectionsAmountPerSide, c.n) << c.drawDistance;
        EXPECT_EQ(Cells(*streamer), Square({0, 0}, c.n)) << c.drawDistance;
        EXPECT_EQ(LiveSectionObjects(), static_cast<std::size_t>((2 * c.n + 1) * (2 * c.n + 1)));
        // Each section stands at its cell's centre, counted from where the target started.
        for (const auto& [cell, section] : streamer->environmentSectionsDictionary) {
            const Vector3 at = section->transform().position();
            EXPECT_EQ(at, (Vector3{5.f + cell.second * kSize, 0.f, -3.f + cell.first * kSize}));
            EXPECT_EQ(section->transform().parent(), &streamer->transform());
        }
    }
}

TEST_F(Streamer, ACellBorderCrossedSwapsTheRingLeftBehindForTheNewOuterRing) {
    Make(2.5f * kSize);
    const int n = 3;
    struct Step {
        float dx, dz;
        Cell centre;
    };
    // Along +x, then -z, then diagonally, then back: each move crosses one border (two for the diagonal).
    const Step steps[] = {{kSize * 0.6f, 0.f, {0, 1}},
                          {0.f, -kSize, {-1, 1}},
                          {kSize, kSize, {0, 2}},
                          {-kSize, -kSize, {-1, 1}}};
    for (const Step& s : steps) {
        auto before = streamer->environmentSectionsDictionary;
        MoveBy(s.dx, s.dz);
        EXPECT_EQ(streamer->currentIndexTuple, s.centre);
        EXPECT_EQ(Cells(*streamer), Square(s.centre, n));
        EXPECT_EQ(LiveSectionObjects(), 49u) << "the ones left behind are gone";
        // Cells in both squares keep their very section: only the rings changed.
        for (const auto& [cell, section] : streamer->environmentSectionsDictionary)
            if (before.contains(cell)) {
                EXPECT_EQ(section, before[cell]) << cell.first << ", " << cell.second;
            }
    }
}

TEST_F(Streamer, AStillTargetChangesNothingAndAJumpLaysTheWholeSquareAnew) {
    Make(0.f);
    const auto first = streamer->environmentSectionsDictionary;
    MoveBy(kSize * 0.49f, -kSize * 0.49f);  // inside the centre cell
    for (int i = 0; i < 30; ++i) e->Step();
    EXPECT_EQ(streamer->environmentSectionsDictionary, first);

    MoveBy(kSize * 10.f, kSize * 4.f);  // the return home: far off in one frame
    EXPECT_EQ(streamer->currentIndexTuple, (Cell{4, 10}));
    EXPECT_EQ(Cells(*streamer), Square({4, 10}, 1));
    EXPECT_EQ(LiveSectionObjects(), 9u) << "nothing is left at the old place";
    MoveBy(kSize, 0.f);
    EXPECT_EQ(Cells(*streamer), Square({4, 11}, 1)) << "and it streams on from there";
}

// The sections a move leaves behind are laid again at the cells it makes, each at its cell's centre; a section
// destroyed from outside is not taken up again, and a jump beyond the square uses the ones left.
TEST_F(Streamer, TheSectionsLeftBehindAreLaidAgainAtTheNewCells) {
    Make(kSize);  // n = 2: 25 sections
    auto sections = [this] {
        std::set<const EnvironmentSection*> objects;
        for (const auto& [cell, section] : streamer->environmentSectionsDictionary) objects.insert(section.get());
        return objects;
    };
    const auto first = sections();
    MoveBy(kSize, 0.f);
    MoveBy(kSize, kSize);
    EXPECT_EQ(sections(), first) << "no section made or destroyed";
    for (const auto& [cell, section] : streamer->environmentSectionsDictionary)
        EXPECT_EQ(section->transform().position(),
                  (Vector3{5.f + cell.second * kSize, 0.f, -3.f + cell.first * kSize}));

    const Cell corner{streamer->currentIndexTuple.first - 2, streamer->currentIndexTuple.second - 2};
    e->Destroy(streamer->environmentSectionsDictionary.at(corner)->gameObject());
    MoveBy(kSize, 0.f);
    EXPECT_EQ(Cells(*streamer), Square(streamer->currentIndexTuple, 2));
    EXPECT_EQ(LiveSectionObjects(), 25u);
    MoveBy(kSize * 20.f, 0.f);
    EXPECT_EQ(Cells(*streamer), Square(streamer->currentIndexTuple, 2));
    EXPECT_EQ(LiveSectionObjects(), 25u);
}

TEST_F(Streamer, ADestroyedTargetLeavesTheSquareWhereItWas) {
    Make(0.f);
    const auto before = streamer->environmentSectionsDictionary;
    e->Destroy(*target);
    for (int i = 0; i < 5; ++i) e->Step();
    EXPECT_EQ(streamer->environmentSectionsDictionary, before);
}

// In the world the streamer follows the orchestrator's current member, whose body a rebuild of the pack replaces.
class WorldStreamer : public packtest::PackWorld {};

TEST_F(WorldStreamer, FollowsTheCurrentMemberThroughARebuildOfThePack) {
    auto streamer = EnvironmentGenerator::Instance();
    ASSERT_TRUE(streamer && streamer->started());
    EXPECT_EQ(level->environmentGenerator, streamer);
    const int n = streamer->environmentSectionsAmountPerSide;
    const float size = streamer->environmentSectionPrefabSize;
    const Vector3 start = OnGround(128.f, 120.f);
    Place(*leader, start);
    e->Step();
    const Cell home = streamer->CellAt(start);

    level->ResetPack();  // new bodies, at the leader's pose
    e->Step();
    EXPECT_FALSE(leader) << "the old leader is gone";
    auto newLeader = level->predatorLeader;
    ASSERT_TRUE(newLeader);
    for (int i = 1; i <= 3; ++i) {
        Place(*newLeader, OnGround(128.f + size * static_cast<float>(i), 120.f));
        e->Step();
        EXPECT_EQ(streamer->currentIndexTuple, (Cell{home.first, home.second + i}));
        EXPECT_EQ(Cells(*streamer), Square(streamer->currentIndexTuple, n));
    }
}

}  // namespace
