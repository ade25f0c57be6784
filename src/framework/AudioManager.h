#pragma once
// Plays the game's sounds; here: pausing and resuming what plays, and the music slot.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "framework/Manager.h"

class AudioManager : public Manager {
public:
    engine::Ref<engine::AudioSource> musicSource;  // the music slot

    static void DescribeFields(engine::FieldBinder<AudioManager>& b) { b.Base<Manager>(); }

    // Pauses every playing sound and remembers it. A second pause before the resume adds to the list, so the
    // resume still reaches every sound the first pause stopped.
    void PauseAllSounds();
    // Resumes exactly the sounds the pauses stopped (those still alive).
    void ResumePausedSounds();
    // Fades the music slot's volume to 0 over `seconds`, then stops it.
    void FadeOutMusic(float seconds);

    std::size_t pausedSoundCount() const { return pausedSounds_.size(); }

protected:
    void ConnectManager() override;

private:
    std::vector<engine::Ref<engine::AudioSource>> pausedSounds_;
};
