/*
 * Reads animation controllers from JSON, validates them, and plays them as layered state machines
 * with timed events. A frame enters through AnimatorSystem and goes to Advance, which moves a
 * layer's time, fires the events passed on the way and then tests the transitions. The layers
 * share one parameter map. Calls that need runtime state run sync first, which rebuilds the layers
 * when the controller has been replaced. Event handlers may destroy the animator, swap its
 * controller or enter another state in mid-step, so each layer carries a generation number that is
 * compared after an event is delivered.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/services/Log.h"

namespace engine {

// ---- data ----
namespace {

// One spelling accepted in JSON with the enum value it stands for. The same tables drive the
// reading and the error messages, so the two cannot drift apart.
template <class E>
struct NamedValue {
    const char* name;
    E value;
};

// Matches the exact spelling, case included. On failure v is left untouched, so the caller can
// still try another form.
template <class E, std::size_t N>
bool ReadName(const Json& j, E& v, const NamedValue<E> (&names)[N]) {
    if (!j.is_string()) return false;
    const std::string& text = j.get_ref<const std::string&>();
    for (auto& n : names)
        if (text == n.name) {
            v = n.value;
            return true;
        }
    return false;
}

// Lists the accepted spellings in table order, for example "Bool", "Float", "Int", "Trigger".
// Being noreturn, it relies on Fail not returning.
template <class E, std::size_t N>
[[noreturn]] void FailNames(BindContext& c, const char* what, const NamedValue<E> (&names)[N]) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) list += (i ? ", \"" : "\"") + std::string(names[i].name) + "\"";
    c.Fail(std::string("expected ") + what + ": one of " + list);
}

// The order matters: a kind may also be given as a number, which indexes this table (1 gives
// Float). Moving an entry changes what such files mean.
constexpr NamedValue<AnimatorParameterKind> kKindNames[] = {{"Bool", AnimatorParameterKind::Bool},
                                                            {"Float", AnimatorParameterKind::Float},
                                                            {"Int", AnimatorParameterKind::Int},
                                                            {"Trigger", AnimatorParameterKind::Trigger}};
constexpr NamedValue<AnimatorConditionMode> kModeNames[] = {
    {"true", AnimatorConditionMode::If},         {"false", AnimatorConditionMode::IfNot},
    {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
    {"equals", AnimatorConditionMode::Equals},   {"notEquals", AnimatorConditionMode::NotEqual}};

const char* KindName(AnimatorParameterKind k) {
    for (auto& n : kKindNames)
        if (n.value == k) return n.name;
    return "?";
}
const char* ModeName(AnimatorConditionMode m) {
    for (auto& n : kModeNames)
        if (n.value == m) return n.name;
    return "?";
}

// Tells which comparisons make sense for a kind. A trigger can only be tested for being set, and a
// float has no equality test, since computed floats seldom match exactly.
bool ModeFits(AnimatorParameterKind kind, AnimatorConditionMode mode) {
    using K = AnimatorParameterKind;
    using M = AnimatorConditionMode;
    switch (kind) {
        case K::Bool: return mode == M::If || mode == M::IfNot;
        case K::Trigger: return mode == M::If;
        case K::Float: return mode == M::Greater || mode == M::Less;
        case K::Int: return mode == M::Greater || mode == M::Less || mode == M::Equals || mode == M::NotEqual;
    }
    return false;
}

// Restores a flag on every way out.
struct FlagRestore {
    // A reference to the caller's flag, so the flag must outlive this object.
    bool& flag;
    bool saved;
    ~FlagRestore() { flag = saved; }
};

}  // namespace

// Tries the name first, then an integer from 0 to 3. Any other value, such as 4 or -1, ends in the
// error listing the names.
void Codec<AnimatorParameterKind>::Read(const Json& j, AnimatorParameterKind& v, BindContext& c) {
    if (ReadName(j, v, kKindNames)) return;
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        if (n >= 0 && n < static_cast<std::int64_t>(std::size(kKindNames))) {
            v = kKindNames[static_cast<std::size_t>(n)].value;
            return;
        }
    }
    FailNames(c, "a parameter kind", kKindNames);
}

void Codec<AnimatorConditionMode>::Read(const Json& j, AnimatorConditionMode& v, BindContext& c) {
    if (!ReadName(j, v, kModeNames)) FailNames(c, "a condition mode", kModeNames);
}

const AnimatorStateSpec* AnimatorLayerSpec::FindState(std::string_view state) const {
    for (auto& s : states)
        if (s.name == state) return &s;
    return nullptr;
}

const AnimatorParameterSpec* AnimatorController::FindParameter(std::string_view name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Binds the fields and then validates the result as a whole, since transitions refer to states and
// parameters that may be read later than they are.
void Codec<AnimatorController>::Read(const Json& j, AnimatorController& v, BindContext& c) {
    // Checking needs the values, so bind for real even when the caller only checks.
    FlagRestore restore{c.checkOnly, c.checkOnly};
    c.checkOnly = false;
    FieldsOf<AnimatorController>().Read(j, &v, c);
    Validate(v, c);
}

// Checks the rules that span several fields, stopping at the first failure. The nested Scope
// objects build the path of the value being checked, so each must be opened before the Fail it
// should locate and closed before moving on to a sibling.
void Codec<AnimatorController>::Validate(const AnimatorController& v, BindContext& c) {
    using Scope = BindContext::Scope;
    {
        Scope sp(c, "parameters");
        for (std::size_t i = 0; i < v.parameters.size(); ++i) {
            Scope si(c, std::to_string(i));
            const auto& p = v.parameters[i];
            Scope sn(c, "name");
            if (p.name.empty()) c.Fail("a parameter needs a name");
            // Compares with earlier entries only, so the error lands on the second of two equal
            // names and points back to the first.
            for (std::size_t k = 0; k < i; ++k)
                if (v.parameters[k].name == p.name)
                    c.Fail("parameter \"" + p.name + "\" is already declared at /parameters/" + std::to_string(k));
        }
    }
    Scope sl(c, "layers");
    for (std::size_t li = 0; li < v.layers.size(); ++li) {
        Scope sli(c, std::to_string(li));
        const AnimatorLayerSpec& layer = v.layers[li];
        {
            Scope ss(c, "states");
            for (std::size_t si = 0; si < layer.states.size(); ++si) {
                Scope ssi(c, std::to_string(si));
                const AnimatorStateSpec& s = layer.states[si];
                {
                    Scope sn(c, "name");
                    if (s.name.empty()) c.Fail("a state needs a name");
                    for (std::size_t k = 0; k < si; ++k)
                        if (layer.states[k].name == s.name)
                            c.Fail("state \"" + s.name + "\" is already declared in this layer at states/" +
                                   std::to_string(k));
                }
                // Written as a negated comparison so that NaN is rejected too, which a plain "less
                // than 0" would let through. The time checks below do the same.
                if (!(s.length >= 0.f)) {
                    Scope sn(c, "length");
                    c.Fail("a state's length cannot be negative");
                }
                Scope se(c, "events");
                for (std::size_t ei = 0; ei < s.events.size(); ++ei) {
                    Scope sei(c, std::to_string(ei));
                    const AnimationEventSpec& e = s.events[ei];
                    if (e.function.empty()) {
                        Scope sf(c, "function");
                        c.Fail("an event needs a function name");
                    }
                    // An event exactly at the end is allowed. In a state of length 0 only time 0
                    // passes.
                    if (!(e.time >= 0.f) || e.time > s.length) {
                        Scope st(c, "time");
                        c.Fail("event time " + std::to_string(e.time) + " is outside the state (0 to " +
                               std::to_string(s.length) + " seconds)");
                    }
                }
            }
        }
        // An empty default is valid: sync then starts the layer in its first state.
        if (!layer.defaultState.empty() && !layer.FindState(layer.defaultState)) {
            Scope sd(c, "defaultState");
            c.Fail("no state \"" + layer.defaultState + "\" in this layer");
        }
        Scope st(c, "transitions");
        for (std::size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            Scope sti(c, std::to_string(ti));
            const AnimatorTransitionSpec& t = layer.transitions[ti];
            if (!t.fromAnyState() && !layer.FindState(t.from)) {
                Scope sf(c, "from");
                c.Fail("no state \"" + t.from + "\" in this layer (use \"Any\" for any state)");
            }
            if (!layer.FindState(t.to)) {
                Scope sto(c, "to");
                c.Fail("no state \"" + t.to + "\" in this layer");
            }
            if (!(t.exitTime >= 0.f)) {
                Scope se(c, "exitTime");
                c.Fail("an exit time cannot be negative");
            }
            if (!(t.duration >= 0.f)) {
                Scope sd(c, "duration");
                c.Fail("a transition duration cannot be negative");
            }
            // With neither, nothing would hold the transition back, and it would be taken at the
            // first chance.
            if (t.conditions.empty() && !t.hasExitTime) c.Fail("a transition needs a condition or an exit time");
            Scope sc(c, "conditions");
            for (std::size_t ci = 0; ci < t.conditions.size(); ++ci) {
                Scope sci(c, std::to_string(ci));
                const AnimatorConditionSpec& cond = t.conditions[ci];
                const AnimatorParameterSpec* p = v.FindParameter(cond.parameter);
                // The check below dereferences p, so it depends on Fail not returning when the
                // parameter is unknown.
                if (!p) {
                    Scope sp(c, "parameter");
                    c.Fail("no parameter \"" + cond.parameter + "\" in the controller");
                }
                if (!ModeFits(p->kind, cond.mode)) {
                    Scope sm(c, "mode");
                    c.Fail(std::string("mode \"") + ModeName(cond.mode) + "\" does not fit " + KindName(p->kind) +
                           " parameter \"" + p->name + "\"");
                }
            }
        }
    }
}

// ---- animator ----
namespace {
// A step covering more passes of a looping state than this fires the events of the first ones only.
constexpr int kMaxPassesWithEvents = 1000;
}  // namespace

// Registers for the per-frame update and binds at once, so the default states are in place before
// the first frame.
void Animator::Awake() {
    gameObject().engine().system<AnimatorSystem>().Add(*this);
    sync();
}

// Rebuilds the runtime state when the controller differs from the one last bound, and otherwise
// returns at once. It is const because getters call it too. Layers restart from scratch, and
// parameters the new controller declares go back to their defaults, while values under other names
// stay in the map.
void Animator::sync() const {
    if (bound_ == controller) return;
    bound_ = controller;
    layers_.clear();
    if (!bound_) return;
    for (auto& p : bound_->parameters) {
        // Flags are stored as exactly 0 or 1, so a default of 0.5 for a Bool becomes 1. Numbers
        // keep their value.
        bool flag = p.kind == AnimatorParameterKind::Bool || p.kind == AnimatorParameterKind::Trigger;
        params_[p.name] = flag ? (p.defaultValue != 0.f ? 1.0 : 0.0) : double(p.defaultValue);
    }
    for (auto& layer : bound_->layers) {
        LayerState s;
        // Points into the bound controller, so the layers are only valid while bound_ holds that
        // controller.
        s.spec = &layer;
        const AnimatorStateSpec* start = layer.FindState(layer.defaultState);
        // Falls back to the first state. A layer without states keeps a null state, and Advance
        // skips it.
        if (!start && !layer.states.empty()) start = &layer.states.front();
        if (start) enter(s, *start, 0.f);
        layers_.push_back(s);
    }
}

// Puts a layer at a position in a state without firing anything. The new generation tells code
// further up the call stack that its state was replaced, and entryPending makes the next advance
// include events lying exactly at the start position. Negative and non-finite positions become 0.
void Animator::enter(LayerState& layer, const AnimatorStateSpec& state, float normalizedTime) const {
    layer.state = &state;
    ++layer.generation;
    layer.entryPending = true;
    double n = std::isfinite(normalizedTime) ? std::max(0.0, double(normalizedTime)) : 0.0;
    double len = std::max(0.0, double(state.length));
    // For a looping state of length 2, position 2.25 gives 2 passes and time 0.5. Without looping,
    // the same position is clamped to the end, time 2.
    if (state.loop && len > 0) {
        layer.passes = std::floor(n);
        layer.time = (n - layer.passes) * len;
    } else {
        layer.passes = 0;
        layer.time = std::min(n, 1.0) * len;
    }
}

// A negative layer searches the layers in order and the first one with that state wins. Playing
// the current state restarts it. Events at the start position wait for the next Advance.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    sync();
    if (!bound_) return;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != l) continue;
        if (const AnimatorStateSpec* st = layers_[l].spec->FindState(state)) {
            enter(layers_[l], *st, normalizedTime);
            return;
        }
    }
    Log::Warning("Animator on " + name() + ": no state \"" + std::string(state) + "\"" +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
}

// The duration has no effect: the switch is immediate, and IsInTransition accordingly reports
// false.
void Animator::CrossFade(std::string_view state, float /*duration*/, int layer, float normalizedTime) {
    Play(state, layer, normalizedTime);
}

// Looks at the assigned controller directly, so it needs no sync. Unlike in Play, a negative layer
// does not mean a search; it gives false.
bool Animator::HasState(std::string_view state, int layer) const {
    if (!controller || layer < 0 || static_cast<std::size_t>(layer) >= controller->layers.size()) return false;
    return controller->layers[static_cast<std::size_t>(layer)].FindState(state) != nullptr;
}

// Position in units of the state's length, with finished passes added when it loops: 2 passes and
// time 0.5 of length 2 give 2.25. A state without length counts as finished, at 1, which also
// avoids dividing by zero.
double Animator::normalized(const LayerState& s) const {
    double len = s.state ? double(s.state->length) : 0.0;
    if (!(len > 0)) return 1.0;
    return (s.state->loop ? s.passes : 0.0) + s.time / len;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    sync();
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const LayerState& s = layers_[static_cast<std::size_t>(layer)];
    if (!s.state) return {};
    return {s.state->name, static_cast<float>(normalized(s)), s.state->length, s.state->loop};
}

bool Animator::IsInTransition(int) const { return false; }

int Animator::layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }

std::string Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (controller->layers[static_cast<std::size_t>(i)].name == layerName) return i;
    return -1;
}

// A name that was never declared or set reads as 0, so a condition on it sees false or zero.
double Animator::param(std::string_view name) const {
    sync();
    auto it = params_.find(name);
    return it == params_.end() ? 0.0 : it->second;
}

void Animator::setParam(std::string_view name, double value) {
    sync();
    // The insert succeeds only the first time, so a misspelled name set each frame warns once. The
    // value is stored all the same and can be read back.
    if (bound_ && !bound_->FindParameter(name) && warnedParams_.insert(std::string(name)).second)
        Log::Warning("Animator on " + this->name() + ": the controller has no parameter \"" + std::string(name) + "\"");
    params_[std::string(name)] = value;
}

int Animator::GetInteger(std::string_view name) const {
    double v = param(name);
    // Limits are handled before the cast because converting a double outside the int range is
    // undefined. Within the range the fraction is dropped: 2.9 gives 2.
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

bool Animator::HasParameter(std::string_view name) const { return controller && controller->FindParameter(name); }

// Delivers the events after from, up to and including to. With fromInclusive, those exactly at
// from count as well. Consecutive steps thus share a boundary without firing its events twice.
// False means a handler destroyed the animator, changed the bound controller or entered another
// state, and the caller must then leave the layer alone.
bool Animator::fireEvents(LayerState& layer, double from, double to, bool fromInclusive) {
    const AnimatorStateSpec* state = layer.state;
    // Taken before any handler runs, as the reference to compare with afterwards.
    const std::uint64_t generation = layer.generation;
    const AnimatorController* bound = bound_.get();
    // The due events by time, those of one time in list order, picked one by one (a state has a handful, so
    // there is no list to sort); the event record is the animator's own, reused, unless a handler fires
    // events of this animator while it is in use.
    const auto due = [&](const AnimationEventSpec& e) {
        return (fromInclusive ? e.time >= from : e.time > from) && e.time <= to;
    };
    const auto before = [](const AnimationEventSpec& a, const AnimationEventSpec& b) {
        // Equal times fall back to the address, which follows list order. This gives a strict
        // order, so stepping past the last event neither repeats nor loses one.
        return a.time != b.time ? a.time < b.time : &a < &b;
    };
    AnimationEvent nested;
    AnimationEvent& ev = firing_ ? nested : event_;
    const bool outermost = !firing_;
    firing_ = true;
    struct Done {
        Animator& animator;
        bool outermost;
        // Only the outermost call clears the flag. If a nested call did, a later one could
        // overwrite the shared record while the outer delivery still uses it.
        ~Done() {
            if (outermost) animator.firing_ = false;
        }
    } done{*this, outermost};
    // `layer` lives in layers_, which a handler could rebuild; it is only touched again after the checks.
    std::size_t index = static_cast<std::size_t>(&layer - layers_.data());
    const AnimationEventSpec* last = nullptr;
    for (;;) {
        const AnimationEventSpec* e = nullptr;
        for (const auto& candidate : state->events)
            if (due(candidate) && (!last || before(*last, candidate)) && (!e || before(candidate, *e))) e = &candidate;
        if (!e) break;
        last = e;
        // Assigning into the existing strings lets them reuse their storage from one event to the
        // next.
        ev.function.assign(e->function);
        ev.stringParameter.assign(e->stringParameter);
        ev.floatParameter = e->floatParameter;
        ev.intParameter = e->intParameter;
        ev.state.assign(state->name);
        bool handled = false;
        // Goes by index and reads the size anew each time, because a handler may add components
        // and invalidate iterators.
        for (std::size_t i = 0; i < gameObject().components().size(); ++i) {
            Component* comp = gameObject().components()[i].get();
            if (comp->isDestroyed()) continue;
            // The handler call stands left of the "or", so each live component receives the event
            // even after another has handled it. Swapping the operands would stop at the first.
            const bool returned = CallGuarded(
                [&] { return comp->name() + " handling animation event \"" + ev.function + "\""; },
                [&] { handled = comp->OnAnimationEvent(ev) || handled; });
            // A handler that failed was still a receiver, so the missing-receiver warning is not
            // added on top.
            if (!returned) handled = true;
        }
        if (!handled) Log::Warning("Animator on " + name() + ": no receiver for event \"" + ev.function + "\"");
        // The bounds test must precede the generation lookup, as a handler may have left fewer
        // layers.
        if (isDestroyed() || bound_.get() != bound || index >= layers_.size() ||
            layers_[index].generation != generation)
            return false;
    }
    return true;
}

// Moves a layer's time by delta and fires the events it passes, wrapping a looping state as often
// as needed. Returns false when fireEvents does, and the reference passed in may then be stale.
bool Animator::advanceLayer(LayerState& layer, double delta) {
    const std::size_t index = static_cast<std::size_t>(&layer - layers_.data());
    const AnimatorStateSpec& state = *layer.state;
    const double len = state.length;
    bool inclusive = layer.entryPending;
    // Cleared before any event fires. A handler that enters a state sets the flag again, and
    // clearing it later would lose that state's events at its start.
    layer.entryPending = false;
    // A state without length fires its events at time 0 once, on entry, and stays quiet on later
    // steps.
    if (!(len > 0)) return inclusive ? fireEvents(layer, 0.0, 0.0, true) : true;
    if (!state.loop) {
        double from = layer.time;
        double to = std::min(from + delta, len);
        // Stored before the handlers run, so one that asks for the state info sees the new
        // position.
        layer.time = to;
        return (inclusive || to > from) ? fireEvents(layer, from, to, inclusive) : true;
    }
    // With length 2, time 1.5 and delta 3, the loop fires after 1.5 to 2, then 0 to 2, then 0 to
    // 0.5, ending at time 0.5 with two more passes.
    double remaining = delta;
    int passes = 0;
    for (;;) {
        LayerState& s = layers_[index];
        double from = s.time;
        double to = from + remaining;
        // Landing exactly on the end counts as wrapping: the events at the end fire, and the next
        // round fires those at time 0 in the same step.
        if (to < len) {
            s.time = to;
            return (inclusive || to > from) ? fireEvents(s, from, to, inclusive) : true;
        }
        remaining = to - len;
        s.time = len;
        if (!fireEvents(s, from, len, inclusive)) return false;
        LayerState& wrapped = layers_[index];
        wrapped.passes += 1;
        wrapped.time = 0;
        inclusive = true;  // the next pass starts now: its events at time 0 are due
        // Caps the work of a huge step. With 2500.5 lengths left, 2500 passes are counted without
        // events and the remaining half is played normally, so the final position is still right.
        if (++passes >= kMaxPassesWithEvents && remaining >= len) {
            wrapped.passes += std::floor(remaining / len);
            remaining = std::fmod(remaining, len);
        }
    }
}

// All conditions must hold. An empty list holds too, which leaves the decision to the exit time.
bool Animator::conditionsHold(const AnimatorTransitionSpec& t) const {
    for (auto& c : t.conditions) {
        double v = param(c.parameter);
        const AnimatorParameterSpec* p = bound_->FindParameter(c.parameter);
        bool isInt = p && p->kind == AnimatorParameterKind::Int;
        // Thresholds are floats, so for an Int the equality tests round first: 2.9999 matches 3.
        // Greater and Less use the threshold as given, so 3 is greater than 2.5.
        double threshold = isInt ? std::round(double(c.threshold)) : double(c.threshold);
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: holds = v != 0.0; break;
            case AnimatorConditionMode::IfNot: holds = v == 0.0; break;
            case AnimatorConditionMode::Greater: holds = v > double(c.threshold); break;
            case AnimatorConditionMode::Less: holds = v < double(c.threshold); break;
            case AnimatorConditionMode::Equals: holds = v == threshold; break;
            case AnimatorConditionMode::NotEqual: holds = v != threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

// Here before is the normalized position at the start of the step, and inclusive says that the
// state had just been entered. A state without length never holds a transition back.
bool Animator::exitTimePassed(const AnimatorTransitionSpec& t, const LayerState& layer, double before,
                              bool inclusive) const {
    if (!(layer.state->length > 0.f)) return true;
    const double now = normalized(layer);
    const double e = std::max(0.0, double(t.exitTime));
    // A state that does not loop stops at 1, so a later exit time is lowered to 1; otherwise it
    // could not be reached.
    if (!layer.state->loop) return now >= std::min(e, 1.0);
    // From 1 up, the exit time counts total passes: 2.5 holds from the middle of the third pass
    // onward, not once per pass.
    if (e >= 1.0) return now >= e;
    // Looping, below 1: passed at n + e for every pass n; did this step pass one?
    double last = std::floor(before - e) + e;  // the latest crossing point at or before `before`
    // With exit time 0.75, a step from 1.6 to 1.8 has last 0.75 and next 1.75, so it passes. A
    // step starting exactly at 1.75 waits for 2.75, because the step before already met that
    // point, unless the state was just entered there.
    double next = (inclusive && last == before) ? before : last + 1.0;
    return next <= now;
}

// Takes at most one transition per call. Those from any state are tried before those of the
// current state, and within each group list order decides.
void Animator::takeTransitions(LayerState& layer, double before, bool inclusive) {
    const AnimatorLayerSpec& spec = *layer.spec;
    const AnimatorTransitionSpec* chosen = nullptr;
    const AnimatorStateSpec* target = nullptr;
    for (int round = 0; round < 2 && !chosen; ++round) {
        for (auto& t : spec.transitions) {
            bool any = t.fromAnyState();
            if (round == 0 ? !any : (any || t.from != layer.state->name)) continue;
            const AnimatorStateSpec* to = spec.FindState(t.to);
            // A transition from any state would otherwise restart its own target on each step
            // while its conditions hold. One that names its source state may always lead back to
            // it.
            if (!to || (any && to == layer.state && !t.canTransitionToSelf)) continue;
            if (!conditionsHold(t)) continue;
            if (t.hasExitTime && !exitTimePassed(t, layer, before, inclusive)) continue;
            chosen = &t;
            target = to;
            break;
        }
    }
    if (!chosen) return;
    // Only the chosen transition uses up its triggers; the others stay set for later. They are
    // reset before the new state's events fire, so a handler that sets a trigger again keeps it.
    for (auto& c : chosen->conditions) {
        const AnimatorParameterSpec* p = bound_->FindParameter(c.parameter);
        if (p && p->kind == AnimatorParameterKind::Trigger) params_[c.parameter] = 0.0;
    }
    // The new state starts at 0, and time left over from the step is not carried into it.
    enter(layer, *target, 0.f);
    advanceLayer(layer, 0.0);  // the new state's events at time 0
}

// Layers run in order and share parameters, so a trigger used by the first layer is already reset
// when the second tests its conditions.
void Animator::Advance(float dt) {
    sync();
    if (!bound_) return;
    Asset<AnimatorController> keep = bound_;  // handlers may swap the controller; the specs stay alive
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!layers_[i].state) continue;
        LayerState& layer = layers_[i];
        const std::uint64_t generation = layer.generation;
        double delta = double(dt) * double(speed) * double(layer.state->speed);
        // A negative or non-finite step counts as 0. Entry events and transitions are still
        // processed, so a speed of 0 freezes time but not the state machine.
        if (!std::isfinite(delta) || delta < 0) delta = 0;
        const double before = normalized(layer);
        // Must be read before advanceLayer, which clears the flag; the exit time test needs the
        // old value.
        const bool inclusive = layer.entryPending;
        bool unchanged = advanceLayer(layer, delta);
        if (isDestroyed() || bound_ != keep) return;
        // When a handler has entered another state, the position saved in before belongs to the
        // old one, so transitions wait for the next step.
        if (!unchanged || i >= layers_.size() || layers_[i].generation != generation) continue;
        takeTransitions(layers_[i], before, inclusive);
        if (isDestroyed() || bound_ != keep) return;
    }
}

void AnimatorSystem::Animate(double dt) {
    // Handlers may create animators, which register in Awake and can grow this list; an index
    // survives that where an iterator would not. Emptied references are skipped here and removed
    // only after the loop, so no entry shifts while it runs.
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i].get();
        if (a && a->isActiveAndEnabled()) a->Advance(static_cast<float>(dt));
    }
    animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
                     animators_.end());
}

}  // namespace engine
