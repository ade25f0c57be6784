#pragma once
// Builds object trees from scene and template data. Checking walks the whole document first (component types,
// fields, values, references), so a bad file fails before any object exists. Building creates every object and
// component, then binds all fields, so every reference exists before the caller runs the creation steps.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Binding.h"

namespace engine {

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, std::string file);

    // A scene document: {"objects": [entry, ...]}. Throws LoadError.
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
    void checkEntry(const Json& entry, BindContext& c, const Document& doc);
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
