#pragma once
// A home cave of the world, one per region (its index in the orchestrator's list is the region number). It has
// two trigger volumes: one inside the cave and one around its mouth, outside. A pack member entering the inside
// volume raises the enter event, and the leader's first arrival in caves 1 to 3 makes the cave the pack's home
// and plays its story scene; entering the outside volume raises the exit event. The leader loses the sprint
// inside and gets it back (when unlocked) on the way out.

#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "framework/ColliderHandler.h"

class PredatorAnimal;

class HomeCave : public engine::Component {
public:
    // First-arrival preference keys of caves 1, 2 and 3 (cave 0 has none).
    static constexpr int firstStoryCave = 1;
    static constexpr int lastStoryCave = 3;

    engine::Ref<ColliderHandler> insideCaveTriggerHandler;
    // The volume at the mouth; its position is also the minimap's goal when the pack moves to this cave.
    engine::Ref<ColliderHandler> outsideCaveTriggerHandler;
    // Where a pack that starts or returns at this cave is placed (position and rotation).
    engine::Ref<engine::Transform> predatorLeaderSpawnPoint;
    engine::Ref<engine::GameObject> minimapHomeIcon;
    int caveIndex = 0;

    static inline engine::Event<PredatorAnimal&> onPredatorAnimalEnteredCave;
    static inline engine::Event<PredatorAnimal&> onPredatorAnimalExitedCave;

    static void DescribeFields(engine::FieldBinder<HomeCave>& b) {
        b("insideCaveTriggerHandler", &HomeCave::insideCaveTriggerHandler);
        b("outsideCaveTriggerHandler", &HomeCave::outsideCaveTriggerHandler);
        b("predatorLeaderSpawnPoint", &HomeCave::predatorLeaderSpawnPoint);
        b("minimapHomeIcon", &HomeCave::minimapHomeIcon)("caveIndex", &HomeCave::caveIndex);
    }

    void Awake() override { SetupColliderHandlers(); }

    // The icon shows while the cave is unlocked.
    void UpdateHomeIcon();
    // "homeCaveIndex" is at least this cave's index.
    bool IsUnlocked() const;
    // The collider's own object carries the model animator of the pack leader.
    static bool IsColliderPredatorLeader(const engine::Collider& collider);

    void OnInsideCaveTriggerEnter(engine::Collider& collider);
    void OnOutsideCaveTriggerEnter(engine::Collider& collider);
    void SendReachedHomeAnalyticsEvent() const;

private:
    void SetupColliderHandlers();
};
