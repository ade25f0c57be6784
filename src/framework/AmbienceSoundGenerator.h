#pragma once
// Turns an audio source placed in a scene into a managed ambience sound when the scene starts: the audio
// manager plays a copy of it (in 3D on this object when the source has any spatial blend, else in 2D) and the
// scene's own source is destroyed. Destroying the generator stops the sound.

#include "engine/audio/AudioSource.h"
#include "framework/SoundHandler.h"

class AmbienceSoundGenerator : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioSource;  // scene data: the clip and its settings
    engine::Ref<SoundHandler> soundHandler;        // the managed sound made from it

    static void DescribeFields(engine::FieldBinder<AmbienceSoundGenerator>& b) {
        b("audioSource", &AmbienceSoundGenerator::audioSource);
    }

    void Start() override;
    void OnDestroy() override;
};
