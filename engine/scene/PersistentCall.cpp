#include "engine/scene/PersistentCall.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void PersistentCall::Invoke(const GameObject& caller) const {
    if (!invoke) return;
    Component* receiver = target.get();
    if (!findPath.empty()) {
        auto object = caller.engine().Find(findPath);
        receiver = object && find ? find(*object) : nullptr;
    }
    if (receiver) invoke(*receiver);
}

void Codec<PersistentCall>::Read(const Json& j, PersistentCall& v, BindContext& c) {
    const bool byRef = j.is_object() && j.contains("target");
    const bool byFind = j.is_object() && j.contains("find") && j["find"].is_string();
    if (!j.is_object() || j.size() != 2 || byRef == byFind || !j.contains("call") || !j["call"].is_string())
        c.Fail("expected {\"target\": {\"ref\": \"path\"}, \"call\": \"Type.Method\"} or {\"find\": \"path\", "
               "\"call\": \"Type.Method\"}");
    const std::string name = j["call"].get<std::string>();
    const ComponentRegistry::Call* call = c.registry ? c.registry->FindCall(name) : nullptr;
    if (!call) {
        BindContext::Scope scope(c, "call");
        c.Fail("unknown call \"" + name + "\"");
    }
    v.find = call->find;
    v.invoke = call->invoke;
    if (byFind) {
        v.findPath = j["find"].get<std::string>();
        if (v.findPath.empty()) {
            BindContext::Scope scope(c, "find");
            c.Fail("expected the path of a scene object");
        }
        return;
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
}

}  // namespace engine
