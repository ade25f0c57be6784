#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/services/Log.h"

namespace engine {
namespace {
Matrix4 LocalToWorld(const Transform& t) {
    Matrix4 m = math::Trs(t.localPosition(), t.localRotation(), t.localScale());
    for (const Transform* p = t.parent(); p; p = p->parent())
        m = math::Trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}
Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
    auto div = [](float x, float y) { return std::abs(y) < 1e-12f ? x : x / y; };
    return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}
}  // namespace

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
void Transform::setPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed();
}
Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}
void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::setLocalRotation(const Quaternion& q) {
    float len = glm::length(q);
    localRotation_ = (len > 1e-12f && std::isfinite(len)) ? q / len : Quaternion(1.f, 0.f, 0.f, 0.f);
    Changed();
}
Vector3 Transform::eulerAngles() const { return math::EulerAngles(rotation()); }
void Transform::setEulerAngles(const Vector3& e) { setRotation(math::Euler(e)); }
Vector3 Transform::localEulerAngles() const { return math::EulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vector3& e) { setLocalRotation(math::Euler(e)); }
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

Vector3 Transform::forward() const { return math::Rotate(rotation(), math::Forward()); }
Vector3 Transform::right() const { return math::Rotate(rotation(), math::Right()); }
Vector3 Transform::up() const { return math::Rotate(rotation(), math::Up()); }
void Transform::setForward(const Vector3& f) { setRotation(math::LookRotation(f, math::Up(), rotation())); }

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(LocalToWorld(*this) * Vector4(p, 1.f)); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Undo each level's translation, rotation and scale from the root down.
    const Vector3 v = parent_ ? parent_->InverseTransformPoint(p) : p;
    return SafeDivide(glm::inverse(localRotation_) * (v - localPosition_), localScale_);
}
Vector3 Transform::TransformDirection(const Vector3& d) const { return math::Rotate(rotation(), d); }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return math::Rotate(glm::inverse(rotation()), d); }
Vector3 Transform::TransformVector(const Vector3& v) const { return Vector3(LocalToWorld(*this) * Vector4(v, 0.f)); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return InverseTransformPoint(v) - InverseTransformPoint(Vector3(0.f));
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}
void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    Quaternion r = math::Euler(eulerDegrees);
    if (worldSpace)
        setRotation(r * rotation());
    else
        setLocalRotation(localRotation_ * r);
}
void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    setRotation(math::LookRotation(worldPoint - position(), worldUp, rotation()));
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    Changed();
    gameObject().engine().HierarchyChanged();
}

void Transform::Changed() {
    Engine::ChangedTransforms& changed = gameObject().engine().changedTransforms();
    Mark(changed.round, changed.followed);
}

// Everything below a marked transform is marked in the same round, so a marked one stops the walk.
void Transform::Mark(std::uint32_t round, std::vector<Ref<Transform>>& followed) {
    if (changedRound_ == round) return;
    changedRound_ = round;
    if (followers_ > 0) followed.emplace_back(this);
    for (Transform* child : children_) child->Mark(round, followed);
}

void Transform::Follow(bool on) {
    if (!on) {
        if (followers_ > 0) --followers_;
        return;
    }
    Engine::ChangedTransforms& changed = gameObject().engine().changedTransforms();
    // Marked before anything here was followed: listed now, so that a later change in this round is not lost.
    if (followers_++ == 0 && changedRound_ == changed.round) changed.followed.emplace_back(this);
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) {
        Log::Error("SetParent: " + path() + " cannot become a child of its own descendant " + newParent->path());
        return;
    }
    Vector3 p = position();
    Quaternion q = rotation();
    Vector3 s = lossyScale();
    detachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
        gameObject().setSceneRecursive(newParent->gameObject().scene());
    }
    Changed();
    gameObject().engine().HierarchyChanged();
    if (keepWorldPose) {
        setPosition(p);
        setRotation(q);
        localScale_ = parent_ ? SafeDivide(s, parent_->lossyScale()) : s;
    }
    gameObject().engine().RefreshActive(gameObject());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform& Transform::GetChild(std::size_t index) const {
    if (index >= children_.size()) throw std::out_of_range("GetChild: index " + std::to_string(index) + " of " + path());
    return *children_[index];
}

Transform* Transform::Find(std::string_view p) const {
    const Transform* t = this;
    while (!p.empty()) {
        auto slash = p.find('/');
        std::string_view part = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (!c->isDestroyed() && c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

std::size_t Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}
void Transform::SetSiblingIndex(std::size_t index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}
void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->children_.size());
}

std::string Transform::path() const {
    std::string out = gameObject().name();
    for (const Transform* t = parent_; t; t = t->parent_) out = t->gameObject().name() + "/" + out;
    return out;
}

}  // namespace engine
