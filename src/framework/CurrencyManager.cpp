#include "framework/CurrencyManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "framework/GameManager.h"
#include "framework/Utils.h"
#include "ui/CurrencyIcon.h"
#include "ui/CurrencyObject.h"

namespace {

AudioManager* RegisteredAudioManager() {
    return GameManager::instance ? GameManager::instance->audioManager.get() : nullptr;
}

std::string TemplateName(const engine::TemplateRef& t) { return t ? t->file : std::string("(none)"); }

// The denominations of an amount, one call per piece, units first.
template <class F>
void ForEachPiece(const CurrencySettings* settings, const engine::BigInteger& amount, F&& f) {
    if (!settings) {
        if (amount > 0) engine::Log::Warning("currency manager: no currency settings; no meat shown");
        return;
    }
    for (const CurrencySettings::DigitPieces& pieces : settings->GetDigitPieces(amount)) {
        const CurrencySettings::CurrencyDigit* digit = settings->GetCurrencyDigit(pieces.digitPosition);
        if (!digit) continue;
        for (std::int64_t i = 0; i < pieces.count; ++i) f(*digit);
    }
}

}  // namespace

void CurrencyManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->currencyManager);
}

void CurrencyManager::DescribeFields(engine::FieldBinder<CurrencyManager>& b) {
    b.Base<Manager>();
    b("currencySettings", &CurrencyManager::currencySettings);
    b("currencyIconPrefabDefault", &CurrencyManager::currencyIconPrefabDefault);
    b("spawnCurrencyIconsSoundTemplate", &CurrencyManager::spawnCurrencyIconsSoundTemplate);
}

// ---- world pieces ----

engine::Routine CurrencyManager::SpawnCurrencyObjectsGroupCircle(
    std::vector<engine::Ref<CurrencyObject>>& referenceCurrencyObjectsList, int currencyAmount,
    engine::Vector3 currencySpawnPosition, float spawnCircleRadius, float spawnCurrencyTotalTime) {
    if (AudioManager* audio = RegisteredAudioManager()) audio->PlaySound(audio->onMeatSpawnSoundTemplate);

    // The caller's list is filled in this call; the routine keeps its own copy of the handles.
    std::vector<engine::Ref<CurrencyObject>> pieces =
        CreateCurrencyObjectsList(engine::BigInteger(currencyAmount), currencySpawnPosition);
    for (const auto& piece : pieces) {
        piece->transform().setLocalScale(engine::Vector3(0.f));
        referenceCurrencyObjectsList.push_back(piece);
    }
    return ScatterCurrencyObjects(std::move(pieces), currencyAmount, spawnCircleRadius, spawnCurrencyTotalTime);
}

engine::Routine CurrencyManager::ScatterCurrencyObjects(std::vector<engine::Ref<CurrencyObject>> pieces,
                                                        int currencyAmount, float spawnCircleRadius,
                                                        float spawnCurrencyTotalTime) {
    if (pieces.empty()) co_return;

    // Pieces exist only for a positive amount.
    const float wait = spawnCurrencyTotalTime / static_cast<float>(currencyAmount);
    const float count = static_cast<float>(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (CurrencyObject* piece = pieces[i].get()) {
            engine::Transform& t = piece->transform();
            const float angle = 2.f * std::numbers::pi_v<float> * static_cast<float>(i) / count;  // radians
            const engine::Vector3 target = t.position() + engine::Vector3(0.f, spawnCircleHeight, 0.f) +
                                           spawnCircleRadius * std::sin(angle) * engine::Vector3(1.f, 0.f, 0.f) +
                                           spawnCircleRadius * std::cos(angle) * engine::Vector3(0.f, 0.f, 1.f);
            engine::tween::Scale(t, 1.f, spawnCurrencyObjectTweenTime).SetEase(engine::Ease::OutBack);
            engine::tween::Move(t, target, spawnCurrencyObjectTweenTime);
        }
        co_await engine::WaitSeconds{wait};
    }
}

std::vector<engine::Ref<CurrencyObject>> CurrencyManager::CreateCurrencyObjectsList(
    const engine::BigInteger& currencyAmount, engine::Vector3 createPosition) {
    std::vector<engine::Ref<CurrencyObject>> list;
    ForEachPiece(currencySettings.get(), currencyAmount,
                 [&](const CurrencySettings::CurrencyDigit& digit) { CreateCurrencyObject(list, digit, createPosition); });
    return list;
}

void CurrencyManager::CreateCurrencyObject(std::vector<engine::Ref<CurrencyObject>>& list,
                                           const CurrencySettings::CurrencyDigit& currencyDigit,
                                           engine::Vector3 createPosition) {
    if (!currencyDigit.currencyObjectPrefab) {
        engine::Log::Warning("currency manager: the meat denomination \"" + currencyDigit.sprite +
                             "\" has no piece template");
        return;
    }
    engine::GameObject& made = engine::Instantiate(currencyDigit.currencyObjectPrefab);
    engine::Ref<engine::GameObject> copy(&made);
    if (!copy) return;  // its own creation steps destroyed it
    auto piece = copy->GetComponent<CurrencyObject>();
    if (!piece) {
        engine::Log::Warning("currency manager: the piece template " + TemplateName(currencyDigit.currencyObjectPrefab) +
                             " has no CurrencyObject");
        engine::Destroy(*copy);
        return;
    }
    copy->transform().setPosition(createPosition);
    piece->currencyDigit = currencyDigit;
    list.emplace_back(piece);
}

// ---- interface icons ----

engine::RoutineHandle CurrencyManager::SpawnCurrencyIcons(
    std::vector<engine::Ref<CurrencyIcon>>& referenceEmptyCurrencyIconsList, const engine::BigInteger& currencyAmount,
    engine::Transform& spawnPoint, engine::Transform& destinationPoint, float spawnCircleRadius,
    const engine::TemplateRef& currencyIconPrefab, float spawnMoveTime, int fakeCurrencyIconsGroupsAmount) {
    // The icons are made, and the caller's list filled, in this call; the routine, on the game manager, keeps
    // its own copy of the handles and may outlive the caller and this manager.
    std::vector<engine::Ref<CurrencyIcon>> icons;
    CreateCurrencyIcons(icons, currencyAmount, spawnPoint, currencyIconPrefab ? currencyIconPrefab : currencyIconPrefabDefault,
                        fakeCurrencyIconsGroupsAmount);
    referenceEmptyCurrencyIconsList.insert(referenceEmptyCurrencyIconsList.end(), icons.begin(), icons.end());
    MoveCurrencyIconsToRandomPositionsInCircle(icons, destinationPoint, spawnCircleRadius, spawnMoveTime);
    return Utils::StartCoroutine(WaveCurrencyIconsAfter(std::move(icons), spawnMoveTime));
}

engine::Routine CurrencyManager::WaveCurrencyIconsAfter(std::vector<engine::Ref<CurrencyIcon>> icons, float seconds) {
    co_await engine::WaitSeconds{seconds};
    MakeCurrencyIconsWave(icons);
}

void CurrencyManager::CreateCurrencyIcons(std::vector<engine::Ref<CurrencyIcon>>& list,
                                          const engine::BigInteger& currencyAmount, engine::Transform& createPoint,
                                          const engine::TemplateRef& currencyIconPrefab,
                                          int fakeCurrencyIconsGroupsAmount) {
    const std::int64_t groups = 1 + static_cast<std::int64_t>(std::max(0, fakeCurrencyIconsGroupsAmount));
    engine::Ref<engine::Transform> point(&createPoint);
    for (std::int64_t g = 0; g < groups && point; ++g)
        CreateCurrencyIconsGroup(list, currencyAmount, *point, currencyIconPrefab);
    if (AudioManager* audio = RegisteredAudioManager()) audio->PlaySound(spawnCurrencyIconsSoundTemplate);
}

void CurrencyManager::CreateCurrencyIconsGroup(std::vector<engine::Ref<CurrencyIcon>>& list,
                                               const engine::BigInteger& currencyAmount,
                                               engine::Transform& createPoint,
                                               const engine::TemplateRef& currencyIconPrefab) {
    engine::Ref<engine::Transform> point(&createPoint);
    ForEachPiece(currencySettings.get(), currencyAmount, [&](const CurrencySettings::CurrencyDigit& digit) {
        if (point) CreateCurrencyIcon(list, digit, *point, currencyIconPrefab);
    });
}

void CurrencyManager::CreateCurrencyIcon(std::vector<engine::Ref<CurrencyIcon>>& list,
                                         const CurrencySettings::CurrencyDigit& currencyDigit,
                                         engine::Transform& createPoint,
                                         const engine::TemplateRef& currencyIconPrefab) {
    if (!currencyIconPrefab) {
        engine::Log::Warning("currency manager: no meat icon template");
        return;
    }
    engine::Ref<engine::GameObject> copy =
        Utils::InstantiateUIElement(currencyIconPrefab, engine::Ref<engine::Transform>(&createPoint), {0.f, 0.f});
    if (!copy) return;
    auto icon = copy->GetComponent<CurrencyIcon>();
    if (!icon) {
        engine::Log::Warning("currency manager: the icon template " + TemplateName(currencyIconPrefab) +
                             " has no CurrencyIcon");
        engine::Destroy(*copy);
        return;
    }
    icon->Setup(currencyDigit);
    if (icon->animator) Utils::PlayAnimationFromStart(*icon->animator, Utils::defaultUIElementAnimationPunchIn);
    list.emplace_back(icon);
}

void CurrencyManager::MoveCurrencyIconsToRandomPositionsInCircle(const std::vector<engine::Ref<CurrencyIcon>>& list,
                                                                 const engine::Transform& circleCenterPoint,
                                                                 float radius, float spawnMoveTime) {
    for (const auto& icon : list)
        if (icon) MoveCurrencyIconToRandomPositionInCircle(*icon, circleCenterPoint, radius, spawnMoveTime);
}

void CurrencyManager::MoveCurrencyIconToRandomPositionInCircle(CurrencyIcon& icon,
                                                               const engine::Transform& circleCenterPoint,
                                                               float radius, float spawnMoveTime) {
    const engine::Vector2 offset = Utils::GetRandomPositionInCircle(radius);
    const engine::Vector3 center = circleCenterPoint.position();
    engine::Transform& t = icon.transform();
    const engine::Vector3 target(center.x + offset.x, center.y + offset.y, t.position().z);
    engine::tween::Move(t, target, spawnMoveTime).SetEase(engine::Ease::InSine);
}

void CurrencyManager::MakeCurrencyIconsWave(const std::vector<engine::Ref<CurrencyIcon>>& list) {
    for (const auto& icon : list)
        if (icon) MakeCurrencyIconWave(*icon);
}

void CurrencyManager::MakeCurrencyIconWave(CurrencyIcon& icon) {
    if (!icon.animator) return;
    icon.animator->speed = currencyIconWaveSpeed;
    Utils::PlayAnimationFromStart(*icon.animator, Utils::defaultUIElementAnimationWaveZ);
}

engine::Routine CurrencyManager::MoveCurrencyIconsToPosition(std::vector<engine::Ref<CurrencyIcon>> currencyIconsList,
                                                             engine::Vector3 position, float moveTime,
                                                             bool scaleDown) {
    for (const auto& icon : currencyIconsList)
        if (icon) MoveCurrencyIconToPosition(*icon, position, moveTime, scaleDown);
    co_await engine::WaitSeconds{moveTime};
}

void CurrencyManager::MoveCurrencyIconToPosition(CurrencyIcon& icon, engine::Vector3 position, float moveTime,
                                                 bool scaleDown) {
    if (icon.animator) icon.animator->setEnabled(false);
    engine::Transform& t = icon.transform();
    engine::tween::Move(t, position, moveTime).SetEase(engine::Ease::OutSine);
    if (scaleDown) engine::tween::Scale(t, 0.f, moveTime);
}
