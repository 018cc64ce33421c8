#pragma once

#include <string>
#include <vector>

// Starting and stopping libobs with EGL on X11 or Wayland.

// Selects EGL on the display Qt runs on (X11's Display * or Wayland's wl_display *), then
// obs_startup with the locale "zh-CN" (the modules' Chinese texts) and the plugins' configuration
// folder (made when missing).
bool StartObs(bool wayland, void *display, const std::string &moduleConfigFolder);

// Whether the program uses the module (by its name, "obs-x264"): only those are ever loaded.
bool IsAllowedModule(const std::string &name);

// Loads the allowed plugin modules found in libobs's installed module folders (on X11 without the
// PipeWire capture, which only a Wayland session uses), logs them and finishes loading.
void LoadPluginModules();

// Names of the loaded modules ("obs-x264", "linux-capture", ...).
std::vector<std::string> LoadedModuleNames();

// Empties the output channels and shuts libobs down. Every display, output, encoder, scene and
// source the program holds must be released before.
void ShutdownObs();
