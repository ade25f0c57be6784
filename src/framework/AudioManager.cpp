#include "framework/AudioManager.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/services/Random.h"
#include "framework/GameManager.h"
#include "framework/SoundHandler.h"

namespace {
template <class T>
bool Holds(const std::vector<engine::Ref<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [item](const engine::Ref<T>& r) { return r.get() == item; });
}
}  // namespace

void AudioManager::SoundTemplate::DescribeFields(engine::FieldBinder<SoundTemplate>& b) {
    b("audioClipsList", &SoundTemplate::audioClipsList);
    b("soundType", &SoundTemplate::soundType)("volume", &SoundTemplate::volume);
    b("useRandomRangePitch", &SoundTemplate::useRandomRangePitch)("pitch", &SoundTemplate::pitch);
    b("minPitch", &SoundTemplate::minPitch)("maxPitch", &SoundTemplate::maxPitch);
    b("priority", &SoundTemplate::priority);
}

void AudioManager::DescribeFields(engine::FieldBinder<AudioManager>& b) {
    b.Base<Manager>();
    b("soundAudioSourceDefaultTemplate", &AudioManager::soundAudioSourceDefaultTemplate);
    b("uiPopupSoundTemplate", &AudioManager::uiPopupSoundTemplate);
    b("uiPressSoundTemplate", &AudioManager::uiPressSoundTemplate);
    b("stepMediumSoundTemplate", &AudioManager::stepMediumSoundTemplate);
    b("startChasingSoundTemplate", &AudioManager::startChasingSoundTemplate);
    b("levelUpSoundTemplate", &AudioManager::levelUpSoundTemplate);
    b("wooshSoundTemplate", &AudioManager::wooshSoundTemplate);
    b("preyExplodeSoundTemplate", &AudioManager::preyExplodeSoundTemplate);
    b("onHeadshotClickSoundTemplate", &AudioManager::onHeadshotClickSoundTemplate);
    b("onMeatSpawnSoundTemplate", &AudioManager::onMeatSpawnSoundTemplate);
    b("onCollectMeatSoundTemplate", &AudioManager::onCollectMeatSoundTemplate);
    b("experienceCounterSoundTemplate", &AudioManager::experienceCounterSoundTemplate);
    b("onShowZoneNameSoundTemplate", &AudioManager::onShowZoneNameSoundTemplate);
    b("onTargetedPreySoundTemplate", &AudioManager::onTargetedPreySoundTemplate);
    b("onCollectHomeButtonSoundTemplate", &AudioManager::onCollectHomeButtonSoundTemplate);
    b("gainedPackMemberSoundTemplate", &AudioManager::gainedPackMemberSoundTemplate);
    b("recruitedPupSoundTemplate", &AudioManager::recruitedPupSoundTemplate);
    b("killedBossSoundTemplate", &AudioManager::killedBossSoundTemplate);
    b("unlockingPackMemberSoundTemplate", &AudioManager::unlockingPackMemberSoundTemplate);
}

void AudioManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->audioManager);
}

float AudioManager::PitchOf(const SoundTemplate& soundTemplate) {
    if (!soundTemplate.useRandomRangePitch) return soundTemplate.pitch;
    return engine::Engine::Current().random().Range(soundTemplate.minPitch, soundTemplate.maxPitch);
}

engine::Ref<SoundHandler> AudioManager::PlaySound(const SoundTemplate& soundTemplate, bool loop,
                                                  engine::GameObject* sourceObject,
                                                  const engine::AudioSource* audioSourceTemplate) {
    float pitch = PitchOf(soundTemplate);
    return PlaySound(soundTemplate.audioClipsList, soundTemplate.soundType, soundTemplate.volume, loop, pitch,
                     sourceObject, soundTemplate.priority, audioSourceTemplate);
}

const engine::AudioClip* AudioManager::PickClip(const std::vector<engine::AudioClip>& clips) {
    if (clips.empty()) return nullptr;
    int count = static_cast<int>(std::min<std::size_t>(clips.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    int index = engine::Engine::Current().random().Range(0, count);
    return &clips[static_cast<std::size_t>(index)];
}

engine::Ref<SoundHandler> AudioManager::PlaySound(const std::vector<engine::AudioClip>& clips, SoundType soundType,
                                                  float volume, bool loop, float pitch,
                                                  engine::GameObject* sourceObject, int priority,
                                                  const engine::AudioSource* audioSourceTemplate) {
    const engine::AudioClip* clip = PickClip(clips);
    if (!clip) return {};
    return Play(*clip, soundType, volume, loop, pitch, sourceObject, priority, audioSourceTemplate, nullptr);
}

engine::Ref<SoundHandler> AudioManager::PlaySound(const engine::AudioClip& clip, SoundType soundType, float volume,
                                                  bool loop, float pitch, engine::GameObject* sourceObject,
                                                  int priority, const engine::AudioSource* audioSourceTemplate) {
    return Play(clip, soundType, volume, loop, pitch, sourceObject, priority, audioSourceTemplate, nullptr);
}

engine::Ref<SoundHandler> AudioManager::PlayKeptSound(const SoundTemplate& soundTemplate,
                                                      engine::GameObject& sourceObject, KeptSounds& kept) {
    const float pitch = PitchOf(soundTemplate);
    const engine::AudioClip* clip = PickClip(soundTemplate.audioClipsList);
    if (!clip) return {};
    return Play(*clip, soundTemplate.soundType, soundTemplate.volume, false, pitch, &sourceObject,
                soundTemplate.priority, nullptr, &kept);
}

engine::Ref<SoundHandler> AudioManager::Play(const engine::AudioClip& clip, SoundType soundType, float volume,
                                             bool loop, float pitch, engine::GameObject* sourceObject, int priority,
                                             const engine::AudioSource* audioSourceTemplate, KeptSounds* kept) {
    if (soundType == SoundType::Music && musicSoundHandler) {
        const engine::AudioSource* playing = musicSoundHandler->audioSource.get();
        if (playing && playing->isPlaying() && playing->clip && playing->clip->name == clip.name)
            return musicSoundHandler;
    }

    engine::GameObject& placement = sourceObject ? *sourceObject : gameObject();
    const engine::AudioSource* settings = audioSourceTemplate ? audioSourceTemplate
                                                              : soundAudioSourceDefaultTemplate.get();

    // An ended kept handler at this object plays again, with its source, set up as a new one would be.
    SoundHandler* again = nullptr;
    if (kept) {
        std::erase_if(*kept, [](const engine::Ref<SoundHandler>& h) { return !h; });
        for (const engine::Ref<SoundHandler>& h : *kept)
            if (h->ended() && h->audioSource && &h->gameObject() == &placement && !h->destroyRequested() &&
                !h->audioSource->destroyRequested()) {
                again = h.get();
                break;
            }
    }

    auto& source = again ? *again->audioSource : placement.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.clip = clip;
    source.volume = volume;
    source.loop = loop;
    source.pitch = pitch;
    source.spatialBlend = sourceObject ? spatialBlend3D : spatialBlend2D;
    source.priority = priority;
    source.rolloffMode = settings ? settings->rolloffMode : engine::AudioSource::defaultRolloffMode;
    source.minDistance = settings ? settings->minDistance : engine::AudioSource::defaultMinDistance;
    source.maxDistance = settings ? settings->maxDistance : engine::AudioSource::defaultMaxDistance;
    source.Play();

    auto& handler = again ? *again : placement.AddComponent<SoundHandler>();
    handler.Setup(source, soundType, engine::Ref<AudioManager>(this));
    engine::Ref<SoundHandler> ref(&handler);
    if (kept && !again) {
        handler.keepWhenEnded = true;
        kept->push_back(ref);
    }

    switch (soundType) {
        case SoundType::Ambience:
            ambienceSoundHandlersList.push_back(ref);
            break;
        case SoundType::Music:
            StopMusic();
            musicSoundHandler = ref;
            break;
        case SoundType::Sound:
        default:  // a kind outside the three plays as a plain sound
            soundSoundHandlersList.push_back(ref);
            break;
    }
    return ref;
}

void AudioManager::PauseHandler(const engine::Ref<SoundHandler>& handler) {
    if (!handler || !handler->audioSource || !handler->audioSource->isPlaying()) return;
    handler->Pause();
    if (!Holds(pausedSoundHandlersList, handler.get())) pausedSoundHandlersList.push_back(handler);
}

void AudioManager::PauseAllSounds() {
    // What an earlier pause stopped stays listed: those sounds are silent now, and only the resume may wake them.
    std::erase_if(pausedSoundHandlersList, [](const auto& h) { return !h; });
    std::erase_if(pausedSceneSources_, [](const auto& s) { return !s; });

    PauseHandler(musicSoundHandler);
    auto sounds = soundSoundHandlersList;
    for (auto& h : sounds) PauseHandler(h);
    auto ambience = ambienceSoundHandlersList;
    for (auto& h : ambience) PauseHandler(h);

    engine::Engine& engine = gameObject().engine();
    std::unordered_set<const engine::AudioSource*> owned;
    for (const auto& h : engine.FindObjectsOfType<SoundHandler>(true))
        if (h->audioSource) owned.insert(h->audioSource.get());
    for (const auto& source : engine.FindObjectsOfType<engine::AudioSource>()) {
        if (owned.count(source.get()) || !source->isPlaying()) continue;
        source->Pause();
        if (!Holds(pausedSceneSources_, source.get())) pausedSceneSources_.emplace_back(source);
    }
}

void AudioManager::ResumePausedSounds() {
    auto handlers = std::move(pausedSoundHandlersList);
    pausedSoundHandlersList = {};
    auto sources = std::move(pausedSceneSources_);
    pausedSceneSources_ = {};
    for (auto& h : handlers)
        if (h) h->Resume();
    for (auto& s : sources)
        if (s) s->UnPause();
}

void AudioManager::FadeOutMusic(float seconds) {
    if (musicSoundHandler) musicSoundHandler->FadeOut(seconds);
}

void AudioManager::StopMusic() {
    if (musicSoundHandler) musicSoundHandler->Stop();
}

void AudioManager::OnEndedSoundHandler(SoundHandler& soundHandler) {
    auto goneOrThis = [&soundHandler](const engine::Ref<SoundHandler>& r) {
        return !r || r.get() == &soundHandler;
    };
    std::erase_if(soundSoundHandlersList, goneOrThis);
    std::erase_if(ambienceSoundHandlersList, goneOrThis);
    std::erase_if(pausedSoundHandlersList, goneOrThis);
    if (musicSoundHandler.get() == &soundHandler) musicSoundHandler.reset();
}

void AudioManager::ToggleAudio(bool on) { engine::AudioListener::setVolume(on ? 1.f : 0.f); }
