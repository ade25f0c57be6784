// A leaping wolf after its bite: with `hangOnPrey` its mouth is held on the prey's bitten body part and goes
// where the prey goes; without it the limp ragdoll falls onto the ground and rests there. Either way, once
// the next member's bite kills and the pack feasts, no wolf and no ragdoll part is ever below the ground.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "animals/PackWorld.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

class Hang : public PackWorld {
protected:
    engine::Ref<PreyAnimal> deer;

    void SetUp() override {
        PackWorld::SetUp();
        const Vector3 spot = LeaderToOpenGround();
        Place(*pup, OnGround(122.f, 114.f));
        deer = engine::Ref<PreyAnimal>(&Spawn<PreyAnimal>("templates/prey/Deer", spot + Vector3{0.f, 0.f, 4.f}));
        e->Step();
        deer->StopAllCoroutines();  // it stands where the test puts it
        deer->HP = 30;              // the leader's body bite leaves it standing, the pup's brings it down
        level->preyAnimal = deer;
        level->curPredIdx = 0;
        level->curPredator = leader;
    }

    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int frames = static_cast<int>(seconds * 60.0); frames > 0 && !done(); --frames) e->Step();
        return done();
    }
    float SurfaceUnder(Vector3 p) const { return Ground(p.x, p.z); }
    // How far the lowest of the wolf's root and ragdoll parts lies below the ground (0 when none does).
    float DepthBelowGround(const PredatorAnimal& wolf) const {
        float depth = std::max(0.f, SurfaceUnder(wolf.body().position()) - wolf.body().position().y);
        for (const auto& part : wolf.puppet->bodyParts) {
            const Vector3 p = part->transform().position();
            depth = std::max(depth, SurfaceUnder(p) - p.y);
        }
        return depth;
    }
};

struct HangCase {
    const char* name;
    bool leaderHangs;
};
void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class HangOrNot : public Hang, public ::testing::WithParamInterface<HangCase> {};

TEST_P(HangOrNot, TheBiterHangsOnOrRestsOnTheGroundAndNoWolfEndsUpBelowIt) {
    ASSERT_TRUE(leader->hangOnPrey) << "the wolves' templates hang on";
    leader->hangOnPrey = GetParam().leaderHangs;
    leader->Bite(1);
    ASSERT_TRUE(RunUntil([&] { return deer->HP < 30; }, 3.0)) << "the leap lands";
    e->RunSeconds(0.2);
    const engine::Ref<engine::FixedJoint> joint = leader->mouth->GetComponent<engine::FixedJoint>();
    const engine::Transform& chest = deer->chestBiteTargets.at(0)->transform();
    if (GetParam().leaderHangs) {
        ASSERT_TRUE(joint && joint->connectedBody) << "the bite joint formed";
        EXPECT_EQ(joint->connectedBody.get(), deer->chestBiteTargets.at(0)->attachedRigidbody());
        const Vector3 held = leader->mouth->transform().position() - chest.position();
        // The prey walks off with the wolf on it.
        for (int i = 0; i < 60; ++i) {
            Place(*deer, deer->body().position() + Vector3{0.f, 0.f, 0.05f});
            deer->body().setPosition(OnGround(deer->body().position().x, deer->body().position().z));
            e->Step();
        }
        EXPECT_LT(glm::distance(leader->mouth->transform().position() - chest.position(), held), 0.15f)
            << "the mouth stays on the bitten part";
    } else {
        EXPECT_FALSE(joint) << "no joint without hangOnPrey";
        e->RunSeconds(3.0);
        const engine::Transform& pelvis = *leader->puppetPelvis;
        const float radius = pelvis.gameObject().GetComponent<engine::SphereCollider>()->radius;
        const float rest = SurfaceUnder(pelvis.position()) + radius;
        EXPECT_NEAR(pelvis.position().y, rest, 0.06f) << "the limp ragdoll lies on the ground";
        EXPECT_LT(glm::length(pelvis.gameObject().GetComponent<engine::Rigidbody>()->velocity()), 0.2f) << "at rest";
    }

    // The pup takes over and kills; the pack feasts.
    ASSERT_TRUE(RunUntil([&] { return level->curPredator == pup; }, 4.0)) << "the relay";
    pup->Bite(1);
    float deepest = 0.f;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        e->Step();
        for (const auto& member : level->predators) deepest = std::max(deepest, DepthBelowGround(*member));
    }
    EXPECT_EQ(deer->HP, 0);
    EXPECT_LT(deepest, 0.02f) << "no wolf and no ragdoll part below the ground";
}

INSTANTIATE_TEST_SUITE_P(Biters, HangOrNot,
                         ::testing::Values(HangCase{"LeaderHangsOn", true}, HangCase{"LeaderLetsGo", false}),
                         [](const ::testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

}  // namespace
