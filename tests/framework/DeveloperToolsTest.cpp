// The developer reset, the rig renaming, the turntable, the light-direction feed, and scene data for every
// framework component.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "framework/AnimatorEventListener.h"
#include "framework/AudioManager.h"
#include "framework/ColliderHandler.h"
#include "framework/GameManager.h"
#include "framework/ObjectFollower.h"
#include "framework/ScenesManager.h"
#include "framework/SoundHandler.h"
#include "framework/Utils.h"
#include "framework/tools/DeveloperInputListener.h"
#include "framework/tools/GizmoDrawer.h"
#include "framework/tools/Show.h"
#include "framework/tools/ToonUnlitFollow.h"
#include "framework/tools/UtilsInspectorButtons.h"
#include "support/TestSupport.h"

namespace {

// ---- rig renaming ----

struct RenameCase {
    const char* name;
    const char* removed;
    const char* added;
    const char* fixed;
};

TEST(RigRenaming, NameRules) {
    const RenameCase cases[] = {
        {"mixamorig:Hips", "Hips", "mixamorig:Hips", "mixamorig:Hips"},
        {"Hips", "Hips", "mixamorig:Hips", "Hips"},
        {"mixamorig1:Spine", "Spine", "mixamorig:Spine", "mixamorig:Spine"},
        {"mixamorig:Left:Arm", "Left", "mixamorig:Left", "mixamorig:Left"},
        {"mixamorigHead", "mixamorigHead", "mixamorigHead", "mixamorigHead"},  // no colon: left as it is
        {"mixamorig:", "", "mixamorig:", "mixamorig:"},
        {"Armature:mixamorig:Neck", "mixamorig", "mixamorig", "mixamorig"},
        {"Mixamorig:Hand", "Mixamorig:Hand", "mixamorig:Mixamorig:Hand", "Mixamorig:Hand"},  // the test is exact
        {"", "", "mixamorig:", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UtilsInspectorButtons::RemovedPrefixName(c.name), c.removed) << c.name;
        EXPECT_EQ(UtilsInspectorButtons::AddedPrefixName(c.name), c.added) << c.name;
        EXPECT_EQ(UtilsInspectorButtons::FixedPrefixName(c.name), c.fixed) << c.name;
    }
}

TEST(RigRenaming, RenamesEveryDescendantIncludingInactiveOnes) {
    auto e = test::MakeEngine();
    auto& rig = e->CreateGameObject("Wolf");
    auto& hips = e->CreateGameObject("mixamorig:Hips", &rig.transform());
    auto& spine = e->CreateGameObject("Spine", &hips.transform());
    auto& tail = e->CreateGameObject("mixamorig:Tail", &spine.transform());
    hips.SetActive(false);
    auto& buttons = rig.AddComponent<UtilsInspectorButtons>();

    buttons.RemoveMixamorigPrefixOnChildrenNames();
    EXPECT_EQ(hips.name(), "Hips");
    EXPECT_EQ(spine.name(), "Spine");
    EXPECT_EQ(tail.name(), "Tail");
    EXPECT_EQ(rig.name(), "Wolf") << "the object itself keeps its name";

    buttons.AddMixamorigPrefixOnChildrenNames();
    EXPECT_EQ(hips.name(), "mixamorig:Hips");
    EXPECT_EQ(tail.name(), "mixamorig:Tail");
    buttons.AddMixamorigPrefixOnChildrenNames();
    EXPECT_EQ(spine.name(), "mixamorig:Spine") << "adding twice adds once";

    spine.setName("mixamorig2:Spine:1");
    buttons.FixMixamorigPrefixOnChildrenNames();
    EXPECT_EQ(spine.name(), "mixamorig:Spine");
    EXPECT_EQ(rig.name(), "Wolf");
}

// ---- developer reset ----

engine::Routine Forever(engine::LongLived<int> frames) {
    for (;;) {
        ++*frames;
        co_await engine::NextFrame{};
    }
}

TEST(DeveloperReset, DuringAPauseRestoresTimeAndSoundsAndReloadsTheSceneBehindTheFade) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    GameManager& gm = *GameManager::instance;
    AudioManager& audio = *gm.audioManager;
    auto& tools = e->CreateGameObject("DeveloperTools");
    tools.AddComponent<DeveloperInputListener>();
    engine::Ref<engine::GameObject> sceneObject(&tools);

    AudioManager::SoundTemplate music;
    music.soundType = AudioManager::SoundType::Music;
    music.audioClipsList = {engine::AudioClip{"theme", 100}};
    auto theme = audio.PlaySound(music, true);
    AudioManager::SoundTemplate click;
    click.audioClipsList = {engine::AudioClip{"click", 100}};
    auto sound = audio.PlaySound(click);
    int frames = 0;
    engine::RoutineHandle shared = Utils::StartCoroutine(Forever(&frames));

    gm.TogglePause(true);  // the settings menu opens
    e->RunSeconds(0.5);
    ASSERT_FALSE(theme->audioSource->isPlaying());

    e->input().KeyPress(std::string(DeveloperInputListener::resetKey));
    e->Step();
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_TRUE(theme->audioSource->isPlaying()) << "the music the pause stopped plays again";
    EXPECT_FALSE(theme->paused);
    EXPECT_TRUE(sound->audioSource->isPlaying());
    EXPECT_EQ(audio.pausedSoundCount(), 0u);
    EXPECT_FALSE(shared.running()) << "every routine of the game manager was stopped";
    EXPECT_TRUE(gm.transitionRoutine.running()) << "the reload waits behind the fade";
    EXPECT_TRUE(sceneObject);

    e->RunSeconds(ScenesManager::onSceneChangeHalfTransitionTime + 0.1);
    EXPECT_FALSE(sceneObject) << "the scene was loaded again";
    EXPECT_EQ(GameManager::instance.get(), &gm);
    EXPECT_TRUE(theme) << "the surviving music keeps playing: the reset asks for no music fade";
    EXPECT_TRUE(theme->audioSource->isPlaying());
}

TEST(DeveloperReset, OtherKeysDoNothing) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    e->Step();
    e->CreateGameObject("DeveloperTools").AddComponent<DeveloperInputListener>();
    engine::Time::setTimeScale(0.f);
    e->input().KeyPress("T");
    e->Step();
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_FALSE(GameManager::instance->transitionRoutine.running());
}

// ---- presentation ----

TEST(Turntable, TurnsAboutItsOwnUpAtFiftyDegreesPerSecondOfGameTime) {
    auto e = test::MakeEngine();
    auto& card = e->CreateGameObject("CardModel");
    card.transform().setRotation(engine::math::Euler(0, 0, 30));  // tilted
    const engine::Vector3 up = card.transform().up();
    const engine::Vector3 forward = card.transform().forward();
    card.AddComponent<Show>();
    e->Step();  // start
    e->RunSeconds(1.0);
    EXPECT_NEAR(engine::math::Angle(card.transform().forward(), forward), Show::degreesPerSecond, 1.5f);
    EXPECT_NEAR(engine::math::Distance(card.transform().up(), up), 0.f, 1e-4f) << "about its own up axis";
    engine::Time::setTimeScale(0.f);
    const engine::Quaternion held = card.transform().rotation();
    e->RunSeconds(1.0);
    EXPECT_EQ(card.transform().rotation(), held);
}

TEST(ToonLight, DirectionTowardTheLightTarget) {
    struct Case {
        engine::Vector3 from, to;
        engine::Vector4 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 2}, {0, 0, 1, 0}},
        {{0, 0, 0}, {3, 4, 0}, {0.6f, 0.8f, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 0, 0}},
        {{1, 1, 1}, {1, 1, 1.000001f}, {0, 0, 0, 0}},
        {{0, 10, 0}, {0, 0, 0}, {0, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        engine::Vector4 got = ToonUnlitFollow::LightDirection(c.from, c.to);
        EXPECT_NEAR(glm::length(got - c.expected), 0.f, 1e-5f) << c.to.x << " " << c.to.y << " " << c.to.z;
    }
}

TEST(ToonLight, WritesTheSharedMaterialOfTheMeshOrElseTheSkinnedMesh) {
    auto e = test::MakeEngine();
    auto toon = std::make_shared<engine::Material>("Toon");
    auto& light = e->CreateGameObject("Light");
    light.transform().setPosition({0, 5, 0});
    auto& rock = e->CreateGameObject("Rock");
    rock.AddComponent<engine::MeshRenderer>().setSharedMaterial(toon);
    auto& rockFollow = rock.AddComponent<ToonUnlitFollow>();
    auto& wolf = e->CreateGameObject("Wolf");
    wolf.transform().setPosition({5, 5, 0});
    wolf.AddComponent<engine::SkinnedMeshRenderer>().setSharedMaterial(toon);
    auto& wolfFollow = wolf.AddComponent<ToonUnlitFollow>();
    auto dir = [&] { return toon->GetVector(ToonUnlitFollow::lightDirectionProperty); };

    e->Step();
    EXPECT_FALSE(toon->HasVector(ToonUnlitFollow::lightDirectionProperty)) << "no light target: nothing written";
    rockFollow.lightTarget = engine::Ref<engine::Transform>(&light.transform());
    e->Step();
    EXPECT_NEAR(glm::length(dir() - engine::Vector4(0, 1, 0, 0)), 0.f, 1e-6f);
    // Both write the one shared material; the newer component writes last.
    wolfFollow.lightTarget = engine::Ref<engine::Transform>(&light.transform());
    e->Step();
    EXPECT_NEAR(glm::length(dir() - engine::Vector4(-1, 0, 0, 0)), 0.f, 1e-6f);
    rockFollow.lightTarget.reset();
    light.transform().setPosition(wolf.transform().position());
    e->Step();
    EXPECT_EQ(dir(), engine::Vector4(0.f)) << "a light target at the object itself";
}

// ---- scene data ----

TEST(FrameworkSceneData, EveryComponentLoadsFromSceneDataWithItsFields) {
    test::TempDir assets;
    test::WriteFile(assets / "audio/clips.json", R"({"clips": [{"name": "wind", "length": 3}]})");
    test::WriteFile(assets / "scenes/Tools.json", R"({"objects": [
      {"name": "Target", "position": [1, 2, 3]},
      {"name": "Wolf", "components": [
        {"type": "ColliderHandler", "listenersList": [{"ref": "Target"}, null],
         "triggerStayDetectionCooldown": 1, "collisionStayDetectionCooldown": 0.5},
        {"type": "PointerHandler", "listenersList": [{"ref": "Target"}]},
        {"type": "AnimatorEventListener", "animal": null, "guardPanda": null, "fingerGesturesVisualizer": null},
        {"type": "LookAtCamera"},
        {"type": "LookAtObject", "target": {"ref": "Target"}},
        {"type": "ObjectFollower", "followY": false, "target": {"ref": "Target"}},
        {"type": "DeveloperInputListener"},
        {"type": "Show"},
        {"type": "ToonUnlitFollow", "lightTarget": {"ref": "Target"}},
        {"type": "UtilsInspectorButtons"},
        {"type": "CustomAttributes"},
        {"type": "GizmoDrawer", "drawGizmo": true, "sphereRadius": 2, "sphereOffset": [0, 1, 0],
         "sphereColor": [1, 0, 0, 1], "textString": "spawn", "textOffset": [0, 2, 0], "textGuiStyle": "label"},
        {"type": "AudioSource", "clip": "wind", "loop": true},
        {"type": "AmbienceSoundGenerator", "audioSource": {"ref": "Wolf"}},
        {"type": "AudioManager", "managerType": 0,
         "soundAudioSourceDefaultTemplate": {"ref": "Wolf"},
         "wooshSoundTemplate": {"audioClipsList": ["wind"], "soundType": 0, "volume": 0.7,
                                "useRandomRangePitch": true, "pitch": 1, "minPitch": 0.9, "maxPitch": 1.1,
                                "priority": 12}}]}]})");
    auto e = test::MakeEngine({.assetsFolder = assets.path()});
    e->scenes().LoadScene("Tools");
    auto wolf = e->Find("Wolf");
    ASSERT_NE(wolf, nullptr);
    const auto& handler = *wolf->GetComponent<ColliderHandler>();
    EXPECT_EQ(handler.listenersList.size(), 2u);
    EXPECT_FLOAT_EQ(handler.triggerStayDetectionCooldown, 1.f);
    EXPECT_FLOAT_EQ(handler.collisionStayDetectionCooldown, 0.5f);
    const auto& follower = *wolf->GetComponent<ObjectFollower>();
    EXPECT_FALSE(follower.followY);
    EXPECT_EQ(follower.startPositionDifference, engine::Vector3(-1, -2, -3));
    const auto& gizmo = *wolf->GetComponent<GizmoDrawer>();
    ASSERT_TRUE(gizmo.GizmoSphere());
    EXPECT_EQ(gizmo.GizmoSphere()->center, engine::Vector3(0, 1, 0));
    const auto& woosh = wolf->GetComponent<AudioManager>()->wooshSoundTemplate;
    ASSERT_EQ(woosh.audioClipsList.size(), 1u);
    EXPECT_FLOAT_EQ(woosh.audioClipsList[0].length, 3.f);
    EXPECT_TRUE(woosh.useRandomRangePitch);
    EXPECT_FLOAT_EQ(woosh.minPitch, 0.9f);
    EXPECT_EQ(woosh.priority, 12);
}

TEST(FrameworkSceneData, AnUnknownClipFailsTheLoadNamingThePlace) {
    test::TempDir assets;
    test::WriteFile(assets / "audio/clips.json", R"({"clips": [{"name": "wind", "length": 3}]})");
    test::WriteFile(assets / "scenes/Bad.json", R"({"objects": [{"name": "Audio", "components": [
        {"type": "AudioManager", "uiPressSoundTemplate": {"audioClipsList": ["wind", "nope"]}}]}]})");
    auto e = test::MakeEngine({.assetsFolder = assets.path()});
    try {
        e->scenes().LoadScene("Bad");
        FAIL() << "the load must fail";
    } catch (const engine::LoadError& error) {
        std::string what = error.what();
        EXPECT_NE(what.find("uiPressSoundTemplate/audioClipsList/1"), std::string::npos) << what;
    }
}

}  // namespace
