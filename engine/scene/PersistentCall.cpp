#include "engine/scene/PersistentCall.h"

#include <string>

#include "engine/scene/ComponentRegistry.h"

namespace engine {

void Codec<PersistentCall>::Read(const Json& j, PersistentCall& v, BindContext& c) {
    if (!j.is_object() || j.size() != 2 || !j.contains("target") || !j.contains("call") || !j["call"].is_string())
        c.Fail("expected {\"target\": {\"ref\": \"path\"}, \"call\": \"Type.Method\"}");
    const std::string name = j["call"].get<std::string>();
    const ComponentRegistry::Call* call = c.registry ? c.registry->FindCall(name) : nullptr;
    if (!call) {
        BindContext::Scope scope(c, "call");
        c.Fail("unknown call \"" + name + "\"");
    }
    BindContext::Scope scope(c, "target");
    const Json* entry = nullptr;
    GameObject* object = detail::ResolveRef(j["target"], c, &entry);
    if (c.checkOnly) {
        if (!entry) c.Fail("a call needs a target");
        if (!detail::EntryHasComponent(*entry, c, call->isT))
            c.Fail("the referenced object has no component for \"" + name + "\"");
        return;
    }
    if (!object) c.Fail("a call needs a target");
    Component* component = call->find(*object);
    if (!component) c.Fail("the referenced object has no component for \"" + name + "\"");
    v.target = Ref<Component>(component);
    v.invoke = call->invoke;
}

}  // namespace engine
