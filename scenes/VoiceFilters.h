#pragma once

#include "scenes/SoundModes.h"

#include <string>
#include <vector>

using obs_source_t = struct obs_source;

// The microphone's filters of a sound mode, libobs's own (obs-filters) and the program's reverb:
// - noise suppression ("麦克风降噪"): takes out steady noise (fans, hum, hiss) and keeps the voice;
// - the speech chain ("人声优化"): a noise gate that closes between words, a little gain, a
//   compressor that evens loud and soft speech, and a limiter that keeps peaks below full scale;
// - the singing chain: a gentle compressor, the reverb and a limiter; no gate, which would cut a
//   song's soft ends and its reverb.

// The names of the source's filters, in the order they run.
std::vector<std::string> FilterNames(obs_source_t *source);

// Puts the chosen filters on the source (and takes the others off); its other filters stay.
void ApplyVoiceFilters(obs_source_t *microphone, const SoundChoice &choice);

// The same on the microphone's output channel, whatever device it captures.
void ApplyMicrophoneFilters(const SoundChoice &choice);
