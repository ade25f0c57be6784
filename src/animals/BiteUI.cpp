#include "animals/BiteUI.h"

#include "Data/UpgradesSettings.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/packages/TweenShortcuts.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Ref;
using engine::RectTransform;
using engine::Vector3;

void SetHorizontalScale(const Ref<RectTransform>& zone, float x) {
    if (!zone) return;
    engine::Transform& t = zone->transform();
    Vector3 scale = t.localScale();
    scale.x = x;
    t.setLocalScale(scale);
}

void SetScale(const Ref<RectTransform>& zone, const Vector3& scale) {
    if (zone) zone->transform().setLocalScale(scale);
}

// centre − half-width ≤ x ≤ centre + half-width, with the zone's own horizontal scale only.
bool ZoneHolds(const Ref<RectTransform>& zone, float x) {
    if (!zone) return false;
    const engine::Transform& t = zone->transform();
    const float centre = t.position().x;
    const float halfWidth = zone->rect().width * t.localScale().x * 0.5f;
    return centre - halfWidth <= x && x <= centre + halfWidth;
}

}  // namespace

void BiteUI::DescribeFields(engine::FieldBinder<BiteUI>& b) {
    b("pointer", &BiteUI::pointer)("barStartPoint", &BiteUI::barStartPoint)("barEndPoint", &BiteUI::barEndPoint);
    b("headshotText", &BiteUI::headshotText)("doubleAttackText", &BiteUI::doubleAttackText);
    b("orangeBarRectTransform", &BiteUI::orangeBarRectTransform)("redBarRectTransform", &BiteUI::redBarRectTransform)(
        "greenBarRectTransform", &BiteUI::greenBarRectTransform);
}

void BiteUI::OnEnable() {
    UpdateBarSizes();
    Utils::StopCoroutine(pointerMovementCoroutine);
    pointerMovementCoroutine = Utils::StartCoroutine(PointerMovementCoroutine(Ref<BiteUI>(this)));
}

void BiteUI::OnDisable() {
    SetHorizontalScale(orangeBarRectTransform, 1.f);
    SetHorizontalScale(redBarRectTransform, 1.f);
    SetScale(greenBarRectTransform, {0.f, 1.f, 1.f});
}

void BiteUI::OnDestroy() {
    Utils::StopCoroutine(pointerMovementCoroutine);
    pointerMovementCoroutine = {};
}

void BiteUI::UpdateBarSizes() {
    const float widened = 1.f + AccuracyEffect();
    SetHorizontalScale(orangeBarRectTransform, widened);
    SetHorizontalScale(redBarRectTransform, widened);
}

float BiteUI::AccuracyEffect() {
    const Ref<GameplayManager2> level = GameplayManager2::Instance();
    if (!level || !level->upgradesSettings) return 0.f;
    return level->upgradesSettings->CurrentEffect(UpgradesSettings::UpgradeSettings::Type::Accuracy);
}

void BiteUI::DisableHeadShot() {
    SetHorizontalScale(redBarRectTransform, 0.f);
    SetHorizontalScale(orangeBarRectTransform, headShotDisabledOrangeScale);
}

void BiteUI::EnableGreenBar() { SetScale(greenBarRectTransform, {1.f, 1.f, 1.f}); }

int BiteUI::StopPointer() {
    Utils::StopCoroutine(pointerMovementCoroutine);
    if (!pointer) return missResult;
    const float x = pointer->position().x;
    if (ZoneHolds(greenBarRectTransform, x)) {
        PopLabel(doubleAttackText);
        PlayHeadshotSound();
        return doubleAttackResult;
    }
    if (ZoneHolds(redBarRectTransform, x)) {
        PopLabel(headshotText);
        PlayHeadshotSound();
        return headShotResult;
    }
    return ZoneHolds(orangeBarRectTransform, x) ? bodyBiteResult : missResult;
}

engine::Routine BiteUI::PointerMovementCoroutine(Ref<BiteUI> self) {
    const double startTime = engine::Time::timeAsDouble();
    for (;;) {
        // Everything is looked up again at each step: the bar or its pieces may be gone since the last one.
        if (!self || !self->pointer || !self->barStartPoint || !self->barEndPoint) co_return;
        const float t = static_cast<float>(engine::Time::timeAsDouble() - startTime);
        const float a = engine::math::PingPong(t, pointerSweepLength);
        const Vector3 from = self->barStartPoint->position();
        const Vector3 to = self->barEndPoint->position();
        self->pointer->setPosition(from + (to - from) * a);
        co_await engine::NextFrame{};
    }
}

void BiteUI::PopLabel(const Ref<engine::GameObject>& label) {
    if (!label) return;
    engine::Transform& t = label->transform();
    engine::tween::Scale(t, 1.f, labelPopTime).SetEase(engine::Ease::OutBack);
    engine::tween::Scale(t, 0.f, labelPopTime).SetEase(engine::Ease::InBack).SetDelay(labelHoldTime);
}

void BiteUI::PlayHeadshotSound() {
    if (!GameManager::instance || !GameManager::instance->audioManager) return;
    AudioManager& audio = *GameManager::instance->audioManager;
    audio.PlaySound(audio.onHeadshotClickSoundTemplate);
}
