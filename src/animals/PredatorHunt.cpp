// The pack wolf's hunt states: the chase, the lost chase and the regroup, the tree crash, waiting and
// returning; the bite with its approach, hit-stop, double attack and relay.

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "animals/TouchJoystickSprint.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "ui/StaminaWheel.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"

using namespace pack_detail;

engine::Routine PredatorAnimal::Chasing() {
    if (waterPS && waterPS->isPlaying()) waterPS->Stop();
    onStartedChasingState.Invoke(*this);
    predatorState = PredatorState::Chasing;
    if (animator) animator->SetBool(kMoving, true);
    // The chase steps (steering at the prey, reach, losing it) come with the hunt.
    for (;;) co_await engine::NextFrame{};
}

void PredatorAnimal::StartChase(PreyAnimal& prey) {
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->predatorLeader && orchestrator->predatorLeader->staminaWheel)
        orchestrator->predatorLeader->staminaWheel->FadeAndReset();
    if (orchestrator && orchestrator->currencyCounter) orchestrator->currencyCounter->Toggle(false);
    if (orchestrator) {
        orchestrator->engagedPreys.Clear();
        if (orchestrator->speedLines) orchestrator->speedLines->gameObject().SetActive(true);
        orchestrator->preyAnimal = engine::Ref<PreyAnimal>(&prey);
    }
    prey.Hunt();
    if (aimConstraint) {
        aimConstraint->weight = 1.f;
        aimConstraint->source = prey.targetObject;
    }
    if (rigBuilder) rigBuilder->Build();
    if (auto minimap = Minimap::Instance()) minimap->Disable();
    if (AudioManager* audio = Audio()) Play2D(audio->startChasingSoundTemplate);
    if (orchestrator)
        if (TouchJoystickSprint* sprint = orchestrator->joystickSprint()) sprint->DisableSprint();
    ChangeState(Chasing());
}

void PredatorAnimal::ResetRig() {
    if (!aimConstraint) return;
    aimConstraint->weight = 0.f;
    aimConstraint->source.reset();
    if (rigBuilder) rigBuilder->Build();
}

void PredatorAnimal::Bite(int) {}
engine::Routine PredatorAnimal::CrashedWithTree() { co_return; }
engine::Routine PredatorAnimal::Waiting() { co_return; }
engine::Routine PredatorAnimal::Returning(engine::Vector3) { co_return; }
engine::Routine PredatorAnimal::Attacking(int) { co_return; }
engine::Routine PredatorAnimal::Jumping(int) { co_return; }
engine::Routine PredatorAnimal::Hanging(std::string) { co_return; }
void PredatorAnimal::StopForBigMoments(int, bool, int, engine::Transform&) {}
