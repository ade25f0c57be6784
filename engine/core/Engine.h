#pragma once
// The runtime: owns every scene object, runs the frame loop and holds the platform services.
//
// One frame (Step), in this order:
//   1. clocks advance: frame count, real time, game delta = min(real delta, 1/3 s) x time scale; the SDK ticks;
//   2. finished asynchronous scene loads activate when allowed;
//   3. pending start steps, in creation order (also for components made since the last frame);
//   4. fixed steps while the accumulator holds 0.02 s of game time (none at time scale 0), each: FixedUpdate,
//      routines waiting for the fixed step, the physics simulation, then trigger and collision events;
//   5. input: pointer, keys, UI event dispatch, touch joystick (the systems' ProcessInput);
//   6. Update, in creation order;
//   7. tweens and delayed calls advance, in creation order;
//   8. routines resume, in the order they were started;
//   9. animators advance and send their animation events;
//  10. LateUpdate, in creation order;
//  11. camera matrices, and drawing where a display backend exists;
//  12. end of frame: routines waiting for it, deferred destruction (destroy steps, then the memory), the preference
//      store saved when it changed, this frame's input cleared.
// Update, LateUpdate and FixedUpdate run only for started components whose object is active and which are enabled.
//
// A component's lifecycle:
//   - made (AddComponent, a scene load or Instantiate): Awake runs once its object is active in the hierarchy (at
//     once for AddComponent; for a scene or template, after everything in it exists, in data order); then
//     OnEnable if it is enabled;
//   - Start runs once, before its first Update (step 3), while it is active and enabled;
//   - OnEnable and OnDisable run on every real change of active-and-enabled; deactivating the object also ends
//     the routines hosted on its components (disabling only the component does not);
//   - Destroy(object or component): from the call on, what goes is marked destroy-requested (lookups skip it) and
//     none of its routines resumes; at the end of the frame (or after `delay` seconds of game time) OnDisable
//     (when it was enabled) and OnDestroy (when it was awoken) run, children before their parent, its tweens
//     end, every Ref to it tests false, and its memory goes. DestroyImmediate runs those steps at once.
//   - OnApplicationPause, OnApplicationFocus and OnApplicationQuit go to every awoken component of active objects.
// Every call into game code goes through CallGuarded (Errors.h): a FatalError leaves Step, any other exception is
// logged with its place and the frame goes on.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

class RoutineScheduler;
class TweenScheduler;
class SceneManager;
class AssetDatabase;
class ComponentRegistry;
class PreferenceStore;
class Random;
class Input;
class Sdk;
class DisplayBackend;

// A platform system that takes part in the frame (physics, animation, UI and so on).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedSimulate(double /*dt*/) {}  // after fixed updates and fixed-step routines
    virtual void FixedEvents() {}                // trigger and collision events
    virtual void ProcessInput() {}
    virtual void Animate(double /*dt*/) {}
    virtual void Render() {}
    virtual void ObjectDestroyed(GameObject&) {}
    // A component destroyed on its own (its object stays), after it is marked destroyed.
    virtual void ComponentDestroyed(Component&) {}
    virtual void ActiveChanged(GameObject&) {}
};

struct EngineOptions {
    std::filesystem::path assetsFolder;           // empty: the build's assets folder
    std::optional<std::filesystem::path> dataFolder;  // empty: memory-only preferences
    std::uint64_t seed = 0;
    std::optional<std::filesystem::path> remoteConfigFile;
    double sdkInitDelay = 0.25;                    // real seconds until the SDK reports
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this thread (the most recently constructed one still alive).
    static Engine& Current();
    static Engine* TryCurrent();

    // Objects.
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    GameObject& CreateGameObjectInScene(std::string name, SceneId scene, Transform* parent = nullptr);
    // Deferred to the end of the frame (or after `delay` seconds of game time). Children go with their parent.
    void Destroy(Object& object, float delay = 0.f);
    // Runs the destroy steps now; every handle tests false at once, memory goes at the end of the frame.
    void DestroyImmediate(GameObject& object);
    void DontDestroyOnLoad(GameObject& object);

    // Lookups return handles (see Ref): hold them, never the raw pointer, past the current call.
    template <class T>
    Ref<T> FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachComponent(includeInactive, [&](Component& c) {
            found = ComponentCast<T>(&c);
            return found == nullptr;
        });
        return Ref<T>(found);
    }
    template <class T>
    std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        forEachComponent(includeInactive, [&](Component& c) {
            if (auto* t = ComponentCast<T>(&c)) out.emplace_back(t);
            return true;
        });
        return out;
    }
    // First root object with this name, or a path "Root/Child"; active objects only unless asked.
    Ref<GameObject> Find(std::string_view path, bool includeInactive = false) const;
    std::vector<Ref<GameObject>> RootObjects(std::optional<SceneId> scene = std::nullopt) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // Frames.
    void Step(double realDelta = 1.0 / 60.0);
    void RunFrames(int count, double realDelta = 1.0 / 60.0);
    void RunSeconds(double seconds, double realDelta = 1.0 / 60.0);  // whole frames of real time

    // Application events: sent to every awoken component of active objects.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();  // the quit steps, then a preference flush
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    RoutineScheduler& routines() { return *routines_; }
    TweenScheduler& tweens() { return *tweens_; }
    SceneManager& scenes() { return *scenes_; }
    AssetDatabase& assets() { return *assets_; }
    ComponentRegistry& registry() { return *registry_; }
    LayerTable& layers() { return layers_; }
    const LayerTable& layers() const { return layers_; }
    PreferenceStore& prefs() { return *prefs_; }
    Random& random() { return *random_; }
    Input& input() { return *input_; }
    Sdk& sdk() { return *sdk_; }
    // The display the frame loop feeds input from and draws to; null (the default) runs headless. Not owned:
    // the caller keeps it alive while it is set.
    void SetDisplay(DisplayBackend* display) { display_ = display; }
    DisplayBackend* display() const { return display_; }
    const EngineOptions& options() const { return options_; }

    // The transforms with colliders whose world pose (or layer) may have changed since the physics world last
    // took the transforms. A change marks the transform and everything below it once a round; the marked ones
    // that have colliders are listed (an entry may repeat). The physics world takes the list and starts the
    // next round.
    struct ChangedTransforms {
        std::uint32_t round = 1;
        std::vector<Ref<Transform>> followed;
    };
    ChangedTransforms& changedTransforms() { return changedTransforms_; }
    // Counts the changes of which components exist where: a component added or gone, a parent changed. What
    // caches the results of component lookups along the hierarchy compares.
    std::uint64_t structureStamp() const { return structureStamp_; }
    void StructureChanged() { ++structureStamp_; }
    // The same for narrower questions: a component of one of `kinds` (see ComponentKind) added or gone; a
    // parent changed. Each counts a subset of the structure changes.
    std::uint64_t kindStamp(ComponentKinds kinds) const {
        std::uint64_t sum = 0;
        for (std::size_t bit = 0; bit < kindStamps_.size(); ++bit)
            if (kinds & (ComponentKinds(1) << bit)) sum += kindStamps_[bit];
        return sum;
    }
    std::uint64_t hierarchyStamp() const { return hierarchyStamp_; }
    void HierarchyChanged() {
        ++hierarchyStamp_;
        StructureChanged();
    }

    // The system of type T, made on first use. Each system is found by its exact type first (a pointer compare),
    // then as a base of one already made.
    template <class T>
    T& system() {
        for (std::size_t i = 0; i < systemTypes_.size(); ++i)
            if (systemTypes_[i] == &typeid(T)) return static_cast<T&>(*systems_[i]);
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        systems_.push_back(std::move(owned));
        systemTypes_.push_back(&typeid(T));
        return ref;
    }

    // Object lifecycle, used by GameObject and the scene loader.
    void RegisterComponent(Component& component);
    void RefreshActive(GameObject& object);  // after activeSelf, parent or enabled changes
    void RefreshEnabled(Component& component);
    // While a scene or template is being built no creation step runs; FinishConstruction runs them in order.
    void BeginConstruction();
    void FinishConstruction(const std::vector<GameObject*>& builtInOrder);
    bool constructing() const { return constructionDepth_ > 0; }
    // Frees built objects without running any step (a failed load).
    void DiscardUnstarted(const std::vector<GameObject*>& built);

private:
    template <class F>
    void forEachComponent(bool includeInactive, F&& f) const {
        for (auto& o : objects_) {
            if (o->isDestroyed() || o->destroyRequested()) continue;
            if (!includeInactive && !o->activeInHierarchy()) continue;
            for (auto& c : o->components_) {
                if (c->isDestroyed()) continue;
                if (!includeInactive && !c->enabled()) continue;
                if (!f(*c)) return;
            }
        }
    }
    void awakeAndEnable(GameObject& object, bool parentActive);
    void applyActive(GameObject& object, bool parentActive);
    void runStarts();
    void runFixedSteps();
    void runUpdates(bool late);
    void processDestroyQueue();
    void requestDestroy(Object& object);
    void destroyNow(Object& object);
    void destroyObjectSteps(GameObject& object);
    void freeDead();
    void componentsChanged(const Component& component);  // a component added or gone
    template <class F>
    void sendToAwokenComponents(F&& step);

    EngineOptions options_;
    Clock clock_;
    LayerTable layers_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> frameComponents_;  // creation order
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> startBatch_;  // runStarts' working list
    struct PendingDestroy {
        std::shared_ptr<detail::Life> life;
        Object* object;
        double atTime;
    };
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<GameObject*> lostComponents_;  // objects whose components were destroyed without them
    std::vector<PendingDestroy> dueDestroys_;  // processDestroyQueue's working list, kept between frames
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<const std::type_info*> systemTypes_;  // the exact type of each of systems_
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TweenScheduler> tweens_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Sdk> sdk_;
    DisplayBackend* display_ = nullptr;
    ChangedTransforms changedTransforms_;
    std::uint64_t structureStamp_ = 0;
    std::uint64_t hierarchyStamp_ = 0;
    std::array<std::uint64_t, ComponentKind::Count> kindStamps_{};  // by ComponentKind bit
    std::uint64_t nextCreationOrder_ = 0;
    int constructionDepth_ = 0;
    bool quitRequested_ = false;
    bool deadPending_ = false;
    bool tearingDown_ = false;
};

// Shorthands for game code.
inline void Destroy(Object& object, float delay = 0.f) { Engine::Current().Destroy(object, delay); }
template <class T>
void Destroy(const Ref<T>& ref, float delay = 0.f) {
    if (ref) Engine::Current().Destroy(*ref, delay);
}
template <class T>
Ref<T> FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
