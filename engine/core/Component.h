#pragma once
// Base of every component: a piece of behaviour on a game object, called by the engine at fixed moments.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Collision;
struct PointerEventData;
struct AnimationEvent;

// The engine classes that lookups meet every frame carry a kind bit, so that finding one on an object is a bit
// test instead of a dynamic_cast. A class takes part by naming itself and its bit:
//     using KindOwner = Collider;
//     static constexpr ComponentKinds kKind = ComponentKind::Collider;
// and setting the bit in its constructor (AddKind). Its subclasses inherit the bit; a subclass that does not name
// itself is looked up by dynamic_cast as before (ComponentCast).
using ComponentKinds = std::uint32_t;
namespace ComponentKind {
inline constexpr ComponentKinds Transform = 1u << 0;
inline constexpr ComponentKinds Collider = 1u << 1;
inline constexpr ComponentKinds Rigidbody = 1u << 2;
inline constexpr ComponentKinds CharacterController = 1u << 3;
inline constexpr ComponentKinds RectTransform = 1u << 4;
inline constexpr ComponentKinds Canvas = 1u << 5;
inline constexpr ComponentKinds Graphic = 1u << 6;
inline constexpr ComponentKinds CanvasGroup = 1u << 7;
inline constexpr std::size_t Count = 8;  // the bits above
static_assert(CanvasGroup == 1u << (Count - 1), "Count follows the last bit");
}  // namespace ComponentKind

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // Behaviour switch; enable and disable steps fire on a real change of active-and-enabled.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lookups on this component's object; they return handles (see Ref).
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;

    // Routines hosted by this component (they end when the host is destroyed or its object deactivated).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Engine steps.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(Collision&) {}
    virtual void OnCollisionStay(Collision&) {}
    virtual void OnCollisionExit(Collision&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}
    // Animation events reach components by handler name; return true when handled.
    virtual bool OnAnimationEvent(const AnimationEvent&) { return false; }

    // Engine bookkeeping.
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    std::uint64_t creationOrder() const { return creationOrder_; }
    // Components the frame loop never calls (transforms) say so here.
    virtual bool isFrameComponent() const { return true; }
    ComponentKinds kinds() const { return kinds_; }

protected:
    Component() = default;
    void AddKind(ComponentKinds kind) { kinds_ |= kind; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledSeen_ = false;  // the last active-and-enabled state the steps were told about
    std::uint64_t creationOrder_ = 0;
    ComponentKinds kinds_ = 0;
};

namespace detail {
template <class T>
concept HasComponentKind = requires {
    typename T::KindOwner;
    { T::kKind } -> std::convertible_to<ComponentKinds>;
} && std::is_same_v<typename T::KindOwner, std::remove_cv_t<T>>;
}  // namespace detail

// dynamic_cast<T*>(component), by the kind bit where T has one.
template <class T, class C>
    requires std::is_base_of_v<Component, std::remove_cv_t<C>>
T* ComponentCast(C* component) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<Component, U> && detail::HasComponentKind<U>)
        return component && (component->kinds() & U::kKind) ? static_cast<T*>(component) : nullptr;
    else
        return dynamic_cast<T*>(component);
}

// Behaviour is the same as Component here: every component has an enabled switch.
using Behaviour = Component;

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
template <class T>
Ref<T> Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
Ref<T> Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
// Inline: the frame loop asks it of every component, three times a frame.
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !isDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}
}  // namespace engine
