#pragma once
// A gate between two regions. It leads into one region (`worldName`) and carries a pass trigger across the way;
// the trigger does not tell the direction of crossing, so every entry of the pack leader from another region is
// an attempt to enter the gate's region. With the remote guard switch off the gate lets the pack in once the boss
// of the region behind it is defeated, and otherwise turns the leader back with a line of thought. With the
// switch on, a gate not yet paid for starts the guard encounter: a panda drops in front of the leader, talks in
// speech bubbles and, when the boss is defeated, asks for a meat fee through the gate's fee menu. Paying opens
// the gate for good (its preference key), records how far the leader's level is above the region's target level
// (prey then get tougher) and lets the pack in. Entering a region sets every member's current region and shows
// the region's banner.
//
// One encounter runs at a time per gate, on the game manager's routine host; the return-home button stays
// hidden while it runs, and the leader gets it back when it walks freely again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Data/WorldName.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/ColliderHandler.h"

class GuardPanda;
class PredatorAnimal;

class WorldGate : public engine::Component {
public:
    enum class ButtonResponse : std::int32_t { None = 0, GoBack = 1, PayFee = 2 };

    // Fees of regions 1 to 3 (any other region passes for nothing), and the target levels: 4 x region + 1 for
    // regions 1 to 3, 13 for any other.
    static constexpr std::array<int, 3> passingFees = {150, 500, 1750};
    static constexpr int targetLevelPerRegion = 4;
    static constexpr int otherTargetLevel = 13;

    // ---- the refusal without the guard ----
    static constexpr const char* refusalLine = "I don't think I'm ready yet.";
    static constexpr float refusalFadeTime = 0.3f;
    static constexpr float refusalFadeOutDelay = 0.6f;  // real time
    static constexpr float turnBackDistance = 3.f;      // the point walked toward, behind the leader
    static constexpr float turnBackTime = 1.f;

    // ---- the guard encounter ----
    static constexpr float pandaAhead = 5.f;
    static constexpr float pandaDropHeight = 8.f;
    static constexpr float landingRayLength = 100.f;
    static constexpr float shotBack = 10.f, shotAside = 2.f, shotAbove = 4.f;
    static constexpr float shotWait = 1.5f;
    static constexpr float pandaDropTime = 0.5f;
    static constexpr float landShakeMagnitude = 2.f, landShakeRoughness = 2.f, landShakeFadeOut = 0.75f;
    static constexpr float landedWait = 0.75f;
    static constexpr float bubbleReadTime = 0.5f;
    static constexpr float bubbleOffsetScreenDivisor = 9.f;
    static constexpr float menuFadeTime = 0.5f;
    static constexpr float feeIconsRadius = 150.f;
    static constexpr float feeIconsSpawnTime = 0.25f;
    static constexpr float feeIconsShownWait = 1.f;
    static constexpr float feeIconsFlightTime = 0.5f;
    static constexpr float paidWait = 0.75f;
    static constexpr float pandaLeaveWait = 0.75f;
    static constexpr const char* payFeeLabelPrefix = "Pay <sprite=0> ";

    static constexpr const char* guardGreetingLine = "I'm the mighty panda guard!";
    static constexpr const char* bossDefeatedLine = "I see that you have defeated this area's boss, good job.";
    static constexpr const char* askFeeLine = "Now, pay the passing fee and I'll allow your presence in these lands.";
    static constexpr const char* goneBackLine = "Come back when you're worthy of entering these new lands.";
    static constexpr const char* bossAliveLine = "You haven't defeated this area's boss yet!";
    static constexpr const char* notWorthyLine =
        "Your pack isn't worthy of passing yet, come back when victory is in your paws.";
    static constexpr const char* farewellLine = "Until we meet again, traveler.";

    // ---- scene data ----
    WorldName worldName = WorldName::Evergreen_Glade;
    engine::Ref<ColliderHandler> passTriggerHandler;
    // The fee menu: pay button, go-back button and texts.
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Button> payFeeButton;
    engine::Ref<engine::Animator> payFeeButtonAnimator;
    engine::Ref<engine::Text> payFeeButtonText;
    // Where the paid meat icons gather on screen.
    engine::Ref<engine::Transform> currencySpawnDestinationPoint;

    // The fee menu's answer while an encounter waits for it.
    ButtonResponse buttonResponse = ButtonResponse::None;

    static void DescribeFields(engine::FieldBinder<WorldGate>& b);

    // Scene start: the trigger's enter handler, the fee menu hidden.
    void Start() override;

    static int PassingFee(WorldName worldName);
    static int TargetLevel(WorldName worldName);
    // worldName's name + "WorldGateOpen".
    std::string GateKey() const;
    bool GateKeyOpen() const;

    // The pass trigger's enter handler.
    void OnPassTriggerEnter(engine::Collider& collider);
    // The fee menu's buttons. Paying is only taken while the balance covers the fee.
    void OnPressedGoBack();
    void OnPressedPayFee();

    // The boss of the region behind the gate is defeated (the first region has none).
    bool PlayerDefeatedWorldAreaBoss() const;
    // The leader's current region is already the gate's.
    bool PlayerIsInGateWorld() const;
    // Shows (set up afresh) or hides the fee menu with a fade.
    void ToggleMenu(bool on);

    // What an entry of the pass trigger leads to.
    enum class Decision { Ignore, Encounter, Enter, Refuse };
    Decision Decide(const engine::Collider& collider) const;

    // An encounter is running at this gate.
    bool EncounterRunning() const { return encounter_.running(); }

    // Every pack member's current region becomes the gate's, and the banner shows its name.
    void EnterRegion();

private:
    void SetupColliderHandlers();
    // The line of thought and the turn-back walk.
    void Refuse(PredatorAnimal& leader);
    static void TurnBack(PredatorAnimal& leader);
    engine::Routine PandaEncounter();
    engine::Routine PayFee(engine::Ref<PredatorAnimal> leader, engine::Ref<GuardPanda> panda);
    engine::Routine OnFinishedPandaEncounter(engine::Ref<GuardPanda> panda, engine::Ref<PredatorAnimal> leader,
                                             bool canPass);
    // One bubble over the panda, hosted on the gate; await the handle.
    engine::RoutineHandle PandaLine(const engine::Ref<GuardPanda>& panda, const char* line);

    engine::RoutineHandle encounter_;
};
