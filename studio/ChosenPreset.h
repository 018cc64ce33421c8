#pragma once

#include "config/PreferenceValues.h"
#include "media/StreamingConfiguration.h"

// The canvas the preferences choose: the quality, stood upright where 竖屏 is on.
inline CanvasOrientation ChosenOrientation(const PreferenceValues &preferences)
{
    return preferences.PortraitCanvas ? CanvasOrientation::Portrait : CanvasOrientation::Landscape;
}

inline const StreamingConfiguration &ChosenPreset(const PreferenceValues &preferences)
{
    return StreamingConfigurationAt(preferences.StreamingConfigurationIndex, ChosenOrientation(preferences));
}
