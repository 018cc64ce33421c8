#pragma once

#include <string>
#include <vector>

// Starting and stopping libobs on X11 with EGL.

// Selects the X11 EGL platform on the given display, then obs_startup with the locale "zh-CN" and
// the plugins' configuration folder (made when missing), then the locale "chs".
bool StartObs(void *x11Display, const std::string &moduleConfigFolder);

// Modules built for another frontend that must never be loaded into this process.
bool IsDeniedModule(const std::string &name);

// Loads every plugin module found except the denied ones, logs them and finishes loading.
void LoadPluginModules();

// Names of the loaded modules ("obs-x264", "linux-capture", ...).
std::vector<std::string> LoadedModuleNames();

// Empties the output channels and shuts libobs down. Every display, output, encoder, scene and
// source the program holds must be released before.
void ShutdownObs();
