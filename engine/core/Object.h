#pragma once
// Base of every scene object and component, and the weak handle that refers to one.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared between an object and every handle to it; cleared when the object is destroyed.
struct Life {
    Object* object = nullptr;
};
}  // namespace detail

// Thrown when code dereferences a handle whose object is gone.
class DestroyedObjectAccess : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const std::string& name() const = 0;
    std::uint64_t instanceId() const { return id_; }

    // True from the moment Destroy is requested (the object stays usable until the end of the frame).
    bool destroyRequested() const { return destroyRequested_; }
    // True once the object's destroy steps ran; every handle to it then tests false.
    bool isDestroyed() const { return !life_->object; }

    const std::shared_ptr<detail::Life>& life() const { return life_; }

protected:
    friend class Engine;
    void markDestroyRequested() { destroyRequested_ = true; }
    void markDead() { life_->object = nullptr; }

private:
    std::shared_ptr<detail::Life> life_;
    std::uint64_t id_;
    bool destroyRequested_ = false;
};

// Weak handle to an object: tests false once the object is destroyed. "Empty or destroyed" is one test.
//
// A Ref is the only way to hold an object past the current call. Every lookup (GetComponent, FindObjectOfType,
// Find, the game's own lookups) returns one. A raw pointer or reference to an object is good for the call it was
// handed to and no longer: the object may be destroyed and freed at the end of any frame. A Ref made from one is
// only correct while the object is known to be alive in this call (a parameter, `*this`, an object just created):
// the constructor reads the object's life token, which is freed memory once the object is gone. So a pointer
// converts only explicitly; a reference converts implicitly, since a reference is alive for the call it is given
// to (never keep a reference, or make one from a kept pointer, past that call).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // The object must be alive now (see above); null makes an empty handle.
    explicit Ref(T* object) : ptr_(object) {
        if (object) life_ = static_cast<const Object*>(object)->life();
    }
    Ref(T& object) : Ref(&object) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : life_(other.lifeToken()), ptr_(other.rawPointer()) {}

    T* get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }

    // Same object (alive or not); an empty handle equals only an empty one.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(ptr_) == static_cast<const void*>(other.rawPointer()) &&
               life_ == other.lifeToken();
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other && (other != nullptr || !get()); }

    void reset() {
        life_.reset();
        ptr_ = nullptr;
    }

    // Downcast; empty when the object is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    const std::shared_ptr<detail::Life>& lifeToken() const { return life_; }
    T* rawPointer() const { return ptr_; }

private:
    T& checked() const {
        T* p = get();
        if (!p) throw DestroyedObjectAccess("access to an empty or destroyed object");
        return *p;
    }
    std::shared_ptr<detail::Life> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
