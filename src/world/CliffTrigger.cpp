#include "world/CliffTrigger.h"

#include "world/GameplayManager2.h"
#include "world/PackMembers.h"

void CliffTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!PackMemberOf(other)) return;
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->rotateWithSlope = enter;
}
