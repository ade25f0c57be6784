#pragma once
// Builds object trees from scene and template data. Checking walks the whole document first (component types,
// fields, values, references), so a bad file fails before any object exists. Building creates every object and
// component, then binds all fields, so every reference exists before the caller runs the creation steps.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

// Objects nest at most this many levels deep in a scene or template, instances of templates expanded.
inline constexpr std::size_t MaxObjectDepth = 64;

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, std::string file);

    // A scene document: {"objects": [entry, ...]}. Throws LoadError, also for objects nested deeper than
    // MaxObjectDepth and for a template that instantiates itself.
    void CheckScene(const Json& document);
    // A template document: one object entry.
    void CheckTemplate(const Json& root);

    // Objects in data order (pre-order); no creation step has run yet.
    std::vector<GameObject*> BuildScene(const Json& document, SceneId scene);
    GameObject& BuildTemplate(const TemplateAsset& asset, SceneId scene, Transform* parent,
                              std::vector<GameObject*>& built);

private:
    struct Document;
    struct PendingBind;
    // `depth`: the levels of objects above the entry.
    void checkEntry(const Json& entry, BindContext& c, const Document& doc, std::size_t depth);
    GameObject& createEntry(const Json& entry, Transform* parent, SceneId scene, const Document& doc,
                            std::vector<GameObject*>& built, std::vector<PendingBind>& binds,
                            const std::vector<std::string>& pointer);
    void bindAll(std::vector<PendingBind>& binds);

    Engine& engine_;
    std::string file_;
};

// Instantiates a template; its creation steps run inside the call. The pose is world space.
GameObject& Instantiate(const TemplateRef& asset, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Keeps the template's own local pose under `parent`.
GameObject& Instantiate(const TemplateRef& asset, Transform* parent = nullptr);

}  // namespace engine
