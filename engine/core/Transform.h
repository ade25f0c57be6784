#pragma once
// Position, rotation and scale in a parent-child hierarchy.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
public:
    using KindOwner = Transform;
    static constexpr ComponentKinds kKind = ComponentKind::Transform;
    Transform() { AddKind(kKind); }
    bool isFrameComponent() const override { return false; }

    Vector3 position() const;
    void setPosition(const Vector3& p);
    Quaternion rotation() const;
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const;
    void setEulerAngles(const Vector3& e);
    Vector3 lossyScale() const;

    const Vector3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Changed();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const;
    void setLocalEulerAngles(const Vector3& e);
    const Vector3& localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s) {
        localScale_ = s;
        Changed();
    }

    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    void setForward(const Vector3& f);

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = math::Up());

    // Hierarchy. Re-parenting keeps the world pose unless keepWorldPose is false.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    Transform& root();
    std::size_t childCount() const { return children_.size(); }
    Transform& GetChild(std::size_t index) const;  // index must be < childCount()
    const std::vector<Transform*>& children() const { return children_; }
    // Name path below this transform, "a/b/c"; null when any step is missing. Inactive children count.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Path from the root, "Root/Child/Leaf".
    std::string path() const;

    // What the physics world follows (see Engine::ChangedTransforms): a collider on this object registers
    // (true) or leaves (false); and the mark that this transform's world pose (or its object's layer) may have
    // changed since the physics world last took the transforms, for this transform and all below it.
    void Follow(bool on);
    void Changed();
    // The round in which this transform was last marked (0: never).
    std::uint32_t changedRound() const { return changedRound_; }

private:
    friend class GameObject;
    friend class Engine;
    void detachFromParent();
    void Mark(std::uint32_t round, std::vector<Ref<Transform>>& followed);

    Vector3 localPosition_{0.f};
    Quaternion localRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 localScale_{1.f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint32_t changedRound_ = 0;  // the round of ChangedTransforms in which this was last marked
    std::uint32_t followers_ = 0;     // registered colliders on this object
};

}  // namespace engine
