#pragma once
// Component types by name, with their field tables, for the scene loader.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/Binding.h"

namespace engine {

class ComponentRegistry {
public:
    template <class T>
        requires std::is_base_of_v<Component, T>
    void Register(std::string typeName) {
        Entry e;
        e.name = typeName;
        e.type = std::type_index(typeid(T));
        e.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        e.bind = [](const Json& fields, Component* target, BindContext& c) {
            if constexpr (Describable<T>) {
                FieldsOf<T>().Read(fields, static_cast<T*>(target), c, {"type", "enabled"});
            } else {
                for (auto it = fields.begin(); it != fields.end(); ++it)
                    if (it.key() != "type" && it.key() != "enabled") {
                        BindContext::Scope scope(c, it.key());
                        c.Fail("unknown field \"" + it.key() + "\"");
                    }
            }
        };
        names_[e.type] = typeName;
        entries_[std::move(typeName)] = std::move(e);
    }

    // A parameterless operation of a component type that scene data may bind to a widget event, named
    // "<Type>.<Method>" in the data.
    template <class T>
        requires std::is_base_of_v<Component, T>
    void RegisterCall(const std::string& typeName, const std::string& method, void (T::*fn)()) {
        Call call;
        call.isT = [](const Component& comp) { return dynamic_cast<const T*>(&comp) != nullptr; };
        call.find = [](GameObject& object) -> Component* { return object.GetComponent<T>().get(); };
        call.invoke = [fn](Component& comp) { (static_cast<T&>(comp).*fn)(); };
        calls_[typeName + "." + method] = std::move(call);
    }

    struct Call {
        std::function<bool(const Component&)> isT;
        std::function<Component*(GameObject&)> find;
        std::function<void(Component&)> invoke;
    };
    // Null for a name nobody registered.
    const Call* FindCall(std::string_view name) const {
        auto it = calls_.find(name);
        return it == calls_.end() ? nullptr : &it->second;
    }

    bool Has(std::string_view typeName) const { return entries_.find(typeName) != entries_.end(); }
    // Null for an unknown type.
    std::unique_ptr<Component> Create(std::string_view typeName) const;
    // Binds the members of a component entry (all but "type" and "enabled"); a null target only checks.
    void Bind(std::string_view typeName, const Json& fields, Component* target, BindContext& c) const;
    // The registered name of a component's type, or empty.
    std::string_view NameOf(const Component& component) const;

private:
    struct Entry {
        std::string name;
        std::type_index type{typeid(void)};
        std::function<std::unique_ptr<Component>()> create;
        std::function<void(const Json&, Component*, BindContext&)> bind;
    };
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<std::type_index, std::string> names_;
    std::map<std::string, Call, std::less<>> calls_;
};

// Registers the engine's own component types; the Engine constructor calls it.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
