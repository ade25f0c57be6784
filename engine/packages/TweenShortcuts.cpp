#include "engine/packages/TweenShortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Transform.h"

namespace engine::tween {
namespace {

// A getter/setter pair over one part of a transform, as a tween that targets the transform.
template <class T, class Get, class Set>
TweenHandle TransformTween(Transform& t, T end, float duration, Get get, Set set) {
    Ref<Transform> ref(&t);
    TweenHandle h = To<T>([ref, get]() -> T { return ref ? get(*ref) : T{}; },
                          [ref, set](T v) {
                              if (ref) set(*ref, v);
                          },
                          end, duration);
    h.SetTarget(Ref<Object>(ref));
    return h;
}

TweenHandle WorldAxis(Transform& t, int axis, float end, float duration) {
    return TransformTween<float>(
        t, end, duration, [axis](const Transform& x) { return x.position()[axis]; },
        [axis](Transform& x, float v) {
            Vector3 p = x.position();
            p[axis] = v;
            x.setPosition(p);
        });
}

TweenHandle LocalAxis(Transform& t, int axis, float end, float duration) {
    return TransformTween<float>(
        t, end, duration, [axis](const Transform& x) { return x.localPosition()[axis]; },
        [axis](Transform& x, float v) {
            Vector3 p = x.localPosition();
            p[axis] = v;
            x.setLocalPosition(p);
        });
}

TweenHandle ScaleAxis(Transform& t, int axis, float end, float duration) {
    return TransformTween<float>(
        t, end, duration, [axis](const Transform& x) { return x.localScale()[axis]; },
        [axis](Transform& x, float v) {
            Vector3 s = x.localScale();
            s[axis] = v;
            x.setLocalScale(s);
        });
}

Quaternion RotationOf(const Transform& t, bool local) { return local ? t.localRotation() : t.rotation(); }
void SetRotationOf(Transform& t, bool local, const Quaternion& q) {
    if (local)
        t.setLocalRotation(q);
    else
        t.setRotation(q);
}

TweenHandle Targeting(std::shared_ptr<TweenState> state, Transform& t) {
    TweenHandle h = detail::Schedule(std::move(state));
    h.SetTarget(Ref<Object>(&t));
    return h;
}

TweenHandle RotationTween(Transform& t, Vector3 end, float duration, RotateMode mode, bool local) {
    struct Values {
        Quaternion fromQ{1.f, 0.f, 0.f, 0.f}, toQ{1.f, 0.f, 0.f, 0.f};
        Vector3 fromE{0.f}, toE{0.f};
    };
    auto state = std::make_shared<TweenState>();
    state->duration = duration > 0 ? duration : 0;
    auto v = std::make_shared<Values>();
    Ref<Transform> ref(&t);
    state->begin = [ref, v, end, local, s = state.get()] {
        if (!ref) return;
        v->fromQ = RotationOf(*ref, local);
        v->fromE = math::EulerAngles(v->fromQ);
        v->toE = s->relative ? v->fromE + end : end;
        v->toQ = math::Euler(v->toE);
    };
    state->apply = [ref, v, end, mode, local, s = state.get()](float eased, int loopIndex) {
        if (!ref) return;
        const float k = s->loopType == LoopType::Incremental ? static_cast<float>(loopIndex) : 0.f;
        Quaternion q = v->fromQ;
        switch (mode) {
            case RotateMode::Fast: {
                Quaternion from = v->fromQ, to = v->toQ;
                if (k > 0) {
                    Quaternion change = detail::TweenValue<Quaternion>::Change(v->fromQ, v->toQ);
                    from = detail::TweenValue<Quaternion>::Shift(v->fromQ, change, loopIndex);
                    to = from * change;
                }
                q = glm::slerp(from, to, eased);
                break;
            }
            case RotateMode::FastBeyond360:
                q = math::Euler(v->fromE + (v->toE - v->fromE) * (k + eased));
                break;
            case RotateMode::WorldAxisAdd: q = math::Euler(end * (k + eased)) * v->fromQ; break;
            case RotateMode::LocalAxisAdd: q = v->fromQ * math::Euler(end * (k + eased)); break;
        }
        SetRotationOf(*ref, local, q);
    };
    return Targeting(std::move(state), t);
}

}  // namespace

TweenHandle PunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    auto state = std::make_shared<TweenState>();
    state->duration = duration > 0 ? duration : 0;
    state->ease = Ease::Linear;
    auto start = std::make_shared<Vector3>(1.f);
    Ref<Transform> ref(&t);
    state->begin = [ref, start] {
        if (ref) *start = ref->localScale();
    };
    const float swings = static_cast<float>(std::max(vibrato, 1));
    const float back = std::clamp(elasticity, 0.f, 1.f);
    state->apply = [ref, start, punch, swings, back](float eased, int) {
        if (!ref) return;
        float wave = std::sin(eased * swings * 3.14159265f);
        if (wave < 0.f) wave *= back;
        ref->setLocalScale(*start + punch * (wave * (1.f - eased)));
    };
    return Targeting(std::move(state), t);
}

TweenHandle Move(Transform& t, Vector3 end, float duration) {
    return TransformTween<Vector3>(
        t, end, duration, [](const Transform& x) { return x.position(); },
        [](Transform& x, Vector3 p) { x.setPosition(p); });
}
TweenHandle MoveX(Transform& t, float end, float duration) { return WorldAxis(t, 0, end, duration); }
TweenHandle MoveY(Transform& t, float end, float duration) { return WorldAxis(t, 1, end, duration); }
TweenHandle MoveZ(Transform& t, float end, float duration) { return WorldAxis(t, 2, end, duration); }

TweenHandle LocalMove(Transform& t, Vector3 end, float duration) {
    return TransformTween<Vector3>(
        t, end, duration, [](const Transform& x) { return x.localPosition(); },
        [](Transform& x, Vector3 p) { x.setLocalPosition(p); });
}
TweenHandle LocalMoveX(Transform& t, float end, float duration) { return LocalAxis(t, 0, end, duration); }
TweenHandle LocalMoveY(Transform& t, float end, float duration) { return LocalAxis(t, 1, end, duration); }
TweenHandle LocalMoveZ(Transform& t, float end, float duration) { return LocalAxis(t, 2, end, duration); }

TweenHandle Rotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode) {
    return RotationTween(t, endEuler, duration, mode, false);
}
TweenHandle LocalRotate(Transform& t, Vector3 endEuler, float duration, RotateMode mode) {
    return RotationTween(t, endEuler, duration, mode, true);
}

TweenHandle LookAt(Transform& t, Vector3 point, float duration, bool yAxisOnly) {
    struct Values {
        Quaternion from{1.f, 0.f, 0.f, 0.f}, to{1.f, 0.f, 0.f, 0.f};
    };
    auto state = std::make_shared<TweenState>();
    state->duration = duration > 0 ? duration : 0;
    auto v = std::make_shared<Values>();
    Ref<Transform> ref(&t);
    state->begin = [ref, v, point, yAxisOnly] {
        if (!ref) return;
        v->from = ref->rotation();
        v->to = v->from;
        Vector3 direction = point - ref->position();
        if (!yAxisOnly) {
            v->to = math::LookRotation(direction, math::Up(), v->from);
            return;
        }
        direction.y = 0.f;
        if (!(math::Magnitude(direction) >= math::Epsilon)) return;
        // Only the yaw changes: start = yaw · (pitch, roll), so the turn is about up alone.
        Vector3 e = math::EulerAngles(v->from);
        float yaw = std::atan2(direction.x, direction.z) * math::Rad2Deg;
        v->to = math::Euler(e.x, yaw, e.z);
    };
    state->apply = [ref, v](float eased, int) {
        if (ref) ref->setRotation(glm::slerp(v->from, v->to, eased));
    };
    return Targeting(std::move(state), t);
}

TweenHandle Scale(Transform& t, Vector3 end, float duration) {
    return TransformTween<Vector3>(
        t, end, duration, [](const Transform& x) { return x.localScale(); },
        [](Transform& x, Vector3 s) { x.setLocalScale(s); });
}
TweenHandle Scale(Transform& t, float end, float duration) { return Scale(t, Vector3(end), duration); }
TweenHandle ScaleX(Transform& t, float end, float duration) { return ScaleAxis(t, 0, end, duration); }
TweenHandle ScaleY(Transform& t, float end, float duration) { return ScaleAxis(t, 1, end, duration); }
TweenHandle ScaleZ(Transform& t, float end, float duration) { return ScaleAxis(t, 2, end, duration); }

TweenHandle Color(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 end,
                  float duration) {
    return To<Vector4>(std::move(getter), std::move(setter), end, duration);
}

TweenHandle FadeColor(std::function<Vector4()> getter, std::function<void(Vector4)> setter, float endAlpha,
                      float duration) {
    return To<float>([getter] { return getter ? getter().w : 0.f; },
                     [getter, setter](float a) {
                         if (!getter || !setter) return;
                         Vector4 c = getter();
                         c.w = a;
                         setter(c);
                     },
                     endAlpha, duration);
}

TweenHandle Fade(std::function<float()> getter, std::function<void(float)> setter, float endAlpha, float duration) {
    return To<float>(std::move(getter), std::move(setter), math::Clamp01(endAlpha), duration);
}

TweenHandle Fill(std::function<float()> getter, std::function<void(float)> setter, float endFill, float duration) {
    return To<float>(std::move(getter), std::move(setter), math::Clamp01(endFill), duration);
}

TweenHandle Counter(int from, int to, float duration, std::function<void(const std::string&)> setText) {
    return To<int>([from] { return from; },
                   [setText = std::move(setText)](int v) {
                       if (setText) setText(ThousandsText(v));
                   },
                   to, duration);
}

std::string ThousandsText(std::int64_t value) {
    // The magnitude as unsigned, so the smallest value has one too.
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace engine::tween
