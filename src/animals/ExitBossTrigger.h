#pragma once
// The trigger volume at the exit of a boss's arena: the leader leaving while the fight is on puts the boss back
// at its spawn pose and brings the minimap and the return-home button back.

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Binding.h"

class PreyAnimal;

class ExitBossTrigger : public engine::Component {
public:
    engine::Ref<PreyAnimal> boss;

    static void DescribeFields(engine::FieldBinder<ExitBossTrigger>& b) { b("boss", &ExitBossTrigger::boss); }

    void OnTriggerEnter(engine::Collider& other) override;
};
