#pragma once
// The prey spawner of the level scene. Only the state that the prey read and change is declared so far: the
// spawn distance (plus 5 it is also the range beyond which a prey counts as left behind) and the set of the live
// spawned prey's model objects, which each prey leaves before it is destroyed. The spawn loop comes with the
// spawner itself.

#include "engine/core/GameObject.h"
#include "engine/scene/Binding.h"
#include "framework/SingletonMB.h"
#include "world/OrderedRefSet.h"

class PreyGenerator : public OstrelPackages::Tech::SingletonMB<PreyGenerator> {
public:
    // World units from the current pack member at which prey are placed (scene data).
    float spawnDistance = 0.f;
    // The model objects (`Animal::animator` objects) of the live prey this spawner created.
    OrderedRefSet<engine::GameObject> preySet;

    static void DescribeFields(engine::FieldBinder<PreyGenerator>& b);
};
