#pragma once

#include "media/StreamingConfiguration.h"

#include <string>

// libobs as the program runs it: the log handler, X11 EGL on Qt's display, video from the
// stored preset in its orientation, 48 kHz stereo audio, the plugin modules, and the desktop-audio and microphone
// captures on channels 1 and 2. Call after the QApplication exists.
bool StartMediaPipeline(const std::string &pluginConfigFolder, int presetIndex, const std::string &desktopAudioDevice,
                        const std::string &microphoneDevice,
                        CanvasOrientation orientation = CanvasOrientation::Landscape);
