// Recruiting strangers: a stranger wolf (canBuy) wanders around where it started and glows yellow; when the
// leader comes within 2 units it stops and the recruit pop-up with its price shows above it; the pop-up's buy
// button (the orchestrator's Recruit) takes the meat and starts the stranger's recruit, after which it follows
// in the pack. The wise stranger first hands the pack the map in a short scene.

#include <algorithm>
#include <limits>
#include <string>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/PrefKeys.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/Minimap.h"
#include "ui/ObjectiveMarker.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

using namespace pack_detail;

namespace {

constexpr float kNoticeDistance = 2.f;  // the leader nearer than this starts a chat, farther ends it
constexpr float kWanderStartWait = 1.f;
// Bounds in seconds for how long one wander goal lasts, counted from the moment it is chosen and
// so including the walk.
constexpr float kWanderMinInterval = 4.f, kWanderMaxInterval = 8.f;
constexpr float kArrivedDistance = 0.1f;
constexpr float kPopupScaleTime = 0.3f;
constexpr float kUnaffordableAlpha = 0.6f;
constexpr float kAffordableAlpha = 1.f;
// The screen height is turned into a float before dividing by this, so no fraction is lost: 1080
// gives 120, 800 gives about 88.9.
constexpr int kPopupRaiseScreenDivisor = 9;  // the pop-up stands a ninth of the screen height above the wolf
constexpr float kRewardTextTime = 1.5f;

// Glow of the shell by state.
constexpr Vector4 kWanderColor2{1.f, 251.f / 255.f, 0.f, 1.f};
constexpr Vector4 kWanderColorR{1.f, 201.f / 255.f, 0.f, 1.f};
constexpr float kWanderBrightness = 2.f, kWanderOffset = 2.f;
// Used for both glow colours at once, so an affordable wolf turns evenly green. One that costs too
// much keeps the yellow set by Wander.
constexpr Vector4 kAffordableColor{0.f, 1.f, 0.f, 1.f};
constexpr Vector4 kRecruitedColor2{0.f, 104.f / 255.f, 1.f, 1.f};
constexpr Vector4 kRecruitedColorR{0.f, 180.f / 255.f, 1.f, 1.f};
constexpr float kRecruitedBrightness = 0.f, kRecruitedOffset = 0.f;

// The wise stranger's scene.
constexpr float kWiseShotAhead = 3.f;  // the shot and the leader's goal are this far ahead of the stranger
// Serves both as the leader's walking time and as the scene's wait, so the leader has had its full
// walking time when it is turned to the stranger.
constexpr float kWiseWalkTime = 1.f;
constexpr float kWiseLookTime = 0.2f;
// Longer than the look time of 0.2 seconds, so the turn is over and 1.1 seconds remain before the
// first line.
constexpr float kWiseLookWait = 1.3f;
constexpr float kWiseReadDur = 0.5f;
// Both operands are whole numbers, so the offset is rounded down: a height of 1080 gives 216, a
// height of 768 gives 153.
constexpr int kWiseOffsetScreenDivisor = 5;
constexpr const char* kWiseLines[] = {
    "My fellow wolves, we must gather together and listen to what I have to say.",
    "Winter is coming, and we must prepare for it.",
    "We have only 100 days left before the cold weather arrives, and we must use this time wisely.",
    "We must hunt and gather as much food as we can, and find a safe and secure place to call home.",
    "Follow this map carefully, it will guide you to the sacred land.",
};

// Maps the ground plane to two numbers: world z lands in y. wanderDestPos uses the same layout, so
// its y must be read back as z.
Vector2 Flat(const Vector3& v) { return {v.x, v.z}; }

}  // namespace

void PredatorAnimal::SetGlowColors(const Vector4& color2, const Vector4& colorR) {
    if (!glowMat) return;
    glowMat->SetColor(kGlowColor2, color2);
    glowMat->SetColor(kGlowColorR, colorR);
}

void PredatorAnimal::SetGlowStrength(float brightness, float offset) {
    if (!glowMat) return;
    glowMat->SetFloat(kGlowBrightness, brightness);
    glowMat->SetFloat(kGlowOffset, offset);
}

// Infinity stands for no leader to meet and suits both callers: it is not below the notice
// distance, so Wander does not start a chat, and it is above it, so an open chat ends. The leader
// asking about itself gets the same answer.
float PredatorAnimal::DistanceToLeader() const {
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->predatorLeader || orchestrator->predatorLeader.get() == this)
        return std::numeric_limits<float>::infinity();
    return glm::distance(body().position(), orchestrator->predatorLeader->body().position());
}

// ---- wandering ----

void PredatorAnimal::NextWanderGoal(float& interval, double& startTime) {
    // Draws a new goal and restarts its clock in one go; the caller's two variables are
    // overwritten through the references. The goal is taken around wanderCenter, not around the
    // wolf, so repeated goals do not carry it off.
    engine::Random& random = gameObject().engine().random();
    interval = random.Range(kWanderMinInterval, kWanderMaxInterval);
    startTime = engine::Time::timeAsDouble();
    wanderDestPos = wanderCenter + random.InsideUnitCircle() * wanderRadius;
}

engine::Routine PredatorAnimal::Wander() {
    // Set on each entry because the wolf may return from Chatting with the green glow.
    SetGlowColors(kWanderColor2, kWanderColorR);
    SetGlowStrength(kWanderBrightness, kWanderOffset);
    // During this second the leader's distance is not checked, so a wolf that has just ended a
    // chat does not open the next one at once.
    co_await engine::WaitSeconds{kWanderStartWait};

    float interval = 0.f;
    double startTime = 0.0;
    NextWanderGoal(interval, startTime);
    // Faces the flat direction to the goal; returns it (zero when on the goal).
    auto faceGoal = [this]() -> Vector3 {
        Vector3 to{wanderDestPos.x - body().position().x, 0.f, wanderDestPos.y - body().position().z};
        // Normalizing a zero-length vector would give no valid direction. On the goal the wolf
        // keeps its facing and gets a zero step instead.
        if (glm::length(to) < engine::math::Epsilon) return Vector3{0.f};
        to = glm::normalize(to);
        body().setForward(to);
        return to;
    };
    faceGoal();
    if (animator) animator->SetBool(kMoving, true);

    for (;;) {
        const float dt = engine::Time::deltaTime();
        // Tested before any movement of this frame. The co_return matters: without it this loop
        // would go on moving the wolf while it chats.
        if (DistanceToLeader() < kNoticeDistance) {
            ChangeState(Chatting());
            co_return;
        }
        // The time runs from the choice of the goal, so a wolf with 6 seconds that walks for 2
        // rests for 4. It also frees a wolf stuck behind something, since the goal is replaced
        // whether or not it was reached. Moving is switched on again because arrival switched it
        // off.
        if (engine::Time::timeAsDouble() - startTime > static_cast<double>(interval)) {
            NextWanderGoal(interval, startTime);
            if (animator) animator->SetBool(kMoving, true);
        } else if (glm::distance(Flat(body().position()), wanderDestPos) <= kArrivedDistance) {
            // The wolf has arrived and stands idle here until the interval runs out.
            if (animator) {
                animator->SetFloat(kFwdVel, 0.f);
                animator->SetBool(kMoving, false);
            }
        } else {
            if (animator) animator->SetFloat(kFwdVel, wanderSpeed);
            // The direction is worked out anew each frame, so a wolf pushed aside or sliding along
            // an obstacle still heads for its goal.
            const Vector3 dir = faceGoal();
            if (controller) controller->Move(dir * wanderSpeed * dt);
        }
        // A separate downward step at constant speed, taken when walking and when resting, so a
        // wolf standing in the air still comes down.
        if (controller && !controller->isGrounded()) controller->Move(Vector3{0.f, -fallSpeed * dt, 0.f});
        CheckIfGrounded();
        co_await engine::NextFrame{};
    }
}

// ---- chatting ----

bool PredatorAnimal::IsChatting() const { return chatting_; }

engine::Routine PredatorAnimal::Chatting() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    // Decided once, on entry. Meat gained while the pop-up is open changes nothing until the
    // leader leaves and comes back. Having exactly the price is enough.
    const bool affordable = orchestrator && orchestrator->meatCount >= priceToBuy;
    if (affordable) SetGlowColors(kAffordableColor, kAffordableColor);
    if (orchestrator && orchestrator->hasFirstKill && orchestrator->currencyCounter)
        orchestrator->currencyCounter->Toggle(true);
    engine::Ref<engine::GameObject> popup = orchestrator ? orchestrator->recruitPopup : nullptr;
    if (popup) {
        popup->SetActive(true);
        // Starts from nothing so the tween below can grow it; the pop-up may still have a size
        // left from its last use.
        popup->transform().setLocalScale(Vector3{0.f});
        if (auto group = popup->GetComponent<engine::CanvasGroup>()) {
            // A wolf the player cannot pay for still shows its price, but dimmed to 0.6 and taking
            // no input.
            group->alpha = affordable ? kAffordableAlpha : kUnaffordableAlpha;
            group->interactable = affordable;
            group->blocksRaycasts = affordable;
        }
    }
    if (orchestrator) {
        // Tells the orchestrator which wolf the pop-up now offers. It is cleared again when the
        // leader walks away.
        orchestrator->recruitCandidate = Ref<PredatorAnimal>(this);
        if (orchestrator->recruitPriceText) orchestrator->recruitPriceText->text = std::to_string(priceToBuy);
    }
    chatting_ = true;
    Utils::OnUIElementPoppedUp();
    // A shrink from this wolf's last chat may still be running, and its completion callback
    // switches the pop-up off. It is killed without completing, so the pop-up opened above stays
    // on.
    recruitTween.Kill(false);
    if (popup) recruitTween = engine::tween::Scale(popup->transform(), 1.f, kPopupScaleTime).SetEase(engine::Ease::OutBack);
    if (animator) {
        animator->SetFloat(kFwdVel, 0.f);
        animator->SetBool(kMoving, false);
    }

    for (;;) {
        if (popup)
            if (engine::Camera* camera = engine::Camera::main()) {
                // Placed again each frame because both camera and wolf can move. The pop-up lives
                // in screen coordinates, hence the projected point plus the raise, with z set to
                // 0.
                const Vector3 point = camera->WorldToScreenPoint(body().position());
                const float raise = static_cast<float>(engine::Screen::height()) / kPopupRaiseScreenDivisor;
                popup->transform().setPosition(Vector3{point.x, point.y + raise, 0.f});
            }
        // Chats begin below the notice distance and end above it; at exactly 2 neither test holds
        // and the current state stays.
        if (DistanceToLeader() > kNoticeDistance) {
            // The open pop-up no longer offers this wolf.
            if (orchestrator && orchestrator->recruitCandidate.get() == this) orchestrator->recruitCandidate = {};
            ChangeState(Wander());
            recruitTween.Kill(false);
            if (popup) {
                // Our widgets draw whatever their scale: the pop-up is switched off once it has shrunk.
                recruitTween = engine::tween::Scale(popup->transform(), 0.f, kPopupScaleTime)
                                   .SetEase(engine::Ease::OutBack)
                                   .OnComplete([popup] {
                                       // The callback holds its own Ref to the pop-up and nothing
                                       // of the wolf, so it needs only the pop-up to be alive when
                                       // the shrink ends.
                                       if (popup) popup->SetActive(false);
                                   });
            }
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

// ---- recruit ----

engine::Routine PredatorAnimal::Recruit() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    SetGlowColors(kRecruitedColor2, kRecruitedColorR);
    SetGlowStrength(kRecruitedBrightness, kRecruitedOffset);
    if (orchestrator) {
        if (orchestrator->currencyCounter) orchestrator->currencyCounter->Toggle(false);
        // Never twice in the pack, whoever calls this.
        if (orchestrator->getIdx(*this) < 0) orchestrator->predators.emplace_back(this);
    }

    if (isWise && orchestrator) {
        if (orchestrator->blackWolfObjectiveMarker)
            orchestrator->blackWolfObjectiveMarker->gameObject().SetActive(false);
        orchestrator->DisableJoystick();
        engine::Transform& me = body();
        // One point serves two purposes: the leader walks to it, and the camera is set one up and
        // one to the right of it, so the leader does not end up inside the camera.
        const Vector3 ahead = me.position() + me.forward() * kWiseShotAhead;
        if (auto rig = CameraBehaviour::Instance())
            rig->ChangeState(rig->FixedCam(ahead + me.up() + me.right(), Ref<engine::Transform>(&me),
                                           Vector3{0.f, 1.f, 0.f}));
        const Ref<PredatorAnimal> leader = orchestrator->predatorLeader;
        // The walk is a state of the leader, not of this wolf, and runs alongside this routine.
        if (leader && leader.get() != this) leader->ChangeState(leader->MoveToDestination(ahead, kWiseWalkTime));
        co_await engine::WaitSeconds{kWiseWalkTime};

        if (leader) engine::tween::LookAt(leader->body(), body().position(), kWiseLookTime);
        co_await engine::WaitSeconds{kWiseLookWait};

        const float offset = static_cast<float>(engine::Screen::height() / kWiseOffsetScreenDivisor);
        for (const char* line : kWiseLines) {
            // Each line is awaited, and the orchestrator can go away during any of them. The check
            // ends the speech instead of calling through an empty Ref.
            if (!orchestrator) break;
            engine::RoutineHandle bubble =
                StartCoroutine(orchestrator->ShowDialogue(line, kWiseReadDur, offset, body().position()));
            co_await bubble;
        }

        if (auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
        if (orchestrator) orchestrator->EnableJoystick();
        // The map is recorded in the preferences as well as switched on, so the unlock outlasts
        // this session.
        gameObject().engine().prefs().SetInt(PrefKeys::kMinimap, 1);
        if (auto minimap = Minimap::Instance()) minimap->Enable();
    } else {
        // The switch to following waits a frame: a state switched inside its own first step would be left
        // running beside the recorded one.
        co_await engine::NextFrame{};
    }

    // Joining, for every recruit.
    engine::PreferenceStore& prefs = gameObject().engine().prefs();
    // The key is built from the object's name, so strangers need different names to be remembered
    // separately.
    const std::string boughtKey = PrefKeys::BoughtKey(gameObject().name());
    prefs.SetInt(boughtKey, 1);
    if (orchestrator) orchestrator->ShowRewardText(gainNewPackMemberRewardText, kRewardTextTime);
    // Ends the recruit state by replacing it with following; the lines below still run, as they do
    // not wait. The newcomer then takes the level saved for the pack, 0 if none is stored.
    ChangeState(Following());
    level = prefs.GetInt(PrefKeys::kLevel, 0);
    gameObject().engine().sdk().GameStarted(boughtKey);
    engine::Log::Info("pack: " + (animalSettings ? animalSettings->displayName : gameObject().name()) +
                      " joins the pack");
}
