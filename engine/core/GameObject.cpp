#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace engine {

namespace detail {
bool Alive(const Component& component) { return !component.isDestroyed(); }
const std::vector<Transform*>& ChildrenOf(const Transform& t) { return t.children(); }
const Transform* ParentOf(const Transform& t) { return t.parent(); }
GameObject& ObjectOf(const Transform& t) { return t.gameObject(); }
}  // namespace detail

GameObject::GameObject(Engine& engine, std::string name, SceneId scene)
    : engine_(&engine), name_(std::move(name)), scene_(scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    attach(std::move(t));
}

GameObject::~GameObject() {
    // Components go before the object; mark them gone so no handle reaches them meanwhile.
    for (auto& c : components_) c->markDead();
    components_.clear();
}

void GameObject::setLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    transform_->Changed();  // the physics world filters colliders by layer
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    engine_->RefreshActive(*this);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    attach(std::move(component));
    return ref;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    engine_->RegisterComponent(ref);
}

void GameObject::setSceneRecursive(SceneId scene) {
    scene_ = scene;
    for (Transform* child : transform_->children()) child->gameObject().setSceneRecursive(scene);
}

}  // namespace engine
