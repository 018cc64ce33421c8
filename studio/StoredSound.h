#pragma once

#include "config/PreferenceValues.h"
#include "scenes/SoundModes.h"

class SceneModel;

// The microphone's sound as the settings choose it.
SoundChoice SoundChoiceOf(const PreferenceValues &preferences);

// The stored sound on the sources: the microphone's volume, mute, filters and 耳返, and the
// programme's volume and mute on every sound of the scenes. A device chosen anew, or the sound
// server back, is a new capture that takes them again.
void ApplyStoredSound(const SceneModel &scenes);
// The programme's part only: items that came (added, restored, brought back by undo).
void ApplyStoredProgrammeSound(const SceneModel &scenes);
