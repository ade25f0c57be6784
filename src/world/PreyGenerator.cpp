/*
 * Places prey around the current pack member in a timed loop. Each attempt derives a heading from
 * the camera, asks SideTest which sides are free, and tries each free side once. A side goes
 * through ground, region, room and species checks, and a failure ends that side until the next
 * attempt. CreatePrey records each new model in preySet, which the next SideTest reads, so the set
 * is what limits crowding. Start has to build the layer masks before the loop, because the loop
 * makes its first attempt before it waits.
 */
#include "world/PreyGenerator.h"

#include <string>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/services/Random.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "world/GameplayManager2.h"
#include "world/TerrainInfo.h"

using engine::Vector3;
namespace math = engine::math;

namespace {

// The vector in the plane perpendicular to `up`, normalised; zero when too short to have a direction.
Vector3 InPlane(const Vector3& v, const Vector3& up) {
    const Vector3 projected = math::ProjectOnPlane(v, up);
    const float length = math::Magnitude(projected);
    // The length test avoids dividing by almost nothing; callers recognise the zero vector as "no
    // direction".
    return length > PreyGenerator::headingEpsilon ? projected / length : Vector3{0.f};
}

std::string Rounded(float v) {
    // Works in whole tenths, so 12.34 becomes 123 and prints "12.3". The sign needs its own case
    // because an integer zero has none: -0.34 gives -3 tenths, whole 0 and rest 3, printed as
    // "-0.3".
    const long tenths = std::lround(static_cast<double>(v) * 10.0);
    const long whole = tenths / 10, rest = std::labs(tenths % 10);
    return (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(rest);
}

}  // namespace

void PreyGenerator::DescribeFields(engine::FieldBinder<PreyGenerator>& b) {
    using P = PreyGenerator;
    b("spawnDistance", &P::spawnDistance)("spawnInterval", &P::spawnInterval);
    b("deerPrefab", &P::deerPrefab)("moosePrefab", &P::moosePrefab)("whiteMoosePrefab", &P::whiteMoosePrefab);
    b("boarPrefab", &P::boarPrefab)("bearPrefab", &P::bearPrefab)("horsePrefab", &P::horsePrefab);
    b("gorillaPrefab", &P::gorillaPrefab)("goatPrefab", &P::goatPrefab)("hippoPrefab", &P::hippoPrefab);
    b("buffaloPrefab", &P::buffaloPrefab)("giraffePrefab", &P::giraffePrefab)("ostrichPrefab", &P::ostrichPrefab);
}

void PreyGenerator::Start() {
    terrainMask_ = engine::LayerMask::GetMask({"terrain"});
    // The layers a spawned prey must keep clear of: obstacles, boss arenas and the minimap's pieces, and also
    // the water and the trees, which are solid or deep enough to leave a prey stuck.
    keptFreeMask_ = engine::LayerMask::GetMask({"Default", "bossArea", "minimap", "Water", "Tree"});
    preySet.Clear();
    StartCoroutine(SpawnLoop());
}

engine::Routine PreyGenerator::SpawnLoop() {
    for (;;) {
        SpawnAttempt();
        co_await engine::WaitSeconds{spawnInterval};
    }
}

PreyGenerator::FreeSides PreyGenerator::SideTest(const Vector3& memberPosition, const Vector3& cameraForward,
                                                 const std::optional<Vector3>& slopeUp, Vector3& heading) {
    const Vector3 up = slopeUp ? *slopeUp : math::Up();
    heading = InPlane(cameraForward, up);
    FreeSides sides;
    // The blocking range is wider than the placing distance: with spawnDistance 30, prey nearer
    // than 35 count, and one at exactly 35 does not.
    const float crowding = spawnDistance + crowdingBeyondSpawnDistance;
    for (const engine::Ref<engine::GameObject>& prey : preySet.Live()) {
        const Vector3 position = prey->transform().position();
        if (!(math::Distance(memberPosition, position) < crowding)) continue;
        const Vector3 d = math::ProjectOnPlane(position - memberPosition, up);
        const float a = pack_detail::AngleBetween(heading, d);
        // Prey almost straight ahead, or far off to the side, block neither side, since nothing
        // would be placed at those angles.
        if (a < minSideAngle || a > maxSideAngle) continue;
        // The cross product's direction tells the sides apart: with heading +z and up +y, a prey
        // towards +x gives a positive dot product and blocks the right.
        if (math::Dot(math::Cross(heading, d), up) < 0.f)
            sides.left = false;
        else
            sides.right = false;
    }
    return sides;
}

PreyGenerator::SpeciesField PreyGenerator::ChooseSpecies(WorldName region, std::string_view groundTag,
                                                         int packStrength, float r) {
    using P = PreyGenerator;
    // The draw r is compared with cumulative limits, so each chance is the gap between neighbours.
    // In Evergreen_Glade at strength 3, limits 0.05 and 0.25 mean 5% white moose, 20% moose and
    // 75% deer; r = 0.2 gives a moose. The order of the tests matters, because a larger limit
    // tested first would swallow the smaller one.
    const int s = packStrength;
    switch (region) {
        case WorldName::Evergreen_Glade:
            if (s <= 2) return r < 0.1f ? &P::moosePrefab : &P::deerPrefab;
            if (s <= 4) return r < 0.05f ? &P::whiteMoosePrefab : r < 0.25f ? &P::moosePrefab : &P::deerPrefab;
            return r < 0.1f    ? &P::boarPrefab
                   : r < 0.15f ? &P::whiteMoosePrefab
                   : r < 0.4f  ? &P::moosePrefab
                               : &P::deerPrefab;
        case WorldName::Deepwood_Forest:
            // Growing strength shifts the draw towards gorillas: 5% up to strength 9, 20% at 10
            // and 11, 40% from 12 on.
            if (s <= 9) return r < 0.05f ? &P::gorillaPrefab : r < 0.25f ? &P::bearPrefab : &P::horsePrefab;
            if (s <= 11) return r < 0.4f ? &P::bearPrefab : r < 0.8f ? &P::horsePrefab : &P::gorillaPrefab;
            return r < 0.2f ? &P::bearPrefab : r < 0.6f ? &P::horsePrefab : &P::gorillaPrefab;
        case WorldName::Cliffhanger_Ridge:
            // Tagged ground decides the species by itself, so these tests come before strength and
            // draw are looked at.
            if (groundTag == hipposSpawnAreaTag) return &P::hippoPrefab;
            if (groundTag == goatSpawnAreaTag) return &P::goatPrefab;
            if (s <= 14) return r < 0.5f ? &P::goatPrefab : r < 0.75f ? &P::horsePrefab : &P::giraffePrefab;
            return r < 0.25f ? &P::goatPrefab : r < 0.5f ? &P::horsePrefab : &P::giraffePrefab;
        case WorldName::The_Great_Fissure:
            return r < 0.25f ? &P::ostrichPrefab : &P::buffaloPrefab;
    }
    // Reached for a region value outside the cases above; the caller treats null as nothing to
    // spawn.
    return nullptr;
}

void PreyGenerator::SpawnAttempt() {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->curPredator) return;
    const PredatorAnimal& member = *orchestrator->curPredator;
    if (member.predatorState != PredatorAnimal::PredatorState::None) return;
    const Vector3 p = member.body().position();
    std::optional<Vector3> slopeUp;
    // In slope mode a member whose up vector is nearly zero falls back to the world's up. Both
    // sides of the comparison are squared, which saves a square root.
    if (orchestrator->rotateWithSlope)
        slopeUp = math::SqrMagnitude(member.curUp) > headingEpsilon * headingEpsilon ? member.curUp : math::Up();
    Vector3 heading{0.f};
    const FreeSides sides = SideTest(p, pack_detail::CameraForward(), slopeUp, heading);
    // A camera looking straight down has no heading: a prey would be placed on the member itself.
    if (math::SqrMagnitude(heading) == 0.f) return;
    // Both sides were judged before either prey is made, so one attempt can yield two, and the
    // left one does not block the right.
    if (sides.left) TrySpawnOnSide(p, heading, true, *orchestrator);
    if (sides.right) TrySpawnOnSide(p, heading, false, *orchestrator);
}

bool PreyGenerator::TrySpawnOnSide(const Vector3& memberPosition, const Vector3& heading, bool left,
                                   const GameplayManager2& orchestrator) {
    engine::Random& random = gameObject().engine().random();
    // A negative angle turns left: a draw of 10 becomes -10 degrees on the left side and stays 10
    // on the right.
    const float turn = random.Range(minSideAngle, maxSideAngle) * (left ? -1.f : 1.f);
    const Vector3 dir = math::Rotate(math::AngleAxis(turn, math::Up()), heading);
    const Vector3 origin = memberPosition + dir * spawnDistance + Vector3{0.f, groundRayLift, 0.f};
    const auto hit = engine::Physics::Raycast(origin, math::Down(), groundRayLength, terrainMask_);
    if (!hit || !hit->collider) return false;
    // Ground without a TerrainInfo has no region to choose from, so it gets no prey.
    const auto info = hit->collider->GetComponent<TerrainInfo>();
    if (!info) return false;
    // Height comes from the ground hit, so the room test and the prey use the surface and not the
    // raised ray origin.
    const Vector3 spot{origin.x, hit->point.y, origin.z};
    if (engine::Physics::CheckSphere(spot, roomRadius, keptFreeMask_, engine::QueryTriggerInteraction::Collide))
        return false;
    const std::optional<WorldName> region = GameplayManager2::WorldIdToWorldName(info->WorldIdAt(hit->point));
    if (!region) return false;
    const float r = random.Value();
    const SpeciesField species = ChooseSpecies(*region, hit->collider->tag(), orchestrator.LevelSum(), r);
    // The field pointer can be null, and the template it names can be unset in the scene; either
    // one ends the try.
    if (!species || !(this->*species)) return false;
    CreatePrey(species, spot, orchestrator.rotateWithSlope, *region);
    return true;
}

void PreyGenerator::CreatePrey(SpeciesField species, const Vector3& spot, bool slopeMode, WorldName region) {
    if (!species || !(this->*species)) return;
    // Goats follow the ground even when slope mode is off.
    const bool standOnSlope = slopeMode || species == &PreyGenerator::goatPrefab;
    const float yaw = gameObject().engine().random().Range(0.f, 360.f);
    engine::Quaternion rotation = math::AngleAxis(yaw, math::Up());
    if (standOnSlope) {
        Vector3 normal = math::Up();
        // The ray runs from 1 unit above the spot to 4 below it. If it finds nothing the normal
        // stays vertical and the tilt has no effect.
        if (const auto ground = engine::Physics::Raycast(spot + Vector3{0.f, slopeRayLift, 0.f}, math::Down(),
                                                         slopeRayLength, terrainMask_))
            normal = ground->normal;
        // The yaw is applied first and the tilt second, so the prey turns about its own up axis
        // and still stands square to the ground.
        rotation = math::FromToRotation(math::Up(), normal) * rotation;
    }
    engine::GameObject& made = engine::Instantiate(this->*species, spot, rotation);
    const auto prey = made.GetComponent<PreyAnimal>();
    // The set stores the animator's object, so a prey without one could not be tracked or counted
    // for crowding. It is destroyed instead of being left in the world.
    if (!prey || !prey->animator) {
        engine::Log::Warning("PreyGenerator: the template " + made.name() + " makes no prey with a model");
        gameObject().engine().Destroy(made);
        return;
    }
    preySet.Add(prey->animator->gameObject());
    engine::Log::Info("spawner: " + prey->LogName() + " in " + WorldDisplayName(region) + " at " + Rounded(spot.x) + " " + Rounded(spot.z) + ", " +
                      std::to_string(preySet.size()) + " alive");
}
