// The pack wolf's end of a hunt: the feast on a kill, joining the feast, and letting go after a failed hunt.

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"

using namespace pack_detail;

void PredatorAnimal::Detach() {}
engine::Routine PredatorAnimal::Feast(std::string) { co_return; }
engine::Routine PredatorAnimal::JoinFeast() { co_return; }
engine::Routine PredatorAnimal::Detaching() { co_return; }
engine::Routine PredatorAnimal::BossMooseDefeated() { co_return; }
engine::Routine PredatorAnimal::GorillaDefeated() { co_return; }
engine::Routine PredatorAnimal::LionDefeated() { co_return; }
