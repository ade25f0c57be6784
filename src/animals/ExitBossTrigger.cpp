/*
 * Narrows trigger entries down to the leader's own body, then hands the boss its reset routine;
 * when a check fails, the fight goes on untouched.
 */
#include "animals/ExitBossTrigger.h"

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/animation/Animator.h"
#include "ui/Minimap.h"
#include "world/GameplayManager2.h"

void ExitBossTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag(pack_detail::kPredatorTag)) return;
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->predatorLeader || !orchestrator->predatorLeader->animator) return;
    const auto animator = other.GetComponent<engine::Animator>();
    // Followers carry the same tag, so the collider's animator is compared by identity with the
    // leader's; a follower crossing the exit changes nothing.
    if (!animator || animator.get() != orchestrator->predatorLeader->animator.get()) return;
    // A killed boss is gone: there is no fight to leave.
    if (!boss || boss->preyState == PreyAnimal::PreyState::Idle) return;
    boss->ChangeState(boss->BossReset());
    if (auto minimap = Minimap::Instance()) minimap->Enable();
    if (orchestrator->isHomeEnabled) orchestrator->ToggleReturnHomeButton(true);
}
