#pragma once
// Who counts as one of the pack: a collider tagged "predator" whose wolf is in the orchestrator's pack list.
// Strangers carry the tag too until they are recruited, so the tag alone does not tell.

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"

class PredatorAnimal;

// The pack member behind `collider` (a member's body relays to its wolf), or empty for anything else.
engine::Ref<PredatorAnimal> PackMemberOf(const engine::Collider& collider);
