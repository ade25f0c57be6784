/*
 * Raises the cave's exited event from a distance check, giving up quietly when the leader, the
 * current cave or its spawn point is missing.
 */
#include "world/InterimCaveExit.h"

#include "animals/PredatorAnimal.h"
#include "world/GameplayManager2.h"
#include "world/HomeCave.h"

namespace interim_cave {

void ReportExitWhenOutside(GameplayManager2& level) {
    if (!level.isInCave || !level.predatorLeader || !level.curHomeCave) return;
    const engine::Transform* spawn = level.curHomeCave->predatorLeaderSpawnPoint.get();
    if (!spawn) return;
    // At exactly 6 units the leader still counts as inside.
    if (engine::math::Distance(level.predatorLeader->body().position(), spawn->position()) <= kCaveRadius) return;
    HomeCave::onPredatorAnimalExitedCave.Invoke(*level.predatorLeader);
}

}  // namespace interim_cave
