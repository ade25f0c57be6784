#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void Codec<CapsuleDirection>::Read(const Json& j, CapsuleDirection& v, BindContext& c) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "X" || s == "Y" || s == "Z") {
            v = static_cast<CapsuleDirection>(s[0] - 'X');
            return;
        }
    } else if (j.is_number_integer()) {
        const auto n = j.get<std::int64_t>();
        if (n >= 0 && n <= 2) {
            v = static_cast<CapsuleDirection>(n);
            return;
        }
    }
    c.Fail("expected a capsule direction: \"X\", \"Y\", \"Z\" or 0, 1, 2");
}

void Collider::OnEnable() { gameObject().engine().system<PhysicsSystem>().AddCollider(*this); }
void Collider::OnDisable() { gameObject().engine().system<PhysicsSystem>().RemoveCollider(*this); }

Rigidbody* Collider::attachedRigidbody() const {
    return record_ ? gameObject().engine().system<PhysicsSystem>().AttachedBody(*this) : nullptr;
}

Bounds Collider::bounds() const {
    if (record_)
        if (auto b = gameObject().engine().system<PhysicsSystem>().WorldBounds(*this)) return *b;
    return Bounds{transform().position(), Vector3(0.f)};
}

}  // namespace engine
