/*
 * Keeps the process's one settings record and moves it between memory and two TOML documents,
 * Credential for the login token and Preference for the rows of the Preferences table. Load()
 * settles the folders, reads the token, then the preferences, fills gaps with defaults and last
 * adjusts values that depend on others or have a range. Save() writes both documents from the
 * fields. The table drives both directions, so key, field and default are stated once. Load() has
 * to run before Save(): it sets the folders and the flag that forbids writing over a damaged
 * document.
 */
#include "config/ConfigurationStore.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/ExecutableFolder.h"
#include "platform/Guid.h"
#include "platform/TokenProtection.h"
#include "platform/UserDataFolder.h"
#include "platform/VideosFolder.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <toml.hpp>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// Not recursive. Load() and Save() hold it for their whole run and therefore reach the store
// through Record(); calling Instance() from inside them would lock it twice on one thread.
std::mutex storeMutex;

using Member = std::variant<bool ConfigurationStore::*, int32_t ConfigurationStore::*, uint8_t ConfigurationStore::*,
                            uint32_t ConfigurationStore::*, std::string ConfigurationStore::*>;
using Value = std::variant<bool, int64_t, std::string>;

// The fallback also fixes which TOML type the key accepts, so its alternative has to suit the
// member: bool for bool, string for string, int64_t for the three integer widths. A row that mixes
// them compiles, but std::get in Assign() throws when it is loaded.
struct Preference {
    const char *key;
    Member member;
    Value fallback; // the default; RecordingPath's is the Videos folder, filled in at load
};

// A field without a row is neither loaded nor saved. Changing a key's text makes the value stored
// under the old key unread, and the next save drops it. After a load these fallbacks count, not
// the initialisers in the headers: StreamingConfigurationIndex starts as 0 there but loads as 1
// when the key is absent.
const Preference Preferences[] = {
    {"EnableExitNotice", &ConfigurationStore::EnableExitNotice, true},
    {"EnableDirectExiting", &ConfigurationStore::EnableDirectExiting, false},
    {"EnableStopStreamingNotice", &ConfigurationStore::EnableStopStreamingNotice, true},
    {"StreamingConfigurationIndex", &ConfigurationStore::StreamingConfigurationIndex, int64_t{1}},
    {"PortraitCanvas", &ConfigurationStore::PortraitCanvas, false},
    {"ShowPhoneGuides", &ConfigurationStore::ShowPhoneGuides, true},
    {"EnableDualOrientation", &ConfigurationStore::EnableDualOrientation, false},
    {"AudioInputDevice", &ConfigurationStore::AudioInputDevice, std::string("default")},
    {"AudioOutputDevice", &ConfigurationStore::AudioOutputDevice, std::string("default")},
    {"MicrophoneHotkey", &ConfigurationStore::MicrophoneHotkey, std::string("F8")},
    {"StreamingHotkey", &ConfigurationStore::StreamingHotkey, std::string("F9")},
    {"DanmukuAssistantHotkey", &ConfigurationStore::DanmukuAssistantHotkey, std::string("F10")},
    {"EnableHotkeys", &ConfigurationStore::EnableHotkeys, true},
    {"EnableAutomaticRecording", &ConfigurationStore::EnableAutomaticRecording, true},
    {"RecordingPath", &ConfigurationStore::RecordingPath, std::string()},
    {"ShowMouseCursor", &ConfigurationStore::ShowMouseCursor, true},
    {"EnableWatermark", &ConfigurationStore::EnableWatermark, false},
    {"WatermarkPosition", &ConfigurationStore::WatermarkPosition, int64_t{1}},
    {"EnableHardwareVideoDecoding", &ConfigurationStore::EnableHardwareVideoDecoding, false},
    {"EnableVideoInformation", &ConfigurationStore::EnableVideoInformation, true},
    {"VideoInformationFontSize", &ConfigurationStore::VideoInformationFontSize, int64_t{4}},
    {"VideoInformationColor", &ConfigurationStore::VideoInformationColor, int64_t{0xFF0000}},
    {"MainWindowGeometry", &ConfigurationStore::MainWindowGeometry, std::string()},
    {"MicrophoneVolume", &ConfigurationStore::MicrophoneVolume, int64_t{100}},
    {"MicrophoneMuted", &ConfigurationStore::MicrophoneMuted, false},
    {"ProgrammeVolume", &ConfigurationStore::ProgrammeVolume, int64_t{100}},
    {"ProgrammeMuted", &ConfigurationStore::ProgrammeMuted, false},
    // Most streamers talk beside a fan or a computer: noise suppression is on unless turned off.
    {"EnableNoiseSuppression", &ConfigurationStore::EnableNoiseSuppression, true},
    {"EnableVoiceChain", &ConfigurationStore::EnableVoiceChain, false},
    {"SoundMode", &ConfigurationStore::SoundMode, std::string("natural")},
    {"EnableReverb", &ConfigurationStore::EnableReverb, true},
    {"ReverbAmount", &ConfigurationStore::ReverbAmount, int64_t{40}},
    {"EnableMonitoring", &ConfigurationStore::EnableMonitoring, false},
    {"MonitoringDevice", &ConfigurationStore::MonitoringDevice, std::string("default")},
    {"MonitoringHotkey", &ConfigurationStore::MonitoringHotkey, std::string("F7")},
    {"EnableDynamicBitrate", &ConfigurationStore::EnableDynamicBitrate, true},
    {"SceneTransition", &ConfigurationStore::SceneTransition, std::string("fade")},
    {"TransitionDurationMs", &ConfigurationStore::TransitionDurationMs, int64_t{300}},
    {"EnableHighlightReplay", &ConfigurationStore::EnableHighlightReplay, true},
    {"HighlightReplaySeconds", &ConfigurationStore::HighlightReplaySeconds, int64_t{60}},
    {"HighlightHotkey", &ConfigurationStore::HighlightHotkey, std::string("F6")},
    {"Scene1Hotkey", &ConfigurationStore::Scene1Hotkey, std::string()},
    {"Scene2Hotkey", &ConfigurationStore::Scene2Hotkey, std::string()},
    {"Scene3Hotkey", &ConfigurationStore::Scene3Hotkey, std::string()},
    {"TakeHotkey", &ConfigurationStore::TakeHotkey, std::string()},
    {"EnableStudioMode", &ConfigurationStore::EnableStudioMode, false},
    {"ProgrammeScene", &ConfigurationStore::ProgrammeScene, int64_t{0}},
    {"PreparedScene", &ConfigurationStore::PreparedScene, int64_t{0}},
    {"VideoEncoder", &ConfigurationStore::VideoEncoder, std::string("auto")},
};

constexpr int32_t PresetCount = 4;
// Replaces an index outside 0 to 3, such as -1 or 4; it equals the table's fallback for
// StreamingConfigurationIndex, so a bad index and an absent one end alike.
constexpr int32_t DefaultPresetIndex = 1;

// Stores a value in the field, narrowing integers to the field's width by keeping the low bits.
void Assign(ConfigurationStore &store, const Member &member, const Value &value)
{
    // The visitor is instantiated once for each pointer type in Member, and if constexpr keeps
    // only the branch that compiles for that field's type.
    std::visit(
        [&](auto field) {
            using FieldType = std::remove_reference_t<decltype(store.*field)>;
            if constexpr (std::is_same_v<FieldType, bool>) {
                store.*field = std::get<bool>(value);
            } else if constexpr (std::is_same_v<FieldType, std::string>) {
                store.*field = std::get<std::string>(value);
            } else {
                // WatermarkPosition is a uint8_t, so a stored 300 becomes 300 - 256 = 44. Limits
                // on the value itself are applied later, in Load().
                store.*field = static_cast<FieldType>(std::get<int64_t>(value));
            }
        },
        member);
}

// The key's value when it is present with the right TOML type; nothing otherwise.
std::optional<Value> ReadPreference(const toml::value *table, const Preference &preference)
{
    // Null means the document has no [GlobalSettings] table; the caller then uses the fallback.
    if (table == nullptr) {
        return std::nullopt;
    }
    const auto &entries = table->as_table();
    const auto found = entries.find(preference.key);
    if (found == entries.end()) {
        return std::nullopt;
    }
    const toml::value &value = found->second;
    // Types are not converted. "EnableWatermark = 1" is an integer where a boolean is expected, so
    // it counts as absent and the default false applies.
    if (std::holds_alternative<bool>(preference.fallback) && value.is_boolean()) {
        return Value(value.as_boolean());
    }
    if (std::holds_alternative<int64_t>(preference.fallback) && value.is_integer()) {
        return Value(static_cast<int64_t>(value.as_integer()));
    }
    if (std::holds_alternative<std::string>(preference.fallback) && value.is_string()) {
        return Value(toml::get<std::string>(value));
    }
    return std::nullopt;
}

// The inverse of Assign(): the three integer widths are widened to TOML's single 64-bit integer,
// so VideoInformationColor 0xFF0000 is written as 16711680 and narrows back to the same value on
// the next load.
toml::value ToToml(const ConfigurationStore &store, const Member &member)
{
    return std::visit(
        [&](auto field) -> toml::value {
            // This is a reference to const, so the type needs remove_cvref_t before it is
            // compared. Without that a bool would miss its branch and be written as an integer,
            // which ReadPreference() rejects for a bool row.
            const auto &value = store.*field;
            using FieldType = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<FieldType, bool> || std::is_same_v<FieldType, std::string>) {
                return toml::value(value);
            } else {
                return toml::value(static_cast<std::int64_t>(value));
            }
        },
        member);
}

// Parses a document; nothing when the text is not valid TOML.
std::optional<toml::value> TryParseDocument(const std::string &text)
{
    // toml::parse reports a syntax error by throwing; the exception stops here so that callers
    // only have to test for a value. "document" is just the name the parser uses in its messages.
    try {
        std::istringstream stream(text);
        return toml::parse(stream, "document");
    } catch (...) {
        return std::nullopt;
    }
}

// Parses a document; text that is not valid TOML is an empty document.
toml::value ParseDocument(const std::string &text)
{
    return TryParseDocument(text).value_or(toml::value(toml::table{}));
}

// The settings of a damaged preferences document that still read: each "key = value" line of the
// [GlobalSettings] table on its own, a later line over an earlier one (so a duplicated key keeps its
// last value); a line that does not parse is left out.
toml::value SalvageSettings(const std::string &text)
{
    toml::table settings;
    std::istringstream lines(text);
    bool inSettings = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        // A line whose first non-blank character is '[' counts as a table header and opens or
        // closes the section, so the lines after another table's header are not mixed into the
        // settings.
        if (start != std::string::npos && line[start] == '[') {
            // Trimming the end lets a header in a file with CRLF line ends match. For "
            // [GlobalSettings]\r" start is 2 and end is 17, so 16 characters are compared.
            const size_t end = line.find_last_not_of(" \t\r");
            inSettings = line.substr(start, end + 1 - start) == "[GlobalSettings]";
            continue;
        }
        if (!inSettings || line.find('=') == std::string::npos) {
            continue; // another table's, a comment, an empty line
        }
        // Parsing the line as a document of its own keeps a fault in one line from costing the
        // others. A value that spans several lines cannot be recovered this way.
        const std::optional<toml::value> one = TryParseDocument(line);
        if (one && one->is_table()) {
            for (const auto &[key, value] : one->as_table()) {
                settings[key] = value;
            }
        }
    }
    // Wrapped in the same table name as an intact document, so Load() needs no separate path for
    // salvaged settings.
    toml::table document;
    document["GlobalSettings"] = toml::value(settings);
    return toml::value(document);
}

std::string Serialise(const toml::value &document)
{
    std::ostringstream stream;
    stream << document;
    return stream.str();
}

// Creates one level only, so the parent has to exist: Load() makes UserData before AssetStorage. A
// failed mkdir is not reported here; Load() tests afterwards whether UserData can be written.
void MakeFolder(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        mkdir(path.c_str(), 0755);
    }
}

} // namespace

// Takes no lock, for callers that already hold storeMutex. The language guarantees that the static
// is initialised once, even when threads arrive together.
ConfigurationStore &ConfigurationStore::Record()
{
    // Never destroyed, so it stays valid for code that runs during process exit.
    static ConfigurationStore *store = new ConfigurationStore;
    return *store;
}

// The lock ends with the return, so it makes the caller wait for a running load or save but does
// not guard the fields reached through the reference.
ConfigurationStore &ConfigurationStore::Instance()
{
    std::lock_guard lock(storeMutex);
    return Record();
}

ConfigurationPaths ConfigurationStore::DefaultPaths()
{
    const std::string programFolder = platform::ExecutableFolder();
    // The order is that of ConfigurationPaths' members. All four are strings, so two swapped
    // entries would still compile.
    return {programFolder, platform::TokenProtector::DefaultKeyFolder(), platform::VideosFolder(),
            platform::UserDataFolder(programFolder)};
}

// Works from its argument alone, so it gives the right answer before any load. With programFolder
// "/opt/app" and no userDataFolder the result is "/opt/app/UserData".
std::string ConfigurationStore::UserDataFolderOf(const ConfigurationPaths &paths)
{
    return paths.userDataFolder.empty() ? paths.programFolder + "/UserData" : paths.userDataFolder;
}

void ConfigurationStore::Load()
{
    Load(DefaultPaths());
}

// A repeated call starts over: folders, token, preferences and the kept-aside state are all set
// again, so unsaved changes to them are lost.
void ConfigurationStore::Load(const ConfigurationPaths &paths)
{
    std::lock_guard lock(storeMutex);
    ConfigurationStore &store = Record();

    store.ProgramFolder = paths.programFolder;
    store.keyFolder = paths.keyFolder;
    if (chdir(store.ProgramFolder.c_str()) != 0) {
        // Paths below are absolute; a folder we cannot enter only affects relative paths elsewhere.
    }
    store.UserDataFolder = UserDataFolderOf(paths);
    const std::string &userData = store.UserDataFolder;
    // The folder beside the executable is made with ordinary permissions; a folder anywhere else
    // goes through MakePrivateFolder().
    if (userData == store.ProgramFolder + "/UserData") {
        MakeFolder(userData);
    } else if (!platform::MakePrivateFolder(userData)) {
        platform::WriteDebugLine("the folder for the program's data could not be created: " + userData);
    }
    MakeFolder(userData + "/AssetStorage");
    // Creating or renaming a file in a folder needs both write and search permission on it, hence
    // the two flags.
    store.UserDataWritable = access(userData.c_str(), W_OK | X_OK) == 0;
    if (!store.UserDataWritable) {
        platform::WriteDebugLine("the folder for the program's data cannot be written: " + userData);
    }
    platform::RemoveLeftoverTemporaryFiles(userData + "/Credential");
    platform::RemoveLeftoverTemporaryFiles(userData + "/Preference");

    const toml::value credential = ParseDocument(platform::ReadWholeFile(userData + "/Credential"));
    // Cleared first, so a document that does not parse, or whose Token is absent or not a string,
    // cannot leave the token of an earlier load in place.
    store.Token.clear();
    if (credential.is_table()) {
        const auto &root = credential.as_table();
        const auto token = root.find("Token");
        if (token != root.end() && token->second.is_string()) {
            // The document holds the token in protected form. Save() protects it with the same
            // keyFolder, which is why that field is set before this point.
            store.Token = platform::TokenProtector(store.keyFolder).Unprotect(toml::get<std::string>(token->second));
        }
    }

    // A damaged document is kept aside as it is, and never overwritten without its copy.
    const std::string preferencePath = userData + "/Preference";
    // Read before the file may be moved aside, because the salvage below works from this text.
    const std::string preferenceText = platform::ReadWholeFile(preferencePath);
    std::optional<toml::value> parsed = TryParseDocument(preferenceText);
    store.PreferenceKeptAside.clear();
    store.keepPreferenceFile = false;
    struct stat preferenceFile {};
    const bool present = stat(preferencePath.c_str(), &preferenceFile) == 0;
    // A file that does not exist is no damage and simply gives defaults. The second test catches
    // something that is there but is not a regular file, such as a folder named Preference, which
    // yields no text and so might not show up as a parse error.
    if (present && (!parsed || (preferenceText.empty() && !S_ISREG(preferenceFile.st_mode)))) {
        store.PreferenceKeptAside = platform::MoveAside(preferencePath, "unreadable");
        if (store.PreferenceKeptAside.empty()) {
            // It cannot be moved: it is not written over either.
            store.keepPreferenceFile = true;
            platform::WriteDebugLine("the preferences document could not be read nor kept aside; it is left as it is");
        } else {
            platform::WriteDebugLine("the preferences document could not be read; it was kept as " +
                                     store.PreferenceKeptAside + ", and the settings that still read were kept");
        }
        parsed = SalvageSettings(preferenceText);
    }
    // After the block above, parsed can be empty only when stat found no file; the empty table
    // then gives every row its fallback.
    const toml::value preference = parsed.value_or(toml::value(toml::table{}));
    // Points into preference, which lives until the end of the function, so the pointer also stays
    // good for the stored() checks below.
    const toml::value *settings = nullptr;
    if (preference.is_table()) {
        const auto &root = preference.as_table();
        const auto found = root.find("GlobalSettings");
        if (found != root.end() && found->second.is_table()) {
            settings = &found->second;
        }
    }
    for (const Preference &entry : Preferences) {
        // Each row is assigned, present or not, so a key missing from the document goes back to
        // its default instead of keeping the value from before.
        Assign(store, entry.member, ReadPreference(settings, entry).value_or(entry.fallback));
    }
    // Settings saved before there were sound modes keep their filters: they are 说话's.
    const auto stored = [settings](const char *key) {
        // By now the fields no longer show whether a value was read or defaulted, so the document
        // itself is asked. A key with a value of the wrong type counts as stored.
        return settings != nullptr && settings->as_table().count(key) != 0;
    };
    // The table has just set "natural" for the missing key. A document with either filter key but
    // no SoundMode gets "speech" instead; a first start has neither key and stays "natural".
    if (!stored("SoundMode") && (stored("EnableNoiseSuppression") || stored("EnableVoiceChain"))) {
        store.SoundMode = "speech";
    }
    // 耳返's and 保存高光's keys came later: where an action before them already has one, the later
    // action starts without it.
    const struct {
        const char *key;
        std::string *hotkey;
    } laterKeys[] = {{"MonitoringHotkey", &store.MonitoringHotkey}, {"HighlightHotkey", &store.HighlightHotkey}};
    std::vector<const std::string *> taken{&store.MicrophoneHotkey, &store.StreamingHotkey,
                                           &store.DanmukuAssistantHotkey};
    for (const auto &later : laterKeys) {
        // With MicrophoneHotkey stored as "F7" and no MonitoringHotkey in the document, the
        // default "F7" of the latter is cleared. A hotkey that is stored is left alone, even if it
        // repeats another.
        if (!stored(later.key) &&
            std::any_of(taken.begin(), taken.end(), [&](const std::string *key) { return *key == *later.hotkey; })) {
            later.hotkey->clear();
        }
        // Added after its own check, so the next entry is compared with it too: a stored
        // MonitoringHotkey of "F6" clears HighlightHotkey's default "F6".
        taken.push_back(later.hotkey);
    }
    // The document can be edited by hand, so numbers are brought into range after reading: a
    // HighlightReplaySeconds of 600 becomes 120, and 5 becomes 15.
    store.ReverbAmount = std::clamp<int32_t>(store.ReverbAmount, 0, 100);
    store.HighlightReplaySeconds = std::clamp<int32_t>(store.HighlightReplaySeconds, 15, 120);
    store.TransitionDurationMs = std::clamp<int32_t>(store.TransitionDurationMs, 100, 5000);

    // Applies to a stored empty path as well as an absent one. The next save writes the folder
    // found here, so from then on it is a fixed path like one the user chose.
    if (store.RecordingPath.empty()) {
        store.RecordingPath = paths.videosFolder;
    }
    // The preset table has four qualities; any other index would read past them.
    if (store.StreamingConfigurationIndex < 0 || store.StreamingConfigurationIndex >= PresetCount) {
        store.StreamingConfigurationIndex = DefaultPresetIndex;
    }
}

// The two documents are written independently: a failure with the first does not stop the second,
// and the result covers both writes.
bool ConfigurationStore::Save()
{
    std::lock_guard lock(storeMutex);
    ConfigurationStore &store = Record();
    const std::string &userData = store.UserDataFolder;

    // A token that cannot be protected (no key folder) is neither written in the clear nor replaced
    // by an empty one, which would sign the streamer out at the next start: the document stays.
    bool saved = true;
    const std::string protectedToken = platform::TokenProtector(store.keyFolder).Protect(store.Token);
    // An empty result for a token that is not empty means protection failed. An empty token is
    // written whatever Protect() returned, so clearing it does replace the one on disk.
    if (store.Token.empty() || !protectedToken.empty()) {
        toml::table credential;
        credential["Token"] = protectedToken;
        // Readable by the owner alone, because it holds the token; the preferences below are
        // written with 0644.
        saved = platform::WriteFileAtomically(userData + "/Credential", Serialise(toml::value(credential)), 0600);
    } else {
        platform::WriteDebugLine("the login token could not be protected; UserData/Credential was left as it was");
    }

    // Tested after the credential is written, so the token is still saved. The flag holds until
    // another load clears it.
    if (store.keepPreferenceFile) {
        store.LastSaveFailed = true;
        return false; // a damaged document that could not be kept aside
    }
    // Built anew from the table and not merged with the file, so keys without a row disappear from
    // the document.
    toml::table settings;
    for (const Preference &entry : Preferences) {
        settings[entry.key] = ToToml(store, entry.member);
    }
    toml::table preference;
    preference["GlobalSettings"] = toml::value(settings);
    // The write stands before "&& saved" on purpose: the other way round, a failed credential
    // write would short-circuit and the preferences would not be written.
    saved = platform::WriteFileAtomically(userData + "/Preference", Serialise(toml::value(preference)), 0644) && saved;
    if (!saved) {
        platform::WriteDebugLine("the settings could not be saved in " + userData);
    }
    store.LastSaveFailed = !saved;
    return saved;
}

// Only composes a name with a new GUID; no file is created. UserDataFolder has to be set by a load
// first, or the path would begin at "/AssetStorage".
std::string NewAssetStoragePath()
{
    return ConfigurationStore::Record().UserDataFolder + "/AssetStorage/" + platform::FormatGuid(platform::NewGuid());
}
