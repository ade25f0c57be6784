#pragma once
// A widget event listener written in scene data: an operation of a component on a referenced object,
//
//     "onClick": [{"target": {"ref": "GameplayManager"}, "call": "GameplayManager2.Bite"}]
//
// The operation must be registered with ComponentRegistry::RegisterCall and the referenced object must carry a
// component of that type; both are checked with the rest of the scene before anything is built. A call whose
// component is gone by the time the event fires does nothing.

#include <functional>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

namespace engine {

struct PersistentCall {
    Ref<Component> target;
    std::function<void(Component&)> invoke;

    void Invoke() const {
        if (Component* component = target.get(); component && invoke) invoke(*component);
    }
};

template <>
struct Codec<PersistentCall> {
    static void Read(const Json& j, PersistentCall& v, BindContext& c);
};

}  // namespace engine
