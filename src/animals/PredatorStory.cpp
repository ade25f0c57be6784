// The pack's story scenes: after a boss has been eaten and on the first arrival in a home cave.

#include "animals/PredatorAnimal.h"

// The story scenes are still to come; meanwhile the leader goes straight back to free movement. The
// switch waits one frame, so that it is made from the recorded state (a switch made inside the first step of a
// state being started would leave the new state unrecorded, and the next switch would not stop it).
engine::Routine PredatorAnimal::StartCave2Dialogue() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}

engine::Routine PredatorAnimal::StartCave3Dialogue() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}

engine::Routine PredatorAnimal::StartCave4Dialogue() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}

engine::Routine PredatorAnimal::BossMooseDefeated() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}

engine::Routine PredatorAnimal::GorillaDefeated() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}

engine::Routine PredatorAnimal::LionDefeated() {
    co_await engine::NextFrame{};
    ChangeState(FreeMovement(true));
}
