/*
 * Passes a component's calls on to its game object and, through it, to the engine, which runs the
 * enable steps and hosts the routines.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/routine/RoutineScheduler.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

void Component::setEnabled(bool on) {
    // Setting the value it already has returns here. Without a game object the switch is merely
    // stored, and RefreshEnabled reads it later.
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_) gameObject_->engine().RefreshEnabled(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return gameObject_->engine().routines().Start(*this, std::move(routine));
}
void Component::StopCoroutine(const RoutineHandle& handle) { gameObject_->engine().routines().Stop(handle); }
void Component::StopAllCoroutines() { gameObject_->engine().routines().StopAll(*this); }

}  // namespace engine
