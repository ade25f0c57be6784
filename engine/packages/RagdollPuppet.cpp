#include "engine/packages/RagdollPuppet.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"

namespace engine {
namespace {
float Weight(float w) { return std::isfinite(w) ? std::clamp(w, 0.f, 1.f) : 0.f; }
}  // namespace

void Codec<PuppetMode>::Read(const Json& j, PuppetMode& v, BindContext& c) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "Active") return void(v = PuppetMode::Active);
        if (s == "Kinematic") return void(v = PuppetMode::Kinematic);
        if (s == "Disabled") return void(v = PuppetMode::Disabled);
    }
    c.Fail("expected a puppet mode: \"Active\", \"Kinematic\" or \"Disabled\"");
}

void Codec<PuppetState>::Read(const Json& j, PuppetState& v, BindContext& c) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "Alive") return void(v = PuppetState::Alive);
        if (s == "Dead") return void(v = PuppetState::Dead);
    }
    c.Fail("expected a puppet state: \"Alive\" or \"Dead\"");
}

void RagdollPuppet::Awake() {
    restPoses_.clear();
    for (const Ref<Rigidbody>& part : bodyParts)
        if (part) restPoses_.push_back({part, part->transform().localPosition(), part->transform().localRotation()});
}

void RagdollPuppet::SetMode(PuppetMode m) {
    const bool wasActive = mode == PuppetMode::Active;
    mode = m;
    if (wasActive && m != PuppetMode::Active) ReturnToRestPose();
    ApplyMode();
}

void RagdollPuppet::ReturnToRestPose() {
    for (const RestPose& rest : restPoses_) {
        Rigidbody* part = rest.part.get();
        if (!part) continue;
        part->transform().setLocalPosition(rest.localPosition);
        part->transform().setLocalRotation(rest.localRotation);
        part->setVelocity(Vector3{0.f});
        part->setAngularVelocity(Vector3{0.f});
    }
}

void RagdollPuppet::FixedUpdate() {
    if (mode == PuppetMode::Active) KeepPartsOnTerrain();
}

void RagdollPuppet::LateUpdate() {
    if (mode == PuppetMode::Active) KeepPartsOnTerrain();
}

void RagdollPuppet::KeepPartsOnTerrain() {
    if (!terrain_) terrain_ = Terrain::activeTerrain();
    const Terrain* terrain = terrain_.get();
    if (!terrain) return;
    for (const Ref<Rigidbody>& ref : bodyParts) {
        Rigidbody* part = ref.get();
        if (!part || part->isKinematic || !part->isActiveAndEnabled()) continue;
        Transform& t = part->transform();
        const Vector3 position = t.position();
        const float surface = terrain->GetPosition().y + terrain->SampleHeight(position);
        if (position.y >= surface) continue;
        // Its lowest point rests on the surface: the centre goes up by its depth below it.
        float depth = 0.f;
        for (const Ref<Collider>& c : part->gameObject().GetComponents<Collider>())
            if (c && !c->isTrigger) depth = std::max(depth, position.y - c->bounds().min().y);
        t.setPosition(Vector3{position.x, surface + depth, position.z});
        Vector3 velocity = part->velocity();
        velocity.y = std::max(velocity.y, 0.f);
        part->setVelocity(velocity);
    }
}

void RagdollPuppet::ApplyMode() {
    const bool on = mode != PuppetMode::Disabled;
    for (const Ref<Rigidbody>& part : bodyParts) {
        Rigidbody* rb = part.get();
        if (!rb) continue;
        rb->isKinematic = mode != PuppetMode::Active;
        rb->setEnabled(on);
        for (const auto& c : rb->gameObject().GetComponents<Collider>()) c->setEnabled(on);
    }
}

void RagdollPuppet::Kill() {
    state = PuppetState::Dead;
    pinWeight = 0.f;
    muscleWeight = Weight(deadMuscleWeight);
    SetMode(PuppetMode::Active);
}

void RagdollPuppet::Resurrect() {
    state = PuppetState::Alive;
    pinWeight = 1.f;
    muscleWeight = 1.f;
    ApplyMode();
}

void RagdollPuppet::setPinWeight(float w) { pinWeight = Weight(w); }
void RagdollPuppet::setMuscleWeight(float w) { muscleWeight = Weight(w); }

}  // namespace engine
