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
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object) {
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
