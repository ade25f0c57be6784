#include "engine/packages/RagdollPuppet.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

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

void RagdollPuppet::SetMode(PuppetMode m) {
    mode = m;
    ApplyMode();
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
