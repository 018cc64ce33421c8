#pragma once

using obs_source_t = struct obs_source;

// The microphone's voice filters, libobs's own (obs-filters), in this order:
// - noise suppression ("麦克风降噪"): takes out steady noise (fans, hum, hiss) and keeps the voice;
// - the voice chain ("人声优化"): a noise gate that closes between words, a little gain, a
//   compressor that evens loud and soft speech, and a limiter that keeps peaks below full scale.
struct VoiceFilterChoice {
    bool noiseSuppression = false;
    bool voiceChain = false;
};

// Puts the chosen filters on the source (and takes the others off); its other filters stay.
void ApplyVoiceFilters(obs_source_t *microphone, VoiceFilterChoice choice);

// The same on the microphone's output channel, whatever device it captures.
void ApplyMicrophoneFilters(VoiceFilterChoice choice);
