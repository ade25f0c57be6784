// Materials and renderers (shared and per-instance materials, the material table), particle systems and their
// stop actions, camera shake, and the data of these components in a scene.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/packages/CameraShake.h"
#include "engine/packages/GrassExtrusion.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Glow uses all three kinds of property and Body only a colour, so a copy of Glow can show whether
// every kind is carried over.
const char* const kMaterials = R"({"materials": [
  {"name": "Body", "colors": {"_Color": [1, 1, 1, 1]}},
  {"name": "Glow", "colors": {"_Color2": [1, 0.5, 0, 1]}, "floats": {"_Brightness": 2},
   "vectors": {"_LightDir": [0, 1, 0, 0]}}
]})";

// An assets folder of its own with a material table and a scene using every component of this suite.
struct RenderTest : ::testing::Test {
    // Declared before the engine so that it is destroyed after it: the assets folder outlives the
    // engine that reads from it.
    test::TempDir dir;
    std::unique_ptr<Engine> e;
    // The table and the scene have to be on disk before the engine is made and the scene loaded.
    // Between them they cover a shared material used by two renderers, an empty material slot and
    // a component that starts disabled.
    void SetUp() override {
        test::WriteFile(dir / "materials/materials.json", kMaterials);
        test::WriteFile(dir / "scenes/Stage.json", R"({"objects": [
          {"name": "Wolf", "components": [
            {"type": "MeshRenderer", "sharedMaterials": ["Body", "Glow"]},
            {"type": "ParticleSystem", "duration": 1, "loop": false, "stopAction": "Disable", "startLifetime": 0.5}]},
          {"name": "Stranger", "components": [
            {"type": "SkinnedMeshRenderer", "sharedMaterials": ["Glow", null], "updateWhenOffscreen": true}]},
          {"name": "Rig", "components": [
            {"type": "CameraShaker", "seed": 7, "positionInfluence": [1, 1, 1], "rotationInfluence": [0, 0, 2]},
            {"type": "GrassExtrusion", "size": [4, 6]},
            {"type": "TouchJoystick", "enabled": false, "rectangle": {"x": 0, "y": 0, "width": 540, "height": 700},
             "rangeMultiplier": 2.5}]}
        ]})");
        e = test::MakeEngine({.assetsFolder = dir.path()});
    }
    template <class T>
    T& Get(const char* path) {
        auto o = e->Find(path, true);
        // Throwing makes a wrong path or a missing component fail the test with the path in the
        // message, instead of handing out a reference to nothing.
        if (!o || !o->GetComponent<T>()) throw std::runtime_error(std::string("nothing at ") + path);
        return *o->GetComponent<T>();
    }
    // Replaces the table, adds a scene "Bad" and starts a new engine so that the new table is the
    // one read. Only LoadScene is inside the try, so errors in the table are expected to surface
    // there too. A load without error returns "(loaded)", which matches none of the expected
    // messages. References into the previous engine are dead after the call.
    std::string LoadFailure(const std::string& table, const std::string& scene) {
        test::WriteFile(dir / "materials/materials.json", table);
        test::WriteFile(dir / "scenes/Bad.json", scene);
        e = test::MakeEngine({.assetsFolder = dir.path()});
        try {
            e->scenes().LoadScene("Bad");
        } catch (const LoadError& error) {
            return error.what();
        }
        return "(loaded)";
    }
};

// ---- materials and renderers ----

TEST(MaterialTest, PropertiesOfEachKindAreNamedApart) {
    Material m("Shell");
    m.SetColor("_Tint", {1, 0, 0, 1});
    m.SetFloat("_Tint", 3);
    m.SetVector("_Dir", {0, 1, 0, 0});
    // setColor without a name writes the property "_Color", as the lookup further down shows.
    m.setColor({0.5f, 0.5f, 0.5f, 1});
    m.SetFloat("_Tint", 4);  // overwrites

    EXPECT_EQ(m.GetColor("_Tint"), Vector4(1, 0, 0, 1));
    EXPECT_EQ(m.GetFloat("_Tint"), 4.f);
    EXPECT_EQ(m.GetVector("_Dir"), Vector4(0, 1, 0, 0));
    EXPECT_EQ(m.GetColor("_Color"), Vector4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FALSE(m.HasVector("_Tint"));
    EXPECT_FALSE(m.HasColor("_Dir"));
    EXPECT_TRUE(m.HasProperty("_Dir"));
    EXPECT_FALSE(m.HasProperty("_Missing"));
    // FindFloat can tell a missing property from one that is zero, which GetFloat cannot: it
    // returns 0 for a missing name, as GetColor returns a zero vector.
    EXPECT_FALSE(m.FindFloat("_Dir"));
    EXPECT_EQ(m.GetColor("_Missing"), Vector4(0.f));
    EXPECT_EQ(m.GetFloat("_Missing"), 0.f);
}

TEST_F(RenderTest, InstanceMaterialsAreCopiesAndLeaveTheSharedOnesAlone) {
    e->scenes().LoadScene("Stage");
    auto& wolf = Get<MeshRenderer>("Wolf");
    auto& stranger = Get<SkinnedMeshRenderer>("Stranger");
    EXPECT_EQ(wolf.kind(), RendererKind::Mesh);
    EXPECT_EQ(stranger.kind(), RendererKind::SkinnedMesh);
    EXPECT_FALSE(wolf.updateWhenOffscreen);
    EXPECT_TRUE(stranger.updateWhenOffscreen);

    // Renderers naming a table material share one runtime material.
    MaterialRef glow = FindSharedMaterial("Glow");
    ASSERT_TRUE(glow);
    ASSERT_EQ(wolf.materialCount(), 2u);
    EXPECT_EQ(wolf.sharedMaterials()[1], glow);
    EXPECT_EQ(stranger.sharedMaterial(), glow);
    // A null in the scene's list keeps its slot, so the materials after it would not move up by
    // one.
    EXPECT_EQ(stranger.sharedMaterials()[1], nullptr);
    EXPECT_EQ(glow->GetFloat("_Brightness"), 2.f);
    EXPECT_EQ(glow->GetVector("_LightDir"), Vector4(0, 1, 0, 0));

    // The wolf's own copy changes alone; it keeps the table values it started from.
    MaterialRef own = wolf.materials()[1];
    // Asking for materials() is what makes the copies: it turns every filled slot into an
    // instance, not only the one read here. Reading sharedMaterials() earlier made none, which is
    // why the checks on sharing had to come first.
    ASSERT_NE(own, glow);
    EXPECT_EQ(own->name(), "Glow (Instance)");
    EXPECT_EQ(own->GetColor("_Color2"), Vector4(1, 0.5f, 0, 1));
    own->SetFloat("_Brightness", 0);
    EXPECT_EQ(glow->GetFloat("_Brightness"), 2.f);
    EXPECT_EQ(stranger.sharedMaterial()->GetFloat("_Brightness"), 2.f);
    EXPECT_EQ(wolf.materials()[1], own) << "the copies are made once";
    EXPECT_EQ(wolf.sharedMaterials()[1], own) << "the slot now holds the copy";
    EXPECT_TRUE(wolf.isInstance(1));
    EXPECT_EQ(wolf.material()->name(), "Body (Instance)");

    // A change to the shared material shows on every renderer that shares it, not on the copy.
    glow->SetColor("_Color2", {0, 1, 0, 1});
    EXPECT_EQ(stranger.sharedMaterial()->GetColor("_Color2"), Vector4(0, 1, 0, 1));
    EXPECT_EQ(own->GetColor("_Color2"), Vector4(1, 0.5f, 0, 1));

    // Empty slots stay empty; assigning shared materials puts shared ones back.
    EXPECT_EQ(stranger.materials()[1], nullptr);
    // The new list is shorter than the old one and replaces it as a whole: the slot holds the
    // shared material again and no longer counts as an instance.
    wolf.setSharedMaterials({glow});
    EXPECT_EQ(wolf.sharedMaterial(), glow);
    EXPECT_FALSE(wolf.isInstance(0));

    // Shared materials belong to their engine: a new one starts from the table again.
    e = test::MakeEngine({.assetsFolder = dir.path()});
    // The green set on the old engine's material must not carry over, so the table's orange is
    // back. The wolf and stranger references died with the old engine and must not be used from
    // here on.
    EXPECT_EQ(FindSharedMaterial("Glow")->GetColor("_Color2"), Vector4(1, 0.5f, 0, 1));
    EXPECT_EQ(FindSharedMaterial("Nope"), nullptr);
}

TEST_F(RenderTest, BadMaterialDataFailsTheLoadNamingFileAndPlace) {
    // A valid scene that names a table material, so that in the rows using it the table alone can
    // be at fault.
    const std::string uses = R"({"objects": [{"name": "A", "components": [
      {"type": "MeshRenderer", "sharedMaterials": ["Body"]}]}]})";
    struct Case {
        std::string table, scene;
        const char* message;
    };
    // The first two rows pair a good table with a bad scene, the others a bad table with the good
    // scene. Places are written as a path with indexes from zero, so the second material in a slot
    // list is /sharedMaterials/1.
    const Case cases[] = {
        {kMaterials, R"({"objects": [{"name": "A", "components": [
           {"type": "MeshRenderer", "sharedMaterials": ["Body", "Fur"]}]}]})",
         "scenes/Bad.json: /objects/0/components/0/sharedMaterials/1: unknown material \"Fur\""},
        {kMaterials, R"({"objects": [{"name": "A", "components": [
           {"type": "MeshRenderer", "sharedMaterials": "Body"}]}]})",
         "/sharedMaterials: expected a list"},
        {R"({"materials": [{"name": "Body"}, {"name": "Body"}]})", uses,
         "materials.json: /materials/1/name: material \"Body\" is already listed at /materials/0"},
        {R"({"materials": [{"name": "Body", "colors": {"_Color": [1, 1, 1]}}]})", uses,
         "materials.json: /materials/0/colors/_Color: expected a list of 4 numbers"},
        {R"({"materials": [{"name": "Body", "floats": {"": 1}}]})", uses, "/materials/0/floats/: a property needs a name"},
        {R"({"materials": [{"colors": {}}]})", uses, "/materials/0: a material needs a name"},
        {R"({"materials": [{"name": "Body", "shader": "toon"}]})", uses, "/materials/0/shader: unknown field"},
        {R"({"material": []})", uses, "materials.json: /material: unknown field"},
    };
    for (const Case& c : cases) {
        // Only a part of the message is matched, so a row can leave out the file name or what
        // follows the place.
        std::string message = LoadFailure(c.table, c.scene);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(RenderTest, EveryComponentOfTheSceneTakesItsData) {
    e->scenes().LoadScene("Stage");
    auto& particles = Get<ParticleSystem>("Wolf");
    EXPECT_EQ(particles.duration, 1.f);
    EXPECT_FALSE(particles.loop);
    EXPECT_EQ(particles.stopAction, ParticleSystemStopAction::Disable);
    EXPECT_EQ(particles.startLifetime, 0.5f);
    EXPECT_TRUE(particles.isPlaying()) << "plays on awake";
    auto& shaker = Get<CameraShaker>("Rig");
    EXPECT_EQ(shaker.seed, 7u);
    EXPECT_EQ(shaker.rotationInfluence, Vector3(0, 0, 2));
    EXPECT_EQ(Get<GrassExtrusion>("Rig").size, Vector2(4, 6));
    auto& stick = Get<TouchJoystick>("Rig");
    EXPECT_FALSE(stick.enabled());
    EXPECT_EQ(stick.rangeMultiplier, 2.5f);
    // 310 is the mean of half the width and half the height of the scene's rectangle: (540 / 2 +
    // 700 / 2) / 2.
    EXPECT_EQ(stick.baseRadius(), 310.f);

    // This starts another engine, so it has to stay last: the component references taken above are
    // no longer valid afterwards.
    EXPECT_NE(LoadFailure(kMaterials, R"({"objects": [{"name": "A", "components": [
      {"type": "ParticleSystem", "stopAction": "Explode"}]}]})")
                  .find("/objects/0/components/0/stopAction: expected a stop action"),
              std::string::npos);
}

// ---- particle systems ----

// A particle system made inactive, set up, then switched on (so its play on awake uses the settings).
ParticleSystem& MakeParticles(Engine& e, const std::string& name, std::function<void(ParticleSystem&)> setup,
                              Transform* parent = nullptr) {
    GameObject& o = e.CreateGameObject(name, parent);
    // Adding the component to an active object would let it awake before setup has run, with its
    // default settings.
    o.SetActive(false);
    auto& p = o.AddComponent<ParticleSystem>();
    setup(p);
    o.SetActive(true);
    return p;
}

TEST(ParticleSystemTest, StopActionsRunWhenTheSystemHasFinished) {
    struct Check {
        int frame;  // frames of 1/60 s since the system started playing
        bool playing, active, exists;
    };
    struct Case {
        const char* name;
        bool loop;
        float lifetime;
        ParticleSystemStopAction action;
        std::function<void(ParticleSystem&)> atFrame30;  // called before frame 30
        std::vector<Check> checks;
    };
    using A = ParticleSystemStopAction;
    // One cycle of 1 s is 60 frames. With a lifetime of 0.5 s, particles from the end of the cycle
    // live 30 frames more, so the action waits until frame 90 though playing ends at 60. Stopped
    // after 29 frames, the last ones die at 29 + 30 = 59; cleared as well, the system finishes in
    // frame 30. Played again after 29 frames, a full cycle ends at 29 + 60 = 89.
    const Case cases[] = {
        {"one cycle, then disabled", false, 0, A::Disable, nullptr, {{59, true, true, true}, {60, false, false, true}}},
        {"one cycle, then destroyed", false, 0, A::Destroy, nullptr, {{59, true, true, true}, {60, false, false, false}}},
        {"one cycle, no action", false, 0, A::None, nullptr, {{60, false, true, true}, {120, false, true, true}}},
        {"looping runs on", true, 0, A::Disable, nullptr, {{180, true, true, true}}},
        {"looping, stopped", true, 0, A::Disable, [](ParticleSystem& p) { p.Stop(); },
         {{29, true, true, true}, {30, false, false, true}}},
        {"particles outlive the cycle", false, 0.5f, A::Disable, nullptr,
         {{60, false, true, true}, {89, false, true, true}, {90, false, false, true}}},
        {"stopped with particles left", true, 0.5f, A::Destroy, [](ParticleSystem& p) { p.Stop(); },
         {{30, false, true, true}, {58, false, true, true}, {59, false, false, false}}},
        {"stopped and cleared", true, 0.5f, A::Disable,
         [](ParticleSystem& p) {
             p.Stop();
             p.Clear();
         },
         {{30, false, false, true}}},
        {"stopped and played again", false, 0, A::Disable,
         [](ParticleSystem& p) {
             p.Stop();
             p.Play();
         },
         {{88, true, true, true}, {89, false, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = test::MakeEngine();
        ParticleSystem& p = MakeParticles(*e, "Effect", [&](ParticleSystem& s) {
            s.duration = 1;
            s.loop = c.loop;
            s.startLifetime = c.lifetime;
            s.stopAction = c.action;
        });
        // The reference turns empty when the object is destroyed, which is how the Destroy rows
        // are observed. p itself dangles from then on and may be used only while this still holds.
        Ref<GameObject> object(&p.gameObject());
        EXPECT_TRUE(p.isPlaying());
        int frame = 0;
        for (const Check& check : c.checks) {
            // The frame counter carries on from one check to the next, so the checks of a row must
            // be listed in rising order.
            for (; frame < check.frame; ++frame) {
                // At this point 29 frames have run, so the call takes effect in the 30th.
                if (frame == 29 && c.atFrame30 && object) c.atFrame30(p);
                e->Step();
            }
            SCOPED_TRACE("frame " + std::to_string(check.frame));
            // When the object is expected to be gone, the two checks that would read p are
            // skipped.
            ASSERT_EQ(bool(object), check.exists);
            if (!object) continue;
            EXPECT_EQ(p.isPlaying(), check.playing);
            EXPECT_EQ(object->activeSelf(), check.active);
        }
    }
}

TEST(ParticleSystemTest, PlayStopAndClearReachActiveChildrenAndDeactivationStopsWithoutAnAction) {
    auto e = test::MakeEngine();
    // Destroy is chosen as the stop action so that a wrongly triggered one would show: the system
    // would be gone. Loop is left at its default, on which the wrapped time further down depends.
    auto still = [](ParticleSystem& s) {
        s.duration = 1;
        s.playOnAwake = false;
        s.stopAction = ParticleSystemStopAction::Destroy;
    };
    ParticleSystem& root = MakeParticles(*e, "Burst", still);
    ParticleSystem& child = MakeParticles(*e, "Sparks", still, &root.transform());
    ParticleSystem& hidden = MakeParticles(*e, "Smoke", still, &child.transform());
    hidden.gameObject().SetActive(false);
    EXPECT_FALSE(root.isPlaying());

    // Passing false keeps the call to this one system; the plain Play that follows goes down the
    // hierarchy but passes over the inactive system.
    root.Play(false);
    EXPECT_TRUE(root.isPlaying());
    EXPECT_FALSE(child.isPlaying());
    root.Play();
    EXPECT_TRUE(child.isPlaying());
    EXPECT_FALSE(hidden.isPlaying()) << "an inactive system does not play";

    e->RunFrames(90);
    // Ninety frames are 1.5 s of a cycle of 1 s, so the time has wrapped once to 0.5.
    EXPECT_NEAR(root.time(), 0.5f, 1e-4f) << "a looping cycle wraps";
    child.Stop(false);
    EXPECT_FALSE(child.isPlaying());
    EXPECT_TRUE(root.isPlaying());

    // Deactivation stops and clears without the stop action; switching on again plays on awake.
    root.playOnAwake = true;
    root.gameObject().SetActive(false);
    // The step gives a pending destruction the chance to happen, so the check after it proves that
    // deactivation did not request one.
    e->Step();
    ASSERT_FALSE(root.isDestroyed());
    EXPECT_FALSE(root.isPlaying());
    // isAlive is false as well as isPlaying, so no particles are left over, and switching on again
    // starts from time 0.
    EXPECT_FALSE(root.isAlive());
    root.gameObject().SetActive(true);
    EXPECT_TRUE(root.isPlaying());
    EXPECT_EQ(root.time(), 0.f);
}

// ---- camera shake ----

struct ShakeRig {
    std::unique_ptr<Engine> e = test::MakeEngine();
    GameObject& camera = e->CreateGameObject("Camera");
    CameraShaker& shaker = camera.AddComponent<CameraShaker>();
    const Vector3 basePosition{1, 2, 3};
    const Quaternion baseRotation = math::Euler(10, 20, 0);
    ShakeRig() {
        // The resting pose is set before the first step, so it is what the shaker finds when it
        // starts, and what it must give back.
        camera.transform().setLocalPosition(basePosition);
        camera.transform().setLocalRotation(baseRotation);
        e->Step();  // started
    }
};

TEST(CameraShakeTest, AShakeMovesThePoseWhileItRunsAndEndsExactlyAfterItsFades) {
    struct Case {
        float fadeIn, fadeOut;
    };
    for (Case c : {Case{0, 0.75f}, Case{0.5f, 0.5f}, Case{0.25f, 0}}) {
        SCOPED_TRACE("fade in " + std::to_string(c.fadeIn) + ", fade out " + std::to_string(c.fadeOut));
        ShakeRig rig;
        const float magnitude = 2;
        rig.shaker.ShakeOnce(magnitude, 2, c.fadeIn, c.fadeOut);
        // The life of a shake is the sum of its fades: 0.75 s gives 45 frames, 0.5 + 0.5 gives 60
        // and 0.25 gives 15. Rounding, rather than cutting off, keeps a float just under a whole
        // number from losing a frame.
        const int endFrame = int(std::lround((c.fadeIn + c.fadeOut) * 60));
        // Two frames past the end are checked as well, so the pose has to stay at rest and not
        // just pass through it.
        for (int frame = 1; frame <= endFrame + 2; ++frame) {
            rig.e->Step();
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Transform& t = rig.camera.transform();
            if (frame < endFrame) {
                Vector3 p = rig.shaker.positionOffset(), r = rig.shaker.rotationOffset();
                EXPECT_GT(glm::length(p), 0.f);
                EXPECT_GT(glm::length(r), 0.f);
                for (int axis = 0; axis < 3; ++axis) {
                    // At magnitude 2 the position may move by up to 0.3 on each axis and the
                    // rotation by up to 2, which are the magnitude times the influence per axis.
                    EXPECT_LE(std::abs(p[axis]), magnitude * 0.15f);
                    EXPECT_LE(std::abs(r[axis]), magnitude * 1.f);
                }
                EXPECT_LE(glm::distance(t.localPosition(), rig.basePosition + p), 1e-5f);
                EXPECT_EQ(rig.shaker.activeShakeCount(), 1u);
            } else {
                EXPECT_EQ(rig.shaker.activeShakeCount(), 0u);
                EXPECT_EQ(rig.shaker.positionOffset(), Vector3(0.f));
                // Exact equality is intended: the resting pose must be restored and not reached by
                // adding and subtracting offsets, which would leave rounding errors behind.
                EXPECT_EQ(t.localPosition(), rig.basePosition);
                // A quaternion and its negative are the same rotation, so the sign of the dot
                // product is dropped before it is compared with 1.
                EXPECT_GT(std::abs(glm::dot(t.localRotation(), rig.baseRotation)), 1 - 1e-6f);
            }
        }
    }
}

TEST(CameraShakeTest, ShakesAddUpAndRepeatWithTheSameSeed) {
    // The same two shakes, each alone (the other at magnitude 0) and together.
    ShakeRig both, first, second;
    // Every rig makes both calls with the same timing, and only the magnitudes differ. A shake
    // therefore has the same place in the sequence of calls in each rig, which it needs in order
    // to wobble alike and be added up.
    both.shaker.ShakeOnce(2, 3, 0, 1);
    both.shaker.ShakeOnce(1, 5, 0.25f, 0.25f);
    first.shaker.ShakeOnce(2, 3, 0, 1);
    first.shaker.ShakeOnce(0, 5, 0.25f, 0.25f);
    second.shaker.ShakeOnce(0, 3, 0, 1);
    second.shaker.ShakeOnce(1, 5, 0.25f, 0.25f);
    for (int frame = 1; frame < 60; ++frame) {
        for (ShakeRig* r : {&both, &first, &second}) r->e->Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_LE(glm::distance(both.shaker.positionOffset(),
                                first.shaker.positionOffset() + second.shaker.positionOffset()), 1e-5f);
        EXPECT_LE(glm::distance(both.shaker.rotationOffset(),
                                first.shaker.rotationOffset() + second.shaker.rotationOffset()), 1e-4f);
        // The shorter shake lasts 0.25 + 0.25 s, so it is gone from frame 30 on. The longer one
        // ends at frame 60, just after the loop.
        EXPECT_EQ(both.shaker.activeShakeCount(), frame < 30 ? 2u : 1u);
    }
    // Another shaker with the same seed and calls wobbles the same way; another seed does not.
    ShakeRig again, other;
    // The seed is changed before the first shake of this rig, so its whole wobble comes from the
    // new seed.
    other.shaker.seed = 99;
    again.shaker.ShakeOnce(2, 3, 0, 1);
    other.shaker.ShakeOnce(2, 3, 0, 1);
    ShakeRig reference;
    reference.shaker.ShakeOnce(2, 3, 0, 1);
    for (ShakeRig* r : {&again, &other, &reference}) r->e->RunFrames(10);
    EXPECT_EQ(again.shaker.positionOffset(), reference.shaker.positionOffset());
    EXPECT_NE(other.shaker.positionOffset(), reference.shaker.positionOffset());
}

// Moves its object along x every frame, as a camera rig does.
struct Slider : Component {
    Vector3 last{0.f};
    void Update() override {
        // Writes a new absolute position each frame and so wipes out the offset that the shake
        // added in the frame before. The position is kept in last, as the unshaken pose to compare
        // with.
        last = Vector3(float(gameObject().engine().clock().frameCount), 0, 0);
        transform().setLocalPosition(last);
    }
};

TEST(CameraShakeTest, TheShakeRidesOnAPoseOthersMoveAndStopsWhenDisabled) {
    ShakeRig rig;
    Slider& slider = rig.camera.AddComponent<Slider>();
    rig.e->Step();
    rig.shaker.ShakeOnce(3, 4, 0, 0.5f);
    for (int frame = 0; frame < 10; ++frame) {
        rig.e->Step();
        // The sum holds only if the shaker adds its offset after Update has set the pose of the
        // same frame, and takes that pose as its base instead of one remembered from an earlier
        // frame.
        EXPECT_LE(glm::distance(rig.camera.transform().localPosition(), slider.last + rig.shaker.positionOffset()),
                  1e-4f);
    }
    // The shake lasts 30 frames, of which 10 have run, so it is over well before these 30 are
    // done.
    rig.e->RunFrames(30);
    EXPECT_EQ(rig.camera.transform().localPosition(), slider.last) << "the last pose the rig set";

    // Disabling mid-shake puts the pose back at once and drops the shakes.
    slider.setEnabled(false);
    const Vector3 still = rig.camera.transform().localPosition();
    rig.shaker.ShakeOnce(3, 4, 0, 1);
    rig.e->RunFrames(5);
    EXPECT_NE(rig.camera.transform().localPosition(), still);
    rig.shaker.setEnabled(false);
    // No step runs after the shaker is disabled: the pose has to be put back inside setEnabled,
    // exactly as it was.
    EXPECT_EQ(rig.camera.transform().localPosition(), still);
    EXPECT_EQ(rig.shaker.activeShakeCount(), 0u);
}

}  // namespace
