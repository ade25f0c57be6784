#pragma once
// A widget event listener written in scene data: an operation of a component on another object,
//
//     "onClick": [{"target": {"ref": "GameplayManager"}, "call": "GameplayManager2.Bite"}]
//     "onClick": [{"find": "GameplayManager", "call": "GameplayManager2.Bite"}]
//
// "target" is a reference like any other, resolved when the data is built; "find" names a scene object by its
// path from the roots and is looked up each time the event fires, so a template can call into the scene it is
// placed in. The operation must be registered with ComponentRegistry::RegisterCall, and a referenced target must
// carry a component of that type; both are checked with the rest of the data before anything is built. A call
// whose component is gone (or not found) when the event fires does nothing.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

struct PersistentCall {
    Ref<Component> target;
    std::string findPath;  // empty: `target` is the receiver
    std::function<Component*(GameObject&)> find;
    std::function<void(Component&)> invoke;

    // `caller`: the object whose event fires (its engine is searched for `findPath`).
    void Invoke(const GameObject& caller) const;
};

template <>
struct Codec<PersistentCall> {
    static void Read(const Json& j, PersistentCall& v, BindContext& c);
};

}  // namespace engine
