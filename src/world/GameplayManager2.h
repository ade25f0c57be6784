#pragma once
// The level orchestrator of the world scene, a scene singleton. This holds the part the pack needs to run: the
// pack roster and whose turn it is, the prey the leader may lock on to, the level flags the pack reads (home
// cave, slope mode, first kill, home unlocked, developer placement), the joystick routing to the current member
// and the sprint fan-out. The requests the pack makes of the interface (badges, cards button, black-wolf marker,
// region banner) are declared and do nothing yet; the menus, the return home and the pack rebuild from the saved
// cards are not here yet, so the scene's own wolves are the pack.

#include <vector>

#include "Data/WorldName.h"
#include "engine/core/Transform.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/render/ParticleSystem.h"
#include "framework/SingletonMB.h"
#include "world/OrderedRefSet.h"

class PredatorAnimal;
class PreyAnimal;
class CurrencyCounter;
class TouchJoystickSprint;

class GameplayManager2 : public OstrelPackages::Tech::SingletonMB<GameplayManager2> {
public:
    // Scene data.
    // The on-screen joystick; its object's active flag is the joystick's enabled switch.
    engine::Ref<engine::TouchJoystick> touchJoystick;
    engine::Ref<engine::ParticleSystem> speedLines;
    engine::Ref<CurrencyCounter> currencyCounter;
    bool debug = false;
    engine::Ref<engine::Transform> debugSpot;

    // The pack in order: element 0 leads, element i holds formation slot i. Scene data until the pack is built.
    std::vector<engine::Ref<PredatorAnimal>> predators;
    engine::Ref<PredatorAnimal> predatorLeader;
    // The member whose turn it is: the joystick's target.
    engine::Ref<PredatorAnimal> curPredator;
    int curPredIdx = 0;

    // The prey being hunted, and the prey near the pack that the leader may lock on to (insertion order).
    engine::Ref<PreyAnimal> preyAnimal;
    OrderedRefSet<PreyAnimal> engagedPreys;

    bool isInCave = false;
    bool isHomeEnabled = false;
    bool hasFirstKill = false;
    bool rotateWithSlope = false;

    static void DescribeFields(engine::FieldBinder<GameplayManager2>& b);

    // Creation: the turn starts with the first scene wolf, the joystick is routed here, the flags are read.
    void Awake() override;

    // ---- roster ----
    // Index of `pred` in `predators`, or -1.
    int getIdx(const PredatorAnimal& pred) const;
    // The turn goes back to the leader (element 0); nothing with an empty pack.
    void ResetPredator();
    // Every member's sprint input, in pack order.
    void ToggleInputtingSprint(bool on);
    // Fade the members' level badges in or out (the badges come with the interface).
    void ShowLevels() {}
    void HideLevels() {}

    // ---- joystick ----
    void DisableJoystick();
    void EnableJoystick();
    bool JoystickEnabled() const;
    // The game's sprint additions on the joystick's object, or null.
    TouchJoystickSprint* joystickSprint() const;

    // ---- caves ----
    void OnPredatorAnimalExitedHomeCave(PredatorAnimal& predatorAnimal);

    // ---- interface requests of the pack (the widgets come with the interface) ----
    void ToggleCardsMenuButton(bool on, bool forceOn) {
        (void)on;
        (void)forceOn;
    }
    void CheckIfShouldShowBlackWolfMarker() {}
    void ShowWorldNameText(WorldName worldName) { (void)worldName; }

private:
    void OnJoystickExecuted(engine::TouchJoystick& joystick, engine::Vector2 joystickDirectionVector);
    void OnReleasedJoystick(engine::Vector2 joystickDirectionVector);
    void OnMovingJoystick(engine::Vector2 joystickDirectionVector);
};
