#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/services/Log.h"

namespace engine {

void Animator::Awake() {
    gameObject().engine().system<AnimatorSystem>().Add(*this);
    layers_.clear();
    if (!controller) return;
    for (auto& p : controller->parameters) params_[p.name] = p.defaultValue;
    for (auto& layer : controller->layers) {
        LayerState s;
        for (auto& st : layer.states)
            if (st.name == layer.defaultState) s.state = &st;
        if (!s.state && !layer.states.empty()) s.state = &layer.states.front();
        layers_.push_back(s);
    }
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!controller) return;
    for (std::size_t l = 0; l < controller->layers.size() && l < layers_.size(); ++l) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != l) continue;
        for (auto& st : controller->layers[l].states)
            if (st.name == state) {
                layers_[l].state = &st;
                float n = std::isfinite(normalizedTime) ? normalizedTime : 0.f;
                layers_[l].time = std::max(0.f, n) * st.length;
                return;
            }
    }
    Log::Warning("Animator on " + name() + ": no state \"" + std::string(state) + "\"");
}

bool Animator::HasState(std::string_view state, int layer) const {
    if (!controller || layer < 0 || static_cast<std::size_t>(layer) >= controller->layers.size()) return false;
    for (auto& st : controller->layers[static_cast<std::size_t>(layer)].states)
        if (st.name == state) return true;
    return false;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size() || !layers_[static_cast<std::size_t>(layer)].state)
        return {};
    const LayerState& s = layers_[static_cast<std::size_t>(layer)];
    float len = s.state->length;
    return {s.state->name, len > 0 ? s.time / len : 1.f, len, s.state->loop};
}

float Animator::param(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0.f : it->second;
}

void Animator::fireEvents(const AnimatorStateSpec& state, float from, float to) {
    for (auto& e : state.events) {
        if (!(e.time >= from && e.time < to) && !(from == 0.f && to == 0.f && e.time == 0.f)) continue;
        AnimationEvent ev{e.function, e.stringParameter, e.floatParameter, e.intParameter, state.name};
        bool handled = false;
        for (auto& c : gameObject().components())
            if (!c->isDestroyed() && c->OnAnimationEvent(ev)) handled = true;
        if (!handled) Log::Warning("Animator on " + name() + ": no receiver for event \"" + e.function + "\"");
    }
}

void Animator::Advance(float dt) {
    for (auto& s : layers_) {
        if (!s.state) continue;
        const AnimatorStateSpec* state = s.state;
        float len = state->length;
        float delta = dt * speed * state->speed;
        if (!(delta > 0.f) || !(len > 0.f)) continue;
        float from = s.time;
        float to = from + delta;
        if (state->loop) {
            // Fire the events of each pass the step covers.
            float passStart = from;
            while (to >= len && s.state == state) {
                fireEvents(*state, passStart, len);
                to -= len;
                passStart = 0.f;
                if (len <= 0.f) break;
            }
            if (s.state != state) continue;  // an event played another state
            fireEvents(*state, passStart, to);
            if (s.state == state) s.time = to;
        } else {
            float end = std::min(to, len);
            if (from < len) fireEvents(*state, from, to >= len ? len + 1e-6f : end);
            if (s.state == state) s.time = end;
        }
    }
}

void AnimatorSystem::Animate(double dt) {
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i].get();
        if (a && a->isActiveAndEnabled()) a->Advance(static_cast<float>(dt));
    }
    animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
                     animators_.end());
}

}  // namespace engine
