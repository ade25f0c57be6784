/*
 * Drives the frame and the life of scene objects. Step advances the clocks, then hands control in
 * a fixed order to game code, systems, tweens and routines, and ends with the destroy queue. Flags
 * such as awoken_, enabledSeen_ and started_ are set before the matching call into game code, so a
 * step that re-enters the engine does not repeat it. Destruction first marks things dead and
 * freeDead releases them afterwards, which keeps the raw pointers in the working lists usable
 * during a pass.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Display.h"
#include "engine/core/Errors.h"
#include "engine/input/Input.h"
#include "engine/packages/Tween.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/FileIO.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"

namespace engine {
namespace {
// Engines alive on this thread, oldest first; the newest one is current.
thread_local std::vector<Engine*> alive;
// Absorbs rounding in the accumulator. At 1/60 s a frame, the sixth frame brings it to 0.02 on
// paper but possibly a hair below in doubles; without the tolerance that fixed step would slip a
// frame.
constexpr double kFixedEpsilon = 1e-9;
}  // namespace

// The list is thread_local, so an engine made on another thread does not count here and the call
// throws.
Engine& Engine::Current() {
    if (alive.empty()) throw std::logic_error("no engine is running");
    return *alive.back();
}
Engine* Engine::TryCurrent() { return alive.empty() ? nullptr : alive.back(); }

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    // Comes first, so Current() already returns this engine while its services are being built
    // below.
    alive.push_back(this);
    if (options_.assetsFolder.empty()) options_.assetsFolder = PACKHUNT_ASSETS_DIR;
    routines_ = std::make_unique<RoutineScheduler>();
    tweens_ = std::make_unique<TweenScheduler>();
    registry_ = std::make_unique<ComponentRegistry>();
    RegisterEngineComponents(*registry_);
    assets_ = std::make_unique<AssetDatabase>(*this, options_.assetsFolder);
    scenes_ = std::make_unique<SceneManager>(*this);
    if (options_.dataFolder) {
        // Temporaries of writes that a crash or a kill interrupted: the files themselves are whole.
        for (const auto& stale : RemoveStaleTemporaries(*options_.dataFolder))
            Log::Info("removed " + stale.string() + ", left by an interrupted save");
    }
    prefs_ = options_.dataFolder ? std::make_unique<PreferenceStore>(*options_.dataFolder / "prefs.json")
                                 : std::make_unique<PreferenceStore>();
    random_ = std::make_unique<Random>(options_.seed);
    input_ = std::make_unique<Input>();
    sdk_ = std::make_unique<Sdk>(*this, options_.remoteConfigFile, options_.sdkInitDelay);
}

Engine::~Engine() {
    tearingDown_ = true;
    // This engine is current while it tears down, whatever was made after it.
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    // Moved to the back so Current() finds this engine during the destroy steps; the pop_back at
    // the end takes it off again.
    alive.push_back(this);
    tweens_->KillAll();
    routines_->StopEverything();
    // Roots first; each takes its children with it, children's steps first.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (!o.isDestroyed() && !o.transform().parent()) {
            try {
                // A FatalError passes through CallGuarded, and an exception leaving a destructor
                // would end the program, so it is swallowed and the next root gets its turn.
                destroyNow(o);
            } catch (...) {
            }
        }
    }
    systemTypes_.clear();  // lookups from the systems' destructors take the slow path
    // Systems go before the objects, so their destructors run while the objects still exist.
    systems_.clear();
    objects_.clear();
    // Ends routines that were started after the first call, for example by an OnDestroy.
    routines_->StopEverything();
    alive.pop_back();
}

GameObject& Engine::CreateGameObject(std::string name, Transform* parent) {
    return CreateGameObjectInScene(std::move(name), parent ? parent->gameObject().scene() : scenes_->activeScene(),
                                   parent);
}

// `scene` decides only for a root: with a parent, the parent's scene replaces it below.
GameObject& Engine::CreateGameObjectInScene(std::string name, SceneId scene, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name), scene);
    GameObject& object = *owned;
    objects_.push_back(std::move(owned));
    if (parent) {
        object.transform_->parent_ = parent;
        parent->children_.push_back(object.transform_);
        object.scene_ = parent->gameObject().scene();
        object.transform_->Changed();  // below a parent marked this round, it is marked too
    }
    // Set directly rather than through applyActive, since no component added by a caller exists
    // yet that would need a step.
    object.activeInHierarchy_ = object.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    // The transform was registered before the object had a parent; components added later run their steps.
    return object;
}

// Adds the component to the books and, outside construction, wakes it at once. On an inactive
// object Awake waits for applyActive; during construction it waits for FinishConstruction. The
// kind bits must be set by now, because componentsChanged reads them.
void Engine::RegisterComponent(Component& component) {
    component.creationOrder_ = ++nextCreationOrder_;
    componentsChanged(component);
    // Appending right after the order number is given keeps this list in creation order without a
    // sort.
    if (component.isFrameComponent()) frameComponents_.push_back(&component);
    if (!constructing()) {
        GameObject& o = component.gameObject();
        if (o.activeInHierarchy()) {
            // Set before the call, so an Awake that switches its object off and on does not run a
            // second time; one that throws is not retried either.
            component.awoken_ = true;
            CallGuarded(component.name(), [&] { component.Awake(); });
            // A component that disabled itself in Awake matches enabledSeen_ (false) here and gets
            // neither OnEnable nor OnDisable.
            RefreshEnabled(component);
        }
    }
}

// Compares the present state with the last one reported, so calling it again without a change does
// nothing. Before Awake it does nothing at all, which keeps OnEnable after Awake.
void Engine::RefreshEnabled(Component& c) {
    if (!c.awoken_ || c.isDestroyed()) return;
    bool now = c.isActiveAndEnabled();
    if (now == c.enabledSeen_) return;
    c.enabledSeen_ = now;
    if (now) {
        CallGuarded(c.name(), [&] { c.OnEnable(); });
        // startQueued_ keeps a component that is switched off and on again before its Start from
        // being listed twice. If it is off when its batch runs, runStarts clears the flag and the
        // next enabling queues it again.
        if (!c.started_ && !c.startQueued_ && c.isFrameComponent()) {
            c.startQueued_ = true;
            pendingStarts_.push_back(&c);
        }
    } else {
        CallGuarded(c.name(), [&] { c.OnDisable(); });
    }
}

void Engine::RefreshActive(GameObject& object) {
    Transform* parent = object.transform().parent();
    applyActive(object, !parent || parent->gameObject().activeInHierarchy());
}

// Carries the active state down the tree: an object is active when its own switch and its parent's
// state both are, so a child with activeSelf_ false stays inactive under an active parent. During
// construction only the flags change and no step runs.
void Engine::applyActive(GameObject& object, bool parentActive) {
    if (object.isDestroyed()) return;
    bool now = object.activeSelf_ && parentActive;
    bool changed = now != object.activeInHierarchy_;
    object.activeInHierarchy_ = now;
    if (changed && !constructing()) {
        // Routines end before any OnDisable runs, so one that OnDisable starts is not ended by
        // this loop.
        if (!now)
            for (auto& c : object.components_) routines_->StopAll(*c);
        for (std::size_t i = 0; i < object.components_.size(); ++i) {
            Component& c = *object.components_[i];
            // activeInHierarchy_ is read again for each component because the Awake of an earlier
            // one may have deactivated the object.
            if (now && !c.awoken_ && object.activeInHierarchy_) {
                c.awoken_ = true;
                CallGuarded(c.name(), [&] { c.Awake(); });
            }
            RefreshEnabled(c);
        }
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->ActiveChanged(object);
    }
    // Children see the state as it is after this object's steps.
    auto children = object.transform().children();
    for (Transform* child : children) applyActive(child->gameObject(), object.activeInHierarchy_);
}

// Constructions nest. With two open, the inner FinishConstruction lowers the depth from 2 to 1 and
// returns; the outer one brings it to 0 and runs the steps.
void Engine::BeginConstruction() { ++constructionDepth_; }

void Engine::FinishConstruction(const std::vector<GameObject*>& builtInOrder) {
    --constructionDepth_;
    if (constructing()) return;  // an outer construction runs the steps for everything
    // The flags are settled for all objects before any Awake, so game code sees the whole tree's
    // state. Parents must come before their children in the list, since a child reads its parent's
    // result.
    for (GameObject* o : builtInOrder) {
        Transform* parent = o->transform().parent();
        o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    }
    for (GameObject* o : builtInOrder) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // An earlier Awake may have activated this object, and so woken the component through
            // applyActive, or deactivated or destroyed it; all are checked anew.
            if (c.awoken_ || c.isDestroyed() || !o->activeInHierarchy()) continue;
            c.awoken_ = true;
            CallGuarded(c.name(), [&] { c.Awake(); });
            RefreshEnabled(c);
        }
    }
}

void Engine::DiscardUnstarted(const std::vector<GameObject*>& built) {
    for (GameObject* o : built) {
        // Detached first, so a parent outside the built set does not keep a pointer to freed
        // memory.
        o->transform().detachFromParent();
        // OnDisable and OnDestroy are left out because these components were not awoken.
        for (auto& c : o->components_) {
            c->markDead();
            componentsChanged(*c);
        }
        o->markDead();
    }
    StructureChanged();
    deadPending_ = true;
    freeDead();
}

void Engine::Destroy(Object& object, float delay) {
    if (object.isDestroyed()) return;
    // Written as a negation so that NaN counts as no delay. With a positive delay nothing is
    // marked yet, and the object keeps running until its time comes.
    if (!(delay > 0.f)) requestDestroy(object);
    // In game time: a call at 10 s with delay 2 is due at the end of the first frame whose clock
    // reaches 12, and a time scale of 0 holds it back.
    destroyQueue_.push_back({object.life(), &object, clock_.time + std::max(0.0, double(delay))});
}

// One rule for an object and a component: from the Destroy call on, what goes with it is marked, and none of its
// routines resumes again (the current step of a routine that destroys its own host finishes first).
void Engine::requestDestroy(Object& object) {
    object.markDestroyRequested();
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        for (auto& c : go->components_)
            if (!ComponentCast<Transform>(c.get())) requestDestroy(*c);
        // Children need marks of their own, because forEachComponent checks the object it visits
        // and not its parents.
        for (Transform* child : go->transform().children())
            if (!child->isDestroyed()) requestDestroy(child->gameObject());
    } else if (auto* c = dynamic_cast<Component*>(&object); c && !ComponentCast<Transform>(c)) {
        routines_->StopAll(*c);
    }
}

void Engine::DestroyImmediate(GameObject& object) {
    if (object.isDestroyed()) return;
    destroyNow(object);
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    if (object.transform().parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects: " + object.transform().path());
        return;
    }
    // Works by moving the object to the persistent scene, not by a flag on it.
    object.setSceneRecursive(scenes_->persistentScene());
}

// Runs the steps for a whole subtree, children first. Components are marked dead only after all of
// this object's OnDisable and OnDestroy calls, so those can still reach their siblings.
void Engine::destroyObjectSteps(GameObject& object) {
    auto children = object.transform().children();
    for (Transform* child : children)
        if (!child->isDestroyed()) destroyObjectSteps(child->gameObject());
    for (auto& c : object.components_) routines_->StopAll(*c);
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.isDestroyed()) continue;
        // Tests what was reported, not the enabled switch, so OnDisable pairs with an earlier
        // OnEnable. Clearing the flag first keeps a setEnabled(false) inside OnDisable from
        // calling it again.
        if (c.enabledSeen_) {
            c.enabledSeen_ = false;
            CallGuarded(c.name(), [&] { c.OnDisable(); });
        }
        if (c.awoken_) CallGuarded(c.name(), [&] { c.OnDestroy(); });
    }
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->ObjectDestroyed(object);
    tweens_->KillFor(object);
    for (auto& c : object.components_) {
        tweens_->KillFor(*c);
        c->markDead();
        componentsChanged(*c);
    }
    object.markDead();
    StructureChanged();
}

void Engine::destroyNow(Object& object) {
    if (object.isDestroyed()) return;
    object.markDestroyRequested();
    deadPending_ = true;
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        destroyObjectSteps(*go);
        // Detached after the steps, which can therefore still see the parent. Objects below stay
        // attached, as the whole subtree is dead.
        go->transform().detachFromParent();
        return;
    }
    auto* c = dynamic_cast<Component*>(&object);
    if (!c) return;
    if (ComponentCast<Transform>(c)) {
        Log::Warning("a transform cannot be destroyed on its own: " + c->name());
        return;
    }
    routines_->StopAll(*c);
    if (c->enabledSeen_) {
        c->enabledSeen_ = false;
        CallGuarded(c->name(), [&] { c->OnDisable(); });
    }
    if (c->awoken_) CallGuarded(c->name(), [&] { c->OnDestroy(); });
    tweens_->KillFor(*c);
    c->markDead();
    // The object lives on with a dead entry in its list; freeDead uses this note to find and
    // remove it.
    lostComponents_.push_back(&c->gameObject());
    componentsChanged(*c);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->ComponentDestroyed(*c);
}

void Engine::componentsChanged(const Component& component) {
    StructureChanged();
    // One component may raise several stamps: kinds with bits 0 and 4 raises both, and a kindStamp
    // over the two grows by 2. The value serves to detect a change, not to count components.
    for (std::size_t bit = 0; bit < kindStamps_.size(); ++bit)
        if (component.kinds() & (ComponentKinds(1) << bit)) ++kindStamps_[bit];
}

void Engine::processDestroyQueue() {
    // Repeats while a pass destroyed something, so objects that an OnDestroy hands to Destroy
    // without delay still go this frame.
    for (bool progress = true; progress;) {
        progress = false;
        // The due ones (and those already gone) leave the queue in order; the rest keep theirs. Destroy steps
        // may queue more, so the due ones are taken out first.
        std::vector<PendingDestroy>& due = dueDestroys_;
        due.clear();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
            PendingDestroy& p = destroyQueue_[i];
            // The shared life record outlasts its object, so it is asked before the raw pointer is
            // used. For due, later, due, later, the entries at 1 and 3 move to 0 and 1, and the
            // queue shrinks to 2.
            if (!(p.life->object && p.atTime > clock_.time))
                due.push_back(std::move(p));
            else if (kept++ != i)
                destroyQueue_[kept - 1] = std::move(p);
        }
        destroyQueue_.resize(kept);
        for (std::size_t i = 0; i < due.size(); ++i)
            if (due[i].life->object) {
                destroyNow(*due[i].object);
                progress = true;
            }
        due.clear();
    }
    freeDead();
}

void Engine::freeDead() {
    if (!deadPending_) return;
    deadPending_ = false;
    auto dead = [](const Component* c) { return c->isDestroyed(); };
    // The raw pointer lists are cleaned before objects_ releases the memory, because the test
    // reads the component itself.
    frameComponents_.erase(std::remove_if(frameComponents_.begin(), frameComponents_.end(), dead),
                           frameComponents_.end());
    pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(), dead), pendingStarts_.end());
    // Only objects that lost a component keep dead ones in their lists (the others go whole).
    for (GameObject* o : lostComponents_) {
        if (o->isDestroyed()) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return c->isDestroyed(); }), cs.end());
    }
    lostComponents_.clear();
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& o) { return o->isDestroyed(); }),
                   objects_.end());
}

// "/Root/A/B" gives the root name "Root" and the rest "A/B". When one root of that name lacks the
// path, or the match is inactive and those were not asked for, the search goes on to the next.
Ref<GameObject> Engine::Find(std::string_view path, bool includeInactive) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& o : objects_) {
        if (o->isDestroyed() || o->transform().parent() || o->name() != rootName) continue;
        auto t = o->transform().Find(rest);
        if (t && (includeInactive || t->gameObject().activeInHierarchy())) return Ref<GameObject>(t->gameObject());
    }
    return {};
}

// Inactive roots are included; without a scene, the roots of all scenes are returned.
std::vector<Ref<GameObject>> Engine::RootObjects(std::optional<SceneId> scene) const {
    std::vector<Ref<GameObject>> out;
    for (auto& o : objects_)
        if (!o->isDestroyed() && !o->transform().parent() && (!scene || o->scene() == *scene)) out.emplace_back(o.get());
    return out;
}

void Engine::runStarts() {
    // A Start may create or enable components; these form another batch and still start in this
    // frame.
    while (!pendingStarts_.empty()) {
        // The batch's list and the pending one trade storage, so that neither allocates once grown.
        std::vector<Component*>& batch = startBatch_;
        batch.swap(pendingStarts_);
        pendingStarts_.clear();
        // The queue is in the order of enabling: if component 7 was enabled before component 3,
        // the sort still starts 3 first.
        std::sort(batch.begin(), batch.end(),  // creation orders are unique: the order is stable
                         [](const Component* a, const Component* b) { return a->creationOrder_ < b->creationOrder_; });
        for (Component* c : batch) {
            if (c->isDestroyed()) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            CallGuarded(c->name(), [&] { c->Start(); });
        }
        batch.clear();
    }
}

void Engine::runUpdates(bool late) {
    // Goes by index since Update may add components and reallocate the list. The new ones are
    // visited but skipped, as started_ is not set before the next runStarts.
    for (std::size_t i = 0; i < frameComponents_.size(); ++i) {
        Component* c = frameComponents_[i];
        if (!c->started_ || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        if (late)
            CallGuarded(c->name(), [&] { c->LateUpdate(); });
        else
            CallGuarded(c->name(), [&] { c->Update(); });
    }
}

// Turns uneven frame time into equal steps and carries the remainder over. A frame of 1/60 s runs
// none; the second brings the sum to 0.0333, runs one and leaves 0.0133.
void Engine::runFixedSteps() {
    clock_.fixedAccumulator += clock_.deltaTime;
    double frameDelta = clock_.deltaTime;
    // The time scale is tested before each step, so a FixedUpdate that sets it to 0 stops the
    // remaining steps of this frame.
    while (clock_.fixedAccumulator + kFixedEpsilon >= Clock::kFixedDeltaTime && clock_.timeScale > 0) {
        clock_.fixedAccumulator -= Clock::kFixedDeltaTime;
        clock_.fixedTime += Clock::kFixedDeltaTime;
        clock_.inFixedStep = true;
        // Code inside the step reads the fixed delta from the clock; the frame's own delta is put
        // back afterwards for Update and the tweens.
        clock_.deltaTime = Clock::kFixedDeltaTime;
        for (std::size_t i = 0; i < frameComponents_.size(); ++i) {
            Component* c = frameComponents_[i];
            if (!c->started_ || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
            CallGuarded(c->name(), [&] { c->FixedUpdate(); });
        }
        routines_->ResumeFixedStep();
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedSimulate(Clock::kFixedDeltaTime);
        // A second loop, so every system has finished simulating before any of them sends events.
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedEvents();
        clock_.inFixedStep = false;
        clock_.deltaTime = frameDelta;
    }
    // Keeps at most one step in store while paused. If the first step of a 1/3 s frame pauses the
    // game, the 0.313 left is cut to 0.02 and resuming brings no burst of steps.
    if (clock_.timeScale <= 0) clock_.fixedAccumulator = std::min(clock_.fixedAccumulator, Clock::kFixedDeltaTime);
}

void Engine::Step(double realDelta) {
    // The negated test turns NaN as well as negative values into 0.
    if (!(realDelta >= 0)) realDelta = 0;
    // 1. clocks
    ++clock_.frameCount;
    clock_.unscaledDeltaTime = realDelta;
    clock_.realtimeSinceStartup += realDelta;
    // The limit applies before the scale: 0.5 real seconds at scale 2 give 1/3 x 2 = 0.667 of game
    // time, while unscaledDeltaTime stays 0.5.
    clock_.deltaTime = std::min(realDelta, Clock::kMaximumDeltaTime) * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    sdk_->Tick();
    // 2. finished asynchronous loads
    scenes_->ActivatePending();
    // 3. start steps
    runStarts();
    // 4. fixed steps
    runFixedSteps();
    // 5. input
    if (display_) display_->PollInput(*this);
    // The loops over systems go by index because a call may make a new system through system<T>(),
    // which can reallocate the list.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->ProcessInput();
    // 6. update
    runUpdates(false);
    // 7. tweens and delayed calls
    tweens_->Advance(clock_.deltaTime, clock_.unscaledDeltaTime);
    // 8. routines
    routines_->ResumeUpdate();
    // 9. animators
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Animate(clock_.deltaTime);
    // 10. late update
    runUpdates(true);
    // 11. cameras and drawing
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    if (display_) display_->Draw(*this);
    // 12. end of frame
    routines_->ResumeEndOfFrame();
    // Runs after the end-of-frame routines to include what they destroy, and before the save so
    // that preferences changed in OnDestroy are written too.
    processDestroyQueue();
    if (prefs_->IsDirty()) prefs_->Save();
    input_->EndFrame();
}

void Engine::RunFrames(int count, double realDelta) {
    // A quit request lets the current frame finish and stops before the next.
    for (int i = 0; i < count && !quitRequested_; ++i) Step(realDelta);
}

void Engine::RunSeconds(double seconds, double realDelta) {
    if (!(realDelta > 0)) return;
    // Rounds to the nearest whole frame: 1 s at 1/60 gives 60 even if the division lands just
    // below it.
    auto frames = static_cast<long long>(seconds / realDelta + 0.5);
    for (long long i = 0; i < frames && !quitRequested_; ++i) Step(realDelta);
}

// Disabled components are reached too, since only awoken_ and the object's activity count. Both
// loops go by index because a handler may add objects or components.
template <class F>
void Engine::sendToAwokenComponents(F&& step) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component& c = *o->components_[k];
            if (c.awoken_ && !c.isDestroyed()) CallGuarded(c.name(), [&] { step(c); });
        }
    }
}

void Engine::SendApplicationPause(bool paused) {
    sendToAwokenComponents([paused](Component& c) { c.OnApplicationPause(paused); });
    // Saved after the handlers so their changes are included, and here because a paused
    // application may get no further frame to save in.
    if (paused && prefs_->IsDirty()) prefs_->Save();
}

void Engine::SendApplicationFocus(bool focused) {
    sendToAwokenComponents([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
    sendToAwokenComponents([](Component& c) { c.OnApplicationQuit(); });
    prefs_->Save();  // always, so a finished run leaves its preferences file
}

}  // namespace engine
