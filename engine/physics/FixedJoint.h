#pragma once
// Holds the Rigidbody on its own object at its present pose relative to `connectedBody` (or to the world when
// that is empty). The pose is taken when the joint is made: when both bodies are in the world at a fixed step
// after the joint is enabled. The two bodies do not collide with each other.

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Binding.h"

namespace engine {

struct JointRecord;

class FixedJoint final : public Component {
public:
    Ref<Rigidbody> connectedBody;

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldBinder<FixedJoint>& b) { b("connectedBody", &FixedJoint::connectedBody); }

    JointRecord* record() const { return record_; }
    void setRecord(JointRecord* record) { record_ = record; }

private:
    JointRecord* record_ = nullptr;
};

}  // namespace engine
