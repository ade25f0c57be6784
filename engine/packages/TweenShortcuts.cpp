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
    return detail::Targeting(To<T>([ref, get]() -> T { return ref ? get(*ref) : T{}; },
                                   [ref, set](T v) {
                                       if (ref) set(*ref, v);
                                   },
                                   end, duration),
                             t);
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

// A turn of a transform's rotation (world or local) to Euler angles, or by them.
struct RotationMotion {
    Ref<Transform> ref;
    Vector3 end;
    RotateMode mode;
    bool local;
    Quaternion fromQ{1.f, 0.f, 0.f, 0.f}, toQ{1.f, 0.f, 0.f, 0.f};
    Vector3 fromE{0.f}, toE{0.f};

    void Begin(const TweenState& s) {
        if (!ref) return;
        fromQ = RotationOf(*ref, local);
        fromE = math::EulerAngles(fromQ);
        toE = s.relative ? fromE + end : end;
        toQ = math::Euler(toE);
    }
    void Apply(const TweenState& s, float eased, int loopIndex) {
        if (!ref) return;
        const float k = s.loopType == LoopType::Incremental ? static_cast<float>(loopIndex) : 0.f;
        Quaternion q = fromQ;
        switch (mode) {
            case RotateMode::Fast: {
                Quaternion from = fromQ, to = toQ;
                if (k > 0) {
                    Quaternion change = detail::TweenValue<Quaternion>::Change(fromQ, toQ);
                    from = detail::TweenValue<Quaternion>::Shift(fromQ, change, loopIndex);
                    to = from * change;
                }
                q = glm::slerp(from, to, eased);
                break;
            }
            case RotateMode::FastBeyond360:
                q = math::Euler(fromE + (toE - fromE) * (k + eased));
                break;
            case RotateMode::WorldAxisAdd: q = math::Euler(end * (k + eased)) * fromQ; break;
            case RotateMode::LocalAxisAdd: q = fromQ * math::Euler(end * (k + eased)); break;
        }
        SetRotationOf(*ref, local, q);
    }
};

TweenHandle RotationTween(Transform& t, Vector3 end, float duration, RotateMode mode, bool local) {
    return detail::Targeting(detail::ScheduleMotion(RotationMotion{Ref<Transform>(&t), end, mode, local}, duration), t);
}

// A scale punched out and back `swings` times, falling off to the start scale.
struct PunchMotion {
    Ref<Transform> ref;
    Vector3 punch;
    float swings;
    float back;
    Vector3 start{1.f};

    void Begin(const TweenState&) {
        if (ref) start = ref->localScale();
    }
    void Apply(const TweenState&, float eased, int) {
        if (!ref) return;
        float wave = std::sin(eased * swings * 3.14159265f);
        if (wave < 0.f) wave *= back;
        ref->setLocalScale(start + punch * (wave * (1.f - eased)));
    }
};

// A turn toward a point, or about the vertical axis only.
struct LookAtMotion {
    Ref<Transform> ref;
    Vector3 point;
    bool yAxisOnly;
    Quaternion from{1.f, 0.f, 0.f, 0.f}, to{1.f, 0.f, 0.f, 0.f};

    void Begin(const TweenState&) {
        if (!ref) return;
        from = ref->rotation();
        to = from;
        Vector3 direction = point - ref->position();
        if (!yAxisOnly) {
            to = math::LookRotation(direction, math::Up(), from);
            return;
        }
        direction.y = 0.f;
        if (!(math::Magnitude(direction) >= math::Epsilon)) return;
        // Only the yaw changes: start = yaw · (pitch, roll), so the turn is about up alone.
        Vector3 e = math::EulerAngles(from);
        float yaw = std::atan2(direction.x, direction.z) * math::Rad2Deg;
        to = math::Euler(e.x, yaw, e.z);
    }
    void Apply(const TweenState&, float eased, int) {
        if (ref) ref->setRotation(glm::slerp(from, to, eased));
    }
};

}  // namespace

TweenHandle PunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    const float swings = static_cast<float>(std::max(vibrato, 1));
    const float back = std::clamp(elasticity, 0.f, 1.f);
    TweenHandle h = detail::ScheduleMotion(PunchMotion{Ref<Transform>(&t), punch, swings, back}, duration);
    h.SetEase(Ease::Linear);
    return detail::Targeting(h, t);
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
    return detail::Targeting(detail::ScheduleMotion(LookAtMotion{Ref<Transform>(&t), point, yAxisOnly}, duration), t);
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
