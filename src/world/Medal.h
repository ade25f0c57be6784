#pragma once
// A medal pickup (the home medal and the map medal). After a feast the orchestrator asks it to show up on the
// ground 20 units ahead of the leader (`Spawn`); it spins in place until a pack member runs into it, then pops
// up above that member, flies into it in two full turns over one second, vanishes and reports to the
// orchestrator. A chase switches it off; the next placement brings it back whole (its collider on, its scale
// restored), so a collection cut short never leaves a medal that cannot be collected.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"

class Medal : public engine::Component {
public:
    static constexpr float aheadOfLeader = 20.f;
    static constexpr float groundRayLift = 10.f;
    static constexpr float groundRayLength = 20.f;
    // The medal sits this far below the ground's surface.
    static constexpr float belowGround = 0.5f;
    static constexpr float roomRadius = 1.f;
    static constexpr float popTime = 0.5f;
    static constexpr float flightTime = 0.5f;
    static constexpr float popHeight = 4.f;
    // Turns of the whole collection, in degrees (half in the pop, half in the flight).
    static constexpr float collectionTurn = 720.f;
    // The log's line for a collected medal, as it reports.
    static constexpr const char* homeMedalLog = "medal: home medal collected";
    static constexpr const char* mapMedalLog = "medal: map medal collected";

    // ---- scene data ----
    bool isHomeMedal = false;
    // Tested only when isHomeMedal is false.
    bool isMapMedal = false;
    // Degrees per second about the world vertical.
    float rotateSpeed = 0.f;

    // The running spin routine.
    engine::RoutineHandle cr;

    static void DescribeFields(engine::FieldBinder<Medal>& b) {
        b("isHomeMedal", &Medal::isHomeMedal)("isMapMedal", &Medal::isMapMedal)("rotateSpeed", &Medal::rotateSpeed);
    }

    void Awake() override;
    // Every activation starts the spin.
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Places the medal ahead of the leader and shows it (where it was last placed when the ground ahead has no
    // room or there is none).
    void Spawn();
    bool collecting() const { return collecting_; }

private:
    engine::Routine Spin();
    engine::Routine Collection(engine::Ref<engine::Transform> member);
    void SetColliderEnabled(bool on);

    engine::Vector3 wholeScale_{1.f};
    engine::Vector3 placedPosition_{0.f};
    bool collecting_ = false;
};
