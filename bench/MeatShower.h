#pragma once
// Meat rings dropped and flown to the heads-up counter, over and over: N rings of 123 meat (six pieces each) at
// radii 0.5, 1.0, 1.5, ... are laid at once; when they are down, every piece flies to the point under the
// counter's icon (0.3 to 0.7 s, out-quad) and is collected there (destroyed, its worth stored under "meat", the
// counter refreshed); then the next rings drop.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/packages/TweenShortcuts.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/PreferenceStore.h"
#include "engine/services/Random.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyIcon.h"
#include "ui/CurrencyObject.h"
#include "world/GameplayManager2.h"

namespace bench {

constexpr int kMeatPerRing = 123;

// Drops the rings on its own object, as a kill does, then flies the pieces to `end`.
class MeatShower : public engine::Component {
public:
    engine::Ref<CurrencyManager> manager;
    engine::Ref<CurrencyCounter> counter;
    engine::Vector3 end{0.f};
    int rings = 0;
    std::int64_t collected = 0;

    engine::Routine Run() {
        for (;;) {
            std::vector<engine::Ref<CurrencyObject>> pieces;
            std::vector<engine::RoutineHandle> handles;
            for (int r = 0; r < rings; ++r)
                handles.push_back(StartCoroutine(manager->SpawnCurrencyObjectsGroupCircle(
                    pieces, kMeatPerRing, transform().position(), 0.5f + 0.5f * static_cast<float>(r), 1.f)));
            engine::WaitUntil ringsDown{[&handles] {
                for (const auto& h : handles)
                    if (h.running()) return false;
                return true;
            }};
            co_await ringsDown;
            // Shared with the flights' completion callbacks.
            auto flying = std::make_shared<std::size_t>(0);
            for (const auto& piece : pieces) {
                if (!piece) continue;
                ++*flying;
                const float time = gameObject().engine().random().Range(0.3f, 0.7f);
                engine::tween::Move(piece->transform(), end, time)
                    .SetEase(engine::Ease::OutQuad)
                    .OnComplete([this, piece, flying] {
                        Collect(*piece);
                        --*flying;
                    });
            }
            const std::size_t* left = flying.get();
            engine::WaitUntil allCollected{[left] { return *left == 0; }};
            co_await allCollected;
            co_await engine::NextFrame{};
        }
    }

private:
    void Collect(CurrencyObject& piece) {
        engine::PreferenceStore& prefs = gameObject().engine().prefs();
        const auto worth = manager->currencySettings->GetCurrencyDigitValue(*piece.currencyDigit).ToInt64();
        prefs.SetInt("meat", prefs.GetInt("meat", 0) + static_cast<int>(worth.value_or(0)));
        counter->UpdateCurrencyText(false);
        engine::Destroy(piece.gameObject());
        ++collected;
    }
};

// A shower of `rings` rings before the main camera, flying to the counter of the world scene's heads-up display
// (the scene's manager and counter, or ones made like the scene's); null with `error` set when the scene lacks
// what it needs.
inline MeatShower* StartMeatShower(engine::Engine& engine, int rings, std::string& error) {
    auto level = GameplayManager2::Instance();
    auto hud = engine.Find("HUD");
    engine::Camera* camera = engine::Camera::main();
    if (!GameManager::instance || !level || !hud || !camera) {
        error = "the world scene has no game manager, level, heads-up canvas or main camera";
        return nullptr;
    }
    // The manager and the counter of the scene, or ones made here like the scene's.
    engine::Ref<CurrencyManager> manager = GameManager::instance->currencyManager;
    if (!manager) {
        auto& m = GameManager::instance->gameObject().AddComponent<CurrencyManager>();
        m.currencySettings = engine.assets().Load<CurrencySettings>("settings/Currency");
        m.currencyIconPrefabDefault = engine.assets().LoadTemplate("templates/ui/CurrencyIcon");
        m.Setup();
        manager = engine::Ref<CurrencyManager>(&m);
    }
    if (!level->currencyCounter) {
        auto& made = engine::Instantiate(engine.assets().LoadTemplate("templates/ui/CurrencyCounter"), &hud->transform());
        level->currencyCounter = engine::Ref<CurrencyCounter>(made.GetComponent<CurrencyCounter>());
    }
    level->currencyCounter->Setup();
    engine.Step();

    auto& shower = engine.CreateGameObject("Carcass").AddComponent<MeatShower>();
    shower.transform().setPosition(camera->transform().position() + camera->transform().forward() * 12.f);
    const engine::Vector3 icon = level->currencyCounter->currencyIcon->transform().position();
    shower.end = camera->ScreenToWorldPoint({icon.x, icon.y, 10.f});
    shower.manager = manager;
    shower.counter = level->currencyCounter;
    shower.rings = rings;
    if (rings > 0) shower.StartCoroutine(shower.Run());
    return &shower;
}

}  // namespace bench
