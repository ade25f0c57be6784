#pragma once
// A named object in a scene: a transform and a list of components.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Transform;
class Engine;
using SceneId = int;

namespace detail {
bool Alive(const Component& component);
}

class GameObject final : public Object {
public:
    GameObject(Engine& engine, std::string name, SceneId scene);
    ~GameObject() override;

    const std::string& name() const override { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    Transform& transform() const { return *transform_; }
    SceneId scene() const { return scene_; }
    Engine& engine() const { return *engine_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // Adds a component built elsewhere (the scene loader).
    Component& AddComponent(std::unique_ptr<Component> component);

    // Lookups return handles (see Ref): hold them, never the raw pointer, past the current call.
    template <class T>
    Ref<T> GetComponent() const {
        return Ref<T>(findComponent<T>());
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && detail::Alive(*c)) out.emplace_back(t);
        return out;
    }
    // Depth first from this object, children in sibling order; inactive subtrees only when asked.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const GameObject& g) {
            found = g.findComponent<T>();
            return found == nullptr;
        });
        return Ref<T>(found);
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        visit(includeInactive, [&](const GameObject& g) {
            for (auto& c : g.components_)
                if (auto* t = ComponentCast<T>(c.get()); t && detail::Alive(*c)) out.emplace_back(t);
            return true;
        });
        return out;
    }
    // This object first, then its parents.
    template <class T>
    Ref<T> GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> component);
    template <class T>
    T* findComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && detail::Alive(*c)) return t;
        return nullptr;
    }
    // f returns false to stop.
    template <class F>
    bool visit(bool includeInactive, F&& f) const;
    void setSceneRecursive(SceneId scene);

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    SceneId scene_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

namespace engine {
namespace detail {
// Hierarchy steps for the templates above, so that they need no complete Transform.
const std::vector<Transform*>& ChildrenOf(const Transform& t);
const Transform* ParentOf(const Transform& t);
GameObject& ObjectOf(const Transform& t);
}  // namespace detail

template <class F>
bool GameObject::visit(bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!f(*this)) return false;
    for (Transform* child : detail::ChildrenOf(*transform_))
        if (!detail::ObjectOf(*child).visit(includeInactive, f)) return false;
    return true;
}
template <class T>
Ref<T> GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = detail::ParentOf(*t))
        if (T* found = detail::ObjectOf(*t).findComponent<T>()) return Ref<T>(found);
    return {};
}
}  // namespace engine

#include "engine/core/Transform.h"
