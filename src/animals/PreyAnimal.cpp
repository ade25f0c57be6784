// The prey's level and hit points, its start, the leader's touch, the escaping and hunted states with their
// obstacle avoidance and heads-up display, the bite-target choice, taking a bite with its hit-stop, fleeing and
// the clean-up of prey left behind. The death sequence and the card loot are in PreyDeath.cpp.

#include "animals/PreyAnimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "animals/PackRules.h"
#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "framework/Utils.h"
#include "ui/AnimalLevelTag.h"
#include "world/GameplayManager2.h"
#include "world/PreyGenerator.h"

using engine::Quaternion;
using engine::Vector3;
namespace math = engine::math;
namespace tween = engine::tween;

namespace {

constexpr const char* kFwdVel = "fwdVel";
// Tag of solid obstacles. Trees are found by layer instead, through TreeMask, because the prey
// dodges them differently.
constexpr const char* kObstacleTag = "Obstacle";
constexpr const char* kLevelTextPrefix = "Lv. ";
constexpr const char* kTotalHitPointsPrefix = "/";

// Built on the first call and kept, so the layer name is not looked up for each ray and not before
// the program has started.
const engine::LayerMask& TreeMask() {
    static const auto mask = engine::LayerMask::GetMask({"Tree"});
    return mask;
}

// A whole number as an int, held inside the int range.
int ClampToInt(long double value) {
    // The comparisons are negated so that a value that is not a number also ends here, as the
    // smallest int, and never reaches the cast. Otherwise the value is held in range: 3000000000
    // becomes 2147483647.
    if (!(value > static_cast<long double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (!(value < static_cast<long double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// An up vector to turn about: the given one, or world up when it is degenerate.
Vector3 UpOr(const Vector3& up) { return math::SqrMagnitude(up) > math::Epsilon * math::Epsilon ? up : math::Up(); }

// The predator may be missing or carry a zero up vector. Both give world up, so the rotations
// built from this have a usable axis.
Vector3 PredatorUp(const engine::Ref<PredatorAnimal>& predator) {
    return predator ? UpOr(predator->curUp) : math::Up();
}

}  // namespace

// The strings are the names under which the fields are bound, so renaming one cuts it off from
// data saved under the old name.
void PreyAnimal::DescribeFields(engine::FieldBinder<PreyAnimal>& b) {
    b.Base<Animal>();
    b("targetObject", &PreyAnimal::targetObject);
    b("headBiteTargets", &PreyAnimal::headBiteTargets)("chestBiteTargets", &PreyAnimal::chestBiteTargets);
    b("legBiteTargets", &PreyAnimal::legBiteTargets);
    b("crossHairPrefab", &PreyAnimal::crossHairPrefab)("preyPoof", &PreyAnimal::preyPoof);
    b("center", &PreyAnimal::center)("isBoss", &PreyAnimal::isBoss)("waypoints", &PreyAnimal::waypoints);
    b("onStartEscapingSoundTemplate", &PreyAnimal::onStartEscapingSoundTemplate);
    b("onHurtSoundTemplate", &PreyAnimal::onHurtSoundTemplate);
    b("onDieSoundTemplate", &PreyAnimal::onDieSoundTemplate);
    b("touchTriggerHandler", &PreyAnimal::touchTriggerHandler);
}

// ---- level and start ----

void PreyAnimal::Setup() {
    // The base class goes first because SetupLevel works on the level it leaves behind. SetupLevel
    // rewrites that level in place, so running Setup again would add a second roll on top of the
    // first.
    Animal::Setup();
    SetupLevel();
}

void PreyAnimal::SetupLevel() {
    // Wider than int, so adding the offset to a level near the limit cannot overflow before the
    // clamp below.
    long long rolled = level;
    if (!isBoss) {
        // Kept in a member because SetupHitPoints scales the hit points by it, which is why the
        // level must be set up first. A boss gets 0 and so keeps both its level and its full hit
        // points.
        randomLevelOffset = gameObject().engine().random().Range(-1, 2);
        rolled += randomLevelOffset;
    } else {
        randomLevelOffset = 0;
    }
    // Levels start at 1: a prey of level 1 with an offset of -1 would come to 0 and is raised to
    // 1.
    level = rolled <= 0 ? 1 : ClampToInt(static_cast<long double>(rolled));
}

void PreyAnimal::SetupHitPoints() {
    engine::Engine& engine = gameObject().engine();
    const int adjust = engine.prefs().GetInt(PrefKeys::kPreyAdjustLevel, 0);
    long double total = animalSettings ? animalSettings->HP : 0;
    // The fraction is dropped before adding: an adjust level of 3 at 2.5 points per level adds 7,
    // not 7.5. The sum is then clamped so the badge step starts from a valid int.
    total += std::trunc(static_cast<long double>(adjust) * hitPointsPerAdjustLevel);
    total = static_cast<long double>(ClampToInt(total));
    if (Preloader::Config().levelBadgesEnabled) {
        const long double q = static_cast<long double>(randomLevelOffset) * total;
        const long double r = engine.random().Range(badgeDivisorMin, badgeDivisorMax);
        // The level offset shifts the total by one part in r, where r is drawn for each prey. With
        // 100 points, an offset of -1 and r of 5, the change is -20 and the prey gets 80; an
        // offset of 0 changes nothing.
        total += std::trunc(q / r);
    }
    // Hit points are never negative, whatever the preference holds.
    totalHP = std::max(0, ClampToInt(total));
}

void PreyAnimal::Start() {
    dodgeTweens_.reserve(dodgeTweensReserved);
    SetupHitPoints();
    // Comes after SetupHitPoints, which sets the total; the prey starts at full health.
    HP = totalHP;
    prevTargeted = false;
    preyState = PreyState::Idle;
    consumed = false;
    MakeCrossHair();

    if (touchTriggerHandler) {
        // The handler holds a Ref, not a bare pointer, so a trigger that fires after the prey is
        // gone finds it empty and does nothing.
        engine::Ref<PreyAnimal> self(this);
        touchTriggerHandler->onTriggerEnterFunction = [self](engine::Collider& other) {
            if (self) self->OnTouched(other);
        };
    }

    // Ordinary prey watch for being left behind. A boss has no such check, but one already beaten
    // removes itself here as it starts.
    if (!isBoss) {
        StartCoroutine(CheckCleanup());
    } else if (IsDefeatedBoss()) {
        // OnDestroy takes the crosshair along.
        engine::Destroy(gameObject());
    }

    spawnPos = body().position();
    spawnRot = body().rotation();
    currentWaypointIndex = 0;
}

void PreyAnimal::MakeCrossHair() {
    auto orchestrator = GameplayManager2::Instance();
    // Leaves crossHair empty when any of the three is missing; the methods that use the crosshair
    // test for that.
    if (!crossHairPrefab || !orchestrator || !orchestrator->canvas) return;
    engine::GameObject& made = engine::Instantiate(crossHairPrefab, &orchestrator->canvas->transform());
    crossHair = engine::Ref<engine::GameObject>(&made);
    crossHairGroup_ = engine::Ref<engine::CanvasGroup>(made.GetComponent<engine::CanvasGroup>());
    // The fill image is expected on the prefab's first child. Without it the crosshair still shows
    // but has no progress to fill.
    if (made.transform().childCount() > 0)
        crossHairFill_ = engine::Ref<engine::Image>(made.transform().GetChild(0).gameObject().GetComponent<engine::Image>());
    // Hidden from the start; UpdateCrossHair fades it in when the prey becomes a target.
    if (crossHairGroup_) crossHairGroup_->alpha = 0.f;
}

bool PreyAnimal::IsDefeatedBoss() const {
    auto orchestrator = GameplayManager2::Instance();
    // With no orchestrator there is no record of victories, so the boss counts as not yet beaten
    // and stays.
    if (!orchestrator) return false;
    return (IsBossMoose() && orchestrator->isBossMooseCleared) ||
           (IsBossGorilla() && orchestrator->isBossGorillaCleared) ||
           (IsBossLion() && orchestrator->isBossLionCleared) || (IsBossRhino() && orchestrator->isRhinoCleared);
}

void PreyAnimal::OnDestroy() {
    // The crosshair hangs under the canvas, not under the prey, so it would stay on screen unless
    // it is destroyed here.
    if (crossHair) gameObject().engine().Destroy(*crossHair);
}

// Both the boss flag and the species must match, so an ordinary moose is not taken for the boss.
// Without settings all four tests are false, and OnTouched then treats even a boss as ordinary
// prey.
bool PreyAnimal::IsBossMoose() const { return isBoss && animalSettings && animalSettings->type == AnimalType::Moose; }
bool PreyAnimal::IsBossGorilla() const {
    return isBoss && animalSettings && animalSettings->type == AnimalType::Gorilla;
}
bool PreyAnimal::IsBossLion() const { return isBoss && animalSettings && animalSettings->type == AnimalType::Lion; }
bool PreyAnimal::IsBossRhino() const { return isBoss && animalSettings && animalSettings->type == AnimalType::Rhino; }

// ---- the touch ----

void PreyAnimal::OnTouched(engine::Collider& other) {
    // A fleeing prey is touched again and again as the leader catches up. Without this test each
    // touch would restart the escape and its sound.
    if (preyState == PreyState::Escaping) return;
    if (!other.CompareTag(pack_detail::kPredatorTag)) return;
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->predatorLeader || !orchestrator->predatorLeader->animator) return;
    auto touching = other.GetComponent<engine::Animator>();
    // The tag matches any predator, so the animator is compared with the leader's. Other pack
    // members brushing past do not start a chase.
    if (!touching || touching != orchestrator->predatorLeader->animator.get()) return;

    if (IsBossMoose()) {
        ChangeState(BossMooseChat());
    } else if (IsBossGorilla()) {
        ChangeState(GorillaChat());
    } else if (IsBossLion()) {
        ChangeState(LionChat());
    } else if (IsBossRhino()) {
        ChangeState(RhinoChat());
    } else {
        ChangeState(Escaping());
        // Enters the prey among those engaged; ClearCleanupEntries takes it out again. Bosses go
        // to their chat instead and are not entered here.
        orchestrator->engagedPreys.Add(*this);
    }
}

// ---- shared pieces of the running states ----

float PreyAnimal::IntervalTo(float distance) const {
    const float speed = RunSpeed();
    // Also catches a speed that is not a number. Infinity means the time test in the running loops
    // does not pass, so a prey that cannot move does not keep changing its target.
    if (!(speed > 0.f)) return std::numeric_limits<float>::infinity();
    // The next target is due a little before arrival, so the prey does not stop on the spot. For a
    // distance of 20, a speed of 5 and a lead of 0.5 this gives 3.5 seconds. A very short distance
    // can give a negative time, which means at once.
    return distance / speed - retargetLead;
}

engine::Transform* PreyAnimal::Waypoint(int index) const {
    // Returns null for an index out of range, and an empty slot in the list gives null too, so
    // callers test the result. The negative check must come before the cast, which would turn -1
    // into a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= waypoints.size()) return nullptr;
    return waypoints[static_cast<std::size_t>(index)].get();
}

void PreyAnimal::Run(Vector3 dir, float dt) {
    const float speed = RunSpeed();
    if (animator) animator->SetFloat(kFwdVel, speed);
    if (!controller) return;
    // The direction is expected at unit length or zero; a longer vector would make the prey run
    // faster than its speed.
    controller->Move(dir * speed * dt);
    if (!controller->isGrounded()) controller->Move(Vector3{0.f, -fallSpeed, 0.f} * dt);
}

void PreyAnimal::StartDodge(Vector3 end, engine::Ease ease) {
    // Dodges that have ended leave dead handles behind. They are dropped here so the list does not
    // grow during a long chase.
    std::erase_if(dodgeTweens_, [](const engine::TweenHandle& h) { return !h.IsActive(); });
    // Numbers the dodges so that only the latest may clear changingDirection. If dodge 2 starts
    // while dodge 1 still runs, the end of 1 finds serial 2 and leaves the flag alone.
    const std::uint64_t serial = ++dodgeSerial_;
    engine::TweenHandle dodge = tween::To<Vector3>([this] { return currentDirectionVector; },
                                                   [this](Vector3 v) { currentDirectionVector = v; }, end,
                                                   onChangeDirectionTurnTime);
    // Owned by the prey: it ends with it, and the callbacks only run while the prey lives.
    dodge.SetEase(ease).SetOwner(engine::Ref<engine::Object>(this)).OnKill([this, serial] {
        if (serial == dodgeSerial_) changingDirection = false;
    });
    dodgeTweens_.push_back(dodge);
}

void PreyAnimal::KillDodges() {
    // Raised before the kills, so the callbacks they set off see an outdated serial. The flag is
    // then cleared once, below.
    ++dodgeSerial_;
    for (engine::TweenHandle& h : dodgeTweens_) h.Kill();
    dodgeTweens_.clear();
    changingDirection = false;
}

void PreyAnimal::FadeCrossHair(float alpha) {
    // The old fade is stopped first; two running at once would both write the alpha and make it
    // flicker.
    crossHairTween.Kill();
    if (!crossHairGroup_) return;
    crossHairTween = tween::Fade(*crossHairGroup_, alpha, crossHairFadeTime);
    crossHairTween.SetOwner(engine::Ref<engine::Object>(this));
}

void PreyAnimal::UpdateCrossHair() {
    // Acts on the change, not the state, so each fade starts once. That works because the escape
    // loop copies targeted into prevTargeted right after this call; copying it before would hide
    // the change.
    if (targeted && !prevTargeted) {
        FadeCrossHair(1.f);
        // The tag is shown only when level badges are enabled but hidden without asking, so one
        // left visible still goes away.
        if (animalLevelTag && Preloader::Config().levelBadgesEnabled) animalLevelTag->ToggleAnimalLevelTag(true);
    } else if (!targeted && prevTargeted) {
        FadeCrossHair(0.f);
        if (animalLevelTag) animalLevelTag->ToggleAnimalLevelTag(false);
    }
    if (crossHair && targetObject)
        if (engine::Camera* camera = engine::Camera::main()) {
            const Vector3 screen = camera->WorldToScreenPoint(targetObject->position());
            // Depth is dropped because the crosshair lies on the flat canvas.
            crossHair->transform().setPosition(Vector3{screen.x, screen.y, 0.f});
        }
    if (crossHairFill_) crossHairFill_->setFillAmount(targetedProgress);
}

void PreyAnimal::PlayAtController(const AudioManager::SoundTemplate& sound) const {
    AudioManager* audio = pack_detail::Audio();
    if (!audio) return;
    // The sound is tied to the controller's object where there is one, else to the prey's own.
    audio->PlaySound(sound, false, controller ? &controller->gameObject() : &gameObject());
}

// ---- escaping ----

engine::Routine PreyAnimal::Escaping() {
    PlayAtController(onStartEscapingSoundTemplate);
    // From here OnTouched ignores further touches.
    preyState = PreyState::Escaping;
    KillDodges();
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();

    const Vector3 leaderPosition = orchestrator && orchestrator->predatorLeader
                                       ? orchestrator->predatorLeader->body().position()
                                       : body().position();
    // The first direction leads straight away from the leader. A usable first waypoint overrides
    // it below, flattened so the prey does not try to run into the ground or the air.
    currentDirectionVector = body().position() - leaderPosition;
    // A negative interval has already run out, so a prey with waypoints but an empty first slot
    // looks for a target in its first frame.
    changeTargetInterval = -1.f;
    if (engine::Transform* first = Waypoint(0)) {
        currentDirectionVector = first->position() - body().position();
        currentDirectionVector.y = 0.f;
        changeTargetInterval = IntervalTo(math::Distance(body().position(), first->position()));
    }
    auto curUp = [&orchestrator] { return orchestrator ? PredatorUp(orchestrator->curPredator) : math::Up(); };
    body().setRotation(math::LookRotation(currentDirectionVector, curUp(), body().rotation()));
    currentTargetDirection = currentDirectionVector;
    startTime = engine::Time::timeAsDouble();

    for (;;) {
        const float dt = engine::Time::deltaTime();
        const double now = engine::Time::timeAsDouble();

        // The check looks along the direction being turned to, not the one of this moment. While a
        // turn is under way the prey therefore judges where it will be heading and does not pick a
        // new way each frame.
        const Vector3 vec = CheckForDirectionChange(currentTargetDirection);
        // The length is squared, so the limit matches a difference of about 0.00001. A free path
        // returns the same vector and starts no dodge.
        if (math::SqrMagnitude(vec - currentTargetDirection) >= 1e-10f) {
            currentTargetDirection = vec;
            StartDodge(vec, engine::Ease::Unset);
        }
        // Taken before the waypoint block, which works it out again if the target changes in this
        // frame.
        Vector3 dir = math::Normalized(currentDirectionVector);

        if (!waypoints.empty() && now - startTime > changeTargetInterval) {
            startTime = now;
            if (engine::Transform* w = Waypoint(currentWaypointIndex)) {
                changeTargetInterval = IntervalTo(math::Distance(body().position(), w->position()));
                currentDirectionVector = w->position() - body().position();
                currentDirectionVector.y = 0.f;
                dir = math::Normalized(currentDirectionVector);
            }
            // Wraps at the end of the list: with 4 waypoints, 3 is followed by 0. It advances even
            // when the slot is empty, so a gap is passed over at the next change.
            currentWaypointIndex = (currentWaypointIndex + 1) % static_cast<int>(waypoints.size());
        }

        Run(dir, dt);
        body().setRotation(math::LookRotation(dir, curUp(), body().rotation()));
        UpdateCrossHair();
        prevTargeted = targeted;
        co_await engine::NextFrame{};
    }
}

// ---- obstacle avoidance ----

Vector3 PreyAnimal::CheckForDirectionChange(Vector3 direction) const {
    // Bosses keep their direction and run through the check without casting a ray.
    if (isBoss) return direction;
    bool collisionWithTree = false;
    if (!CheckForObstacleCollisionAtDirection(direction, collisionWithTree)) return direction;
    return GetNewFreeDirection(direction, collisionWithTree);
}

bool PreyAnimal::CheckForObstacleCollisionAtDirection(Vector3 direction, bool& collisionWithTree) const {
    collisionWithTree = false;
    const Vector3 origin = controller ? controller->transform().position() : body().position();
    // Tagged obstacles are tested first. If one is hit the tree flag stays false, even with a tree
    // on the same line, and the wider set of escape directions is used.
    if (engine::Physics::RaycastTagged(origin, direction, obstacleRayLength, kObstacleTag)) return true;
    if (engine::Physics::Raycast(origin, direction, obstacleRayLength, TreeMask())) {
        collisionWithTree = true;
        return true;
    }
    return false;
}

// Collects the ways out that a ray finds clear. They are built from the way the prey faces now,
// not from the direction that was blocked.
PreyAnimal::FreeDirections PreyAnimal::GetFreeDirectionsList(bool forCollisionWithTree) const {
    const engine::Transform& t = controller ? controller->transform() : body();
    const Vector3 f = t.forward();
    const Vector3 r = t.right();
    FreeDirections free;
    auto tryDirection = [this, &free](Vector3 candidate) {
        bool tree = false;
        if (!CheckForObstacleCollisionAtDirection(candidate, tree)) free.items[free.count++] = candidate;
    };
    if (forCollisionWithTree) {
        // A tree is narrow, so a slight swerve to either side is enough. With a share of 0.5 the
        // prey turns about 27 degrees off its course.
        tryDirection(f + treeDodgeSideShare * r);
        tryDirection(f - treeDodgeSideShare * r);
    } else {
        // Anything else may be wide, so six ways are tried: both sides, the two front diagonals
        // and the two rear ones. The items array must have room for all six.
        for (const Vector3& candidate : {r, -r, math::Normalized(f - r), math::Normalized(f + r),
                                         math::Normalized(-r - f), math::Normalized(r - f)})
            tryDirection(candidate);
    }
    return free;
}

Vector3 PreyAnimal::GetNewFreeDirection(Vector3 direction, bool forCollisionWithTree) const {
    const FreeDirections free = GetFreeDirectionsList(forCollisionWithTree);
    // A random pick among the clear directions, so prey do not all dodge alike. The result is null
    // when none is clear.
    if (const Vector3* chosen = Utils::GetRandomInList(std::span<const Vector3>(free.items.data(), free.count)))
        return *chosen;
    // With nowhere free, the prey holds its course at a tree and turns back at any other obstacle.
    return forCollisionWithTree ? direction : -direction;
}

// ---- hunted ----

void PreyAnimal::Hunt() {
    if (puppet) puppet->SetMode(engine::PuppetMode::Kinematic);
    ChangeState(BeingHunted());
}

engine::Routine PreyAnimal::BeingHunted() {
    engine::Ref<GameplayManager2> orchestrator = GameplayManager2::Instance();
    const bool badges = Preloader::Config().levelBadgesEnabled;

    // Keeps the prey from being cleaned up during the hunt; Flee takes it back.
    hunted = true;
    // The fade is stopped before the alpha is set, or it would write its own value over the zero.
    crossHairTween.Kill();
    if (crossHairGroup_) crossHairGroup_->alpha = 0.f;
    if (animalLevelTag) animalLevelTag->ToggleAnimalLevelTag(false);
    // The escape's turns do not carry over into the hunt.
    KillDodges();

    if (orchestrator) {
        if (orchestrator->preyLevelTxt)
            orchestrator->preyLevelTxt->text = badges ? kLevelTextPrefix + std::to_string(level) : std::string();
        if (orchestrator->preyNameTxt) orchestrator->preyNameTxt->text = animalSettings ? animalSettings->displayName : "";
        if (orchestrator->totalHPTxt) orchestrator->totalHPTxt->text = kTotalHitPointsPrefix + std::to_string(totalHP);
        if (orchestrator->curHPTxt) orchestrator->curHPTxt->text = std::to_string(HP);
        if (orchestrator->HPBar) orchestrator->HPBar->setFillAmount(1.f);
        if (engine::Ref<engine::CanvasGroup> group = orchestrator->preyGroup) {
            // The prey panel is the orchestrator's: the fade-in belongs to it, not to this prey.
            tween::DelayedCall(
                hudFadeInDelay,
                [group] {
                    // The callback runs later and holds the panel by Ref, so it tests that the
                    // panel still exists.
                    if (group) tween::Fade(*group, 1.f, hudFadeTime);
                },
                true, engine::Ref<engine::Object>(group.get()));
        }
    }

    const bool slope = orchestrator && orchestrator->rotateWithSlope;
    auto leader = [&orchestrator] {
        return orchestrator ? orchestrator->predatorLeader : engine::Ref<PredatorAnimal>();
    };
    Vector3 away = body().position() - (leader() ? leader()->body().position() : body().position());
    // On flat ground height plays no part in the hunt. With rotateWithSlope it is kept, and turns
    // are made about the leader's up vector instead of world up.
    if (!slope) away.y = 0.f;
    currentDirectionVector = math::Normalized(away);

    targetDist = huntTargetDistance;
    targetPos = body().position() + currentDirectionVector * huntTargetDistance;
    // Without waypoints this interval stays for the whole hunt, since each later target lies at
    // the same distance. With waypoints it is worked out for each new one.
    changeTargetInterval = IntervalTo(huntTargetDistance);
    if (!waypoints.empty()) {
        if (engine::Transform* w = Waypoint(currentWaypointIndex)) {
            targetPos = w->position();
            changeTargetInterval = IntervalTo(math::Distance(body().position(), targetPos));
        }
    }
    changingDirection = false;
    startTime = engine::Time::timeAsDouble();

    for (;;) {
        const float dt = engine::Time::deltaTime();
        const double now = engine::Time::timeAsDouble();
        const Vector3 leaderUp = PredatorUp(leader());

        if (now - startTime > changeTargetInterval) {
            startTime = now;
            if (waypoints.empty()) {
                // Bends the course at random: 0 keeps straight on, while -1 and 1 turn it by up to
                // 45 degrees when the prey faces the way it runs. The new target lies targetDist
                // along that line.
                const float k = gameObject().engine().random().Range(-1.f, 1.f);
                targetPos = body().position() + targetDist * math::Normalized(currentDirectionVector + k * body().right());
            } else {
                if (engine::Transform* w = Waypoint(currentWaypointIndex)) targetPos = w->position();
                currentWaypointIndex = (currentWaypointIndex + 1) % static_cast<int>(waypoints.size());
                changeTargetInterval = IntervalTo(math::Distance(body().position(), targetPos));
            }
        }

        // Steering rests during a dodge, because the dodge's tween writes the same vector and the
        // two would pull against each other.
        if (!changingDirection) {
            Vector3 to = targetPos - body().position();
            if (!slope) to.y = 0.f;
            float a = pack_detail::AngleBetween(currentDirectionVector, to);
            // The angle between two vectors has no side. The cross product shows which way to
            // turn, seen against the leader's up vector.
            if (math::Dot(leaderUp, math::Cross(currentDirectionVector, to)) < 0.f) a = -a;
            const Vector3 axis = slope ? leaderUp : math::Up();
            // Turns by a share of what is left, not at a fixed rate: with a frame of 0.02 seconds,
            // 2 percent of the remaining angle. The prey swings round quickly at first and ever
            // more gently as it lines up.
            currentDirectionVector = math::Rotate(math::AngleAxis(a * dt, axis), currentDirectionVector);
        }

        const Vector3 end = CheckForDirectionChange(currentDirectionVector);
        // Compared with a tolerance, so rounding differences do not count as a new direction. The
        // flag set below is cleared by the dodge's own end, or by KillDodges.
        if (!Utils::Vector3EqualsVector3(end, currentDirectionVector, dodgeEqualThreshold)) {
            changingDirection = true;
            StartDodge(end, engine::Ease::Linear);
        }

        const Vector3 dir = math::Normalized(currentDirectionVector);
        body().setRotation(math::LookRotation(currentDirectionVector, leaderUp, body().rotation()));
        Run(dir, dt);
        prevTargeted = targeted;
        co_await engine::NextFrame{};
    }
}

void PreyAnimal::Flee() {
    // Makes the prey open to clean-up again. The running state is not changed here; this method
    // ends the hunt's bookkeeping and fades the panel.
    hunted = false;
    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator && orchestrator->preyGroup)
        tween::Fade(*orchestrator->preyGroup, 0.f, hudFadeTime).SetDelay(fleeHudFadeDelay);
}

// ---- bites ----

engine::Collider* PreyAnimal::GetBiteTarget(int str) const {
    // Strengths 2 and 3 go for the head, 1 for the chest and anything else, 0 included, for the
    // legs.
    const std::vector<engine::Ref<engine::Collider>>& zone =
        (str == 2 || str == 3) ? headBiteTargets : (str == 1 ? chestBiteTargets : legBiteTargets);
    const engine::Ref<engine::Collider>* chosen = Utils::GetRandomInList(zone);
    // Null when the chosen zone is empty, so callers must test it; no other zone is tried.
    return chosen ? chosen->get() : nullptr;
}

void PreyAnimal::GetHurt(float damage) {
    // The second bite of a double attack can land after the first one killed.
    if (killed_) return;
    const int oldHP = HP;
    // The fraction of the damage is dropped, so 7.9 takes 7 points. Damage that is infinite or not
    // a number takes nothing.
    const long double whole = std::isfinite(damage) ? std::trunc(static_cast<long double>(damage)) : 0.L;
    // Hit points stop at 0, so the tests for a kill can compare with 0 exactly: 5 points less 7
    // gives 0, not -2.
    HP = std::max(0, ClampToInt(static_cast<long double>(HP) - whole));

    // Comes after the subtraction, because it picks the length of the stop by whether HP has
    // reached 0.
    StopForBigMoments();

    auto orchestrator = GameplayManager2::Instance();
    if (orchestrator) {
        // The heads-up display is the orchestrator's; its counters are not tied to this prey.
        if (orchestrator->curHPTxt) tween::Counter(*orchestrator->curHPTxt, oldHP, HP, hitPointsTweenTime);
        // The bar takes the share of hit points left: 40 of 80 fills half. A prey with a total of
        // 0 gets an empty bar instead of a division by zero.
        if (orchestrator->HPBar)
            tween::Fill(*orchestrator->HPBar,
                        totalHP > 0 ? static_cast<float>(static_cast<double>(HP) / static_cast<double>(totalHP)) : 0.f,
                        hitPointsTweenTime);
    }

    if (HP == 0) {
        // Set at once, because the death itself waits for dieDelay and further bites may land in
        // between. They return at the top and cannot schedule a second death.
        killed_ = true;
        if (orchestrator) {
            // The feast flags start from false for this kill, so nothing left from the last meal
            // lets the pack eat or collect too early.
            orchestrator->readyToFeast = false;
            orchestrator->readyToCollectMeat = false;
            orchestrator->ResetCollectMeatGroupsAmount();
        }
        tween::DelayedCall(
            dieDelay, [this] { ChangeState(Die()); }, true, engine::Ref<engine::Object>(this));
        if (!isBoss) PlayAtController(onDieSoundTemplate);
    } else {
        PlayAtController(onHurtSoundTemplate);
    }
}

void PreyAnimal::SetFrozen(bool frozen) {
    // Both go off together: the animator holds the pose and the controller holds the place.
    // Stopping one alone would let the prey slide in a still pose or run on the spot.
    if (animator) animator->setEnabled(!frozen);
    if (controller) controller->setEnabled(!frozen);
}

void PreyAnimal::StopForBigMoments() {
    SetFrozen(true);
    // A new bite freezes for its own interval, not for what is left of an earlier one.
    unfreeze_.Kill();
    // Relies on HP being already reduced by the bite. The blow that kills a boss gets its own,
    // separate stop length and starts the extra stops below.
    const bool bossKill = isBoss && HP == 0;
    unfreeze_ = tween::DelayedCall(
        bossKill ? bossStopInterval : stopOnBiteInterval, [this] { SetFrozen(false); }, true,
        engine::Ref<engine::Object>(this));
    if (bossKill) Utils::StartCoroutine(BossStopsCoroutine());
}

// ---- clean-up ----

engine::Routine PreyAnimal::CheckCleanup() {
    // Empty until the first check, so that check starts the clock and cannot remove the prey.
    std::optional<double> lastTime;
    engine::WaitUntil noChase{[] {
        auto orchestrator = GameplayManager2::Instance();
        // With no orchestrator or no current predator this is false, so the clean-up waits instead
        // of judging without a point to measure from.
        return orchestrator && orchestrator->curPredator &&
               orchestrator->curPredator->predatorState == PredatorAnimal::PredatorState::None;
    }};
    for (;;) {
        co_await noChase;
        // Looked up again in each round, since the routine lives as long as the prey and waits in
        // between.
        auto orchestrator = GameplayManager2::Instance();
        if (orchestrator && orchestrator->curPredator) {
            Vector3 c = pack_detail::CameraForward();
            // The view direction is laid onto the ground, or onto the prey's own slope, so a
            // camera looking down does not distort the angle measured below.
            if (orchestrator->rotateWithSlope) {
                c = math::ProjectOnPlane(c, body().up());
            } else {
                c.y = 0.f;
                c = math::Normalized(c);
            }
            const Vector3 predator = orchestrator->curPredator->body().position();
            const Vector3 me = body().position();
            const float d = math::Distance(predator, me);
            const float angle = pack_detail::AngleBetween(c, me - predator);
            auto generator = PreyGenerator::Instance();
            // Past the spawn distance plus a margin the prey is too far whatever the camera sees:
            // with 50 and 10 the limit is 60. Without a generator this test is false and the view
            // test alone decides.
            const bool beyondRange = generator && d > generator->spawnDistance + cleanupBeyondSpawnDistance;
            // The second case is nearer prey: beyond the near distance and outside the view angle,
            // so the player does not see it vanish.
            const bool leftBehind = beyondRange || (d > cleanupNearDistance && angle > cleanupMaxViewAngle);
            const double now = engine::Time::timeAsDouble();
            // A single check that finds the prey in reach restarts the clock, so it must be left
            // behind without a break. With a threshold of 5 seconds and checks 2 seconds apart, it
            // goes at the check after 6.
            if (!leftBehind || !lastTime) {
                lastTime = now;
            } else if (now - *lastTime > collectThreshold) {
                if (hunted) {
                    // A hunted prey is spared and its time starts over, so it does not vanish the
                    // moment the hunt ends.
                    lastTime = now;
                } else {
                    // The order matters: the entries are cleared first, so the count in the log
                    // leaves this prey out, and the object is destroyed last because both calls
                    // still use it.
                    ClearCleanupEntries();
                    LogLeftBehind();
                    engine::Destroy(gameObject());
                    co_return;
                }
            }
        }
        co_await engine::WaitSeconds{collectInterval};
    }
}

void PreyAnimal::LogLeftBehind() const {
    std::string line = "prey: " + LogName() + " left behind";
    if (auto generator = PreyGenerator::Instance()) line += ", " + std::to_string(generator->preySet.size()) + " alive";
    engine::Log::Info(line);
}

void PreyAnimal::ClearCleanupEntries() {
    if (auto orchestrator = GameplayManager2::Instance()) orchestrator->engagedPreys.Remove(*this);
    // The set holds the animator's object, not the prey's, so a prey without an animator has
    // nothing to take out.
    if (auto generator = PreyGenerator::Instance())
        if (animator) generator->preySet.Remove(animator->gameObject());
    if (crossHair) engine::Destroy(*crossHair);
}
