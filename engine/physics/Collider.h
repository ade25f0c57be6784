#pragma once
// Base of every collider: a shape on a game object that takes part in the physics world while the collider is
// enabled and its object active.
//
// A collider is solid or a trigger. A solid collider blocks character controllers and dynamic bodies; a trigger
// only reports overlaps (OnTriggerEnter/Stay/Exit). A collider under a Rigidbody (on its own object or a
// parent's) is part of that body; the body is found when the collider or the body is enabled, or an object is
// activated or deactivated. Shapes follow the transform: position, rotation and the absolute lossy scale (a box
// scales per axis, a sphere by the largest axis, a capsule's radius by the largest of the two other axes).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/scene/Binding.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
struct ColliderRecord;

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };
// "X", "Y", "Z" or 0, 1, 2.
template <>
struct Codec<CapsuleDirection> {
    static void Read(const Json& j, CapsuleDirection& v, BindContext& c);
};

// Heights of a terrain collider in world units, row by row along z (index z * resolution + x).
struct HeightfieldSamples {
    int resolution = 0;
    Vector3 size{0.f};  // x and z extent, y the largest height
    std::vector<float> heights;
};

// A collider's shape in its own (unscaled) units; the physics system scales and places it.
struct ColliderGeometry {
    enum class Kind { None, Box, Sphere, Capsule, Heightfield };
    Kind kind = Kind::None;
    Vector3 center{0.f};       // local offset; for a heightfield an unrotated, unscaled offset in world units
    Vector3 halfExtents{0.f};  // box
    float radius = 0.f;        // sphere, capsule
    float height = 0.f;        // capsule: whole length, ends included
    int axis = 1;              // capsule: 0 x, 1 y, 2 z
    bool upright = false;      // keeps world axes whatever the rotation (character controller, terrain)
    std::shared_ptr<const HeightfieldSamples> heightfield;
    bool operator==(const ColliderGeometry&) const = default;
};

class Collider : public Component {
public:
    using KindOwner = Collider;
    static constexpr ComponentKinds kKind = ComponentKind::Collider;
    Collider() { AddKind(kKind); }
    bool isTrigger = false;

    // The registered body this collider belongs to, or null.
    Rigidbody* attachedRigidbody() const;
    // The world box around the collider; empty (at the transform's position) while it is not in the world.
    Bounds bounds() const;
    // Whether the collider is currently in the physics world.
    bool registered() const { return record_ != nullptr; }

    virtual ColliderGeometry geometry() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldBinder<Collider>& b) { b("isTrigger", &Collider::isTrigger); }

    // Used by the physics system.
    ColliderRecord* record() const { return record_; }
    void setRecord(ColliderRecord* record) { record_ = record; }

private:
    ColliderRecord* record_ = nullptr;
};

}  // namespace engine
