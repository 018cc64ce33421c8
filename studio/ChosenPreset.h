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

// 横竖同播's second picture stands the other way: its orientation, and the mark its file and the
// status bar carry.
inline CanvasOrientation SecondShapeOrientation(const PreferenceValues &preferences)
{
    return preferences.PortraitCanvas ? CanvasOrientation::Landscape : CanvasOrientation::Portrait;
}

inline const char *SecondShapeMark(const PreferenceValues &preferences)
{
    return SecondShapeOrientation(preferences) == CanvasOrientation::Portrait ? "竖屏" : "横屏";
}
