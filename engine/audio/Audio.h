#pragma once
// Sound effects and music for the whole process, on SDL_mixer. Without an audio device (or in headless runs)
// it stays silent and the game carries on; what would have played can still be observed through a listener.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Audio {
public:
    // The one mixer of the process.
    static Audio& Instance();

    // Opens the audio device; `silent` (headless) skips it. A failure is logged once and leaves audio silent.
    void Init(bool silent);
    // Stops everything and closes the device.
    void Shutdown();
    // Whether sound reaches a device (false when silent or the device could not open).
    bool HasDevice() const { return device_; }

    // Plays a sound effect by key ("Audios/swap") at a volume 0..1 times the sound volume.
    void PlaySound(std::string_view key, float volume = 1.0f);
    // Starts a music track by key, replacing the current one; `loop` repeats it forever. StopMusic ends it.
    void PlayMusic(std::string_view key, bool loop = true);
    void StopMusic();
    // The music track playing (empty when none).
    const std::string& CurrentMusic() const { return music_; }

    // Volumes 0..1 and mutes; music volume and mute apply to the playing track at once.
    void SetSoundVolume(float v);
    float SoundVolume() const { return soundVolume_; }
    void SetMusicVolume(float v);
    float MusicVolume() const { return musicVolume_; }
    void SetSoundMuted(bool m) { soundMuted_ = m; }
    bool SoundMuted() const { return soundMuted_; }
    void SetMusicMuted(bool m);
    bool MusicMuted() const { return musicMuted_; }

    // Hears every sound that plays (key and effective volume), device or not; nullptr removes it. Tests use it.
    void SetSoundListener(std::function<void(std::string_view key, float volume)> fn) { listener_ = std::move(fn); }

    // Frees cached sounds (the music keeps playing).
    void ClearCache();

private:
    Audio() = default;
    void ApplyMusicVolume();
    struct Cache;
    Cache& Sounds();

    bool initDone_ = false;
    bool device_ = false;
    bool audioSubsystem_ = false;
    float soundVolume_ = 1, musicVolume_ = 1;
    bool soundMuted_ = false, musicMuted_ = false;
    std::string music_;
    void* musicHandle_ = nullptr;  // Mix_Music*
    std::function<void(std::string_view, float)> listener_;
    Cache* cache_ = nullptr;
};

}  // namespace engine
