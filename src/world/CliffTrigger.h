#pragma once
// A cliff zone's trigger volume: a pack member running into it switches the level's slope mode to `enter`
// (true on a volume that starts slope mode, false on one that ends it). Leaving changes nothing, and
// strangers, prey and anything else are ignored.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

class CliffTrigger : public engine::Component {
public:
    bool enter = false;

    static void DescribeFields(engine::FieldBinder<CliffTrigger>& b) { b("enter", &CliffTrigger::enter); }

    void OnTriggerEnter(engine::Collider& other) override;
};
