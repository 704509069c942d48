/*
 * Plays sound effects and one music track through SDL_mixer from a single shared object. Init
 * settles whether a device is open, and the playing calls test that flag, so callers need no
 * separate path for silent runs. Volumes, mutes and the track name are kept even without a device.
 * Loaded effects stay cached by key until ClearCache, and Shutdown resets the state so that Init
 * can run again.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <unordered_map>

#include "engine/res/Resources.h"
#include "engine/util/Log.h"

namespace engine {

struct Audio::Cache {
    std::unordered_map<std::string, Mix_Chunk*> chunks;  // nullptr: missing or undecodable, already reported
};

Audio& Audio::Instance() {
    static Audio a;
    return a;
}

Audio::Cache& Audio::Sounds() {
    if (!cache_) cache_ = new Cache;
    return *cache_;
}

void Audio::Init(bool silent) {
    if (initDone_) return;
    // Set before any early return, so a silent or failed start is not tried again until Shutdown
    // clears the flag.
    initDone_ = true;
    if (silent) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogError(std::string("no audio: ") + SDL_GetError() + "; the game runs silent");
        return;
    }
    audioSubsystem_ = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogError(std::string("no audio device: ") + Mix_GetError() + "; the game runs silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioSubsystem_ = false;
        return;
    }
    Mix_AllocateChannels(24);
    device_ = true;
    // Must follow device_ = true, since it returns early without a device. It applies a volume or
    // mute chosen before Init.
    ApplyMusicVolume();
}

void Audio::Shutdown() {
    // Music and chunks are freed while the mixer is still open; closing it first would leave them
    // to be freed too late.
    StopMusic();
    ClearCache();
    if (device_) {
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = audioSubsystem_ = false;
    initDone_ = false;
}

void Audio::PlaySound(std::string_view key, float volume) {
    if (soundMuted_) return;
    float v = std::clamp(volume, 0.0f, 1.0f) * soundVolume_;
    // Called before the device test, so silent runs report sounds too; muted sounds are not
    // reported.
    if (listener_) listener_(key, v);
    if (!device_) return;
    Cache& c = Sounds();
    auto it = c.chunks.find(std::string(key));
    if (it == c.chunks.end()) {
        Mix_Chunk* chunk = nullptr;
        if (auto path = Resources::SoundPath(key)) {
            chunk = Mix_LoadWAV(path->string().c_str());
            if (!chunk) LogError("sound \"" + std::string(key) + "\" could not be decoded: " + Mix_GetError());
        }  // a missing key is logged by Resources
        // A failed load is stored as nullptr, so the key is not looked up or logged again until
        // the cache is cleared.
        it = c.chunks.emplace(std::string(key), chunk).first;
    }
    if (!it->second) return;
    int ch = Mix_PlayChannel(-1, it->second, 0);
    // The channel is known only after playing, as -1 lets SDL_mixer pick a free one; when none is
    // free the sound is dropped. Adding 0.5 rounds: 0.7 * 128 is 89.6 and becomes 90.
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
}

void Audio::PlayMusic(std::string_view key, bool loop) {
    StopMusic();
    // Set before loading, so CurrentMusic names the requested track even when nothing can be
    // heard.
    music_ = std::string(key);
    if (!device_) return;
    auto path = Resources::SoundPath(key);
    if (!path) return;  // logged by Resources
    Mix_Music* m = Mix_LoadMUS(path->string().c_str());
    if (!m) {
        LogError("music \"" + music_ + "\" could not be decoded: " + Mix_GetError());
        return;
    }
    musicHandle_ = m;
    ApplyMusicVolume();
    Mix_PlayMusic(m, loop ? -1 : 1);
}

void Audio::StopMusic() {
    // Cleared ahead of the handle test because a silent run has a name but no handle.
    music_.clear();
    if (!musicHandle_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(static_cast<Mix_Music*>(musicHandle_));
    musicHandle_ = nullptr;
}

void Audio::SetSoundVolume(float v) { soundVolume_ = std::clamp(v, 0.0f, 1.0f); }

void Audio::SetMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    ApplyMusicVolume();
}

void Audio::SetMusicMuted(bool m) {
    musicMuted_ = m;
    ApplyMusicVolume();
}

void Audio::ApplyMusicVolume() {
    if (!device_) return;
    Mix_VolumeMusic(musicMuted_ ? 0 : static_cast<int>(musicVolume_ * MIX_MAX_VOLUME + 0.5f));
}

void Audio::ClearCache() {
    if (!cache_) return;
    for (auto& [k, c] : cache_->chunks)
        if (c) Mix_FreeChunk(c);
    cache_->chunks.clear();
}

}  // namespace engine
