// Sound clips from the clip table, clip fields in data, and simulated playback of audio sources.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

struct SoundSettings {
    AudioClip hit;
    std::optional<AudioClip> music;
    static void DescribeFields(FieldBinder<SoundSettings>& b) {
        b("hit", &SoundSettings::hit)("music", &SoundSettings::music);
    }
};

const char* const kTable = R"({"clips": [{"name": "bite", "length": 0.5}, {"name": "song", "length": 90}]})";

// An assets folder of its own with a clip table.
struct AudioTest : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<Engine> e;
    void SetUp() override { test::WriteFile(dir / "audio/clips.json", kTable); }
    Engine& Start() {
        e = test::MakeEngine({.assetsFolder = dir.path()});
        return *e;
    }
    std::string LoadError(const std::string& id) {
        try {
            Start().assets().Load<SoundSettings>(id);
        } catch (const engine::LoadError& error) {
            return error.what();
        }
        return "(loaded)";
    }
};

TEST_F(AudioTest, TheGamesClipTableHasItsClips) {
    auto game = test::MakeEngine();
    for (const char* name : {"ui_button", "ui_popup", "music_main", "ambience_forest_1", "ambience_forest_2",
                             "wolf_bite", "wolf_howl", "footstep_1"}) {
        auto clip = FindAudioClip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->length, 0.f) << name;
    }
    EXPECT_FALSE(FindAudioClip("no_such_clip"));
}

TEST_F(AudioTest, ClipFieldsBindFromNames) {
    test::WriteFile(dir / "settings/Sound.json", R"({"hit": "bite", "music": null})");
    auto settings = Start().assets().Load<SoundSettings>("settings/Sound");
    EXPECT_EQ(settings->hit.name, "bite");
    EXPECT_EQ(settings->hit.length, 0.5f);
    EXPECT_FALSE(settings->music);

    // A source in data takes its clip and roll-off by name.
    AudioSource& source = e->CreateGameObject("Speaker").AddComponent<AudioSource>();
    BindContext c;
    c.file = "scenes/Test.json";
    c.assets = &e->assets();
    e->registry().Bind("AudioSource", Json::parse(R"({"clip": "song", "rolloffMode": "Linear", "loop": true})"),
                       &source, c);
    ASSERT_TRUE(source.clip);
    EXPECT_EQ(source.clip->length, 90.f);
    EXPECT_EQ(source.rolloffMode, AudioRolloffMode::Linear);
}

TEST_F(AudioTest, AnUnknownClipOrABadTableFailsTheLoadNamingFileAndPlace) {
    struct Case {
        const char* table;
        const char* settings;
        std::string expected;  // in the message
    };
    const std::string file = (dir / "settings/Sound.json").string();
    const std::string tableFile = (dir / "audio/clips.json").string();
    const Case cases[] = {
        {kTable, R"({"hit": "bark"})", file + ": /hit: unknown audio clip \"bark\""},
        {kTable, R"({"hit": "bite", "music": "hum"})", file + ": /music: unknown audio clip \"hum\""},
        {kTable, R"({"hit": 3})", file + ": /hit: expected a clip name"},
        {R"({"clips": [{"name": "a", "length": 1}, {"name": "a", "length": 2}]})", R"({"hit": "a"})",
         tableFile + ": /clips/1/name: clip \"a\" is already listed"},
        {R"({"clips": [{"name": "a", "length": -1}]})", R"({"hit": "a"})", tableFile + ": /clips/0/length"},
        {R"({"clips": [{"name": "a"}]})", R"({"hit": "a"})", tableFile + ": /clips/0/length"},
        {R"({"clips": [{"name": "a", "length": 1, "volume": 2}]})", R"({"hit": "a"})",
         tableFile + ": /clips/0/volume: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        test::WriteFile(dir / "audio/clips.json", c.table);
        test::WriteFile(dir / "settings/Sound.json", c.settings);
        std::string message = LoadError("settings/Sound");
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(file), std::string::npos) << "the failing field is named too: " << message;
    }
}

// A 1 s clip on a source, driven by 1/60 s frames of real time.
TEST_F(AudioTest, PlaybackRunsInRealTimeByLengthOverPitch) {
    struct Case {
        const char* name;
        float pitch;
        bool loop;
        float timeScale;
        int framesPlaying;  // still playing after these frames
        int framesEnded;    // ended after these (0: never ends)
    };
    const Case cases[] = {
        {"pitch 1", 1, false, 1, 58, 62},
        {"time scale 0", 1, false, 0, 58, 62},
        {"slow motion", 1, false, 0.25f, 58, 62},
        {"pitch 2", 2, false, 1, 28, 32},
        {"negative pitch plays forward", -2, false, 1, 28, 32},
        {"pitch 0 holds", 0, false, 1, 600, 0},
        {"loop", 1, true, 1, 630, 0},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::setTimeScale(c.timeScale);
        AudioSource& s = e->CreateGameObject(c.name).AddComponent<AudioSource>();
        s.clip = AudioClip{"tone", 1.f};
        s.pitch = c.pitch;
        s.loop = c.loop;
        s.Play();
        e->RunFrames(c.framesPlaying);
        EXPECT_TRUE(s.isPlaying());
        if (c.framesEnded) {
            e->RunFrames(c.framesEnded - c.framesPlaying);
            EXPECT_FALSE(s.isPlaying());
            EXPECT_EQ(s.time(), 0.f);
        }
        if (c.loop) {
            EXPECT_NEAR(s.time(), 0.5f, 1e-3f) << "630 frames are ten and a half passes";
        }
        if (c.pitch == 0) {
            EXPECT_EQ(s.time(), 0.f);
        }
    }
}

TEST_F(AudioTest, PausedIsNotPlayingAndPlayRestarts) {
    Start();
    GameObject& speaker = e->CreateGameObject("Speaker");
    AudioSource& s = speaker.AddComponent<AudioSource>();
    s.Play();
    EXPECT_FALSE(s.isPlaying()) << "nothing plays without a clip";
    s.clip = AudioClip{"tone", 1.f};
    s.Play();
    e->RunFrames(30);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    float at = s.time();
    e->RunFrames(120);
    EXPECT_EQ(s.time(), at);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    e->RunFrames(28);
    EXPECT_TRUE(s.isPlaying());
    e->RunFrames(4);
    EXPECT_FALSE(s.isPlaying()) << "the paused time did not count";

    s.Play();
    e->RunFrames(30);
    s.Pause();
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.f);

    speaker.SetActive(false);
    EXPECT_FALSE(s.isPlaying()) << "deactivating stops the source";
    s.playOnAwake = true;
    speaker.SetActive(true);
    EXPECT_TRUE(s.isPlaying()) << "enabling plays a play-on-awake source";
}

TEST_F(AudioTest, RolloffAttenuatesWithDistance) {
    Start();
    AudioSource& s = e->CreateGameObject("Speaker").AddComponent<AudioSource>();
    s.minDistance = 2;
    s.maxDistance = 10;
    struct Case {
        AudioRolloffMode mode;
        float distance, attenuation;
    };
    const Case cases[] = {
        {AudioRolloffMode::Logarithmic, 1, 1},    {AudioRolloffMode::Logarithmic, 4, 0.5f},
        {AudioRolloffMode::Logarithmic, 50, 0.2f}, {AudioRolloffMode::Linear, 2, 1},
        {AudioRolloffMode::Linear, 6, 0.5f},      {AudioRolloffMode::Linear, 50, 0},
    };
    for (const Case& c : cases) {
        s.rolloffMode = c.mode;
        EXPECT_NEAR(s.Attenuation(c.distance), c.attenuation, 1e-6f) << int(c.mode) << " at " << c.distance;
    }
    s.clip = AudioClip{"tone", 1.f};
    s.Play();
    s.spatialBlend = 0.5f;
    s.volume = 0.8f;
    AudioListener::setVolume(0.5f);
    EXPECT_NEAR(s.EffectiveVolume(6), 0.8f * 0.5f * 0.75f, 1e-6f);
}

}  // namespace
