#pragma once

// The program's reverb, a libobs audio filter that hosts Dragonfly Room Reverb (an LV2 plugin,
// Debian's dragonfly-reverb-lv2): a natural small to middle-sized room that keeps the dry voice
// at its level. Its one setting, ReverbAmountKey (0 … 100), sets the room's tail. Without the
// plugin the filter passes the sound as it comes.
constexpr const char *ReverbFilterId = "VeskLive.ReverbFilter";
constexpr const char *ReverbAmountKey = "amount";
constexpr const char *ReverbPluginUri = "urn:dragonfly:room";
constexpr const char *ReverbPluginPackage = "dragonfly-reverb-lv2";

// Registers the kind with libobs; call once after libobs has started.
void RegisterReverbFilter();

// Whether the plugin is installed; looked up once per process.
bool ReverbPluginInstalled();
