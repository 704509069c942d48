// Sound through SDL_mixer: silent without a device, and really mixed when there is one.
#include <SDL.h>

#include <fstream>
#include <iterator>

#include "PlatformFixtures.h"
#include "engine/audio/Audio.h"

using namespace engine;
using namespace platformtest;

namespace {

// A 16-bit mono PCM WAV of a loud square wave.
std::string SquareWav(double seconds) {
    // For 0.3 s this makes 6615 samples, which is 13230 bytes of sound data.
    const int rate = 22050, n = static_cast<int>(rate * seconds);
    // WAV stores numbers with the low byte first, so the bytes are pushed in that order whatever
    // the machine uses.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v & 255));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus two bytes per sample.
    u32(w, 36 + n * 2);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);
    u16(w, 1);
    u32(w, rate);
    // Bytes per second: one channel of two bytes at 22050 Hz is 44100.
    u32(w, rate * 2);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, n * 2);
    // The sign flips every 25 samples, so a period is 50 samples, or 441 Hz. The cast keeps the
    // two's complement bits of the negative value.
    for (int i = 0; i < n; ++i) u16(w, static_cast<uint16_t>((i / 25) % 2 ? 20000 : -20000));
    return w;
}

class AudioTest : public ::testing::Test {
protected:
    // Audio is one shared instance, so its device, mute flag and volume are reset here in case an
    // earlier test changed them.
    void SetUp() override {
        dir_.Write("Audios/beep.wav", SquareWav(0.3));
        Resources::SetRoot(dir_.Path());
        Resources::ClearCache();
        Audio::Instance().Shutdown();
        Audio::Instance().SetSoundMuted(false);
        Audio::Instance().SetSoundVolume(1);
    }
    void TearDown() override {
        // The listener may refer to locals of the finished test, so it is removed before anything
        // else is done with the audio.
        Audio::Instance().SetSoundListener(nullptr);
        Audio::Instance().Shutdown();
        Audio::Instance().SetSoundMuted(false);
        Resources::SetRoot({});
        if (savedDriver_) setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
    // Call this before Init, since SDL looks at the variable when audio is opened. The old value
    // is kept for TearDown to put back.
    void UseDriver(const char* name) {
        if (const char* d = getenv("SDL_AUDIODRIVER")) savedDriver_ = d;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    std::optional<std::string> savedDriver_;
    TempDir dir_{"audio"};
};

TEST_F(AudioTest, SilentBackendStillReportsWhatWouldPlay) {
    std::vector<std::pair<std::string, float>> heard;
    Audio& a = Audio::Instance();
    a.SetSoundListener([&](std::string_view k, float v) { heard.emplace_back(k, v); });
    a.Init(true);
    EXPECT_FALSE(a.HasDevice());
    a.SetSoundVolume(0.5f);
    a.PlaySound("Audios/beep", 0.8f);
    a.SetSoundMuted(true);
    a.PlaySound("Audios/beep");
    a.SetSoundMuted(false);
    a.PlaySound("Audios/missing");  // no device: nothing is loaded, nothing fails
    a.PlayMusic("Audios/beep");
    EXPECT_EQ(a.CurrentMusic(), "Audios/beep");
    a.StopMusic();
    EXPECT_EQ(a.CurrentMusic(), "");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, "Audios/beep");
    // The listener hears the final volume, 0.5 for all sounds times 0.8 for this one. Of the three
    // sounds played the muted one is not reported, and neither is the music.
    EXPECT_FLOAT_EQ(heard[0].second, 0.4f);
    EXPECT_EQ(heard[1].first, "Audios/missing");
}

TEST_F(AudioTest, NoAudioDeviceIsLoggedOnceAndTheGameGoesOn) {
    UseDriver("no_such_audio_driver");
    LogCapture log;
    Audio& a = Audio::Instance();
    a.Init(false);
    // The second call must not log the missing device again.
    a.Init(false);
    EXPECT_FALSE(a.HasDevice());
    EXPECT_EQ(log.ErrorsWith("no audio"), 1);
    a.PlaySound("Audios/beep");
    a.PlayMusic("Audios/beep", true);
    a.SetMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(a.MusicVolume(), 0.3f);
}

TEST_F(AudioTest, MissingSoundsAreLoggedByNameOnceAndSkipped) {
    // The dummy driver opens a device without a sound card, so here the files really are looked
    // up.
    UseDriver("dummy");
    LogCapture log;
    Audio& a = Audio::Instance();
    a.Init(false);
    ASSERT_TRUE(a.HasDevice());
    a.PlaySound("Audios/nothing_here");
    a.PlaySound("Audios/nothing_here");
    a.PlaySound("Audios/beep");
    a.PlayMusic("Audios/no_music");
    EXPECT_EQ(log.ErrorsWith("Audios/nothing_here"), 1);
    EXPECT_EQ(log.ErrorsWith("Audios/no_music"), 1);
}

// The disk driver writes the mix to a file: a sound played must leave samples there, a muted one must not.
TEST_F(AudioTest, PlayedSoundIsMixedIntoTheOutput) {
    UseDriver("disk");
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "audible");
        fs::path out = dir_.Path() / (muted ? "muted.raw" : "mix.raw");
        // Set before Init, because SDL reads the file name when it opens the disk device.
        setenv("SDL_DISKAUDIOFILE", out.string().c_str(), 1);
        Audio& a = Audio::Instance();
        a.Init(false);
        ASSERT_TRUE(a.HasDevice());
        a.SetSoundMuted(muted);
        a.PlaySound("Audios/beep");
        // Longer than the 0.3 s beep, so there is time to mix the whole sound.
        SDL_Delay(500);
        // Closes the device, and with it the output file, before the file is read.
        a.Shutdown();
        std::ifstream in(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Silence is written as samples too, so the muted run also has to fill its file. Otherwise
        // an empty file would pass as silent.
        ASSERT_GT(bytes.size(), 1000u);
        size_t loud = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Joins two bytes, low one first, into a signed sample. Without the unsigned casts a
            // negative low byte would overwrite the high one.
            int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
            // A quarter of the wave's height of 20000, so the beep counts clearly and silence does
            // not.
            loud += std::abs(s) > 5000;
        }
        if (muted)
            EXPECT_EQ(loud, 0u);
        else
            EXPECT_GT(loud, 1000u);
    }
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
