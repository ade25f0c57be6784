/*
 * Resolves a collider to its wolf through successive tests, returning an empty handle at the first
 * that fails.
 */
#include "world/PackMembers.h"

#include "animals/PredatorAnimal.h"
#include "framework/Utils.h"
#include "world/GameplayManager2.h"

namespace {
constexpr const char* kPredatorTag = "predator";
}

engine::Ref<PredatorAnimal> PackMemberOf(const engine::Collider& collider) {
    if (!collider.CompareTag(kPredatorTag)) return {};
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) return {};
    auto wolf = Utils::GetColliderHandlerListenerComponent<PredatorAnimal>(collider.gameObject(), 0);
    // A negative index means the wolf is not in the pack list.
    if (!wolf || orchestrator->getIdx(*wolf) < 0) return {};
    return wolf;
}
