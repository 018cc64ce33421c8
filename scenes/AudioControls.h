#pragma once

class SceneModel;

// The microphone controls act on the capture on channel 2; the volume controls on every
// audio-capable source of the three root scenes and on the desktop audio (channel 1).
void SetMicrophoneVolume(float volume);
void SetMicrophoneMuted(bool muted);
void SetProgrammeVolume(const SceneModel &scenes, float volume);
void SetProgrammeMuted(const SceneModel &scenes, bool muted);
