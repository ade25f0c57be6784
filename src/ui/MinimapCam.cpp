/*
 * Runs a routine that moves the camera over the leader once a frame; without a leader it stays
 * where it is.
 */
#include "ui/MinimapCam.h"

#include "animals/PredatorAnimal.h"
#include "world/GameplayManager2.h"

void MinimapCam::OnEnable() { StartCoroutine(FollowLeader()); }

engine::Routine MinimapCam::FollowLeader() {
    for (;;) {
        PlaceAboveLeader();
        co_await engine::NextFrame{};
    }
}

void MinimapCam::PlaceAboveLeader() {
    auto level = GameplayManager2::Instance();
    if (!level || !level->predatorLeader) return;
    const engine::Vector3 leader = level->predatorLeader->body().position();
    // The height is absolute: the leader's own y is not added.
    transform().setPosition({leader.x, yOffset, leader.z});
}
