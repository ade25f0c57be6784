// Sound playback: templates, the music slot, pause and resume, the end of a sound, fades and scene ambience.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/AmbienceSoundGenerator.h"
#include "framework/AudioManager.h"
#include "framework/GameManager.h"
#include "framework/ScenesManager.h"
#include "framework/SoundHandler.h"
#include "framework/Utils.h"
#include "support/TestSupport.h"

namespace {

using SoundType = AudioManager::SoundType;

// Plays sounds through AudioManager on a small running engine and checks handlers, sources and the
// manager's lists as time passes. AudioFixture builds the engine, loads a scene and hands out the
// managers; the parameterised suites derive from it, while the last test brings its own assets. A
// play returns a reference to a SoundHandler, which tests false once that handler is destroyed, so
// tests keep it and ask it again later. Stopping or pausing shows at once, but handlers go only
// while the engine runs, so checks for a vanished handler come after Step or RunSeconds.
engine::AudioClip Clip(const char* name, float length) { return engine::AudioClip{name, length}; }

// Fields other than the clips and the type keep the SoundTemplate defaults. Expected values
// further down rest on that: the fade tests start from the default volume of 0.5, and one-shots
// made here play at pitch 1, so a clip of length 1 lasts one second.
AudioManager::SoundTemplate Template(std::vector<engine::AudioClip> clips, SoundType type = SoundType::Sound) {
    AudioManager::SoundTemplate t;
    t.audioClipsList = std::move(clips);
    t.soundType = type;
    return t;
}

// Looks through the whole log and fails on the first entry of level Error; entries of other
// levels, or an empty log, count as success. Tests use it where a leftover reference to a
// destroyed handler would show up as a logged error rather than as a wrong value.
bool NoErrorsLogged() {
    for (auto& e : engine::Log::Entries())
        if (e.level == engine::LogLevel::Error) return false;
    return true;
}

// The managers without the level, so that no sound of the world (its ambience, the wolves) plays beside the test's.
struct AudioFixture : ::testing::Test {
    std::unique_ptr<engine::Engine> e;
    // The scene is stepped once before the managers are looked up. The assertion protects audio()
    // and gm(), which dereference without checking: a fatal failure in SetUp makes gtest skip the
    // test body, so no test runs on a null manager.
    void SetUp() override {
        e = test::MakeEngine({.assetsFolder = test::ManagersOnlyAssetsFolder()});
        e->scenes().LoadScene("OpenWorld");
        e->Step();
        ASSERT_TRUE(GameManager::instance && GameManager::instance->audioManager);
    }
    // Goes through GameManager::instance on every call instead of holding a reference, so a test
    // that loads a scene midway asks whichever manager is current afterwards.
    AudioManager& audio() { return *GameManager::instance->audioManager; }
    GameManager& gm() { return *GameManager::instance; }
    void Seconds(double s) { e->RunSeconds(s); }
    // Makes an object apart from the manager's own, which a test can destroy, or lose in a scene
    // load, while the manager carries on.
    engine::GameObject& SceneObject(const char* name) { return e->CreateGameObject(name); }
};

// ---- templates: pitch and clip ----

struct ChoiceCase {
    const char* name;
    std::vector<engine::AudioClip> clips;
    bool randomPitch;
};
// gtest finds this overload through the argument's namespace and prints the case name in failure
// messages; without it a struct would be printed as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class TemplateChoiceTest : public AudioFixture, public ::testing::WithParamInterface<ChoiceCase> {};

// The draws follow the engine's seeded generator: first the pitch (when random), then the clip index.
TEST_P(TemplateChoiceTest, PitchAndClipFollowTheSeededGenerator) {
    const ChoiceCase& c = GetParam();
    AudioManager::SoundTemplate t = Template(c.clips);
    t.useRandomRangePitch = c.randomPitch;
    t.pitch = 1.1f;
    constexpr std::uint64_t seed = 77;
    e->random().Seed(seed);
    // A second generator with the same seed predicts the draws. It works only while both sides
    // make the same calls in the same order: one extra or missing draw in PlaySound would shift
    // the later predictions, which is why the loop plays many times instead of once.
    engine::Random expected(seed);
    for (int play = 0; play < 40; ++play) {
        float pitch = c.randomPitch ? expected.Range(t.minPitch, t.maxPitch) : t.pitch;
        // The engine is not stepped inside this loop, so the clips do not run out and the sounds
        // pile up on the manager's object.
        auto handler = audio().PlaySound(t);
        if (c.clips.empty()) {
            EXPECT_FALSE(handler) << "a template without clips plays nothing";
            continue;
        }
        // The upper bound is exclusive, since the result is used directly as an index: three clips
        // give 0, 1 or 2. With a single clip the result can only be 0, but the draw is still made
        // to stay in step with the manager.
        int index = expected.Range(0, static_cast<int>(c.clips.size()));
        ASSERT_TRUE(handler);
        const engine::AudioSource& s = *handler->audioSource;
        EXPECT_FLOAT_EQ(s.pitch, pitch) << "play " << play;
        ASSERT_TRUE(s.clip);
        EXPECT_EQ(s.clip->name, c.clips[static_cast<std::size_t>(index)].name) << "play " << play;
        if (c.randomPitch) {
            EXPECT_GE(s.pitch, AudioManager::soundDefaultMinPitch);
            EXPECT_LE(s.pitch, AudioManager::soundDefaultMaxPitch);
        }
    }
    // A null handler alone would not show that nothing was left behind, so the manager's object is
    // also checked for sources created by the 40 refused plays.
    if (c.clips.empty()) {
        EXPECT_TRUE(audio().gameObject().GetComponents<engine::AudioSource>().empty());
    }
}

// The last argument turns the case name into the test's suffix. gtest requires these suffixes to
// be unique within the suite and made of letters, digits or underscores, so a new case needs a
// name without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateChoiceTest,
    ::testing::Values(ChoiceCase{"noClips", {}, false}, ChoiceCase{"noClipsRandomPitch", {}, true},
                      ChoiceCase{"oneClipFixedPitch", {Clip("a", 1)}, false},
                      ChoiceCase{"threeClipsFixedPitch", {Clip("a", 1), Clip("b", 1), Clip("c", 1)}, false},
                      ChoiceCase{"threeClipsRandomPitch", {Clip("a", 1), Clip("b", 1), Clip("c", 1)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioFixture, TemplateDefaultsAndSourceSettings) {
    AudioManager::SoundTemplate defaults;
    EXPECT_EQ(defaults.soundType, SoundType::Sound);
    EXPECT_FLOAT_EQ(defaults.volume, 0.5f);
    EXPECT_FALSE(defaults.useRandomRangePitch);
    EXPECT_FLOAT_EQ(defaults.pitch, 1.f);
    EXPECT_FLOAT_EQ(defaults.minPitch, 0.8f);
    EXPECT_FLOAT_EQ(defaults.maxPitch, 1.2f);
    EXPECT_EQ(defaults.priority, 128);

    auto& defaultSettings = SceneObject("DefaultSettings").AddComponent<engine::AudioSource>();
    defaultSettings.minDistance = 3;
    defaultSettings.maxDistance = 40;
    defaultSettings.rolloffMode = engine::AudioRolloffMode::Linear;
    // From here on, a play that names no source template takes its distances and rolloff from this
    // source. It has to be set before the plays below, whose sources are expected to show 3, 40
    // and Linear.
    audio().soundAudioSourceDefaultTemplate = engine::Ref<engine::AudioSource>(&defaultSettings);
    auto& ambienceSettings = SceneObject("AmbienceSettings").AddComponent<engine::AudioSource>();
    ambienceSettings.minDistance = 7;

    AudioManager::SoundTemplate t = Template({Clip("step", 1)});
    t.volume = 0.3f;
    t.priority = 20;
    auto& wolf = SceneObject("Wolf");

    auto flat = audio().PlaySound(t);
    // The arguments after the template are the loop flag, the object to play on and a source
    // template. Naming an object is what makes the sound 3D: the source goes on that object with a
    // spatial blend of 1, where the call without one gives 0 on the manager's object.
    auto spatial = audio().PlaySound(t, true, &wolf);
    auto custom = audio().PlaySound(t, false, &wolf, &ambienceSettings);

    EXPECT_EQ(&flat->gameObject(), &audio().gameObject()) << "a 2D sound plays on the manager's object";
    EXPECT_FLOAT_EQ(flat->audioSource->spatialBlend, 0.f);
    EXPECT_EQ(&spatial->gameObject(), &wolf);
    EXPECT_FLOAT_EQ(spatial->audioSource->spatialBlend, 1.f);
    for (auto* h : {flat.get(), spatial.get()}) {
        const engine::AudioSource& s = *h->audioSource;
        EXPECT_TRUE(s.isPlaying());
        EXPECT_FLOAT_EQ(s.volume, 0.3f);
        EXPECT_EQ(s.priority, 20);
        EXPECT_FLOAT_EQ(s.minDistance, 3.f);
        EXPECT_FLOAT_EQ(s.maxDistance, 40.f);
        EXPECT_EQ(s.rolloffMode, engine::AudioRolloffMode::Linear);
        EXPECT_EQ(&h->audioSource->gameObject(), &h->gameObject()) << "the handler sits next to its source";
    }
    EXPECT_FALSE(flat->audioSource->loop);
    EXPECT_TRUE(spatial->audioSource->loop);
    EXPECT_FLOAT_EQ(custom->audioSource->minDistance, 7.f) << "a given source template wins";
    // All three plays count, whichever object they sit on, because the list is chosen by sound
    // type and not by place.
    EXPECT_EQ(audio().soundSoundHandlersList.size(), 3u);

    // Far from a 3D sound it is quieter; a 2D sound sounds the same anywhere.
    EXPECT_LT(spatial->audioSource->EffectiveVolume(30.f), spatial->audioSource->EffectiveVolume(1.f));
    EXPECT_FLOAT_EQ(flat->audioSource->EffectiveVolume(30.f), flat->audioSource->EffectiveVolume(1.f));
}

// ---- the music slot ----

TEST_F(AudioFixture, MusicSlotNeverRestartsItsOwnClipAndReplacesAnother) {
    auto first = audio().PlaySound(Template({Clip("theme", 100)}, SoundType::Music), true);
    Seconds(1.0);
    float position = first->audioSource->time();
    // No time passes between reading the position and this second request, so the position could
    // change only by a restart. The new template is a separate object with an equal clip, so the
    // slot has to recognise the track by the clip and not by the template.
    auto again = audio().PlaySound(Template({Clip("theme", 100)}, SoundType::Music), true);
    EXPECT_EQ(again, first);
    EXPECT_FLOAT_EQ(first->audioSource->time(), position) << "not started again";
    EXPECT_EQ(audio().gameObject().GetComponents<SoundHandler>().size(), 1u);

    auto second = audio().PlaySound(Template({Clip("battle", 100)}, SoundType::Music), true);
    EXPECT_NE(second, first);
    EXPECT_EQ(audio().musicSoundHandler, second);
    // Checked before any step: the old track is already silent while its handler still exists, so
    // two tracks are not heard together during the change.
    EXPECT_FALSE(first->audioSource->isPlaying()) << "the first track stops at once";
    e->Step();
    EXPECT_FALSE(first) << "and its handler goes";
    // The order matters here. The slot already holds the second handler when the first one is
    // destroyed during the step, so the cleanup of a handler may empty the slot only if the slot
    // still refers to that handler. Clearing it unconditionally would lose the new track.
    EXPECT_EQ(audio().musicSoundHandler, second) << "the old handler's end leaves the new slot alone";

    audio().PauseAllSounds();
    EXPECT_FALSE(second->audioSource->isPlaying());
    EXPECT_TRUE(second->paused);
    audio().ResumePausedSounds();
    EXPECT_TRUE(second->audioSource->isPlaying());

    // A stopped track may be started again.
    audio().StopMusic();
    e->Step();
    EXPECT_FALSE(audio().musicSoundHandler);
    // Same clip as the track just stopped: the rule that a playing clip is not restarted must not
    // block it once the slot is empty.
    auto restarted = audio().PlaySound(Template({Clip("battle", 100)}, SoundType::Music), true);
    EXPECT_TRUE(restarted && restarted->audioSource->isPlaying());
}

// ---- pause and resume ----

TEST_F(AudioFixture, PauseThenResumeTouchesExactlyTheSoundsThatWerePlaying) {
    auto& wolf = SceneObject("Wolf");
    auto music = audio().PlaySound(Template({Clip("theme", 100)}, SoundType::Music), true);
    auto effect = audio().PlaySound(Template({Clip("howl", 100)}), false, &wolf);
    auto ambience = audio().PlaySound(Template({Clip("forest", 100)}, SoundType::Ambience), true);
    auto held = audio().PlaySound(Template({Clip("held", 100)}));
    held->Pause();  // silent when the pause comes (paused by its owner)

    gm().TogglePause(true);
    for (auto* h : {music.get(), effect.get(), ambience.get()}) {
        EXPECT_FALSE(h->audioSource->isPlaying());
        EXPECT_TRUE(h->paused);
    }
    // Four sounds exist, but the held one was already silent when the pause came and so is not
    // recorded. The resume works from this list, which is how the held sound stays silent
    // afterwards.
    EXPECT_EQ(audio().pausedSoundHandlersList.size(), 3u);
    EXPECT_EQ(audio().pausedSoundHandlersList[0], music) << "music first";
    // Begins after the list of paused sounds was made, so it plays through the pause and the
    // resume has nothing to do for it.
    auto during = audio().PlaySound(Template({Clip("click", 100)}));
    gm().TogglePause(false);

    for (auto* h : {music.get(), effect.get(), ambience.get()}) {
        EXPECT_TRUE(h->audioSource->isPlaying());
        EXPECT_FALSE(h->paused);
    }
    EXPECT_FALSE(held->audioSource->isPlaying()) << "a sound that was silent stays silent";
    EXPECT_TRUE(during->audioSource->isPlaying()) << "a sound started during the pause is untouched";
    EXPECT_EQ(audio().pausedSoundCount(), 0u);
}

TEST_F(AudioFixture, APausedOneShotOutlivesItsClipAndEndsAfterTheResume) {
    auto shot = audio().PlaySound(Template({Clip("bite", 1.f)}));
    Seconds(0.5);
    audio().PauseAllSounds();
    float at = shot->audioSource->time();
    // Three seconds is far beyond the half second the clip had left. A handler that counted time
    // since its start, rather than what its source has played, would be gone by now.
    Seconds(3.0);
    ASSERT_TRUE(shot) << "a paused sound stays";
    EXPECT_FLOAT_EQ(shot->audioSource->time(), at);
    audio().ResumePausedSounds();
    // The clip stands at 0.5 + 0.4 = 0.9 of its 1 second here, so it must still exist; the
    // following 0.2 takes it to 1.1, past the end.
    Seconds(0.4);
    EXPECT_TRUE(shot) << "it continues from where it was paused";
    Seconds(0.2);
    EXPECT_FALSE(shot);
    EXPECT_TRUE(audio().soundSoundHandlersList.empty());
}

TEST_F(AudioFixture, AHandlerDestroyedDuringThePauseIsForgotten) {
    auto& wolf = SceneObject("Wolf");
    auto effect = audio().PlaySound(Template({Clip("howl", 100)}), false, &wolf);
    auto other = audio().PlaySound(Template({Clip("other", 100)}));
    audio().PauseAllSounds();
    // The destroyed object takes one of the two paused handlers with it. The count must fall to
    // one, and the resume must pass over the lost entry and still reach the other sound.
    engine::Destroy(wolf);
    e->Step();
    EXPECT_FALSE(effect);
    EXPECT_EQ(audio().pausedSoundCount(), 1u);
    audio().ResumePausedSounds();
    EXPECT_TRUE(other->audioSource->isPlaying());
    EXPECT_TRUE(NoErrorsLogged());
}

// ---- the end of a sound ----

struct LifetimeCase {
    const char* name;
    float length;
    float pitch;
    float timeScale;
};
void PrintTo(const LifetimeCase& c, std::ostream* os) { *os << c.name; }

class SoundLifetimeTest : public AudioFixture, public ::testing::WithParamInterface<LifetimeCase> {};

// A one-shot lasts length / pitch seconds of real time, whatever the time scale.
TEST_P(SoundLifetimeTest, HandlerAndSourceGoWhenTheClipEnds) {
    const LifetimeCase& c = GetParam();
    engine::Time::setTimeScale(c.timeScale);
    auto& wolf = SceneObject("Wolf");
    // This overload takes the settings one by one instead of from a template: clip, type, volume,
    // loop, pitch, object, priority and source template. The null source template leaves the
    // choice to the manager.
    auto h = audio().PlaySound(Clip("clip", c.length), SoundType::Sound, 0.5f, false, c.pitch, &wolf, 128, nullptr);
    ASSERT_TRUE(h);
    // Taken now because the handler, the way to reach the source, will be gone by the time the
    // source is checked.
    engine::Ref<engine::AudioSource> source = h->audioSource;
    // A higher pitch plays the clip faster and so shortens it: 0.6 at pitch 0.8 lasts 0.75
    // seconds, and 2 at pitch 1.25 lasts 1.6. The checks sit 0.05 seconds either side of that
    // moment, so an end that followed the time scale would miss the window in the slow-motion
    // case.
    const double lasts = c.length / c.pitch;
    Seconds(lasts - 0.05);
    EXPECT_TRUE(h) << "still playing";
    EXPECT_EQ(audio().soundSoundHandlersList.size(), 1u);
    Seconds(0.1);
    EXPECT_FALSE(h) << "gone once the clip ended";
    EXPECT_FALSE(source) << "with its source";
    EXPECT_TRUE(audio().soundSoundHandlersList.empty());
    EXPECT_TRUE(wolf.GetComponents<engine::AudioSource>().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundLifetimeTest,
                         ::testing::Values(LifetimeCase{"normal", 1.f, 1.f, 1.f},
                                           LifetimeCase{"doublePitch", 1.f, 2.f, 1.f},
                                           LifetimeCase{"lowPitch", 0.6f, 0.8f, 1.f},
                                           LifetimeCase{"timeScaleZero", 1.f, 1.f, 0.f},
                                           LifetimeCase{"slowMotionHighPitch", 2.f, 1.25f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- kept sounds (footsteps) ----

// A kept sound plays as PlaySound would (the same draws, lists and settings); when its clip has ended its handler
// and source stay, out of the lists, and the next play at that object takes them again; sounds that overlap get
// a pair each; the object's end takes them all.
TEST_F(AudioFixture, AKeptSoundIsPlayedAgainByItsHandlerOnceItsClipHasEnded) {
    AudioManager::SoundTemplate step = Template({Clip("stepA", 0.3f), Clip("stepB", 0.3f)});
    step.useRandomRangePitch = true;
    step.volume = 0.7f;
    auto& wolf = SceneObject("Wolf");
    // Owned by the caller and passed to every play: it remembers the handlers made so far, from
    // which PlayKeptSound picks one that has ended before it creates another.
    AudioManager::KeptSounds kept;
    constexpr std::uint64_t seed = 5;
    e->random().Seed(seed);
    engine::Random expected(seed);
    // Predicts the two draws, pitch then clip, before making the play, so each call moves both
    // generators by the same amount. Calls have to follow the order of the real plays, or the
    // predictions drift.
    auto playExpecting = [&](const char* when) {
        const float pitch = expected.Range(step.minPitch, step.maxPitch);
        const int index = expected.Range(0, 2);
        auto h = audio().PlayKeptSound(step, wolf, kept);
        EXPECT_TRUE(h && h->audioSource) << when;
        // Returns by hand because the gtest ASSERT macros work only in functions returning void,
        // and this lambda returns the handler. The expectation above has already recorded the
        // failure.
        if (!h || !h->audioSource) return h;
        const engine::AudioSource& s = *h->audioSource;
        EXPECT_TRUE(s.isPlaying()) << when;
        EXPECT_FLOAT_EQ(s.pitch, pitch) << when;
        EXPECT_EQ(s.clip->name, step.audioClipsList[static_cast<std::size_t>(index)].name) << when;
        EXPECT_FLOAT_EQ(s.volume, 0.7f) << when;
        EXPECT_EQ(s.spatialBlend, AudioManager::spatialBlend3D) << when;
        EXPECT_EQ(&h->gameObject(), &wolf) << when;
        return h;
    };

    auto first = playExpecting("first");
    EXPECT_EQ(audio().soundSoundHandlersList.size(), 1u);
    // Long enough for any drawn pitch: at the lowest, 0.8, a clip of 0.3 lasts 0.375 seconds.
    Seconds(0.5);
    ASSERT_TRUE(first) << "kept when the clip has ended";
    EXPECT_TRUE(first->ended());
    EXPECT_FALSE(first->audioSource->isPlaying());
    EXPECT_TRUE(audio().soundSoundHandlersList.empty()) << "an ended sound leaves the list";

    auto second = playExpecting("again");
    EXPECT_EQ(second, first) << "the ended handler plays again";
    EXPECT_FALSE(second->ended());
    EXPECT_EQ(audio().soundSoundHandlersList.size(), 1u);
    // No time has passed since the previous play, so the only kept handler is busy and a second
    // pair has to be made.
    auto overlapping = playExpecting("while the first plays");
    EXPECT_NE(overlapping, first) << "a sound still playing is not cut off";
    EXPECT_EQ(wolf.GetComponents<engine::AudioSource>().size(), 2u);
    EXPECT_EQ(wolf.GetComponents<SoundHandler>().size(), 2u);

    audio().PauseAllSounds();
    // Longer than either clip could last, so an end that ignored the pause would show. Neither
    // clip had advanced before the pause, and the 0.5 seconds after the resume is again enough for
    // both.
    Seconds(1.0);
    EXPECT_FALSE(first->ended()) << "a paused kept sound does not end";
    audio().ResumePausedSounds();
    Seconds(0.5);
    EXPECT_TRUE(first->ended() && overlapping->ended());
    playExpecting("after the pause");
    // Two plays without time between them need two free handlers, and both kept ones have ended,
    // so they are reused and the number of sources stays at two.
    playExpecting("after the pause, second");
    EXPECT_EQ(wolf.GetComponents<engine::AudioSource>().size(), 2u) << "no third pair for two at a time";

    engine::Destroy(wolf);
    e->Step();
    EXPECT_FALSE(first);
    EXPECT_FALSE(overlapping);
    EXPECT_TRUE(audio().soundSoundHandlersList.empty());
    auto& other = SceneObject("Other");
    expected.Range(step.minPitch, step.maxPitch);
    expected.Range(0, 2);
    auto elsewhere = audio().PlayKeptSound(step, other, kept);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(&elsewhere->gameObject(), &other) << "the gone handlers are forgotten";
    // The collection held two handlers that died with the wolf. The play on the other object drops
    // them and adds its own, leaving one; entries for destroyed objects would otherwise build up
    // in the caller's collection.
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_TRUE(NoErrorsLogged());
}

TEST_F(AudioFixture, LoopingSoundsLiveUntilStoppedOrTheirObjectGoes) {
    auto& wolf = SceneObject("Wolf");
    auto looped = audio().PlaySound(Template({Clip("pant", 0.5f)}), true, &wolf);
    auto onManager = audio().PlaySound(Template({Clip("wind", 0.5f)}, SoundType::Ambience), true);
    // Four times the clip length, so a loop treated as a one-shot would have ended.
    Seconds(2.0);
    EXPECT_TRUE(looped);
    EXPECT_TRUE(onManager);
    engine::Destroy(wolf);
    // Two ways to end a loop meet in one step: the wolf's sound goes because its object does, and
    // this one because it was stopped, with the manager's object staying. Both lists and the
    // manager's sources must be empty afterwards.
    onManager->Stop();
    EXPECT_FALSE(onManager->audioSource->isPlaying()) << "Stop silences at once";
    e->Step();
    EXPECT_FALSE(looped);
    EXPECT_FALSE(onManager);
    EXPECT_TRUE(audio().soundSoundHandlersList.empty());
    EXPECT_TRUE(audio().ambienceSoundHandlersList.empty());
    EXPECT_TRUE(audio().gameObject().GetComponents<engine::AudioSource>().empty());
}

// ---- fades ----

TEST_F(AudioFixture, FadeOutLowersTheVolumeOverFixedStepsThenStops) {
    auto h = audio().PlaySound(Template({Clip("theme", 100)}, SoundType::Music), true);
    ASSERT_FLOAT_EQ(h->audioSource->volume, 0.5f);
    audio().FadeOutMusic(2.f);
    EXPECT_TRUE(h->fading());
    Seconds(1.0);  // 50 fixed steps
    // A fade of 2 seconds from 0.5 is 100 steps of 0.005, so 50 steps leave 0.25. The tolerance is
    // far below one step, so a single step too many or too few fails.
    EXPECT_NEAR(h->audioSource->volume, 0.25f, 1e-4f);
    engine::Time::setTimeScale(0.f);
    Seconds(1.0);
    EXPECT_NEAR(h->audioSource->volume, 0.25f, 1e-4f) << "no fixed steps at time scale 0";
    engine::Time::setTimeScale(1.f);
    // With the frozen second not counted, the fade stands at 1.9 of 2 seconds, which leaves a
    // twentieth of 0.5, or 0.025. The 0.15 that follows carries it past the end, where the handler
    // stops itself and the music slot empties.
    Seconds(0.9);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->audioSource->volume, 0.025f, 2e-3f);
    Seconds(0.15);
    EXPECT_FALSE(h) << "stopped and gone after the fade";
    EXPECT_FALSE(audio().musicSoundHandler);
}

TEST_F(AudioFixture, ASecondFadeReplacesTheFirst) {
    auto h = audio().PlaySound(Template({Clip("howl", 100)}), true);
    h->FadeOut(1.f);
    // Copied before the second FadeOut, which puts its own routine in this field; the copy is the
    // only way left to see that the first one ended.
    engine::RoutineHandle first = h->fadeRoutine;
    Seconds(0.5);
    h->FadeOut(4.f);
    EXPECT_FALSE(first.running());
    EXPECT_TRUE(h->fading());
    Seconds(2.0);
    // The first fade had brought 0.5 down to 0.25, and half of the second leaves 0.125. If the
    // first were still running the volume would be lower, and if the second had begun from the
    // original volume it would be 0.25.
    EXPECT_NEAR(h->audioSource->volume, 0.25f * 0.5f, 1e-3f) << "half of the volume the second fade began with";
}

struct DestroyedDuringFadeCase {
    const char* name;
    SoundType type;
    bool loadScene;  // a scene load takes the sound's object (else the object is destroyed)
};
void PrintTo(const DestroyedDuringFadeCase& c, std::ostream* os) { *os << c.name; }

class DestroyedDuringFadeTest : public AudioFixture, public ::testing::WithParamInterface<DestroyedDuringFadeCase> {};

// The fade runs on the game manager, which outlives the sound: it must end with the handler it fades.
TEST_P(DestroyedDuringFadeTest, FadeEndsWithItsSound) {
    const DestroyedDuringFadeCase& c = GetParam();
    auto& animal = SceneObject("Animal");
    // Music too is played on the animal here and not on the manager's object, because the
    // manager's object survives a scene load and the sound would then not be lost in the middle of
    // its fade.
    auto h = audio().PlaySound(Template({Clip("clip", 100)}, c.type), true, &animal);
    if (c.type == SoundType::Music)
        audio().FadeOutMusic(2.f);
    else
        h->FadeOut(2.f);
    // A copy of the handle, since the handler that holds it is about to be destroyed.
    engine::RoutineHandle fade = h->fadeRoutine;
    ASSERT_TRUE(fade.running());
    Seconds(0.5);
    if (c.loadScene)
        gm().scenesManager->GoToScene("OpenWorld", false, false);
    else
        engine::Destroy(animal);
    e->Step();
    EXPECT_FALSE(h);
    EXPECT_FALSE(fade.running()) << "the fade ended with its handler";
    // Only 0.5 of the 2 seconds had been faded, so this runs past the point where the fade would
    // have finished. A routine still working on the lost handler would have had time to log an
    // error.
    Seconds(2.5);
    EXPECT_TRUE(NoErrorsLogged());
    EXPECT_FALSE(audio().musicSoundHandler);
    EXPECT_TRUE(audio().soundSoundHandlersList.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedDuringFadeTest,
                         ::testing::Values(DestroyedDuringFadeCase{"animalDestroyed", SoundType::Sound, false},
                                           DestroyedDuringFadeCase{"animalLostInSceneLoad", SoundType::Sound, true},
                                           DestroyedDuringFadeCase{"sceneLoadDuringMusicFade", SoundType::Music, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioFixture, MusicOnTheSurvivingManagerFadesOutAcrossASceneLoad) {
    auto h = audio().PlaySound(Template({Clip("theme", 100)}, SoundType::Music), true);
    gm().scenesManager->GoToScene("OpenWorld", false, true);
    e->Step();
    ASSERT_TRUE(h) << "the manager's object survives the load";
    // The test itself asks for no fade, so the one seen here was started by GoToScene and is still
    // running after the load.
    EXPECT_TRUE(h->fading());
    // The fade is expected to fit in half of the scene transition; the extra 0.1 leaves room for
    // the last step and for the handler's removal.
    Seconds(ScenesManager::onSceneChangeHalfTransitionTime + 0.1);
    EXPECT_FALSE(h);
    EXPECT_FALSE(audio().musicSoundHandler);
}

// ---- ambience from the scene ----

struct AmbienceCase {
    const char* name;
    float spatialBlend;
    bool onGenerator;  // the managed copy plays on the generator's object (else on the manager's)
};
void PrintTo(const AmbienceCase& c, std::ostream* os) { *os << c.name; }

class AmbienceTest : public AudioFixture, public ::testing::WithParamInterface<AmbienceCase> {};

TEST_P(AmbienceTest, SceneSourceBecomesAManagedAmbience) {
    const AmbienceCase& c = GetParam();
    auto& object = SceneObject("Waterfall");
    object.SetActive(false);  // as in a scene: every field is set before the creation steps
    auto& scene = object.AddComponent<engine::AudioSource>();
    scene.clip = Clip("waterfall", 30);
    scene.volume = 0.7f;
    scene.pitch = 0.9f;
    scene.loop = true;
    scene.priority = 60;
    scene.spatialBlend = c.spatialBlend;
    scene.maxDistance = 25;
    auto& generator = object.AddComponent<AmbienceSoundGenerator>();
    generator.audioSource = engine::Ref<engine::AudioSource>(&scene);
    // Watches the original source from outside, as the generator is expected to replace it. After
    // the next step the plain reference `scene` must not be read, so the checks below compare with
    // literal values.
    engine::Ref<engine::AudioSource> sceneRef(&scene);
    object.SetActive(true);
    e->Step();

    ASSERT_TRUE(generator.soundHandler);
    EXPECT_FALSE(sceneRef) << "the scene's own source is gone";
    const SoundHandler& h = *generator.soundHandler;
    // The place depends on the blend: 0 puts the copy on the manager's object, while anything
    // above 0 in these cases keeps it on the generator's, where position matters.
    EXPECT_EQ(&h.gameObject(), c.onGenerator ? &object : &audio().gameObject());
    EXPECT_EQ(h.soundType, SoundType::Ambience);
    const engine::AudioSource& s = *h.audioSource;
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.clip->name, "waterfall");
    EXPECT_FLOAT_EQ(s.volume, 0.7f);
    EXPECT_FLOAT_EQ(s.pitch, 0.9f);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.priority, 60);
    EXPECT_FLOAT_EQ(s.maxDistance, 25.f);
    // The blend is not copied like the other settings but becomes fully flat or fully spatial: a
    // scene source at 0.4 ends up at 1.
    EXPECT_FLOAT_EQ(s.spatialBlend, c.onGenerator ? 1.f : 0.f);
    ASSERT_EQ(audio().ambienceSoundHandlersList.size(), 1u);

    engine::Ref<SoundHandler> handler = generator.soundHandler;
    // Only the component is destroyed and the object stays. The sound must therefore end because
    // its generator did, also in the flat case, where it plays on the manager's object and the
    // loss of the waterfall could not take it along.
    engine::Destroy(generator);
    e->Step();
    EXPECT_FALSE(handler) << "destroying the generator stops its sound";
    EXPECT_TRUE(audio().ambienceSoundHandlersList.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AmbienceTest,
                         ::testing::Values(AmbienceCase{"flat", 0.f, false}, AmbienceCase{"partial", 0.4f, true},
                                           AmbienceCase{"spatial", 1.f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioFixture, ToggleAudioSetsTheListenerVolume) {
    // The switch acts on the listener, which is shared by all sources, so the volume of a single
    // source is not what changes here.
    audio().ToggleAudio(false);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.f);
    audio().ToggleAudio(true);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.f);
}

// ---- a scene that asks for sounds, run headless ----

TEST(AudioScene, TheSoundsASceneAsksForComeAndGo) {
    // Declared before the engine, so it is destroyed after it and the folder object outlives the
    // engine that was given its path.
    test::TempDir assets;
    // The scene below refers to clips by name alone; their lengths come from this list, as the
    // later check of 0.25 on the press template shows.
    test::WriteFile(assets / "audio/clips.json", R"({"clips": [
        {"name": "press", "length": 0.25}, {"name": "popup", "length": 0.5}, {"name": "river", "length": 4}]})");
    test::WriteFile(assets / "scenes/SoundCheck.json", R"({"objects": [
      {"name": "GameManager", "components": [
        {"type": "GameManager", "managerType": 1},
        {"type": "AudioManager", "managerType": 1,
         "uiPressSoundTemplate": {"audioClipsList": ["press"], "volume": 0.8},
         "uiPopupSoundTemplate": {"audioClipsList": ["popup"], "useRandomRangePitch": true}}]},
      {"name": "River", "components": [
        {"type": "AudioSource", "clip": "river", "loop": true, "volume": 0.4, "spatialBlend": 1},
        {"type": "AmbienceSoundGenerator", "audioSource": {"ref": "River"}}]}]})");
    auto e = test::MakeEngine({.assetsFolder = assets.path()});
    e->scenes().LoadScene("SoundCheck");
    e->Step();
    AudioManager& audio = *GameManager::instance->audioManager;
    ASSERT_EQ(audio.ambienceSoundHandlersList.size(), 1u);
    EXPECT_EQ(audio.ambienceSoundHandlersList[0]->audioSource->clip->name, "river");
    EXPECT_EQ(audio.uiPressSoundTemplate.audioClipsList.at(0).length, 0.25f);

    // Both calls are made without passing the manager, and without a step between them, so the
    // list holds the press sound first and the popup second.
    Utils::OnPressedButton();
    Utils::OnUIElementPoppedUp();
    ASSERT_EQ(audio.soundSoundHandlersList.size(), 2u);
    auto press = audio.soundSoundHandlersList[0];
    EXPECT_FLOAT_EQ(press->audioSource->volume, 0.8f);
    // The press clip ends at 0.25 seconds. The popup's pitch is random, but even at the highest,
    // 1.2, its 0.5 lasts about 0.42, so exactly one sound is left; at the lowest, 0.8, it lasts
    // 0.625, well within the further second.
    e->RunSeconds(0.35);
    EXPECT_FALSE(press);
    EXPECT_EQ(audio.soundSoundHandlersList.size(), 1u);
    e->RunSeconds(1.0);
    EXPECT_TRUE(audio.soundSoundHandlersList.empty());
    // By now more time has passed than the river clip's length of 4, so the ambience has wrapped
    // around at least once and is still in the list.
    e->RunSeconds(5.0);
    EXPECT_EQ(audio.ambienceSoundHandlersList.size(), 1u) << "the looping ambience stays";
}

}  // namespace
