#include "engine/scene/ComponentRegistry.h"

namespace engine {

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
    auto it = entries_.find(typeName);
    return it == entries_.end() ? nullptr : it->second.create();
}

void ComponentRegistry::Bind(std::string_view typeName, const Json& fields, Component* target, BindContext& c) const {
    auto it = entries_.find(typeName);
    if (it == entries_.end()) c.Fail("unknown component type \"" + std::string(typeName) + "\"");
    it->second.bind(fields, target, c);
}

std::string_view ComponentRegistry::NameOf(const Component& component) const {
    auto it = names_.find(std::type_index(typeid(component)));
    return it == names_.end() ? std::string_view{} : std::string_view(it->second);
}

}  // namespace engine
