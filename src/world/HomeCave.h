#pragma once
// A home cave of the world, one per region (its index in the orchestrator's list is the region number). This
// holds what the level orchestrator reads and calls: the leader's spawn point, the outside trigger the minimap
// aims at, the home icon refresh and the two events a pack member raises by entering and leaving the cave. The
// cave's triggers, its icon and its first-visit story come with the caves themselves.

#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "framework/ColliderHandler.h"

class PredatorAnimal;

class HomeCave : public engine::Component {
public:
    // Where a pack that starts or returns at this cave is placed (position and rotation).
    engine::Ref<engine::Transform> predatorLeaderSpawnPoint;
    // The trigger in front of the cave; the minimap's goal when the pack moves to this cave.
    engine::Ref<ColliderHandler> outsideTriggerHandler;

    static inline engine::Event<PredatorAnimal&> onPredatorAnimalEnteredCave;
    static inline engine::Event<PredatorAnimal&> onPredatorAnimalExitedCave;

    static void DescribeFields(engine::FieldBinder<HomeCave>& b) {
        b("predatorLeaderSpawnPoint", &HomeCave::predatorLeaderSpawnPoint);
        b("outsideTriggerHandler", &HomeCave::outsideTriggerHandler);
    }

    // Refreshes the cave's home icon (the icon comes with the caves).
    void UpdateHomeIcon() {}
};
