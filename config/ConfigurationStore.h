#pragma once

#include "config/PreferenceValues.h"

#include <cstdint>
#include <string>

// Where the store finds its files. Load() takes the executable's folder, the user's key folder, the
// user's Videos folder and the UserData folder (beside the executable, or in the user's config folder
// for an installed program); tests hand in folders of their own. An empty userDataFolder means
// "<programFolder>/UserData".
struct ConfigurationPaths {
    std::string programFolder;
    std::string keyFolder;
    std::string videosFolder;
    std::string userDataFolder = {};
};

// The one configuration record of the process: the login token and the preferences (the settings
// window's, PreferenceValues, and the window's place and the audio sliders),
// read once at start-up from UserData/Credential and UserData/Preference and written back whole.
// UserData is the folder UserDataFolder names.
class ConfigurationStore : public PreferenceValues {
public:
    // The single store. Waits while a load or save runs; fields are then read and written directly
    // on the GUI thread.
    static ConfigurationStore &Instance();

    // The folders of this program on this machine.
    static ConfigurationPaths DefaultPaths();
    static std::string UserDataFolderOf(const ConfigurationPaths &paths);
    static void Load();
    static void Load(const ConfigurationPaths &paths);
    // False when a document could not be written (a read-only folder, a full disk).
    static bool Save();

    std::string ProgramFolder;
    std::string UserDataFolder;
    std::string Token;
    bool EnableDirectExiting = false;
    // The main window's place, size and state (Qt's saved geometry, base64); empty: centred.
    std::string MainWindowGeometry;
    // The audio controls: the sliders' positions (0 silent … 100 at 0 dB) and the mute buttons.
    int32_t MicrophoneVolume = 100;
    bool MicrophoneMuted = false;
    int32_t ProgrammeVolume = 100;
    bool ProgrammeMuted = false;
    // 导播模式 (switched in the main window) and the scenes on air and being prepared, 0 … 2.
    bool EnableStudioMode = false;
    int32_t ProgrammeScene = 0;
    int32_t PreparedScene = 0;

    // Set by a load that found UserData/Preference unreadable (a damaged line, a duplicated key, no
    // regular file): where the file was kept aside byte for byte ("Preference.unreadable", then
    // "-2" …). The settings of its lines that still read were kept, the rest are defaults.
    std::string PreferenceKeptAside;
    // Set by a load: whether the program may write in UserData (a read-only folder or file system
    // keeps nothing the streamer does).
    bool UserDataWritable = true;
    // Set by every save: whether its documents were all written.
    bool LastSaveFailed = false;

private:
    ConfigurationStore() = default;
    static ConfigurationStore &Record();
    friend std::string NewAssetStoragePath();

    std::string keyFolder;
    bool keepPreferenceFile = false; // a damaged document that could not be kept aside
};

// A fresh path "<UserDataFolder>/AssetStorage/{guid}" for a PNG image the program renders.
std::string NewAssetStoragePath();
