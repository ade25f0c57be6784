#include "world/UnlockEnvironment.h"

#include <string>

#include "engine/packages/TweenShortcuts.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/ui/UiTweens.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/SoundHandler.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "world/GameplayManager2.h"

namespace tween = engine::tween;

namespace {

AudioManager* Audio() { return GameManager::instance ? GameManager::instance->audioManager.get() : nullptr; }

engine::Ref<CardInfoSubMenu> DetailPanel() {
    auto level = GameplayManager2::Instance();
    return level && level->cardsMenu ? level->cardsMenu->cardInfoSubMenu : engine::Ref<CardInfoSubMenu>();
}

}  // namespace

void UnlockEnvironment::DescribeFields(engine::FieldBinder<UnlockEnvironment>& b) {
    using U = UnlockEnvironment;
    b("environment", &U::environment)("unlockParticles", &U::unlockParticles);
    b("unlockedParticles", &U::unlockedParticles)("unlockText", &U::unlockText)("revealSpot", &U::revealSpot);
    b("debugUnlockAnimalSettings", &U::debugUnlockAnimalSettings)("statIcons", &U::statIcons);
    b("strengthText", &U::strengthText)("speedText", &U::speedText)("accuracyText", &U::accuracyText);
    b("buttons", &U::buttons);
}

void UnlockEnvironment::RevealUnlock(engine::Asset<AnimalSettings> unlockAnimal) {
    if (!unlockAnimal) return;
    if (auto level = GameplayManager2::Instance())
        if (level->canvas) level->canvas->gameObject().SetActive(false);
    if (GameManager::instance && GameManager::instance->canvas) GameManager::instance->canvas->SetActive(false);
    if (environment) environment->SetActive(true);
    if (unlockParticles) unlockParticles->gameObject().SetActive(true);
    if (unlockText) {
        unlockText->text = unlockAnimal->displayName + unlockedLineSuffix;
        unlockText->setAlpha(0.f);
    }
    unlockingSound_ = {};
    if (AudioManager* audio = Audio()) unlockingSound_ = audio->PlaySound(audio->unlockingPackMemberSoundTemplate);
    if (strengthText) strengthText->text = std::to_string(unlockAnimal->baseStrength);
    if (speedText) speedText->text = std::to_string(unlockAnimal->baseSpeed);
    if (accuracyText) accuracyText->text = std::to_string(unlockAnimal->baseAccuracy);
    for (std::size_t i = 0; i < statIcons.size(); ++i) {
        const auto& row = statIcons[i];
        if (!row) continue;
        const float start = statRowsStart + statRowInterval * static_cast<float>(i);
        row->alpha = 0.f;
        tween::Fade(*row, 1.f, statRowSlideTime).SetDelay(start);
        engine::Transform& t = row->transform();
        const engine::Vector3 home = t.localPosition();
        t.setLocalPosition(home - engine::Vector3{statRowSlideDistance, 0.f, 0.f});
        tween::LocalMove(t, home, statRowSlideTime).SetDelay(start);
    }
    if (buttons) {
        buttons->alpha = 0.f;
        buttons->interactable = false;
        buttons->blocksRaycasts = false;
        const engine::Ref<engine::CanvasGroup> group = buttons;
        tween::Fade(*buttons, 1.f, buttonsFadeTime).SetDelay(buttonsStart).OnStart([group] {
            if (!group) return;
            group->interactable = true;
            group->blocksRaycasts = true;
        });
    }
    const engine::Ref<UnlockEnvironment> self(this);
    auto grown = [self, unlockAnimal] {
        if (self) self->OnParticlesGrown(unlockAnimal);
    };
    if (unlockParticles)
        tween::Scale(unlockParticles->transform(), particleGrowScale, particleGrowTime)
            .SetEase(engine::Ease::InQuad)
            .OnComplete(grown);
    else
        tween::DelayedCall(particleGrowTime, grown).SetOwner(engine::Ref<engine::Object>(this));
}

void UnlockEnvironment::OnParticlesGrown(engine::Asset<AnimalSettings> unlockAnimal) {
    // The clip may have ended (and its handler gone) before the particles finished growing.
    if (unlockingSound_) unlockingSound_->Stop();
    unlockingSound_ = {};
    if (unlockParticles) unlockParticles->Stop();
    if (animalModel) gameObject().engine().Destroy(*animalModel);
    animalModel = {};
    if (unlockAnimal->animalModelPrefab && revealSpot) {
        engine::GameObject& model = engine::Instantiate(unlockAnimal->animalModelPrefab, revealSpot.get());
        animalModel = engine::Ref<engine::GameObject>(&model);
        model.transform().setLocalScale(engine::Vector3{0.f});
        tween::Scale(model.transform(), modelScale, modelPopTime).SetEase(engine::Ease::OutBack);
    }
    if (unlockedParticles) unlockedParticles->gameObject().SetActive(true);
    if (unlockText) {
        unlockText->transform().setLocalScale(engine::Vector3{lineStartScale});
        tween::Scale(unlockText->transform(), 1.f, linePopTime);
        tween::Fade(*unlockText, 1.f, linePopTime);
    }
    if (AudioManager* audio = Audio()) audio->PlaySound(audio->gainedPackMemberSoundTemplate);
}

void UnlockEnvironment::CloseStage() {
    if (environment) environment->SetActive(false);
    if (unlockParticles) unlockParticles->gameObject().SetActive(false);
    if (unlockedParticles) unlockedParticles->gameObject().SetActive(false);
    if (animalModel) gameObject().engine().Destroy(*animalModel);
    animalModel = {};
}

void UnlockEnvironment::UsePressed() {
    CloseStage();
    if (auto panel = DetailPanel()) panel->OnPressedUse();
}

void UnlockEnvironment::LaterPressed() {
    CloseStage();
    if (auto panel = DetailPanel()) panel->OnPressedClose();
}
