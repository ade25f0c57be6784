/*
 * Forwards calls from tests to members of the wolf that are private, which needs PredatorAnimal to
 * name this struct as a friend. Functions that return a routine just hand it over, and the caller
 * has to run it, for example through ChangeState.
 */
#pragma once
// Test access to the pack wolf's private end-of-hunt states and story scenes.

#include <string>
#include <string_view>
#include <utility>

#include "animals/PredatorAnimal.h"

// Reaches the wolf's private end-of-hunt states.
struct PredatorAnimalTestAccess {
    using FeastEnd = PredatorAnimal::FeastEnd;
    using FeastRewards = PredatorAnimal::FeastRewards;
    static engine::Routine Feast(PredatorAnimal& wolf, std::string preyName) { return wolf.Feast(std::move(preyName)); }
    static engine::Routine JoinFeast(PredatorAnimal& wolf) { return wolf.JoinFeast(); }
    // Needs no wolf: the end of the feast is chosen from the prey's name alone.
    static FeastEnd LeaderFeastEnd(std::string_view preyName) { return PredatorAnimal::LeaderFeastEnd(preyName); }
    static FeastRewards GiveFeastRewards(PredatorAnimal& wolf) { return wolf.GiveFeastRewards(); }
    static engine::Routine BossMooseDefeated(PredatorAnimal& wolf) { return wolf.BossMooseDefeated(); }
    static engine::Routine GorillaDefeated(PredatorAnimal& wolf) { return wolf.GorillaDefeated(); }
    static engine::Routine LionDefeated(PredatorAnimal& wolf) { return wolf.LionDefeated(); }
};
