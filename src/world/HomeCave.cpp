/*
 * Routes entries into a cave's two trigger volumes to story progress, sprint control and static
 * events. Awake hooks the handlers, and from then on the triggers drive everything. An inside hit
 * first deals with the leader's unvisited-cave case, which writes the preferences and the
 * orchestrator's current cave, then the sprint, then the entered event. An outside hit raises the
 * exited event before it refreshes the leader's sprint bar. The stored home index that a first
 * visit writes is what IsUnlocked and the minimap icon read.
 */
#include "world/HomeCave.h"

#include <array>
#include <string>

#include "animals/PredatorAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/services/PreferenceStore.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "world/GameplayManager2.h"

namespace {

// The story scene of the leader's first arrival in caves 1, 2 and 3.
using CaveScene = engine::Routine (PredatorAnimal::*)();
// Indexed by caveIndex minus firstStoryCave, so cave 1 uses slot 0 and plays StartCave2Dialogue.
// The order here must follow the cave indices.
constexpr std::array<CaveScene, 3> kCaveScenes = {&PredatorAnimal::StartCave2Dialogue,
                                                  &PredatorAnimal::StartCave3Dialogue,
                                                  &PredatorAnimal::StartCave4Dialogue};

engine::Ref<PredatorAnimal> PackAnimalBehind(const engine::Collider& collider) {
    return Utils::GetColliderHandlerListenerComponent<PredatorAnimal>(collider.gameObject(), 0);
}

}  // namespace

void HomeCave::SetupColliderHandlers() {
    // The closures keep a handle instead of a raw pointer and test it on each call, because a
    // handler can fire after the cave is gone.
    engine::Ref<HomeCave> self(this);
    if (insideCaveTriggerHandler)
        insideCaveTriggerHandler->onTriggerEnterFunction = [self](engine::Collider& other) {
            if (self) self->OnInsideCaveTriggerEnter(other);
        };
    if (outsideCaveTriggerHandler)
        outsideCaveTriggerHandler->onTriggerEnterFunction = [self](engine::Collider& other) {
            if (self) self->OnOutsideCaveTriggerEnter(other);
        };
}

void HomeCave::UpdateHomeIcon() {
    if (minimapHomeIcon) minimapHomeIcon->SetActive(IsUnlocked());
}

bool HomeCave::IsUnlocked() const {
    // Progress is cumulative: a stored index of 2 unlocks caves 0, 1 and 2. With nothing stored
    // the default of 0 unlocks cave 0 only.
    return gameObject().engine().prefs().GetInt(PrefKeys::kHomeCaveIndex, 0) >= caveIndex;
}

bool HomeCave::IsColliderPredatorLeader(const engine::Collider& collider) {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->predatorLeader || !orchestrator->predatorLeader->animator) return false;
    // Only the collider's own object is searched, and the animators are compared by identity, so
    // another wolf with the same kind of model does not match.
    const auto animator = collider.GetComponent<engine::Animator>();
    return animator && animator.get() == orchestrator->predatorLeader->animator.get();
}

void HomeCave::OnInsideCaveTriggerEnter(engine::Collider& collider) {
    const bool isLeader = IsColliderPredatorLeader(collider);
    auto orchestrator = GameplayManager2::Instance();
    engine::PreferenceStore& prefs = gameObject().engine().prefs();
    const char* visitKey = PrefKeys::HasVisitedCaveKey(caveIndex);
    // A true isLeader also proves the orchestrator and its leader exist, which is why they are
    // used below without a further test. A null key marks a cave without a first-visit story.
    if (isLeader && visitKey && prefs.GetInt(visitKey, 0) == 0) {
        // The visit is stored before the scene starts, so entering again does not replay it.
        prefs.SetInt(visitKey, 1);
        prefs.SetInt(PrefKeys::kHomeCaveIndex, caveIndex);
        const engine::Ref<PredatorAnimal> leader = orchestrator->predatorLeader;
        if (static_cast<std::size_t>(caveIndex) < orchestrator->homeCaves.size())
            orchestrator->curHomeCave = orchestrator->homeCaves[static_cast<std::size_t>(caveIndex)];
        PredatorAnimal& wolf = *leader;
        wolf.ChangeState((wolf.*kCaveScenes[static_cast<std::size_t>(caveIndex - firstStoryCave)])());
        SendReachedHomeAnalyticsEvent();
    }
    if (isLeader)
        if (const auto sprint = orchestrator->joystickSprint()) sprint->DisableSprint();
    if (const auto animal = PackAnimalBehind(collider); animal && !onPredatorAnimalEnteredCave.empty())
        onPredatorAnimalEnteredCave.Invoke(*animal);
}

void HomeCave::OnOutsideCaveTriggerEnter(engine::Collider& collider) {
    if (const auto animal = PackAnimalBehind(collider); animal && !onPredatorAnimalExitedCave.empty())
        onPredatorAnimalExitedCave.Invoke(*animal);
    // The event above goes out for whichever animal was found; what follows is for the leader
    // alone.
    if (!IsColliderPredatorLeader(collider)) return;
    if (auto orchestrator = GameplayManager2::Instance())
        if (const auto sprint = orchestrator->joystickSprint()) sprint->UpdateSprintBar();
}

void HomeCave::SendReachedHomeAnalyticsEvent() const {
    // The name counts caves from one: caveIndex 1 sends "ReachedHome2".
    GameAnalyticsManager::SendOnSectionStartedAnalyticsEvent("ReachedHome" + std::to_string(caveIndex + 1));
}
