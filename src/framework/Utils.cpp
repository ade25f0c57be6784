#include "framework/Utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "engine/ui/UiTweens.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"

namespace {
constexpr std::string_view kNoHostWarning = "no game manager to host a routine; it was not started";

// A handle that was made from an object (alive or not), as opposed to an empty one.
bool Given(const engine::Ref<engine::Object>& ref) { return ref.lifeToken() != nullptr; }

engine::Routine InvokeAfterDelayRoutine(std::function<void()> callback, float time, bool useScaledTime,
                                        engine::Ref<engine::Object> target, bool targetGiven) {
    if (useScaledTime)
        co_await engine::WaitSeconds{time};
    else
        co_await engine::WaitRealSeconds{time};
    if (targetGiven && !target) co_return;
    if (callback) callback();
}

engine::Routine DestroyAfterRoutine(engine::Ref<engine::GameObject> copy, float destroyTime) {
    co_await engine::WaitSeconds{destroyTime};
    if (copy) engine::Destroy(*copy);
}

AudioManager* CurrentAudioManager() {
    return GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
}
}  // namespace

// ---- routine host ----
engine::RoutineHandle Utils::StartCoroutine(engine::Routine routine) {
    GameManager* host = GameManager::instance.get();
    if (!host) {
        engine::Log::Warning(kNoHostWarning);
        return {};
    }
    return host->StartCoroutine(std::move(routine));
}

void Utils::StopCoroutine(const engine::RoutineHandle& handle) {
    if (!handle) return;
    if (engine::Engine* e = engine::Engine::TryCurrent()) e->routines().Stop(handle);
}

engine::RoutineHandle Utils::InvokeAfterDelay(std::function<void()> callback, float time, bool useScaledTime,
                                              engine::Ref<engine::Object> target) {
    bool targetGiven = Given(target);
    if (targetGiven && !target) return {};
    return StartCoroutine(InvokeAfterDelayRoutine(std::move(callback), time, useScaledTime, std::move(target),
                                                  targetGiven));
}

engine::Ref<engine::GameObject> Utils::InstantiateAndDestroy(const engine::TemplateRef& original,
                                                             const engine::Vector3& position,
                                                             const engine::Quaternion& rotation,
                                                             engine::Ref<engine::Transform> parent,
                                                             float destroyTime) {
    if (!original) return {};
    if (Given(engine::Ref<engine::Object>(parent)) && !parent) return {};
    engine::GameObject& made = engine::Instantiate(original, position, rotation, parent.get());
    engine::Ref<engine::GameObject> copy(&made);
    if (!StartCoroutine(DestroyAfterRoutine(copy, destroyTime)) && copy) engine::Destroy(*copy, destroyTime);
    return copy;
}

// ---- advertising ----
engine::Routine Utils::WatchRewardVideoCoroutine(std::function<void()> onWatchedTheVideo) {
    // The flags of this run, shared with the completion callbacks (which may come after the run was stopped).
    struct Flags {
        bool watchingRewardVideo = true;
        bool watchedTheVideo = false;
    };
    auto flags = std::make_shared<Flags>();
    engine::Sdk& sdk = engine::Engine::Current().sdk();
    if (sdk.IsRewardedVideoAvailable()) {
        sdk.ShowRewardedVideo([flags](bool completed) {
            flags->watchingRewardVideo = false;
            if (completed) flags->watchedTheVideo = true;
        });
    } else if (sdk.IsInterstitialAvailable()) {
        sdk.ShowInterstitial([flags] {
            flags->watchingRewardVideo = false;
            flags->watchedTheVideo = true;
        });
    } else {
        flags->watchingRewardVideo = false;
    }
    // Polled once per frame in a loop of our own: a condition awaiter holding `flags` is released twice when the
    // run is stopped mid-wait (seen with GCC 12), so no capturing condition is handed to the scheduler here.
    while (flags->watchingRewardVideo) co_await engine::NextFrame{};
    if (flags->watchedTheVideo && onWatchedTheVideo) onWatchedTheVideo();
    co_await engine::NextFrame{};
}

// ---- number format ----
int Utils::GetDigitsAmount(const engine::BigInteger& value) {
    std::size_t digits = value.ToString().size() - (value.IsNegative() ? 1 : 0);
    return static_cast<int>(std::min<std::size_t>(digits, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

std::string Utils::GetSuffixLetterForDigitsAmount(int digitsAmount, int maxDigitsWithoutSuffix) {
    if (digitsAmount <= maxDigitsWithoutSuffix) return {};
    // Digit groups, computed in single precision as the format always has been.
    float groups = std::ceil(static_cast<float>(digitsAmount) / static_cast<float>(digitGroupDefaultLength));
    if (!(groups > 1.f)) return {};
    std::size_t index = groups >= static_cast<float>(suffixLetters.size() - 1) ? suffixLetters.size() - 1
                                                                                : static_cast<std::size_t>(groups);
    return std::string(suffixLetters[index]);
}

std::string Utils::ToStringWithLetter(const engine::BigInteger& value) {
    std::string text = value.ToString();
    int digits = GetDigitsAmount(value);
    if (digits <= maxDigitsWithoutSuffixLetter) return text;
    // Cut whole digit groups off the end, leaving 1 to 3 leading digits.
    std::size_t cut = static_cast<std::size_t>(digitGroupDefaultLength * ((digits - 1) / digitGroupDefaultLength));
    text.erase(text.size() - std::min(cut, text.size()));
    return text + GetSuffixLetterForDigitsAmount(digits, maxDigitsWithoutSuffixLetter);
}

std::optional<int> Utils::ToInt(char charValue) {
    if (charValue < '0' || charValue > '9') return std::nullopt;
    return charValue - '0';
}

std::optional<engine::BigInteger> Utils::ToBigInteger(std::string_view stringValue) {
    if (stringValue.empty()) return engine::BigInteger(0);
    for (char c : stringValue)
        if (!ToInt(c)) return std::nullopt;
    return engine::BigInteger::Parse(stringValue);
}

// ---- interface sounds ----
void Utils::OnPressedButton() {
    if (AudioManager* audio = CurrentAudioManager()) audio->PlaySound(audio->uiPressSoundTemplate);
}

void Utils::OnUIElementPoppedUp() {
    if (AudioManager* audio = CurrentAudioManager()) audio->PlaySound(audio->uiPopupSoundTemplate);
}

// ---- animation ----
void Utils::PlayAnimationFromStart(engine::Animator& animator, std::string_view animation, int layer) {
    animator.Play(animation, layer, 0.f);
}

void Utils::ResetAllTriggers(engine::Animator& animator) {
    if (!animator.controller) return;
    for (const auto& p : animator.controller->parameters)
        if (p.kind == engine::AnimatorParameterSpec::Kind::Trigger) animator.ResetTrigger(p.name);
}

// ---- lookups ----
std::vector<engine::GameObject*> Utils::GetChildren(const engine::GameObject& object, bool includeInactive) {
    std::vector<engine::GameObject*> out;
    for (engine::Transform* child : object.transform().children()) {
        engine::GameObject& g = child->gameObject();
        if (g.isDestroyed() || (!includeInactive && !g.activeSelf())) continue;
        out.push_back(&g);
    }
    return out;
}

std::vector<engine::GameObject*> Utils::GetAllChildren(const engine::GameObject& object, bool includeInactive) {
    std::vector<engine::GameObject*> out = GetChildren(object, includeInactive);
    const std::size_t direct = out.size();
    for (std::size_t i = 0; i < direct; ++i) {
        auto below = GetAllChildren(*out[i], includeInactive);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

namespace {
template <class Kind>
void AppendColliders(const engine::GameObject& object, std::vector<engine::Ref<engine::Collider>>& out) {
    for (const auto& c : object.GetComponents<Kind>()) out.emplace_back(c);
}
}  // namespace

std::vector<engine::Ref<engine::Collider>> Utils::GetAllColliderComponentsInObject(const engine::GameObject& object) {
    // By kind: box, sphere, capsule, then terrain (the engine has no mesh colliders). A character controller
    // is no collider of this list.
    std::vector<engine::Ref<engine::Collider>> out;
    AppendColliders<engine::BoxCollider>(object, out);
    AppendColliders<engine::SphereCollider>(object, out);
    AppendColliders<engine::CapsuleCollider>(object, out);
    AppendColliders<engine::TerrainCollider>(object, out);
    return out;
}

std::size_t Utils::RandomIndex(std::size_t count) {
    int bound = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<int>::max())));
    return static_cast<std::size_t>(engine::Engine::Current().random().Range(0, bound));
}

// ---- small operations ----
bool Utils::ValueIsBetweenTwoValues(float value, float valueA, float valueB, bool aInclusive, bool bInclusive) {
    bool aboveA = aInclusive ? valueA <= value : valueA < value;
    bool belowB = bInclusive ? value <= valueB : value < valueB;
    return aboveA && belowB;
}

bool Utils::Vector3EqualsVector3(const engine::Vector3& a, const engine::Vector3& b, float threshold) {
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(a[i] - b[i]) <= threshold)) return false;
    return true;
}

engine::Vector2 Utils::GetRandomPositionInCircle(float radius) {
    return engine::Engine::Current().random().InsideUnitCircle() * radius;
}

Vector3Serializable Utils::ToVector3Serializable(const engine::Vector3& v) { return {v.x, v.y, v.z}; }

QuaternionSerializable Utils::ToQuaternionSerializable(const engine::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// ---- interface layout ----
engine::Ref<engine::GameObject> Utils::InstantiateUIElement(const engine::TemplateRef& original,
                                                            engine::Ref<engine::Transform> parent,
                                                            engine::Vector2 localPosition) {
    if (!original) return {};
    if (Given(engine::Ref<engine::Object>(parent)) && !parent) return {};
    engine::GameObject& made = engine::Instantiate(original, parent.get());
    engine::Ref<engine::GameObject> copy(&made);
    if (!copy) return {};  // its own creation steps may have destroyed it
    copy->transform().setLocalPosition({localPosition.x, localPosition.y, 0.f});
    if (auto rect = copy->GetComponent<engine::RectTransform>()) rect->SyncTransform();
    return copy;
}

engine::TweenHandle Utils::Fade(engine::CanvasGroup& canvasGroup, bool fadeIn, float fadeTime) {
    return engine::tween::Fade(canvasGroup, fadeIn ? 1.f : 0.f, fadeTime);
}

void Utils::SetLeft(engine::RectTransform& rect, float left) { rect.setOffsetMin({left, rect.offsetMin().y}); }
void Utils::SetRight(engine::RectTransform& rect, float right) { rect.setOffsetMax({-right, rect.offsetMax().y}); }
void Utils::SetBottom(engine::RectTransform& rect, float bottom) { rect.setOffsetMin({rect.offsetMin().x, bottom}); }
void Utils::SetTop(engine::RectTransform& rect, float top) { rect.setOffsetMax({rect.offsetMax().x, -top}); }
