#pragma once
// A prey animal or boss. Declared with what the pack's lock-on reads and the operations the pack calls; the
// prey's states (idle, escaping, being hunted, fleeing), its crosshair and its hit points come with the hunt.

#include <cstdint>

#include "animals/Animal.h"

class PreyAnimal : public Animal {
public:
    enum class PreyState : std::int32_t { None = 0, Idle = 1, Fleeing = 2, Escaping = 3 };

    bool isBoss = false;
    // Lock-on by the leader: whether it is building up, and how far (0 to 1).
    bool targeted = false;
    float targetedProgress = 0.f;
    PreyState preyState = PreyState::None;
    // The point the hunters aim their heads at.
    engine::Ref<engine::Transform> targetObject;

    static void DescribeFields(engine::FieldBinder<PreyAnimal>& b) {
        b.Base<Animal>();
        b("isBoss", &PreyAnimal::isBoss)("targetObject", &PreyAnimal::targetObject);
    }

    // The lock time of the kind in seconds; 0 without settings.
    float lockTime() const { return animalSettings ? animalSettings->lockTime : 0.f; }

    // Being hunted, and letting go of the hunt; their states come with the hunt.
    void Hunt() {}
    void Flee() {}
};
