#include "engine/packages/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/services/Log.h"

namespace engine {

float EaseValue(Ease ease, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    t = std::clamp(t, 0.f, 1.f);
    auto outBounce = [](float x) {
        const float n1 = 7.5625f, d1 = 2.75f;
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) { x -= 1.5f / d1; return n1 * x * x + 0.75f; }
        if (x < 2.5f / d1) { x -= 2.25f / d1; return n1 * x * x + 0.9375f; }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.f, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * pi / 2);
        case Ease::OutSine: return std::sin(t * pi / 2);
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::Unset:
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
        case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.f) / 2;
        case Ease::InExpo: return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
        case Ease::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::InOutElastic:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    return t;
}

// ---- handle ----
#define TWEEN_SET(body)                              \
    if (auto s = state_.lock(); s && !s->finished) { \
        body;                                        \
    }                                                \
    return *this

TweenHandle& TweenHandle::SetEase(Ease ease) { TWEEN_SET(s->ease = ease); }
TweenHandle& TweenHandle::SetDelay(float seconds) { TWEEN_SET(s->delay = std::max(0.f, seconds)); }
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    TWEEN_SET(s->loops = loops < 0 ? -1 : std::max(1, loops); s->loopType = type);
}
TweenHandle& TweenHandle::SetUpdate(bool realtime) { TWEEN_SET(s->realtime = realtime); }
TweenHandle& TweenHandle::SetRelative(bool relative) { TWEEN_SET(if (!s->started) s->relative = relative); }
TweenHandle& TweenHandle::SetTarget(Ref<Object> target) { TWEEN_SET(s->target = target; s->hasTarget = true); }
TweenHandle& TweenHandle::SetOwner(Ref<Object> owner) { TWEEN_SET(s->owner = owner; s->hasOwner = true); }
TweenHandle& TweenHandle::OnStart(std::function<void()> f) { TWEEN_SET(s->onStart = std::move(f)); }
TweenHandle& TweenHandle::OnUpdate(std::function<void()> f) { TWEEN_SET(s->onUpdate = std::move(f)); }
TweenHandle& TweenHandle::OnStepComplete(std::function<void()> f) { TWEEN_SET(s->onStepComplete = std::move(f)); }
TweenHandle& TweenHandle::OnComplete(std::function<void()> f) { TWEEN_SET(s->onComplete = std::move(f)); }
TweenHandle& TweenHandle::OnKill(std::function<void()> f) { TWEEN_SET(s->onKill = std::move(f)); }
#undef TWEEN_SET

void TweenHandle::Kill(bool complete) {
    if (auto s = state_.lock(); s && !s->finished) TweenScheduler::Finish(*s, complete);
}
void TweenHandle::Pause() {
    if (auto s = state_.lock()) s->paused = true;
}
void TweenHandle::Play() {
    if (auto s = state_.lock()) s->paused = false;
}
bool TweenHandle::IsActive() const {
    auto s = state_.lock();
    return s && !s->finished;
}
bool TweenHandle::IsPlaying() const {
    auto s = state_.lock();
    return s && !s->finished && !s->paused;
}
float TweenHandle::Duration() const {
    auto s = state_.lock();
    return s ? s->duration : 0.f;
}
float TweenHandle::Elapsed() const {
    auto s = state_.lock();
    return s ? s->elapsed : 0.f;
}

// ---- pool ----
TweenPool::~TweenPool() {
    for (Bucket& bucket : buckets_)
        while (FreeBlock* block = bucket.free) {
            bucket.free = block->next;
            ::operator delete(block);
        }
}

TweenPool::Bucket* TweenPool::find(std::size_t blockSize) {
    for (Bucket& bucket : buckets_)
        if (bucket.size == blockSize) return &bucket;
    return nullptr;
}

void* TweenPool::Take(std::size_t size) {
    size = BlockSize(size);
    Bucket* bucket = find(size);
    if (!bucket) bucket = &buckets_.emplace_back(Bucket{size, nullptr});
    if (FreeBlock* block = bucket->free) {
        bucket->free = block->next;
        return block;
    }
    return ::operator new(size);
}

void TweenPool::Give(void* block, std::size_t size) noexcept {
    // Every block was taken from the bucket of its size, which stays.
    Bucket* bucket = find(BlockSize(size));
    bucket->free = ::new (block) FreeBlock{bucket->free};
}

// ---- scheduler ----
namespace {
bool alive(const TweenState& s) {
    return (!s.hasOwner || s.owner) && (!s.hasTarget || s.target);
}
// A backwards (odd) yoyo pass runs the eased curve in reverse, so the value retraces the forward pass.
float eased(const TweenState& s, float fraction, int loopIndex) {
    bool backwards = s.loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
    return EaseValue(s.ease, backwards ? 1.f - fraction : fraction);
}
}  // namespace

TweenHandle TweenScheduler::Add(std::shared_ptr<TweenState> state) {
    state->order = ++nextOrder_;
    tweens_.push_back(state);
    return TweenHandle(state);
}

void TweenScheduler::Finish(TweenState& s, bool complete) {
    if (s.finished) return;
    s.finished = true;
    if (complete && alive(s)) {
        if (!s.started) s.Begin();
        s.started = true;
        int lastLoop = s.loops < 0 ? 0 : s.loops - 1;
        s.Apply(eased(s, 1.f, lastLoop), lastLoop);
        if (s.onComplete) s.onComplete();
    }
    if (s.onKill && alive(s)) s.onKill();
}

void TweenScheduler::step(TweenState& s, float dt) {
    if (s.delayElapsed < s.delay) {
        s.delayElapsed += dt;
        if (s.delayElapsed < s.delay) return;
        dt = s.delayElapsed - s.delay;
    }
    if (!s.started) {
        s.started = true;
        s.Begin();
        if (s.onStart) s.onStart();
        if (s.finished || !alive(s)) return;
    }
    if (s.duration <= 0.f) {
        // Zero-length tweens (and delayed calls) end on the frame they start.
        s.Apply(eased(s, 1.f, 0), 0);
        if (s.onUpdate) s.onUpdate();
        s.finished = true;
        if (s.onComplete && alive(s)) s.onComplete();
        if (s.onKill && alive(s)) s.onKill();
        return;
    }
    s.elapsed += dt;
    while (s.elapsed >= s.duration && !s.finished) {
        bool last = s.loops >= 0 && s.completedLoops + 1 >= s.loops;
        if (last) {
            s.Apply(eased(s, 1.f, s.completedLoops), s.completedLoops);
            if (s.onUpdate && alive(s)) s.onUpdate();
            s.elapsed = s.duration;
            s.finished = true;
            if (s.onStepComplete && alive(s)) s.onStepComplete();
            if (s.onComplete && alive(s)) s.onComplete();
            if (s.onKill && alive(s)) s.onKill();
            return;
        }
        s.Apply(eased(s, 1.f, s.completedLoops), s.completedLoops);
        ++s.completedLoops;
        s.elapsed -= s.duration;
        if (s.onStepComplete && alive(s)) s.onStepComplete();
        if (!alive(s)) return;
    }
    if (s.finished) return;
    s.Apply(eased(s, s.elapsed / s.duration, s.completedLoops), s.completedLoops);
    if (s.onUpdate && alive(s)) s.onUpdate();
}

void TweenScheduler::Advance(double deltaTime, double unscaledDeltaTime) {
    std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
        auto s = tweens_[i];
        if (s->finished || s->paused) continue;
        if (!alive(*s)) {
            s->finished = true;
            continue;
        }
        if (!CallGuarded("a tween callback",
                         [&] { step(*s, static_cast<float>(s->realtime ? unscaledDeltaTime : deltaTime)); }))
            s->finished = true;
    }
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return s->finished; }),
                  tweens_.end());
}

void TweenScheduler::KillFor(const Object& object) {
    for (auto& s : tweens_)
        if ((s->hasOwner && s->owner.rawPointer() == &object) || (s->hasTarget && s->target.rawPointer() == &object))
            s->finished = true;
}

int TweenScheduler::KillTarget(const Object& target, bool complete) {
    int n = 0;
    auto snapshot = tweens_;
    for (auto& s : snapshot)
        if (!s->finished && s->hasTarget && s->target.rawPointer() == &target) {
            Finish(*s, complete);
            ++n;
        }
    return n;
}

void TweenScheduler::KillAll() {
    for (auto& s : tweens_) s->finished = true;
    tweens_.clear();
}

bool TweenScheduler::IsTweening(const Object& target, bool alsoPlaying) const {
    for (auto& s : tweens_)
        if (!s->finished && s->hasTarget && s->target.rawPointer() == &target && alive(*s) &&
            (!alsoPlaying || !s->paused))
            return true;
    return false;
}

std::size_t TweenScheduler::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return !s->finished; }));
}

namespace tween {
TweenScheduler& detail::CurrentTweens() { return Engine::Current().tweens(); }

int Kill(const Object& target, bool complete) { return detail::CurrentTweens().KillTarget(target, complete); }

bool IsTweening(const Object& target, bool alsoPlaying) {
    return detail::CurrentTweens().IsTweening(target, alsoPlaying);
}

TweenHandle DelayedCall(float delay, std::function<void()> callback, bool realtime, Ref<Object> owner) {
    TweenScheduler& tweens = detail::CurrentTweens();
    auto state = tweens.Make<TweenState>();
    state->isDelayedCall = true;
    state->delay = std::max(0.f, delay);
    state->realtime = realtime;
    state->onComplete = std::move(callback);
    // An owner handle that is already empty still counts: a call whose owner is gone never runs.
    if (owner.lifeToken()) {
        state->owner = std::move(owner);
        state->hasOwner = true;
    }
    return tweens.Add(std::move(state));
}
}  // namespace tween

}  // namespace engine
