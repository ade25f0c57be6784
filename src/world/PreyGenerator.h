#pragma once
// The prey spawner of the level scene. Every `spawnInterval` seconds of game time, unless the current pack
// member chases, it tries to place one prey on the left and one on the right of the camera's heading, between
// 2 and 25 degrees off it, `spawnDistance` from the member: on ground tagged with its region (TerrainInfo),
// with room around the spot, and only on a side where no spawned prey already stands close by. The species
// comes from the region, the ground's spawn-area tag and the pack's strength. `preySet` holds the model objects
// of the live prey it made; each prey leaves the set itself before it goes (eaten, or left behind beyond
// spawnDistance + 5).

#include <optional>
#include <string_view>

#include "Data/WorldName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "framework/SingletonMB.h"
#include "world/OrderedRefSet.h"

class GameplayManager2;

class PreyGenerator : public OstrelPackages::Tech::SingletonMB<PreyGenerator> {
public:
    // A prey closer than spawnDistance + this blocks its side.
    static constexpr float crowdingBeyondSpawnDistance = 5.f;
    // Prey are placed, and block a side, between these angles off the heading (degrees).
    static constexpr float minSideAngle = 2.f;
    static constexpr float maxSideAngle = 25.f;
    // The ground ray starts this far above the spot and reaches this far down.
    static constexpr float groundRayLift = 10.f;
    static constexpr float groundRayLength = 100.f;
    // Radius of the room a spot needs.
    static constexpr float roomRadius = 1.f;
    // The ray for the ground normal under a prey that stands on the slope.
    static constexpr float slopeRayLift = 1.f;
    static constexpr float slopeRayLength = 5.f;
    // Below this length a heading counts as zero; below this product of squared lengths an angle is 0.
    static constexpr float headingEpsilon = 1e-5f;
    static constexpr const char* hipposSpawnAreaTag = "HipposSpawnArea";
    static constexpr const char* goatSpawnAreaTag = "GoatSpawnArea";

    // ---- scene data ----
    // World units from the current pack member at which prey are placed.
    float spawnDistance = 0.f;
    // Seconds of game time between spawn attempts.
    float spawnInterval = 0.f;
    engine::TemplateRef deerPrefab, moosePrefab, whiteMoosePrefab, boarPrefab, bearPrefab, horsePrefab,
        gorillaPrefab, goatPrefab, hippoPrefab, buffaloPrefab, giraffePrefab, ostrichPrefab;

    // The model objects (`Animal::animator` objects) of the live prey this spawner created.
    OrderedRefSet<engine::GameObject> preySet;

    static void DescribeFields(engine::FieldBinder<PreyGenerator>& b);

    // The set is emptied and the spawn loop starts; its first attempt happens at once.
    void Start() override;

    // Which sides of the heading have no spawned prey close by.
    struct FreeSides {
        bool left = true;
        bool right = true;
    };
    // The side test around the member at `memberPosition` with the camera looking along `cameraForward`: on
    // level ground with no `slopeUp`, else about the ground normal `slopeUp`. Also gives the heading the
    // spawn step turns (flattened on level ground, along the slope in slope mode).
    FreeSides SideTest(const engine::Vector3& memberPosition, const engine::Vector3& cameraForward,
                       const std::optional<engine::Vector3>& slopeUp, engine::Vector3& heading);

    // The species template field for a region, the tag of the ground hit, the pack's strength (LevelSum) and
    // a uniform draw r in [0, 1].
    using SpeciesField = engine::TemplateRef PreyGenerator::*;
    static SpeciesField ChooseSpecies(WorldName region, std::string_view groundTag, int packStrength, float r);

    // One attempt, as the loop makes it (exposed for the tests of one attempt).
    void SpawnAttempt();
    // Makes a prey of `species` at the spot, turned by a random yaw, standing on the ground's slope in slope
    // mode or when it is a goat, and adds its model to the set.
    void CreatePrey(SpeciesField species, const engine::Vector3& spot, bool slopeMode, WorldName region);

private:
    engine::Routine SpawnLoop();
    // Tries to place a prey on one side (a negative turn is the left); true when one was made.
    bool TrySpawnOnSide(const engine::Vector3& memberPosition, const engine::Vector3& heading, bool left,
                        const GameplayManager2& orchestrator);

    engine::LayerMask terrainMask_{};
    engine::LayerMask keptFreeMask_{};
};
