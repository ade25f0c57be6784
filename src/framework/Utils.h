#pragma once
// Class-wide helpers that every part of the game uses: the routine host on the game manager (routines that
// outlive the object that started them), delayed calls, timed copies of templates, the rewarded-video flow with
// an interstitial as fallback, the short number format with suffix letters, the two interface sounds, animation
// restarts, lookups of children and components, and a few small geometric operations.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/packages/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/BigInteger.h"
#include "engine/services/Random.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/ColliderHandler.h"
#include "framework/PersistentDataRecords.h"

class Utils {
public:
    // Digits per suffix step of the short number format, and the longest amount written without a suffix.
    static constexpr int digitGroupDefaultLength = 3;
    static constexpr int maxDigitsWithoutSuffixLetter = 4;
    // Suffix letters by digit group count (ceiling of digits / 3); every count past the table takes the last.
    static constexpr std::array<std::string_view, 8> suffixLetters = {"", "", "K", "M", "B", "T", "Q", "Z"};

    static constexpr std::string_view newLineCharacter = "\n";
    // Animation state names of the interface elements.
    static constexpr std::string_view defaultUIElementAnimationPunchIn = "PunchIn";
    static constexpr std::string_view defaultUIElementAnimationPunch = "Punch";
    static constexpr std::string_view defaultUIElementAnimationWaveZ = "WaveZ";
    static constexpr std::string_view defaultUIElementAnimationHidden = "Hidden";
    static constexpr std::string_view defaultUIElementAnimationShown = "Shown";
    static constexpr std::string_view defaultUIElementAnimationFadeIn = "FadeIn";
    static constexpr std::string_view defaultUIElementAnimationSpinY = "SpinY";
    static constexpr std::string_view defaultUIElementAnimationSpinZ = "SpinZ";
    static constexpr std::string_view defaultUIElementAnimationSpinZOvershoot = "SpinZOvershoot";
    // Menu path prefix of the settings assets in an editor.
    static constexpr std::string_view scriptableObjectsPathPrefix = "Tarnwick/Data/";
    // The layer argument that means "the first layer that has a state of that name".
    static constexpr int anyAnimatorLayer = -1;

    // ---- routine host ----
    // Starts the routine on the game manager, which survives scene loads. Empty (and a warning) without one.
    static engine::RoutineHandle StartCoroutine(engine::Routine routine);
    // Stops a routine started through the host; an empty or ended handle is ignored.
    static void StopCoroutine(const engine::RoutineHandle& handle);

    // Calls `callback` after `time` seconds, of game time when `useScaledTime` (standing still at time scale 0),
    // else of real time. With a `target`, the call belongs to it: nothing starts when the target is already
    // gone, and the call is dropped when the target is destroyed before the delay ends.
    static engine::RoutineHandle InvokeAfterDelay(std::function<void()> callback, float time, bool useScaledTime,
                                                  engine::Ref<engine::Object> target = {});

    // A copy of the template at that world pose under `parent` (none: the scene root), destroyed after
    // `destroyTime` seconds of game time. A copy that something else destroyed first is left alone; a parent
    // given but already destroyed makes nothing (empty result), as does an empty template.
    static engine::Ref<engine::GameObject> InstantiateAndDestroy(const engine::TemplateRef& original,
                                                                 const engine::Vector3& position,
                                                                 const engine::Quaternion& rotation,
                                                                 engine::Ref<engine::Transform> parent,
                                                                 float destroyTime);
    // The same, returning the copy's first T component (empty when it has none).
    template <class T>
    static engine::Ref<T> InstantiateAndDestroy(const engine::TemplateRef& original, const engine::Vector3& position,
                                                const engine::Quaternion& rotation,
                                                engine::Ref<engine::Transform> parent, float destroyTime) {
        auto copy = InstantiateAndDestroy(original, position, rotation, std::move(parent), destroyTime);
        return copy ? engine::Ref<T>(copy->GetComponent<T>()) : engine::Ref<T>();
    }

    // ---- advertising ----
    // Shows a rewarded video, or an interstitial when no video is available (an interstitial counts as
    // watched), waits until it has closed and calls `onWatchedTheVideo` when a reward was earned; then waits one
    // more frame and ends. With nothing to show it ends without the reward. Callers run it nested in their own
    // routine (start it in a statement of its own and `co_await` its handle: GCC 12 destroys temporaries of a
    // co_await expression twice).
    static engine::Routine WatchRewardVideoCoroutine(std::function<void()> onWatchedTheVideo);

    // ---- number format ----
    // Up to 4 digits as they are; longer amounts keep their 1 to 3 leading digits (no rounding) and a suffix
    // letter: 5 and 6 digits K, 7 to 9 M, 10 to 12 B, 13 to 15 T, 16 to 18 Q, 19 and more Z.
    static std::string ToStringWithLetter(const engine::BigInteger& value);
    // Characters of the decimal form, without the sign.
    static int GetDigitsAmount(const engine::BigInteger& value);
    static std::string GetSuffixLetterForDigitsAmount(int digitsAmount, int maxDigitsWithoutSuffix);
    // The value of a decimal digit character; none for any other character.
    static std::optional<int> ToInt(char charValue);
    // The value of a text of decimal digits (an empty text is 0); none when any character is not a digit.
    static std::optional<engine::BigInteger> ToBigInteger(std::string_view stringValue);

    // ---- interface sounds (2D, not looping) ----
    static void OnPressedButton();
    static void OnUIElementPoppedUp();

    // ---- animation ----
    // Plays the named state from its beginning; layer -1 is the first layer that has it.
    static void PlayAnimationFromStart(engine::Animator& animator, std::string_view animation,
                                       int layer = anyAnimatorLayer);
    static void ResetAllTriggers(engine::Animator& animator);

    // ---- lookups ----
    // Direct children in sibling order; children whose own active flag is off are skipped unless asked.
    static std::vector<engine::GameObject*> GetChildren(const engine::GameObject& object, bool includeInactive);
    // The children, followed by the GetAllChildren of each child in turn (the object itself excluded; the
    // subtree of a skipped inactive child is skipped too). A -> (B -> D, C -> E) gives B, C, D, E.
    static std::vector<engine::GameObject*> GetAllChildren(const engine::GameObject& object, bool includeInactive);

    template <class T>
    static bool ObjectHasComponent(const engine::GameObject& object) {
        return object.GetComponent<T>() != nullptr;
    }
    template <class T>
    static std::vector<engine::Ref<T>> GetChildrenWithComponent(const engine::GameObject& object, bool includeInactive) {
        return FirstComponents<T>(GetChildren(object, includeInactive));
    }
    template <class T>
    static std::vector<engine::Ref<T>> GetAllChildrenWithComponent(const engine::GameObject& object, bool includeInactive) {
        return FirstComponents<T>(GetAllChildren(object, includeInactive));
    }
    // Walking up from the parent (the object itself excluded): the first T; none at the top.
    template <class T>
    static engine::Ref<T> GetComponentInParents(const engine::Transform& transform) {
        for (const engine::Transform* t = transform.parent(); t; t = t->parent())
            if (auto found = t->gameObject().GetComponent<T>()) return found;
        return {};
    }
    // The T of entry `listenerIndex` of the object's ColliderHandler listeners; none without a handler, for an
    // index outside the list or an empty entry.
    template <class T>
    static engine::Ref<T> GetColliderHandlerListenerComponent(const engine::GameObject& object, int listenerIndex) {
        auto handler = object.GetComponent<ColliderHandler>();
        if (!handler || listenerIndex < 0 || static_cast<std::size_t>(listenerIndex) >= handler->listenersList.size())
            return nullptr;
        engine::GameObject* listener = handler->listenersList[static_cast<std::size_t>(listenerIndex)].get();
        return listener ? listener->GetComponent<T>() : engine::Ref<T>();
    }
    // The colliders of the object itself (box, sphere, capsule, mesh, terrain, in that order of kinds).
    static std::vector<engine::Ref<engine::Collider>> GetAllColliderComponentsInObject(const engine::GameObject& object);
    // An element drawn uniformly with the engine's generator; none for an empty list.
    template <class T>
    static const T* GetRandomInList(std::span<const T> list) {
        if (list.empty()) return nullptr;
        return &list[RandomIndex(list.size())];
    }
    template <class T>
    static const T* GetRandomInList(const std::vector<T>& list) {
        return GetRandomInList(std::span<const T>(list));
    }

    // ---- interface layout ----
    // A copy of the template under `parent` (none: the scene root) at local position (x, y, 0) in the parent's
    // space; a RectTransform on the copy takes the place over at once (its anchoredPosition moves so that its
    // pivot is there). A parent given but already destroyed makes nothing (empty result), as does an empty
    // template.
    static engine::Ref<engine::GameObject> InstantiateUIElement(const engine::TemplateRef& original,
                                                                engine::Ref<engine::Transform> parent,
                                                                engine::Vector2 localPosition);
    // The same, returning the copy's first T component (empty when it has none).
    template <class T>
    static engine::Ref<T> InstantiateUIElement(const engine::TemplateRef& original,
                                               engine::Ref<engine::Transform> parent, engine::Vector2 localPosition) {
        auto copy = InstantiateUIElement(original, std::move(parent), localPosition);
        return copy ? engine::Ref<T>(copy->GetComponent<T>()) : engine::Ref<T>();
    }
    // Tweens the group's alpha to 1 (fadeIn) or 0 over fadeTime seconds with the default ease; the tween targets
    // the group, so it ends with it.
    static engine::TweenHandle Fade(engine::CanvasGroup& canvasGroup, bool fadeIn, float fadeTime);
    // One inset of a stretched rectangle, the other corner and axis kept: left = offsetMin.x, right =
    // -offsetMax.x, bottom = offsetMin.y, top = -offsetMax.y.
    static void SetLeft(engine::RectTransform& rect, float left);
    static void SetRight(engine::RectTransform& rect, float right);
    static void SetBottom(engine::RectTransform& rect, float bottom);
    static void SetTop(engine::RectTransform& rect, float top);

    // ---- small operations ----
    // valueA < value < valueB, each bound admitting equality when its flag is set.
    static bool ValueIsBetweenTwoValues(float value, float valueA, float valueB, bool aInclusive, bool bInclusive);
    // No axis differs by more than `threshold`.
    static bool Vector3EqualsVector3(const engine::Vector3& a, const engine::Vector3& b, float threshold);
    // A point drawn uniformly inside the unit circle, times `radius`.
    static engine::Vector2 GetRandomPositionInCircle(float radius);
    static Vector3Serializable ToVector3Serializable(const engine::Vector3& v);
    static QuaternionSerializable ToQuaternionSerializable(const engine::Quaternion& q);

private:
    template <class T>
    static std::vector<engine::Ref<T>> FirstComponents(const std::vector<engine::GameObject*>& objects) {
        std::vector<engine::Ref<T>> out;
        for (engine::GameObject* o : objects)
            if (auto c = o->GetComponent<T>()) out.push_back(std::move(c));
        return out;
    }
    static std::size_t RandomIndex(std::size_t count);
};
