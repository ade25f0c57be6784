#pragma once
// Scenes by name (assets/scenes/<name>.json): single or additive loads, asynchronous loads with an activation
// gate, the scene-loaded event, and the persistent scene of objects that survive loads.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/scene/Binding.h"

namespace engine {

class Engine;

enum class LoadSceneMode { Single, Additive };

struct Scene {
    SceneId id = -1;
    std::string name;
    bool loaded = false;
};

class AsyncOperation {
public:
    float progress() const { return done_ ? 1.f : 0.9f; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    bool done_ = false;
};

class SceneManager {
public:
    static constexpr SceneId kPersistentScene = 0;

    explicit SceneManager(Engine& engine);

    SceneId persistentScene() const { return kPersistentScene; }
    SceneId activeScene() const { return active_; }
    const Scene& GetActiveScene() const;
    const Scene* GetScene(SceneId id) const;
    // "OpenWorld", "scenes/OpenWorld" and "assets/scenes/OpenWorld.json" all name the same scene.
    static std::string NormalizeName(std::string_view nameOrPath);

    // Loads at once. Throws LoadError for a missing or bad scene before anything is replaced.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Reads and checks the scene now; it activates at the start of a later frame once allowed.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void ActivatePending();

    // After the new scene's creation steps, before its start steps.
    Event<const Scene&, LoadSceneMode> sceneLoaded;

private:
    struct Pending {
        std::string name;
        Json document;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        std::int64_t requestFrame;
    };
    Json readChecked(const std::string& name);
    void activate(const std::string& name, const Json& document, LoadSceneMode mode);

    Engine& engine_;
    std::vector<Scene> scenes_;
    SceneId active_ = 1;
    SceneId nextId_ = 2;
    std::vector<Pending> pending_;
};

}  // namespace engine
