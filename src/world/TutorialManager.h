#pragma once
// The tutorial's scene singleton. A first run (preference "tutorial" pending) opens on the sleeping alpha wolf:
// a tap on its body wakes it (stage 0, with the hand pointing at it and two lines of monologue), a drag moves it
// (stage 1, with the drag hint), and running into the sleeping pup's trigger plays the pup's scene and makes the
// pup a pack member (stage 2); the tutorial then writes "tutorial" 0 and stage 3 starts nothing. Later a feast
// starts the guided first card unlock: a hand and the hole of a dark mask lead from the cards button to the deer
// card and its unlock button, until the unlock reveal shows.
//
// The stage manager runs every frame for the life of the scene and starts the stage routine whenever the stage
// changes; each stage routine ends by writing the next stage. Every wait is unbounded: the tutorial waits for the
// player. A press is "the primary pointer down": a held pointer, or the driver's scripted stick (a finger on the
// screen as well).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/packages/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/ColliderHandler.h"
#include "framework/SingletonMB.h"

class PredatorAnimal;

class TutorialManager : public OstrelPackages::Tech::SingletonMB<TutorialManager> {
public:
    // ---- the first run ----
    static constexpr float wakeStartWait = 2.f;
    static constexpr float handBobPeriod = 0.5f;      // seconds from rest to the far end of the bob
    static constexpr float handBobDistance = 100.f;   // pixels down the hand's up axis
    static constexpr float wakeRayLength = 20.f;
    static constexpr const char* wakeLayer = "Ragdoll";
    static constexpr const char* wakeTrigger = "wake";
    static constexpr float afterWakeWait = 2.f;
    static constexpr float lineFadeTime = 0.3f;
    static constexpr float afterFadeWait = 0.5f;
    static constexpr float gestureFadeTime = 0.3f;
    static constexpr float gestureShowWait = 1.5f;
    static constexpr const char* pupTriggerTag = "predator";
    static constexpr float pupTriggerWait = 1.f;
    static constexpr float pupShotWait = 0.5f;
    static constexpr float pupWakeWait = 2.f;
    static constexpr float pupHungerTime = 2.f;
    static constexpr float pupFreeCamWait = 0.3f;
    static constexpr float rewardScaleTime = 0.3f;
    static constexpr float rewardShowTime = 1.5f;
    static constexpr int hungerIconRaiseDivisor = 10;  // the icon sits screen height / 10 above its target
    static constexpr float hungerIconFadeTime = 0.3f;
    static constexpr float hungerIconFadeWait = 0.5f;
    static constexpr std::size_t monologueLines = 2;
    static inline const std::vector<std::string> defaultMonologue = {
        "作为一只阿尔法狼，我的职责是确保我的种族的生存和繁荣。",
        "留意新成员加入我们的队伍              ",
    };
    enum Stage : int { WakeUp = 0, Movement = 1, Pup = 2, Done = 3 };

    // ---- the unlock tutorial ----
    static constexpr float unlockHandBobDistance = 50.f;
    static constexpr float unlockHandBobTime = 0.5f;
    static constexpr float unlockStepWait = 0.5f;
    static constexpr float unlockFadeTime = 0.3f;

    // ---- scene data ----
    engine::Ref<engine::Transform> awakeTarget;
    engine::Ref<engine::Transform> head;  // nothing reads it
    engine::Ref<engine::GameObject> hand;
    engine::Ref<PredatorAnimal> me;
    engine::TemplateRef hungryImgPrefab;
    engine::Ref<engine::CanvasGroup> movementGesture;
    engine::Ref<ColliderHandler> pupTrigger;
    engine::Ref<engine::Transform> pupCam;
    engine::Ref<PredatorAnimal> pup;
    engine::Ref<engine::Transform> pupHead;
    engine::Ref<engine::Transform> rewardText;
    engine::Ref<engine::Transform> monologuePos;
    engine::Ref<engine::Text> monologueTxt;
    std::vector<std::string> monologueStr = defaultMonologue;
    engine::Ref<engine::GameObject> tutorialCanvas;
    engine::Ref<engine::CanvasGroup> tutorialCanvasGroup;
    engine::Ref<engine::RectTransform> unmaskCircle;
    engine::Ref<engine::RectTransform> menuButtonTransform, deerCardTransform, unlockButtonTransform;
    engine::Ref<engine::RectTransform> tutorialHand;
    engine::Ref<engine::RectTransform> handTransform1, handTransform2, handTransform3;

    // ---- state ----
    engine::RoutineHandle currentState;
    int tutStage = WakeUp;
    bool enteredCubTrigger = false;

    static void DescribeFields(engine::FieldBinder<TutorialManager>& b);

    // With the tutorial pending: the cards button and the meat counter go, and the stage manager starts.
    void Start() override;

    // Stops the running stage routine, starts `nextState` on this object and keeps its handle.
    void ChangeState(engine::Routine nextState);

    // The guided first unlock, started by a feast on the feasting wolf (so it stops with that wolf). A start
    // while one runs does nothing. An unlock tutorial cut short (its wolf gone, or the cards screen closed
    // before the reveal) takes its overlay along and lets the cards list scroll again.
    engine::Routine ShowUnlockTut();
    bool unlockTutorialRunning() const { return unlockTutorialRunning_; }

    // How far down its up axis the wake-up hand is, 0 to 1, `seconds` after it showed: 0 at the start, 1 after
    // 0.5 s, 0 again after 1 s, and so on.
    static float HandBob(double seconds);

private:
    engine::Routine ManageTuts();
    engine::Routine ShowTut0();
    engine::Routine ShowTut1();
    engine::Routine ShowTut2();
    engine::Routine ShowHungryImg(engine::Ref<engine::Transform> target, float hungryDur);
    void OnCubTriggerEnter(engine::Collider& collider);

    // A press this frame: the pointer held, or the scripted stick.
    bool PrimaryPointerDown() const;
    // The wake tap's ray: from the main camera through `screenPoint`, 20 units, against "Ragdoll".
    static bool WakeRayHits(engine::Vector2 screenPoint);

    // ---- unlock tutorial steps ----
    void StartHandBob();
    void KillHandBob();
    void PlaceHand(const engine::Ref<engine::RectTransform>& pose);
    // Moves and sizes the mask's hole onto `target`.
    void UnmaskOnto(const engine::Ref<engine::RectTransform>& target);
    // A step's hand: its log line, the hand on `pose` and its bob (faded in with the overlay after the first).
    void PointWithHand(const engine::Ref<engine::RectTransform>& pose, int step);
    void FadeInHand(const engine::Ref<engine::RectTransform>& pose, int step);
    // The end of a step: the bob killed, the overlay hidden and the hole moved onto the next target.
    void HideHandAndUnmask(const engine::Ref<engine::RectTransform>& target);
    void SetCardsScrolling(bool on);
    void EndUnlockTutorial();

    engine::TweenHandle handBob_;
    bool unlockTutorialRunning_ = false;
};
