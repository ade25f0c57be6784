/*
 * Runs a medal through placement, spinning and collection. Spawn picks a spot and reactivates the
 * object, which makes OnEnable start the spin; a pack member's touch then replaces the spin with
 * the Collection routine. The collecting_ flag ties these together: it blocks a second pick-up and
 * keeps the spin from restarting, and only Spawn clears it. Collection ends by shrinking the medal
 * to nothing, so Spawn also has to restore scale and collider.
 */
#include "world/Medal.h"

#include <algorithm>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Terrain.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/KTLerp.h"
#include "world/GameplayManager2.h"
#include "world/PackMembers.h"

using engine::Vector3;
namespace math = engine::math;

void Medal::Awake() {
    // Kept because a finished collection leaves the scale at zero, and Spawn needs the original
    // size. The position serves as the fallback until a better spot is found.
    wholeScale_ = transform().localScale();
    placedPosition_ = transform().position();
}

void Medal::OnEnable() {
    // Stopping the old routine first keeps two spins from running together and doubling the speed.
    // During a collection no spin starts, since Collection sets the rotation itself.
    StopCoroutine(cr);
    if (!collecting_) cr = StartCoroutine(Spin());
}

void Medal::SetColliderEnabled(bool on) {
    if (auto collider = GetComponent<engine::Collider>()) collider->setEnabled(on);
}

void Medal::Spawn() {
    engine::GameObject& object = gameObject();
    // The object is switched off while it is moved, so that switching it on at the end counts as a
    // fresh activation. The flag must be cleared before that, or OnEnable would not start the
    // spin.
    object.SetActive(false);
    collecting_ = false;
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && !orchestrator->predators.empty() && orchestrator->predators.front()) {
        const engine::Transform& leader = orchestrator->predators.front()->body();
        const Vector3 t = leader.position() + leader.forward() * aheadOfLeader;
        // The ray covers 10 units above to 10 units below the point ahead: for a point at height 5
        // it runs from 15 down to -5. A miss leaves placedPosition_ as it was.
        const auto hit = engine::Physics::Raycast(t + Vector3{0.f, groundRayLift, 0.f}, math::Down(), groundRayLength,
                                                  engine::LayerMask::GetMask({"terrain"}));
        if (hit && hit->collider) {
            // The sampled height is measured from the terrain's own origin; ground without height data gives
            // the hit's own height.
            float ground = hit->point.y;
            if (auto terrain = hit->collider->GetComponent<engine::Terrain>())
                ground = terrain->GetPosition().y + terrain->SampleHeight(t);
            const Vector3 spot{t.x, ground - belowGround, t.z};
            // Triggers count as obstacles too. An occupied spot is dropped and the previous
            // placement is used again.
            if (!engine::Physics::CheckSphere(spot, roomRadius, engine::LayerMask::GetMask({"Default"}),
                                              engine::QueryTriggerInteraction::Collide))
                placedPosition_ = spot;
        }
    }
    transform().setPosition(placedPosition_);
    transform().setLocalScale(wholeScale_);
    SetColliderEnabled(true);
    object.SetActive(true);
}

engine::Routine Medal::Spin() {
    for (;;) {
        // Scaling by frame time makes the speed independent of frame rate: 90 degrees per second
        // over a 0.02 s frame turns 1.8 degrees.
        const float turn = engine::Time::deltaTime() * rotateSpeed;
        transform().setRotation(math::AngleAxis(turn, math::Up()) * transform().rotation());
        co_await engine::NextFrame{};
    }
}

void Medal::OnTriggerEnter(engine::Collider& other) {
    if (collecting_ || !PackMemberOf(other)) return;
    // Flag and collider change before the routine starts, so a second member touching the medal
    // cannot begin another collection.
    collecting_ = true;
    SetColliderEnabled(false);
    StopCoroutine(cr);
    StartCoroutine(Collection(engine::Ref<engine::Transform>(&other.transform())));
}

engine::Routine Medal::Collection(engine::Ref<engine::Transform> member) {
    if (GameManager::instance && GameManager::instance->audioManager)
        GameManager::instance->audioManager->PlaySound(GameManager::instance->audioManager->onCollectHomeButtonSoundTemplate);
    engine::Random& random = gameObject().engine().random();
    const float a = random.Range(-1.f, 1.f);
    const float b = random.Range(-1.f, 1.f);
    // The sideways shift is drawn once, up to 1 unit along each axis, and added to the member's
    // current position every frame, so the medal follows a moving member without jitter.
    const Vector3 offset = math::Up() * popHeight + math::Right() * a + math::Forward() * b;
    const Vector3 start = transform().position();
    const engine::Quaternion startRotation = transform().rotation();
    // Clamped to 1, so the last frame lands exactly on the target even when it comes late: 0.25 s
    // into a 0.5 s phase gives 0.5.
    auto progress = [](double since, float duration) {
        return static_cast<float>(std::min((engine::Time::timeAsDouble() - since) / duration, 1.0));
    };
    // The pop covers shares 0 to 0.5 and the flight 0.5 to 1, so the angle runs from 0 to 360 and
    // on to 720 degrees without a jump between phases.
    auto turned = [&](float share) { return math::AngleAxis(collectionTurn * share, math::Up()) * startRotation; };

    double t0 = engine::Time::timeAsDouble();
    for (;;) {
        if (!member) co_return;  // the member is gone: the medal waits for its next placement
        const float u = progress(t0, popTime);
        transform().SetPositionAndRotation(KTLerp::EaseOutQuad(start, member->position() + offset, u, 1.f),
                                           turned(u * 0.5f));
        if (u >= 1.f) break;
        co_await engine::NextFrame{};
    }
    t0 = engine::Time::timeAsDouble();
    for (;;) {
        if (!member) co_return;
        const float u = progress(t0, flightTime);
        const Vector3 into = member->position() + math::Up() * (member->localScale().y * 0.5f);
        transform().SetPositionAndRotation(KTLerp::EaseInQuad(member->position() + offset, into, u, 1.f),
                                           turned(u * 0.5f + 0.5f));
        if (u >= 1.f) break;
        co_await engine::NextFrame{};
    }
    // The medal is hidden by scale and its object stays active; the report to the orchestrator
    // comes after.
    transform().setLocalScale(Vector3{0.f});
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator) co_return;
    if (isHomeMedal) {
        engine::Log::Info(homeMedalLog);
        orchestrator->GetHomeMedal();
    } else if (isMapMedal) {
        engine::Log::Info(mapMedalLog);
        orchestrator->GetMapMedal();
    }
}
