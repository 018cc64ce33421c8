#pragma once

#include <string>
#include <vector>

// What the microphone's sound goes through, chosen on the sound page as one of three modes:
// - 说话 (speech): noise suppression ("麦克风降噪") and the speech chain ("人声优化"), each as ticked;
//   a denoiser takes a held note for noise, so this mode is for talking;
// - 唱歌 (singing and instruments): no gate and no suppression, a gentle compressor, the reverb
//   when ticked and a limiter;
// - 原声 (the sound as it comes): nothing on the microphone. A new install starts here: it never
//   cuts a note nor colours a voice, and the streamer chooses the other modes for what they add.
enum class SoundMode { Speech, Singing, Natural };

// The stored names ("speech", "singing", "natural"); an unknown name reads as 原声.
std::string SoundModeName(SoundMode mode);
SoundMode SoundModeFromName(const std::string &name);

struct SoundChoice {
    SoundMode mode = SoundMode::Natural;
    bool noiseSuppression = false; // 说话 only
    bool voiceChain = false;       // 说话 only
    bool reverb = false;           // 唱歌 only
    int reverbAmount = 40;         // 0 (a dry small room) … 100 (a large wet one)
};

// The microphone's filters of a choice, by their names on the source, in the order they run.
namespace MicrophoneFilterNames {
constexpr const char *NoiseSuppression = "VeskLive.NoiseSuppression";
constexpr const char *NoiseGate = "VeskLive.NoiseGate";
constexpr const char *Gain = "VeskLive.Gain";
constexpr const char *Compressor = "VeskLive.Compressor";
constexpr const char *Limiter = "VeskLive.Limiter";
constexpr const char *SingingCompressor = "VeskLive.SingingCompressor";
constexpr const char *Reverb = "VeskLive.Reverb";
constexpr const char *SingingLimiter = "VeskLive.SingingLimiter";
} // namespace MicrophoneFilterNames
std::vector<std::string> MicrophoneFilters(const SoundChoice &choice);
// Every name MicrophoneFilters can give, so that a change takes the ones no longer chosen off.
std::vector<std::string> AllMicrophoneFilters();
