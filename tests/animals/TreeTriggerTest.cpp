// The trees inside a wolf's tree trigger: solid colliders on the layer "Tree" only, and no entry outlives the
// overlap, whether the tree is switched off, destroyed or its collider disabled, or the wolf is teleported or
// switched off itself.

#include <gtest/gtest.h>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/physics/CapsuleCollider.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

class TreeTrigger : public PackWorld {
protected:
    void SetUp() override {
        PackWorld::SetUp();
        FreezeCamera({128.f, 14.f, 110.f}, 0.f);
    }
    // A tree standing right in front of the leader's tree trigger.
    engine::GameObject& Tree(const char* layer = "Tree", bool trigger = false, float ahead = 1.1f) {
        const Vector3 at = leader->body().position() + Vector3{0.f, 0.f, ahead};
        engine::GameObject& tree = e->CreateGameObject("Tree");
        tree.setLayer(engine::NameToLayer(layer).value());
        tree.transform().setPosition(at);
        auto& capsule = tree.AddComponent<engine::CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 5.f;
        capsule.center = {0.f, 2.5f, 0.f};
        capsule.isTrigger = trigger;
        return tree;
    }
    const std::vector<engine::Ref<engine::GameObject>>& Trees() { return leader->LiveTriggeredTrees(); }
    // Fixed steps run at 0.02 s; a few frames always hold one.
    void Settle() { e->RunFrames(3); }
};

TEST_F(TreeTrigger, ListsSolidTreesOnceAndIgnoresEverythingElse) {
    engine::GameObject& tree = Tree();
    Tree("Default");
    Tree("Tree", true);
    Settle();
    ASSERT_EQ(leader->tirggeredTreesList.size(), 1u);
    EXPECT_EQ(leader->tirggeredTreesList[0].get(), &tree);
    Settle();
    EXPECT_EQ(Trees().size(), 1u);
}

TEST_F(TreeTrigger, LeavesWhenTheTreeGoesAwayInAnyWay) {
    struct Case {
        const char* name;
        void (*remove)(engine::GameObject& tree);
    };
    const Case cases[] = {
        {"collider disabled", [](engine::GameObject& t) { t.GetComponent<engine::Collider>()->setEnabled(false); }},
        {"tree switched off", [](engine::GameObject& t) { t.SetActive(false); }},
        {"tree destroyed", [](engine::GameObject& t) { engine::Destroy(t); }},
        {"tree moved away",
         [](engine::GameObject& t) { t.transform().setPosition(t.transform().position() + Vector3{0, 0, 9}); }},
    };
    for (const Case& c : cases) {
        engine::Ref<engine::GameObject> tree(&Tree());
        Settle();
        ASSERT_EQ(leader->tirggeredTreesList.size(), 1u) << c.name;
        c.remove(*tree);
        Settle();
        EXPECT_TRUE(leader->tirggeredTreesList.empty()) << c.name;
        EXPECT_TRUE(Trees().empty()) << c.name;
        if (tree) engine::Destroy(*tree);
        Settle();
    }
}

TEST_F(TreeTrigger, LeavesWhenTheWolfIsTeleportedOrSwitchedOff) {
    Tree();
    Settle();
    ASSERT_EQ(Trees().size(), 1u);
    Place(*leader, OnGround(100.f, 100.f));
    Settle();
    EXPECT_TRUE(leader->tirggeredTreesList.empty()) << "teleported away";

    Place(*leader, OnGround(128.f, 120.f));
    Settle();
    ASSERT_EQ(Trees().size(), 1u) << "and back";
    leader->gameObject().SetActive(false);
    Settle();
    EXPECT_TRUE(Trees().empty()) << "a switched-off trigger holds nothing";
}

}  // namespace
