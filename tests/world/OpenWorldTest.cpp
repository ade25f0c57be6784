// The world scene's data: the ground the animals stand on is the ground the ray casts find, the lakes have
// water where the layout says, every animal in the scene stands on the ground, every pack wolf kind has a
// template that builds a complete wolf, and every sound the game plays has clips, so it plays.

#include <gtest/gtest.h>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/ui/Button.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/SoundHandler.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"
#include "world/WorldTerrain.h"

namespace {

using engine::Vector3;

// Loads the world scene into a fresh engine for each test and compares what stands in it with the
// data behind it: ground, lakes, animals, wolf templates, display wiring and sounds. SetUp runs
// three frames before a test body looks at the scene, then keeps the active terrain, from which
// Ground derives world heights. The later tests reach the level and the audio manager through
// their global instances and drive them by direct calls, such as a button's click handler. The
// engine is declared before the terrain reference, so the reference is released first when a test
// ends.
class OpenWorld : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::Ref<engine::Terrain> terrain;
    void SetUp() override {
        e->scenes().LoadScene("OpenWorld");
        e->RunFrames(3);
        terrain = engine::Terrain::activeTerrain();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests below
        // use the terrain without a null check of their own.
        ASSERT_TRUE(terrain);
    }
    // The sampled height is relative to the terrain object, so the object's own y is added: a
    // sample of 3 on a terrain raised by 2 gives 5.
    float Ground(const Vector3& p) const { return terrain->GetPosition().y + terrain->SampleHeight(p); }
};

TEST_F(OpenWorld, LoadsWithoutWarnings) {
    // One entry of a level other than Info fails the test, and its text goes into the report. An
    // empty log passes.
    for (const auto& entry : engine::Log::Entries())
        EXPECT_EQ(entry.level, engine::LogLevel::Info) << entry.text;
}

// Compares two separate routes to the ground, the height data and the collider that rays hit. If
// they drifted apart, a body placed by one would float above or sink into the other.
TEST_F(OpenWorld, TheTerrainsSampledHeightIsWhereTheGroundRayHits) {
    const auto terrainMask = engine::LayerMask::GetMask({"terrain"});
    const Vector3 size = terrain->terrainData.size();
    EXPECT_EQ(terrain->GetPosition(), Vector3(0.f)) << "sampled heights are world heights";
    int tested = 0;
    for (float x = 3.f; x < size.x; x += 37.f)
        for (float z = 5.f; z < size.z; z += 41.f) {
            // The ray runs from y 200 down to -200, so ground outside that range would count as
            // missing. The mask keeps colliders on other layers from being hit first.
            const auto hit = engine::Physics::Raycast({x, 200.f, z}, engine::math::Down(), 400.f, terrainMask);
            ASSERT_TRUE(hit) << x << ", " << z;
            EXPECT_NEAR(hit->point.y, Ground({x, 0.f, z}), 2e-3f) << x << ", " << z;
            ++tested;
        }
    // Without this count a terrain of size 0 would pass, since the loops would cast no ray. A side
    // of 480, for example, gives 13 values of x times 12 of z, 156 points.
    EXPECT_GT(tested, 150);
}

TEST_F(OpenWorld, LakesHoldWaterDeepEnoughToSwimWithTheSurfaceAtTheirLevel) {
    auto world = terrain->GetComponent<WorldTerrain>();
    ASSERT_TRUE(world && world->layout);
    const auto waterMask = engine::LayerMask::GetMask({"Water"});
    // The loop below goes by the layout's lakes, so a surplus water volume would show only in this
    // count.
    ASSERT_EQ(world->waterVolumes().size(), world->layout->lakes.size());
    for (const LakeLayout& lake : world->layout->lakes) {
        // The layout is flat: the y of a lake's center is the world's z.
        const Vector3 centre{lake.center.x, 0.f, lake.center.y};
        // The ray covers heights from 50 down to -50, so a lake's level has to lie between them.
        const auto surface = engine::Physics::Raycast(centre + Vector3{0.f, 50.f, 0.f}, engine::math::Down(), 100.f,
                                                      waterMask);
        ASSERT_TRUE(surface);
        EXPECT_NEAR(surface->point.y, lake.waterLevel, 1e-3f);
        EXPECT_TRUE(surface->collider->isTrigger) << "the wolves swim through it";
        // Depth is measured at the centre only; nothing is asked of the shore.
        EXPECT_GT(lake.waterLevel - Ground(centre), 0.5f);
    }
}

TEST_F(OpenWorld, EveryAnimalStandsOnTheGroundAndTheTreesOnTheTerrain) {
    const auto animals = e->FindObjectsOfType<Animal>();
    // The pack's two wolves and at least four more animals, so the loop below cannot pass on an
    // empty scene.
    EXPECT_GE(animals.size(), 2u + 4u);
    for (const auto& a : animals) {
        const Vector3 p = a->body().position();
        // Animals are bodies that physics has already moved for three frames, hence the wide
        // tolerance. The painted trees below are plain data and must match within a thousandth.
        EXPECT_NEAR(p.y, Ground(p), 0.15f) << a->gameObject().name();
    }
    for (const engine::TreeInstance& tree : terrain->terrainData.treeInstances) {
        const Vector3 p = terrain->TreeWorldPosition(tree);
        // A fatal check, so terrain data that is off as a whole reports its first tree and not
        // every one.
        ASSERT_NEAR(p.y, Ground(p), 1e-3f);
    }
}

TEST_F(OpenWorld, TheTutorialWolvesAreThePackWithTheAlphaLeading) {
    auto level = GameplayManager2::Instance();
    ASSERT_TRUE(level && level->predatorLeader);
    ASSERT_EQ(level->predators.size(), 2u);
    // The order in the list counts: index 0 must be the leader, and the same wolf must be the
    // current one at the start.
    EXPECT_EQ(level->predators[0], level->predatorLeader);
    EXPECT_EQ(level->curPredator, level->predatorLeader);
    EXPECT_EQ(level->predators[0]->animalSettings->type, AnimalType::AlphaWolf);
    EXPECT_EQ(level->predators[1]->animalSettings->type, AnimalType::PuppyWolf);
    // This relies on the frames run in SetUp, as the wolves need physics steps to find the ground
    // under them.
    for (auto& wolf : level->predators) EXPECT_TRUE(wolf->isGrounded) << wolf->gameObject().name();
}

TEST_F(OpenWorld, EachPackWolfKindHasACompleteTemplate) {
    struct Kind {
        const char* name;
        AnimalType type;
    };
    const Kind kinds[] = {{"AlphaWolf", AnimalType::AlphaWolf},
                          {"PuppyWolf", AnimalType::PuppyWolf},
                          {"BlackWolf", AnimalType::BlackWolf},
                          {"WhiteWolf", AnimalType::WhiteWolf}};
    for (const Kind& k : kinds) {
        auto asset = e->assets().LoadTemplate(std::string("templates/wolves/") + k.name);
        // No frame runs after this, so everything checked below must be in place as soon as the
        // copy is made.
        engine::GameObject& o = engine::Instantiate(asset, {60.f, 30.f, 60.f}, engine::math::Identity());
        auto wolf = o.GetComponent<PredatorAnimal>();
        ASSERT_TRUE(wolf) << k.name;
        EXPECT_EQ(wolf->animalSettings->type, k.type) << k.name;
        ASSERT_TRUE(wolf->animator && wolf->controller && wolf->puppet && wolf->treeTriggerHandler) << k.name;
        // Addresses are compared: the two components must sit on the very same object, not on a
        // parent and its child.
        EXPECT_EQ(&wolf->animator->gameObject(), &wolf->controller->gameObject()) << "the controller moves the pose";
        EXPECT_TRUE(wolf->controller->CompareTag("predator")) << k.name;
        EXPECT_EQ(wolf->treeTriggerHandler->colliders.size(), 1u) << k.name;
        EXPECT_TRUE(wolf->treeTriggerHandler->colliders[0]->isTrigger) << k.name;
        for (const char* p : {"moving", "grounded", "swimming"}) EXPECT_TRUE(wolf->animator->HasParameter(p)) << p;
        const auto& controller = *wolf->animator->controller;
        EXPECT_EQ(controller.FindParameter("fwdVel")->kind, engine::AnimatorParameterKind::Float);
        EXPECT_EQ(controller.FindParameter("sleep")->kind, engine::AnimatorParameterKind::Trigger);
        ASSERT_TRUE(wolf->meshRenderer) << k.name;
        // Slots count from 0, so slot 1 exists only with two materials or more.
        EXPECT_GE(wolf->meshRenderer->materialCount(), 2u) << "slot 1 is the glow";
    }
}

// The heads-up display is wired to the orchestrator, and each scene button reaches its operation.
TEST_F(OpenWorld, TheHeadsUpDisplayIsWiredAndItsButtonsReachTheOrchestrator) {
    auto level = GameplayManager2::Instance();
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->canvas && level->mainCanvasGroup && level->joystickCanvasGroup && level->cameraShaker);
    EXPECT_TRUE(level->preyGroup && level->preyLevelTxt && level->preyNameTxt && level->totalHPTxt &&
                level->curHPTxt && level->HPBar);
    EXPECT_TRUE(level->worldInfoGroup && level->worldNameText && level->rewardText && level->monologueTxt);
    EXPECT_TRUE(level->collectMeatMenuCanvasGroup && level->collectMeatRewardVideoButtonText);
    EXPECT_TRUE(level->returnHomeButton && level->recruitPopup && level->recruitPriceText);
    EXPECT_TRUE(level->cardsMenuButtonCanvasGroup && level->redDot && level->upgradesSettings);
    EXPECT_EQ(level->collectMeatRewardVideoButtonText->text, "x3");

    // Finds a button by its path in the scene and clicks it. The fatal checks leave only this
    // lambda, so after a missing button the test goes on and the expectations behind the call fail
    // too.
    auto press = [&](const char* path) {
        auto object = e->Find(path, true);
        ASSERT_TRUE(object) << path;
        auto button = object->GetComponent<engine::Button>();
        ASSERT_TRUE(button) << path;
        // The handler is called directly with an empty event, so screen position and hit testing
        // play no part.
        button->OnPointerClick({});
    };
    level->ToggleCollectMeatMenu(true);
    // Any number but 1 would do: the 1 expected after the press then shows that the button wrote
    // it.
    level->collectMeatGroupsAmount = 7;
    press("HUD/CollectMeatMenu/CollectButton");
    EXPECT_TRUE(level->readyToCollectMeat);
    EXPECT_EQ(level->collectMeatGroupsAmount, 1);
    EXPECT_FALSE(level->collectMeatMenuCanvasGroup->gameObject().activeSelf());

    level->meatCount = 0;
    level->recruitCandidate = level->predators[1];
    // With 0 meat against a price of 5, a purchase that went through would change the count
    // checked after the press.
    level->recruitCandidate->priceToBuy = 5;
    press("HUD/RecruitPopup/RecruitButton");  // not affordable: nothing happens
    EXPECT_EQ(level->meatCount, 0);

    level->ToggleReturnHomeButton(true);
    press("HUD/ReturnHomeButton");
    // Only the start of the transition is checked; no frame runs here to carry it on.
    EXPECT_TRUE(level->returnHomeTransitionCoroutine);
}

// Every sound template of the world's sound manager, its animals and its level has clips of the clip table, so
// playing it makes a handler with a playing source, as a button press in the game does.
TEST_F(OpenWorld, EverySoundOfTheWorldPlaysAndMakesAHandler) {
    AudioManager& audio = *GameManager::instance->audioManager;
    ASSERT_TRUE(audio.soundAudioSourceDefaultTemplate);
    using Template = AudioManager::SoundTemplate;
    // Plays one template and follows the result down to its clip, whose name must be found in the
    // clip table. A fatal check leaves only this lambda, so one silent sound does not hide the
    // ones after it.
    auto expectPlays = [&](const Template& sound, engine::GameObject* at, const std::string& name) {
        const engine::Ref<SoundHandler> handler = audio.PlaySound(sound, false, at);
        ASSERT_TRUE(handler) << name << " has no clips";
        ASSERT_TRUE(handler->audioSource);
        EXPECT_TRUE(handler->audioSource->isPlaying()) << name;
        EXPECT_TRUE(engine::FindAudioClip(handler->audioSource->clip->name)) << name;
    };
    // Each row pairs a name for the report with a pointer to member, so one loop can check all the
    // templates. The list is written by hand: a template added to the manager is tested only once
    // it has a row here.
    const std::pair<const char*, Template AudioManager::*> managerSounds[] = {
        {"uiPopup", &AudioManager::uiPopupSoundTemplate},
        {"uiPress", &AudioManager::uiPressSoundTemplate},
        {"stepMedium", &AudioManager::stepMediumSoundTemplate},
        {"startChasing", &AudioManager::startChasingSoundTemplate},
        {"levelUp", &AudioManager::levelUpSoundTemplate},
        {"woosh", &AudioManager::wooshSoundTemplate},
        {"preyExplode", &AudioManager::preyExplodeSoundTemplate},
        {"onHeadshotClick", &AudioManager::onHeadshotClickSoundTemplate},
        {"onMeatSpawn", &AudioManager::onMeatSpawnSoundTemplate},
        {"onCollectMeat", &AudioManager::onCollectMeatSoundTemplate},
        {"experienceCounter", &AudioManager::experienceCounterSoundTemplate},
        {"onShowZoneName", &AudioManager::onShowZoneNameSoundTemplate},
        {"onTargetedPrey", &AudioManager::onTargetedPreySoundTemplate},
        {"onCollectHomeButton", &AudioManager::onCollectHomeButtonSoundTemplate},
        {"gainedPackMember", &AudioManager::gainedPackMemberSoundTemplate},
        {"recruitedPup", &AudioManager::recruitedPupSoundTemplate},
        {"killedBoss", &AudioManager::killedBossSoundTemplate},
        {"unlockingPackMember", &AudioManager::unlockingPackMemberSoundTemplate},
    };
    for (const auto& [name, member] : managerSounds) expectPlays(audio.*member, nullptr, name);

    const std::pair<const char*, Template PredatorAnimal::*> wolfSounds[] = {
        {"yawn", &PredatorAnimal::yawnSoundTemplate},
        {"jumpBark", &PredatorAnimal::jumpBarkSoundTemplate},
        {"onBite", &PredatorAnimal::onBiteSoundTemplate},
        {"upgradeVFX", &PredatorAnimal::upgradeVFXSoundTemplate},
        {"specialUpgradeVFX", &PredatorAnimal::specialUpgradeVFXSoundTemplate},
        {"upgradeVFXExplosion", &PredatorAnimal::upgradeVFXExplosionSoundTemplate},
    };
    const std::pair<const char*, Template PreyAnimal::*> preySounds[] = {
        {"yawn", &PreyAnimal::yawnSoundTemplate},
        {"onStartEscaping", &PreyAnimal::onStartEscapingSoundTemplate},
        {"onHurt", &PreyAnimal::onHurtSoundTemplate},
        {"onDie", &PreyAnimal::onDieSoundTemplate},
    };
    // Each animal template's sounds, played at its body as the game does.
    auto expectAnimalPlays = [&]<class A, std::size_t N>(const std::string& folder,
                                                          std::initializer_list<const char*> kinds,
                                                          const std::pair<const char*, Template A::*> (&sounds)[N]) {
        for (const char* kind : kinds) {
            engine::GameObject& o = engine::Instantiate(e->assets().LoadTemplate(folder + kind),
                                                        {60.f, 30.f, 60.f}, engine::math::Identity());
            const engine::Ref<A> animal = o.GetComponent<A>();
            // Leaves the lambda for the whole folder, so the kinds after a broken one are not
            // played.
            ASSERT_TRUE(animal && animal->controller) << kind;
            for (const auto& [name, member] : sounds)
                expectPlays((*animal).*member, &animal->controller->gameObject(), std::string(kind) + "." + name);
        }
    };
    // The array decides the animal type and the row count: wolfSounds gives PredatorAnimal and 6,
    // so four kinds make 24 plays. The prey call gives PreyAnimal and 4, so three kinds make 12.
    expectAnimalPlays("templates/wolves/", {"AlphaWolf", "PuppyWolf", "BlackWolf", "WhiteWolf"}, wolfSounds);
    expectAnimalPlays("templates/prey/", {"Deer", "Boar", "WhiteMoose"}, preySounds);

    // The level's ambience loops from its start; a button press in the game plays its sound.
    auto level = GameplayManager2::Instance();
    // Still one entry after all the plays above, so one-shot sounds do not land in the ambience
    // list.
    ASSERT_EQ(audio.ambienceSoundHandlersList.size(), 1u);
    EXPECT_TRUE(audio.ambienceSoundHandlersList[0]->audioSource->loop);
    e->RunSeconds(4.0);  // the one-shots above end
    // Counted after the wait, and no frame runs until the comparison, so an ending one-shot cannot
    // shift the number. A sound made by showing the button would count as well.
    const std::size_t before = audio.soundSoundHandlersList.size();
    level->ToggleReturnHomeButton(true);
    e->Find("HUD/ReturnHomeButton")->GetComponent<engine::Button>()->OnPointerClick({});
    ASSERT_EQ(audio.soundSoundHandlersList.size(), before + 1);
    // The newest handler stands at the back of the list.
    EXPECT_EQ(audio.soundSoundHandlersList.back()->audioSource->clip->name, "ui_button");
}

}  // namespace
