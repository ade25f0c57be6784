#pragma once
// The level orchestrator of the world scene, a scene singleton and the hub the animals, landmarks and menus
// reach. It has no per-frame work: it sequences the level's start, builds the pack from the saved cards and
// keeps whose turn it is, holds the meat balance and the progress flags read from the preference store, routes
// the joystick to the current member, and answers the scene buttons (collect meat, return home, recruit, cards)
// and the pack's and the caves' class-wide events.

#include <optional>
#include <string>
#include <vector>

#include "Data/AnimalSettings.h"
#include "Data/UpgradesSettings.h"
#include "Data/WorldName.h"
#include "engine/animation/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/packages/CameraShake.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/packages/Tween.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/AudioManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/SingletonMB.h"
#include "world/OrderedRefSet.h"

class PredatorAnimal;
class PreyAnimal;
class CurrencyCounter;
class TouchJoystickSprint;
class HomeCave;
class Medal;
class ObjectiveMarker;
class CardsMenu;
class EnvironmentGenerator;

class GameplayManager2 : public OstrelPackages::Tech::SingletonMB<GameplayManager2> {
public:
    static constexpr float joystickHiddenAlpha = 0.f;
    static constexpr float joystickShownAlpha = 1.f;
    static constexpr float headShotBiteDelay = 0.3f;       // real time
    static constexpr float bossResetDelay = 1.f;           // real time
    static constexpr float collectMenuFadeTime = 0.25f;
    static constexpr float collectAfterVideoDelay = 0.5f;  // game time
    static constexpr int collectMeatGroupsAfterVideo = 3;
    static constexpr float returnHomeFadeTime = 0.25f;     // out, middle and in
    static constexpr float bannerFadeInDelay = 0.5f;       // real time
    static constexpr float bannerFadeOutDelay = 2.5f;      // real time, from the call
    static constexpr float bannerFadeTime = 0.5f;
    static constexpr float rewardTextScaleTime = 0.3f;
    static constexpr float blackWolfRewardTextTime = 4.f;
    static constexpr float levelBadgeFadeTime = 0.25f;
    static constexpr float levelBadgeShowDelay = 0.5f;
    static constexpr const char* blackWolfDisplayName = "Black Wolf";
    static constexpr const char* blackWolfRewardText = "New wolf available\nat home cave!";
    static constexpr const char* cardsButtonPunchState = "Punch";

    // ---- scene data ----
    // The on-screen joystick; its object's active flag is the joystick's enabled switch.
    engine::Ref<engine::TouchJoystick> touchJoystick;
    // The stick graphic: hidden while not dragged.
    engine::Ref<engine::CanvasGroup> joystickCanvasGroup;
    engine::Ref<engine::Transform> preyAnimalsParent;
    // The ground-section streamer of the scene; it works on its own.
    engine::Ref<EnvironmentGenerator> environmentGenerator;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::CameraShaker> cameraShaker;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::CanvasGroup> biteGroup;
    engine::Ref<engine::CanvasGroup> preyGroup;
    engine::Ref<engine::Text> preyLevelTxt, preyNameTxt, totalHPTxt, curHPTxt;
    engine::Ref<engine::Image> HPBar;
    engine::Ref<engine::CanvasGroup> worldInfoGroup;
    engine::Ref<engine::Text> worldNameText;

    // The pack in order: element 0 leads, element i holds formation slot i. Scene data until the pack is built.
    std::vector<engine::Ref<PredatorAnimal>> predators;
    engine::Ref<PredatorAnimal> predatorLeader;
    // The member whose turn it is: the joystick's target, the current biter, the camera's target.
    engine::Ref<PredatorAnimal> curPredator;
    int curPredIdx = 0;

    engine::Ref<engine::ParticleSystem> speedLines;
    engine::Ref<CurrencyCounter> currencyCounter;
    // The meat balance in memory; whoever changes it also stores "meat" and refreshes the counter.
    int meatCount = 0;
    bool isHomeEnabled = false;
    engine::Ref<engine::Button> returnHomeButton;
    engine::Ref<engine::GameObject> homeMedal, mapMedal;
    engine::Ref<HomeCave> curHomeCave;
    // Index = cave index = region number.
    std::vector<engine::Ref<HomeCave>> homeCaves;
    bool isHomeButtonTutorial = false;
    engine::Ref<engine::GameObject> homeTutorialText, homeTutorialHand, homeTutorialMask;

    // The prey being hunted, and the prey near the pack that the leader may lock on to (insertion order).
    engine::Ref<PreyAnimal> preyAnimal;
    OrderedRefSet<PreyAnimal> engagedPreys;
    engine::RoutineHandle returnHomeTransitionCoroutine;
    bool isInCave = false;

    engine::Ref<engine::GameObject> recruitPopup;
    engine::Ref<engine::GameObject> rewardText;
    engine::Ref<PredatorAnimal> recruitCandidate;
    engine::Ref<engine::Text> recruitPriceText;

    engine::Ref<engine::Transform> bossLocation, bossMooseCamPos;
    bool isBossMooseCleared = false;
    engine::Ref<engine::Transform> bossGorillaLocation, bossGorillaCamPos;
    bool isBossGorillaCleared = false;
    engine::Ref<engine::Transform> bossLionLocation, bossLionCamPos;
    bool isBossLionCleared = false;
    engine::Ref<engine::Transform> rhinoLocation, rhinoCamPos;
    bool isRhinoCleared = false;

    engine::Ref<engine::Text> monologueTxt;
    engine::Ref<engine::CanvasGroup> choiceGroup;
    bool yesClicked = false, noClicked = false;
    bool debug = false;
    engine::Ref<engine::Transform> debugSpot;
    AudioManager::SoundTemplate ambienceSoundTemplate;
    bool hasFirstKill = false;
    bool rotateWithSlope = false;
    engine::Asset<UpgradesSettings> upgradesSettings;
    engine::TemplateRef sprintMedalPrefab;

    engine::Ref<engine::CanvasGroup> collectMeatMenuCanvasGroup;
    engine::Ref<engine::Text> collectMeatRewardVideoButtonText;
    int collectMeatRewardVideoMultiplier = 3;
    bool readyToCollectMeat = false;
    bool readyToFeast = false;
    int collectMeatGroupsAmount = 0;

    engine::TemplateRef guardPandaPrefab;
    engine::TemplateRef dialogueBoxPrefab;
    engine::Ref<ObjectiveMarker> objectiveMarker;
    engine::Ref<ObjectiveMarker> blackWolfObjectiveMarker;
    std::vector<engine::TweenHandle> tweenList;
    bool showedBlackWolfMarker = false;
    engine::Ref<engine::Transform> objectiveMarkerArrowRightLimit, objectiveMarkerArrowUpLimit,
        objectiveMarkerArrowLeftLimit, objectiveMarkerArrowDownLimit;
    engine::Ref<CardsMenu> cardsMenu;
    engine::Ref<engine::CanvasGroup> mainCanvasGroup;
    engine::Ref<engine::GameObject> redDot;
    engine::Ref<engine::GameObject> settingsButton;
    engine::Ref<engine::GameObject> cardLootModelsCamera;

    engine::Vector3 packSpawnPosition{0.f};
    engine::Quaternion packSpawnRotation{1.f, 0.f, 0.f, 0.f};
    bool alreadySettedUpFirstPack = false;
    engine::Ref<engine::Animator> cardsMenuButtonAnimator;
    // The cards button; its object's active flag means the button is shown.
    engine::Ref<engine::CanvasGroup> cardsMenuButtonCanvasGroup;

    static void DescribeFields(engine::FieldBinder<GameplayManager2>& b);

    // Creation: events, turn, joystick routing, balance and flags, home cave, menus, markers, the alpha card.
    void Awake() override;
    // Scene start: the pack is built from the saved cards unless the tutorial is pending.
    void Start() override;
    // Quit: the leader's pose goes into the save record and the file is written.
    void OnApplicationQuit() override;

    // ---- scene buttons ----
    // Stops the bite bar and lets the current member bite with its result (a head shot 0.3 s later).
    void Bite();
    void OnPressedCollectMeatButton();
    void OnPressedCollectMeatRewardVideoButton();
    void OnPressedReturnHomeButton();
    // Buys `recruitCandidate` when the balance covers its price at the moment of the press.
    void Recruit();
    void OnPressedCardsMenuButton();

    // ---- joystick ----
    // Deactivates the joystick and releases the stick of the whole pack.
    void DisableJoystick();
    void EnableJoystick();
    bool JoystickEnabled() const;
    // The game's sprint additions on the joystick's object, or null.
    engine::Ref<TouchJoystickSprint> joystickSprint() const;

    // ---- level flow ----
    void ToggleReturnHomeButton(bool on);
    void ToggleCollectMeatMenu(bool on);
    void ResetCollectMeatGroupsAmount() { collectMeatGroupsAmount = 1; }
    void HuntFailed();
    // The boss that escaped goes back to its spawn pose 1 s later (real time), if it is still there.
    void ScheduleBossReset(engine::Ref<PreyAnimal> boss);
    void MigrateToNewHome();
    void OnPredatorAnimalEnteredHomeCave(PredatorAnimal& predatorAnimal);
    void OnPredatorAnimalExitedHomeCave(PredatorAnimal& predatorAnimal);
    void ShowWorldNameText(WorldName worldName);
    // Position among the four regions in declaration order, and back (none for an index outside them).
    static int WorldNameToWorldId(WorldName worldName);
    static std::optional<WorldName> WorldIdToWorldName(int worldId);
    void UpdateHomeCaveIcons();
    void GetHomeMedal();
    void GetMapMedal();

    // ---- speech bubbles and the yes/no choice ----
    static constexpr float afterDialogueWait = 0.2f;
    static constexpr int dialogueOffsetScreenDivisor = 5;
    static constexpr float mapCutsceneReadDur = 0.5f;
    static constexpr float mapCutsceneShotWait = 1.3f;
    // One bubble with `text` at the speaker's screen point (`screenToPointPosition`, a world position) raised
    // by `offset` pixels: shown for `readDur` seconds, then closed by the next frame with the pointer down,
    // then a short pause. A routine that ends early takes its bubble with it.
    engine::Routine ShowDialogue(std::string text, float readDur, float offset, engine::Vector3 screenToPointPosition);
    // The bubble offset of the story scenes: the screen height divided by 5 (whole pixels).
    static float DialogueOffset();
    // The two buttons of the choice group.
    void YesClicked() { yesClicked = true; }
    void NoClicked() { noClicked = true; }
    void GenerateHomeMedal();
    void GenerateMapMedal();
    void ShowRewardText(const std::string& text, float time);
    void CheckIfShouldShowBlackWolfMarker();
    void ToggleCardsMenuButton(bool on, bool forceOn);
    void UpdateAnimalCardButtonRedDot();
    bool AnimalCardUpgradeOrUnlockAvailable(bool considerCoinPrice) const;

    // ---- roster ----
    // Rebuilds the live pack from the saved pack list at the spawn pose, camera behind the new leader.
    void ResetPack();
    // Creates one member from a template at the spawn pose and enrols it; null for an empty template.
    engine::Ref<PredatorAnimal> SpawnPredatorAnimal(const engine::TemplateRef& predatorAnimalPrefab);
    // Unlocks a starting card once: level raised by one and appended to the saved pack.
    void UnlockStartingAnimal(AnimalSettings::Type animalType);
    void UnlockAnimalCard(AnimalSettings::Type type);
    PersistentDataManager::CardRef GetCurrentPackLeaderAnimalCardData() const;
    // Passes the turn to the next member; false (nothing changes) at the last one.
    bool SetNextPredatorActive();
    // Index of `pred` in `predators`, or -1.
    int getIdx(const PredatorAnimal& pred) const;
    // The turn goes back to the leader (element 0); nothing with an empty pack.
    void ResetPredator();
    // The last live member of that kind, or null.
    engine::Ref<PredatorAnimal> GetPredatorAnimalOfType(AnimalSettings::Type animalType) const;
    // The members' levels, plus (members - 2) for a pack of three or more.
    int LevelSum() const;
    // Every member's sprint input, in pack order.
    void ToggleInputtingSprint(bool on);
    void ShowLevels();
    void HideLevels();
    // Where the next build places the pack (exposed for the level's tests and the scene start).
    bool PackShouldSpawnInLastSavedLocation() const;

protected:
    void OnDestroySpecific() override;

private:
    void SubscribeToEvents();
    void UnsubscribeFromEvents();
    void SetupJoystickCallback();
    void OnJoystickExecuted(engine::TouchJoystick& joystick, engine::Vector2 joystickDirectionVector);
    void OnReleasedJoystick(engine::Vector2 joystickDirectionVector);
    void OnMovingJoystick(engine::Vector2 joystickDirectionVector);
    void ToggleJoystickVisible(bool on);
    // Clears the stick vector of every member, so no member keeps steering from an old drag.
    void ClearPackJoystickDirections();
    void SetupCollectMeatMenu();
    void SetupObjectiveMarkers();
    void OnPressedAnyCollectMeatButton();
    engine::Routine OnPressedCollectMeatRewardVideoButtonCoroutine();
    // The map medal's scene: the leader and the second member talk about the map, then the minimap shows.
    engine::Routine MapCutscene();
    void ReturnHome();
    void OnReturnToHomeTransitionReachedMiddle();
    void SendPredatorsToPosition(engine::Vector3 position);
    // Where member `index` lands when the pack is placed at a leader pose: the leader on the point, a follower
    // on its formation slot (capsules placed on one point would shove each other apart, the leader included).
    engine::Vector3 MemberPose(const engine::Vector3& leaderPosition, const engine::Quaternion& rotation,
                               std::size_t index) const;
    // The tutorial's mask, hand and text, and its flag.
    void ShowHomeTutorialPieces(bool on);
    void StartHomeButtonTutorial();
    void StopHomeButtonTutorial();
    bool ShouldShowBlackWolfMarker() const;
    void ShowBlackWolfMarker();
    void OnPredatorAnimalStartedFreeModeState(PredatorAnimal& predatorAnimal);
    void OnPredatorAnimalStartedChasingState(PredatorAnimal& predatorAnimal);

    void UpdatePackSpawnPosition();
    void DestroyPack();
    void SpawnPack();
    void SetupCamera();
    bool PredatorAnimalIsPredatorLeader(const PredatorAnimal& predatorAnimal) const;
    engine::Ref<PredatorAnimal> GetWolf(const std::string& name) const;
    void SaveLastPredatorLeaderPosition();
    // The saved-card hook: a card's new level reaches the live member of that kind.
    static void OnCardLevelSet(AnimalType animalType, int level);

    PersistentDataManager* persistentDataManager() const;
    engine::PreferenceStore& prefs() const;

    engine::RoutineHandle bannerFadeIn_, bannerFadeOut_;  // the region banner's pending fades
    engine::SubscriptionId chasingSub_ = 0, freeMoveSub_ = 0, caveEnterSub_ = 0, caveExitSub_ = 0;
};
