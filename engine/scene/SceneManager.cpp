#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    scenes_.push_back(Scene{kPersistentScene, "DontDestroyOnLoad", true});
    scenes_.push_back(Scene{1, "Untitled", true});
}

const Scene& SceneManager::GetActiveScene() const { return *GetScene(active_); }

const Scene* SceneManager::GetScene(SceneId id) const {
    for (auto& s : scenes_)
        if (s.id == id) return &s;
    return nullptr;
}

std::string SceneManager::NormalizeName(std::string_view name) {
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    if (name.size() > 5 && name.substr(name.size() - 5) == ".json") name = name.substr(0, name.size() - 5);
    return std::string(name);
}

Json SceneManager::readChecked(const std::string& name) {
    if (!AssetDatabase::ValidId(name)) throw LoadError("scene \"" + name + "\" is not a valid scene name");
    std::string relative = "scenes/" + name + ".json";
    Json document = engine_.assets().ReadJson(relative);
    SceneBuilder(engine_, (engine_.assets().folder() / relative).string()).CheckScene(document);
    return document;
}

void SceneManager::LoadScene(std::string_view nameOrPath, LoadSceneMode mode) {
    std::string name = NormalizeName(nameOrPath);
    Json document = readChecked(name);
    activate(name, document, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode) {
    std::string name = NormalizeName(nameOrPath);
    Json document = readChecked(name);
    auto op = std::make_shared<AsyncOperation>();
    pending_.push_back(Pending{name, std::move(document), mode, op, engine_.clock().frameCount});
    return op;
}

void SceneManager::ActivatePending() {
    // In request order; a held-back load also holds back the ones behind it.
    while (!pending_.empty()) {
        Pending& p = pending_.front();
        if (!p.op->allowSceneActivation || p.requestFrame >= engine_.clock().frameCount) return;
        Pending taken = std::move(p);
        pending_.erase(pending_.begin());
        activate(taken.name, taken.document, taken.mode);
        taken.op->done_ = true;
    }
}

void SceneManager::activate(const std::string& name, const Json& document, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        for (const auto& root : engine_.RootObjects())
            if (root->scene() != kPersistentScene) engine_.DestroyImmediate(*root);
        scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(),
                                     [](const Scene& s) { return s.id != kPersistentScene; }),
                      scenes_.end());
    }
    Scene scene{nextId_++, name, true};
    scenes_.push_back(scene);
    if (mode == LoadSceneMode::Single) active_ = scene.id;
    std::string file = (engine_.assets().folder() / ("scenes/" + name + ".json")).string();
    std::vector<GameObject*> built;
    engine_.BeginConstruction();
    try {
        built = SceneBuilder(engine_, file).BuildScene(document, scene.id);
    } catch (...) {
        engine_.FinishConstruction({});
        throw;
    }
    engine_.FinishConstruction(built);
    sceneLoaded.Invoke(scene, mode);
}

}  // namespace engine
