#pragma once

// The program's source of one application's sound ("应用音频"): its ApplicationKey names the
// application as the sound server lists it (platform::ListSoundApplications), and the source
// plays that application's sound alone, whenever and as often as it plays.
constexpr const char *ApplicationAudioSourceId = "VeskLive.ApplicationAudio";
constexpr const char *ApplicationKey = "application";

// Registers the kind with libobs; call once after libobs has started.
void RegisterApplicationAudioSource();
