// Three hunts in a row, played through the driver: the pack of three (alpha, pup, white wolf) starts where the
// last run left it, and the player runs at the nearest quarry of the world, lets the chase run and presses the
// bite button when the pointer of the bite bar is over the zone the plan asks for. Each kill is made by a
// different member: the pup after the leader's body bite (the leader hangs on while the pup takes over, and
// feasts from where it hangs), the leader alone with a head shot, and the white wolf on a boar after the
// leader's and the pup's head shots (both hang on). Every member's root and ragdoll stay out of the ground all
// the way, and after every feast the pack stands on the terrain.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "animals/BiteUI.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/ui/RectTransform.h"
#include "scenarios/Scenario.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr int kAny = -1;
constexpr const char* kBiteButton = "HUD/BiteBar/BiteButton";
constexpr const char* kCollectButton = "HUD/CollectMeatMenu/CollectButton";

// The bar zone the player aims for with each member's turn, per hunt.
// The first pack's bites: the alpha takes 24 hit points with a body bite and 36 with a head shot, the pup 13
// and 19, the white wolf 35 and 52; a deer has 30, a boar 100.
struct HuntPlan {
    AnimalType quarry;
    std::vector<int> zones;  // the bar zone the player aims for with each member's turn
    int killer;
};
const HuntPlan kPupKillsADeer{AnimalType::Deer, {BiteUI::bodyBiteResult, kAny}, 1};
const HuntPlan kLeaderKillsADeer{AnimalType::Deer, {BiteUI::headShotResult}, 0};
const HuntPlan kWhiteWolfKillsABoar{
    AnimalType::Boar, {BiteUI::headShotResult, BiteUI::headShotResult, BiteUI::headShotResult}, 2};

float GroundUnder(Vector3 p) {
    const engine::Ref<engine::Terrain> terrain = engine::Terrain::activeTerrain();
    return terrain->GetPosition().y + terrain->SampleHeight(p);
}

// How far the lowest of a wolf's root and ragdoll parts lies below the ground (0 when none does).
float DepthBelowGround(const PredatorAnimal& wolf) {
    float depth = std::max(0.f, GroundUnder(wolf.body().position()) - wolf.body().position().y);
    if (wolf.puppet)
        for (const auto& part : wolf.puppet->bodyParts)
            if (part) depth = std::max(depth, GroundUnder(part->transform().position()) - part->transform().position().y);
    return depth;
}

// The zone drawn under the bar's pointer, as the player sees it: green, red, orange, else none (a miss).
int ZoneUnderPointer(const BiteUI& bar) {
    const float x = bar.pointer->position().x;
    auto holds = [x](const engine::Ref<engine::RectTransform>& zone) {
        if (!zone) return false;
        const float half = zone->rect().width * zone->transform().localScale().x * 0.5f;
        return half > 0.f && std::abs(x - zone->transform().position().x) <= half;
    };
    if (holds(bar.greenBarRectTransform)) return BiteUI::doubleAttackResult;
    if (holds(bar.redBarRectTransform)) return BiteUI::headShotResult;
    if (holds(bar.orangeBarRectTransform)) return BiteUI::bodyBiteResult;
    return BiteUI::missResult;
}

struct HuntSeen {
    int killer = -1;
    bool relayWhileHanging = false;  // the next member chased while an earlier biter's mouth held on the prey
    float hangHold = 0.f;            // the most a hanging mouth's distance to the part it holds changed
    bool hangingBiterFeasted = false;  // a hanging earlier biter feasted on the carcass
    std::vector<float> heightAfterFeast;  // every member's root above the ground, once the pack runs free
};

struct RunSeen {
    std::vector<HuntSeen> hunts;
    float deepest = 0.f;  // below the ground, any member, any frame
    bool timedOut = false;
};

class HuntsPlayer {
public:
    explicit HuntsPlayer(std::vector<HuntPlan> plans) : plans_(std::move(plans)) {}
    RunSeen seen;

    void Look(double now, std::vector<app::ScriptCommand>& commands) {
        ++frame_;
        if (now > kTimeLimit) {
            seen.timedOut = true;
            commands.push_back(scenario::Quit());
            return;
        }
        const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (!level || !level->predatorLeader || level->predators.size() < 3) return;
        for (const auto& member : level->predators)
            if (member) seen.deepest = std::max(seen.deepest, DepthBelowGround(*member));
        if (seen.hunts.size() == plans_.size() && state_ == State::Roam) {
            commands.push_back(scenario::Quit());
            return;
        }
        switch (state_) {
            case State::Roam: Roam(*level, commands); break;
            case State::Chase: Chase(*level, commands); break;
            case State::Feast: Feast(*level, commands); break;
        }
    }

private:
    static constexpr double kTimeLimit = 300.0;
    enum class State { Roam, Chase, Feast };
    State state_ = State::Roam;
    std::vector<HuntPlan> plans_;
    std::map<const PredatorAnimal*, float> holds_;  // each hanging mouth's distance to its part when first seen
    long long frame_ = 0;
    long long freeSince_ = -1;
    engine::Ref<PreyAnimal> prey_;

    HuntSeen& Current() { return seen.hunts.back(); }

    void Roam(GameplayManager2& level, std::vector<app::ScriptCommand>& commands) {
        if (level.preyAnimal) {
            prey_ = level.preyAnimal;
            seen.hunts.emplace_back();
            holds_.clear();
            state_ = State::Chase;
            commands.push_back(scenario::Release());
            return;
        }
        const PredatorAnimal& leader = *level.predatorLeader;
        engine::Ref<PreyAnimal> nearest;
        for (const engine::Ref<PreyAnimal>& p : engine::FindObjectsOfType<PreyAnimal>())
            if (p->HP > 0 && p->animalSettings && p->animalSettings->type == plans_[std::min(seen.hunts.size(), plans_.size() - 1)].quarry &&
                (!nearest || glm::distance(p->body().position(), leader.body().position()) <
                                 glm::distance(nearest->body().position(), leader.body().position())))
                nearest = p;
        if (nearest) commands.push_back(scenario::Drag(scenario::StickToward(leader.body().position(), nearest->body().position())));
    }

    void Chase(GameplayManager2& level, std::vector<app::ScriptCommand>& commands) {
        if (!prey_) return;  // gone before the kill was seen: the checks below report it
        if (prey_->HP <= 0) {
            Current().killer = level.curPredIdx;
            state_ = State::Feast;
            freeSince_ = -1;
            return;
        }
        WatchHang(level);
        if (!level.biteGroup || !level.biteGroup->gameObject().activeInHierarchy() || !level.biteGroup->interactable)
            return;
        const engine::Ref<BiteUI> bar = level.biteGroup->gameObject().GetComponent<BiteUI>();
        const auto& plan = plans_[seen.hunts.size() - 1].zones;
        const int turn = level.curPredIdx;
        const int wanted = turn < static_cast<int>(plan.size()) ? plan[static_cast<std::size_t>(turn)] : kAny;
        if (bar && (wanted == kAny || ZoneUnderPointer(*bar) == wanted)) commands.push_back(scenario::Press(kBiteButton));
    }

    // A relay while an earlier biter hangs on: its mouth stays on the part it bit as the prey runs.
    void WatchHang(GameplayManager2& level) {
        for (int i = 0; i < level.curPredIdx && i < static_cast<int>(level.predators.size()); ++i) {
            const PredatorAnimal& biter = *level.predators[static_cast<std::size_t>(i)];
            const engine::Ref<engine::FixedJoint> joint =
                biter.mouth ? biter.mouth->GetComponent<engine::FixedJoint>() : engine::Ref<engine::FixedJoint>();
            if (!joint || !joint->connectedBody) continue;
            if (level.curPredator && level.curPredator->predatorState == PredatorAnimal::PredatorState::Chasing)
                Current().relayWhileHanging = true;
            const float apart =
                glm::distance(biter.mouth->transform().position(), joint->connectedBody->transform().position());
            auto [held, fresh] = holds_.try_emplace(&biter, apart);
            Current().hangHold = std::max(Current().hangHold, std::abs(apart - held->second));
        }
    }

    void Feast(GameplayManager2& level, std::vector<app::ScriptCommand>& commands) {
        // Hanging earlier biters feast where they hang: on the carcass.
        if (prey_ && prey_->center)
            for (int i = 0; i < Current().killer; ++i) {
                const PredatorAnimal& biter = *level.predators[static_cast<std::size_t>(i)];
                if (biter.hangOnPrey && biter.animator && biter.animator->GetBool("moving") == false &&
                    glm::distance(biter.body().position(), prey_->center->position()) < 3.f)
                    Current().hangingBiterFeasted = true;
            }
        if (level.collectMeatMenuCanvasGroup && level.collectMeatMenuCanvasGroup->gameObject().activeInHierarchy()) {
            if (frame_ % 30 == 0) commands.push_back(scenario::Press(kCollectButton));
            return;
        }
        // The loot cards fly to the cards button on a tap.
        if (prey_ && frame_ % 30 == 0) commands.push_back(scenario::Tap({540.f, 960.f}));
        const bool free = !prey_ && level.JoystickEnabled() && level.predatorLeader->isInFreeMovementState;
        if (!free) {
            freeSince_ = -1;
            return;
        }
        if (freeSince_ < 0) freeSince_ = frame_;
        if (frame_ - freeSince_ < 90) return;  // the pack settles into formation
        for (const auto& member : level.predators)
            Current().heightAfterFeast.push_back(member->body().position().y - GroundUnder(member->body().position()));
        state_ = State::Roam;
    }
};

// One run of the game on the data folder with these hunts; what the player saw.
RunSeen PlayHunts(const test::TempDir& data, const std::filesystem::path& remote, std::vector<HuntPlan> plans) {
    HuntsPlayer player(std::move(plans));
    scenario::Player input([&](double now, std::vector<app::ScriptCommand>& commands) { player.Look(now, commands); });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path(), remote));
    EXPECT_EQ(scenario::Play(*game, input), app::kExitOk);
    return player.seen;
}

void ExpectHunts(const RunSeen& seen, const std::vector<HuntPlan>& plans) {
    EXPECT_FALSE(seen.timedOut);
    ASSERT_EQ(seen.hunts.size(), plans.size());
    for (std::size_t h = 0; h < seen.hunts.size(); ++h) {
        const HuntSeen& hunt = seen.hunts[h];
        SCOPED_TRACE("hunt " + std::to_string(h + 1));
        EXPECT_EQ(hunt.killer, plans[h].killer);
        ASSERT_EQ(hunt.heightAfterFeast.size(), 3u) << "the pack ran free after the feast";
        for (float height : hunt.heightAfterFeast) {
            EXPECT_GT(height, -0.02f) << "not below the ground";
            EXPECT_LT(height, 0.3f) << "on the ground";
        }
        if (plans[h].killer > 0) {
            EXPECT_TRUE(hunt.relayWhileHanging) << "the next member took over while the biters hung on";
            EXPECT_LT(hunt.hangHold, 0.3f) << "a hanging mouth stayed on the bitten part";
            EXPECT_TRUE(hunt.hangingBiterFeasted) << "a hanging biter feasted on the carcass";
        }
    }
    EXPECT_LT(seen.deepest, 0.02f) << "no wolf and no ragdoll part ever below the ground";
}

// Two hunts in one run (the world's deer near the start), then a run that starts at the boar's meadow: the
// save file the first run wrote, with the leader's pose moved there by the game's own writer.
TEST(ThreeHunts, EachKillByAnotherMemberAndNoWolfEverBelowTheGround) {
    test::TempDir data, scratch;
    scenario::WriteTutorialDone(data.path());
    scenario::WriteSave(data.path(), {.unlocked = {{AnimalType::AlphaWolf}, {AnimalType::PuppyWolf}, {AnimalType::WhiteWolf}},
                                      .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf, AnimalType::WhiteWolf},
                                      .pose = Vector3{60.f, 8.9f, 68.f}});
    scenario::WriteRememberLastPosition(scratch / "remote.json");

    ExpectHunts(PlayHunts(data, scratch / "remote.json", {kPupKillsADeer, kLeaderKillsADeer}),
                {kPupKillsADeer, kLeaderKillsADeer});

    scenario::MoveSavedPose(data.path(), Vector3{190.f, 8.9f, 48.f}, 0.f);
    ExpectHunts(PlayHunts(data, scratch / "remote.json", {kWhiteWolfKillsABoar}), {kWhiteWolfKillsABoar});
}

}  // namespace
