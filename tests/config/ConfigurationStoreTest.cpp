/*
 * Checks how settings and the token travel between the TOML documents under UserData and the
 * process-wide ConfigurationStore. A test writes a document by hand, loads it and compares fields,
 * or changes fields, saves, and reads the document back with a separate parse. Load comes before
 * Save and NewAssetStoragePath, because it is what tells the store its folders. Input that is
 * wrong or damaged is expected to end in defaults for what cannot be read, not in a failed load,
 * and a save that is cut short must leave the earlier documents whole.
 */
#include "config/ConfigurationStore.h"
#include "platform/AtomicFile.h"
#include "platform/TokenProtection.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <toml.hpp>

namespace {

// googletest builds a new fixture for each test, so each has a folder of its own, while the store
// is one instance shared by the whole process. A test therefore loads before it looks at any
// field.
class ConfigurationStoreTest : public ::testing::Test {
protected:
    // The key folder is a parameter so that a test can load the same documents with another key,
    // or with a key folder that cannot be made. The last path is the default that RecordingPath
    // falls back to.
    ConfigurationPaths Paths(const std::string &keyFolder = "keys") const
    {
        return {folder.Path(), folder / keyFolder, "/home/streamer/Videos"};
    }

    // Makes UserData itself, because a test may write a document before the first load has created
    // the folder. Opening the stream empties an existing document, so each call replaces the last
    // one.
    void Write(const std::string &name, const std::string &text) const
    {
        std::filesystem::create_directories(folder / "UserData");
        std::ofstream(folder / ("UserData/" + name), std::ios::binary) << text;
    }

    // Hands back the instance that Save writes. Save takes no argument, so a test changes fields
    // through this reference and then saves.
    ConfigurationStore &Load(const std::string &keyFolder = "keys") const
    {
        ConfigurationStore::Load(Paths(keyFolder));
        return ConfigurationStore::Instance();
    }

    // Parses the document without going through the store, so a mistake shared by the store's
    // reading and writing cannot hide itself. A document that is not valid TOML makes the parse
    // throw, which fails the test.
    toml::value ReadDocument(const std::string &name) const
    {
        std::ifstream stream(folder / ("UserData/" + name), std::ios::binary);
        return toml::parse(stream, name);
    }

    TemporaryFolder folder;
};

// Skips the field named in except, but only where a check below is wrapped in a comparison with
// that name. Any other name changes nothing, so a new case that alters another field needs a new
// condition here.
void ExpectDefaults(const ConfigurationStore &store, const std::string &except = "")
{
    if (except != "EnableExitNotice") {
        EXPECT_TRUE(store.EnableExitNotice);
    }
    EXPECT_FALSE(store.EnableDirectExiting);
    // Landscape, the phone's guides on, one shape.
    EXPECT_FALSE(store.PortraitCanvas);
    EXPECT_TRUE(store.ShowPhoneGuides);
    EXPECT_FALSE(store.EnableDualOrientation);
    EXPECT_TRUE(store.EnableStopStreamingNotice);
    if (except != "StreamingConfigurationIndex") {
        EXPECT_EQ(store.StreamingConfigurationIndex, 1);
    }
    EXPECT_EQ(store.AudioInputDevice, "default");
    EXPECT_EQ(store.AudioOutputDevice, "default");
    EXPECT_EQ(store.MicrophoneHotkey, "F8");
    EXPECT_EQ(store.StreamingHotkey, "F9");
    EXPECT_EQ(store.DanmukuAssistantHotkey, "F10");
    EXPECT_TRUE(store.EnableHotkeys);
    EXPECT_TRUE(store.EnableAutomaticRecording);
    if (except != "RecordingPath") {
        EXPECT_EQ(store.RecordingPath, "/home/streamer/Videos");
    }
    EXPECT_TRUE(store.ShowMouseCursor);
    if (except != "EnableWatermark") {
        EXPECT_FALSE(store.EnableWatermark);
    }
    if (except != "WatermarkPosition") {
        EXPECT_EQ(store.WatermarkPosition, 1);
    }
    EXPECT_FALSE(store.EnableHardwareVideoDecoding);
    EXPECT_TRUE(store.EnableVideoInformation);
    if (except != "VideoInformationFontSize") {
        EXPECT_EQ(store.VideoInformationFontSize, 4);
    }
    if (except != "VideoInformationColor") {
        EXPECT_EQ(store.VideoInformationColor, 0xFF0000u);
    }
    // Full volume, not muted: the sources as they come; the voice cleaned of noise.
    EXPECT_EQ(store.MicrophoneVolume, 100);
    EXPECT_EQ(store.ProgrammeVolume, 100);
    EXPECT_FALSE(store.MicrophoneMuted || store.ProgrammeMuted);
    EXPECT_TRUE(store.EnableNoiseSuppression);
    EXPECT_FALSE(store.EnableVoiceChain);
    // Checked only when no field is excepted, which leaves out the documents whose one readable
    // setting counts as saved before there were modes.
    if (except.empty()) {
        EXPECT_EQ(store.SoundMode, "natural") << "a new install never cuts a held note";
    }
    EXPECT_FALSE(store.EnableMonitoring);
    EXPECT_EQ(store.MonitoringHotkey, "F7");
    EXPECT_TRUE(store.EnableHighlightReplay);
    EXPECT_EQ(store.HighlightReplaySeconds, 60);
    EXPECT_EQ(store.HighlightHotkey, "F6");
    EXPECT_EQ(store.SceneTransition, "fade");
    EXPECT_EQ(store.TransitionDurationMs, 300);
}

} // namespace

// Settings saved before there were sound modes keep their filters as 说话's; a stored mode holds.
TEST_F(ConfigurationStoreTest, TheSoundModeOfSettingsSavedBeforeModesIsSpeech)
{
    // A stored SoundMode comes back word for word, even an unknown one such as \"whatever\".
    // Without it, a stored filter key gives speech, also when noise suppression is stored as false
    // and the voice chain is on, and a document with neither gives natural.
    const struct {
        const char *settings;
        const char *mode;
    } rows[] = {
        {"EnableNoiseSuppression = true", "speech"},
        {"EnableNoiseSuppression = false\nEnableVoiceChain = true", "speech"},
        {"EnableNoiseSuppression = true\nSoundMode = \"singing\"", "singing"},
        {"SoundMode = \"natural\"\nEnableVoiceChain = true", "natural"},
        {"MicrophoneHotkey = \"F6\"", "natural"},
        {"SoundMode = \"whatever\"", "whatever"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.settings);
        Write("Preference", std::string("[GlobalSettings]\n") + row.settings + "\n");
        EXPECT_EQ(Load().SoundMode, row.mode);
    }
    // 耳返's key, F7, is left to an action that already has it.
    Write("Preference", "[GlobalSettings]\nStreamingHotkey = \"F7\"\n");
    // F7 is only a default here, so it gives way and the action ends up with no key instead of
    // sharing one.
    EXPECT_EQ(Load().MonitoringHotkey, "");
    Write("Preference", "[GlobalSettings]\nStreamingHotkey = \"F7\"\nMonitoringHotkey = \"F6\"\n");
    EXPECT_EQ(Load().MonitoringHotkey, "F6");
    EXPECT_EQ(Load().HighlightHotkey, "") << "保存高光's F6 is 耳返's there";
    Write("Preference", "[GlobalSettings]\nStreamingHotkey = \"F6\"\nHighlightHotkey = \"F6\"\n");
    // Giving way is for defaults alone: F6 is stored for both actions here, and the highlight key
    // is still F6 after the load.
    EXPECT_EQ(Load().HighlightHotkey, "F6") << "a stored key is the streamer's";
    Write("Preference", "[GlobalSettings]\nHighlightReplaySeconds = 600\n");
    // A length that is too great comes down to 120 and does not fall back to the default of 60.
    EXPECT_EQ(Load().HighlightReplaySeconds, 120);
}

TEST_F(ConfigurationStoreTest, FirstStartMakesFoldersUsesDefaultsAndWritesNothing)
{
    const ConfigurationStore &store = Load();
    EXPECT_EQ(store.ProgramFolder, folder.Path());
    // The load makes the program folder the working directory of the whole process, so relative
    // paths used by later code start there.
    EXPECT_EQ(std::filesystem::current_path().string(), folder.Path());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "UserData/AssetStorage"));
    EXPECT_EQ(store.Token, "");
    ExpectDefaults(store);
    // Loading creates folders but no documents; these appear with the first save.
    EXPECT_FALSE(std::filesystem::exists(folder / "UserData/Credential"));
    EXPECT_FALSE(std::filesystem::exists(folder / "UserData/Preference"));
}

// Documents that hold something wrong, and which field (if any) is then not at its default.
struct PreferenceCase {
    const char *name;
    const char *document;
    const char *field; // the one field with a non-default value, or ""
    // Null where the defaults say everything; otherwise it looks at the one field that
    // ExpectDefaults was told to skip.
    std::function<void(const ConfigurationStore &)> check;
};

TEST_F(ConfigurationStoreTest, EachKeyFallsBackAlone)
{
    // Numbers are narrowed before they are judged. 4294967298 is 2^32 + 2, so the preset index
    // becomes 2 and passes, while 7 and -1 fall back to 1. The corner keeps its low 8 bits, so 258
    // = 256 + 2 becomes 2, and 9 fits and stays. The colour keeps 32 bits: 4278255360 is
    // 0xFF00FF00 and -1 becomes 0xFFFFFFFF.
    const PreferenceCase cases[] = {
        {"wrong type", "[GlobalSettings]\nEnableWatermark = \"yes\"\nEnableExitNotice = false\n", "EnableExitNotice",
         [](const ConfigurationStore &s) { EXPECT_FALSE(s.EnableExitNotice); }},
        {"settings not a table", "GlobalSettings = 5\n", "", nullptr},
        // Unreadable as a whole: the lines that still read keep their settings.
        {"cut in the middle of a line", "[GlobalSettings]\nEnableExitNotice = false\nStreamingHotkey = \"F",
         "EnableExitNotice", [](const ConfigurationStore &s) { EXPECT_FALSE(s.EnableExitNotice); }},
        {"empty recording path", "[GlobalSettings]\nRecordingPath = \"\"\n", "", nullptr},
        {"recording path kept", "[GlobalSettings]\nRecordingPath = \"/srv/录像\"\n", "RecordingPath",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.RecordingPath, "/srv/录像"); }},
        {"preset index beyond the table", "[GlobalSettings]\nStreamingConfigurationIndex = 7\n", "", nullptr},
        {"negative preset index", "[GlobalSettings]\nStreamingConfigurationIndex = -1\n", "", nullptr},
        {"preset index narrowed", "[GlobalSettings]\nStreamingConfigurationIndex = 4294967298\n",
         "StreamingConfigurationIndex",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.StreamingConfigurationIndex, 2); }},
        {"corner above 3 kept", "[GlobalSettings]\nWatermarkPosition = 9\n", "WatermarkPosition",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.WatermarkPosition, 9); }},
        {"corner narrowed to 8 bits", "[GlobalSettings]\nWatermarkPosition = 258\n", "WatermarkPosition",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.WatermarkPosition, 2); }},
        {"font size outside the list kept", "[GlobalSettings]\nVideoInformationFontSize = 12\n",
         "VideoInformationFontSize", [](const ConfigurationStore &s) { EXPECT_EQ(s.VideoInformationFontSize, 12); }},
        {"colour with alpha", "[GlobalSettings]\nVideoInformationColor = 4278255360\n", "VideoInformationColor",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.VideoInformationColor, 0xFF00FF00u); }},
        {"colour narrowed to 32 bits", "[GlobalSettings]\nVideoInformationColor = -1\n", "VideoInformationColor",
         [](const ConfigurationStore &s) { EXPECT_EQ(s.VideoInformationColor, 0xFFFFFFFFu); }},
        {"extra keys and tables ignored", "[GlobalSettings]\nSomething = 1\n[Other]\nx = 2\n", "", nullptr},
    };
    for (const PreferenceCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        Write("Preference", entry.document);
        const ConfigurationStore &store = Load();
        // field turns into a std::string here, so a case without an exception must hold an empty
        // string and not a null pointer.
        ExpectDefaults(store, entry.field);
        // An empty std::function throws when it is called, and the cases with a null check make
        // one.
        if (entry.check) {
            entry.check(store);
        }
    }
}

TEST_F(ConfigurationStoreTest, SaveWritesEveryKeyWithItsTypeAndDropsUnknownOnes)
{
    Write("Preference", "[GlobalSettings]\nUnknown = 1\n[Other]\nx = 2\n");
    ConfigurationStore &store = Load();
    store.VideoInformationColor = 0xFFABCDEF;
    store.WatermarkPosition = 3;
    store.RecordingPath = "/srv/录像";
    ConfigurationStore::Save();

    const toml::value document = ReadDocument("Preference");
    // Only GlobalSettings is left: the table Other from the loaded document is not carried over by
    // a save.
    ASSERT_EQ(document.as_table().size(), 1u);
    const toml::table settings = toml::find(document, "GlobalSettings").as_table();
    // The exact count is what shows that the key Unknown is gone, since the loops below only look
    // up known keys. A setting added to or taken from the store changes this number.
    EXPECT_EQ(settings.size(), 49u);
    for (const char *key : {"EnableExitNotice",
                            "EnableDirectExiting",
                            "EnableStopStreamingNotice",
                            "EnableHotkeys",
                            "EnableAutomaticRecording",
                            "ShowMouseCursor",
                            "EnableWatermark",
                            "EnableHardwareVideoDecoding",
                            "EnableVideoInformation",
                            "MicrophoneMuted",
                            "ProgrammeMuted",
                            "EnableNoiseSuppression",
                            "EnableVoiceChain",
                            "EnableDynamicBitrate",
                            "EnableReverb",
                            "EnableMonitoring",
                            "EnableHighlightReplay",
                            "PortraitCanvas",
                            "ShowPhoneGuides",
                            "EnableDualOrientation"}) {
        EXPECT_TRUE(settings.at(key).is_boolean()) << key;
    }
    for (const char *key : {"AudioInputDevice", "AudioOutputDevice", "MicrophoneHotkey", "StreamingHotkey",
                            "DanmukuAssistantHotkey", "RecordingPath", "VideoEncoder", "SoundMode", "MonitoringDevice",
                            "MonitoringHotkey", "HighlightHotkey", "SceneTransition"}) {
        EXPECT_TRUE(settings.at(key).is_string()) << key;
    }
    // 0xFFABCDEF does not fit a signed 32-bit integer and would come out negative if it were
    // written through one; TOML integers have 64 bits.
    EXPECT_EQ(settings.at("VideoInformationColor").as_integer(), 0xFFABCDEF) << "written as a positive number";
    EXPECT_EQ(settings.at("WatermarkPosition").as_integer(), 3);
    EXPECT_EQ(settings.at("StreamingConfigurationIndex").as_integer(), 1);
    EXPECT_EQ(toml::get<std::string>(settings.at("RecordingPath")), "/srv/录像");

    const ConfigurationStore &reloaded = Load();
    EXPECT_EQ(reloaded.VideoInformationColor, 0xFFABCDEFu);
    EXPECT_EQ(reloaded.RecordingPath, "/srv/录像");
}

TEST_F(ConfigurationStoreTest, TokenIsStoredProtectedInAPrivateFile)
{
    ConfigurationStore &store = Load();
    store.Token = "token-0123456789abcdef";
    ConfigurationStore::Save();

    const std::string credential = platform::ReadWholeFile(folder / "UserData/Credential");
    // The raw bytes are searched, not the parsed value, so the clear token would be found anywhere
    // in the document.
    EXPECT_EQ(credential.find("token-0123456789abcdef"), std::string::npos);
    const std::string stored = toml::find<std::string>(ReadDocument("Credential"), "Token");
    EXPECT_TRUE(platform::TokenProtector::IsProtected(stored));
    struct stat info {};
    ASSERT_EQ(stat((folder / "UserData/Credential").c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type: the owner may read and write,
    // nobody else has access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(Load().Token, "token-0123456789abcdef");
    EXPECT_EQ(Load("another-users-keys").Token, "") << "another key opens nothing";

    // The load with the other key folder saved nothing, so the first key folder still opens the
    // stored token here. Clearing it and saving has to replace the protected value with an empty
    // string, or the old token would return with the next load.
    Load().Token.clear();
    ConfigurationStore::Save();
    EXPECT_EQ(toml::find<std::string>(ReadDocument("Credential"), "Token"), "");
}

TEST_F(ConfigurationStoreTest, CredentialDocumentsThatHoldNoUsableToken)
{
    // A token that was never protected is taken as it stands. One inside another table, one of the
    // wrong type and one in an unclosed string each give an empty token while the load itself goes
    // through.
    const std::pair<const char *, const char *> cases[] = {
        {"Token = \"plain-token\"\n", "plain-token"},
        {"[Other]\nToken = \"x\"\n", ""},
        {"Token = 5\n", ""},
        {"Token = \"plain", ""},
    };
    for (const auto &[document, token] : cases) {
        SCOPED_TRACE(document);
        Write("Credential", document);
        EXPECT_EQ(Load().Token, token);
    }
}

TEST_F(ConfigurationStoreTest, InterruptedSaveLeavesThePreviousDocumentsWhole)
{
    ConfigurationStore &store = Load();
    store.Token = "kept-token";
    store.EnableWatermark = true;
    ConfigurationStore::Save();
    // Both documents are kept as bytes, so the comparison after the cut save also catches a change
    // that would still parse to the same values.
    const std::string credential = platform::ReadWholeFile(folder / "UserData/Credential");
    const std::string preference = platform::ReadWholeFile(folder / "UserData/Preference");

    // A save that died after writing its temporary files, before renaming them.
    ASSERT_FALSE(platform::WriteTemporaryFile(folder / "UserData/Credential", "Token = \"cut", 0600).empty());
    // WriteTemporaryFile writes beside the document and stops before the rename, which leaves the
    // folder just as a process killed at that point would. The result that is not empty shows that
    // the file was written.
    ASSERT_FALSE(platform::WriteTemporaryFile(folder / "UserData/Preference", "[GlobalSett", 0644).empty());

    EXPECT_EQ(platform::ReadWholeFile(folder / "UserData/Credential"), credential);
    EXPECT_EQ(platform::ReadWholeFile(folder / "UserData/Preference"), preference);
    // A neighbour whose name starts like a document's: clearing up by a loose name pattern would
    // take it too.
    std::ofstream(folder / "UserData/Preference.old") << "kept";
    const ConfigurationStore &reloaded = Load();
    EXPECT_EQ(reloaded.Token, "kept-token");
    EXPECT_TRUE(reloaded.EnableWatermark);

    // The load clears away what the cut saves left, and nothing else.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder / "UserData")) {
        names.push_back(entry.path().filename().string());
    }
    // The order in which a directory is listed is unspecified, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AssetStorage", "Credential", "Preference", "Preference.old"}));
}

TEST_F(ConfigurationStoreTest, ATokenThatCannotBeProtectedLeavesTheCredentialDocumentAlone)
{
    ConfigurationStore &store = Load();
    store.Token = "first-token";
    ConfigurationStore::Save();
    const std::string credential = platform::ReadWholeFile(folder / "UserData/Credential");

    // A key folder that cannot be made: a file stands where its parent should be.
    std::ofstream(folder / "blocked") << "";
    // No folder can be created below a regular file, so this load has no key to protect a token
    // with.
    ConfigurationStore &blocked = Load("blocked/keys");
    blocked.Token = "second-token";
    blocked.EnableWatermark = true;
    ConfigurationStore::Save();
    // Save has to pass over the credential document completely: the new token may not be written
    // unprotected, and the old one may not be lost because of it.
    EXPECT_EQ(platform::ReadWholeFile(folder / "UserData/Credential"), credential)
        << "neither cleared nor in the clear";
    EXPECT_TRUE(Load().EnableWatermark) << "the preferences are saved all the same";
    EXPECT_EQ(Load().Token, "first-token");
}

TEST_F(ConfigurationStoreTest, AssetPathsAreFreshBracedLowerCaseGuids)
{
    // The paths lie below the program folder that the load was given, so the load has to come
    // first.
    Load();
    const std::string first = NewAssetStoragePath();
    const std::string second = NewAssetStoragePath();
    EXPECT_NE(first, second);
    // regex_match needs the whole path to fit, so upper-case digits, missing braces or a file
    // extension would fail.
    const std::regex pattern(
        folder.Path() + R"(/UserData/AssetStorage/\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\})");
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    EXPECT_TRUE(std::regex_match(second, pattern)) << second;
}

// One damaged line (an unclosed string) and a duplicated key make the document unreadable as a
// whole: it is kept aside byte for byte, the settings of the lines that still read are kept (a
// duplicated key keeps its last value), the rest are defaults, and the next save writes a new
// document beside the kept one.
TEST_F(ConfigurationStoreTest, ADamagedPreferenceIsKeptAsideAndItsReadableSettingsStay)
{
    const std::string damaged = "[GlobalSettings]\n"
                                "RecordingPath = \"my recordings\"\n"
                                "MicrophoneVolume = 40\n"
                                "StreamingHotkey = \"F6\n"
                                "StreamingConfigurationIndex = 2\n"
                                "StreamingConfigurationIndex = 3\n";
    Write("Preference", damaged);
    ConfigurationStore &store = Load();
    const std::string keptAs = folder / "UserData/Preference.unreadable";
    // PreferenceKeptAside is the path of the copy made by this load. It is empty when the document
    // could be read, so it describes the latest load only.
    EXPECT_EQ(store.PreferenceKeptAside, keptAs);
    EXPECT_EQ(platform::ReadWholeFile(keptAs), damaged);
    EXPECT_EQ(store.RecordingPath, "my recordings");
    EXPECT_EQ(store.MicrophoneVolume, 40);
    // The key stands there twice, as 2 and then as 3, and the later line wins.
    EXPECT_EQ(store.StreamingConfigurationIndex, 3);
    EXPECT_EQ(store.StreamingHotkey, "F9") << "the damaged line's setting is the default";

    ConfigurationStore::Save();
    EXPECT_EQ(platform::ReadWholeFile(keptAs), damaged) << "the copy stays";
    EXPECT_EQ(toml::find<std::string>(ReadDocument("Preference"), "GlobalSettings", "RecordingPath"), "my recordings");
    EXPECT_TRUE(Load().PreferenceKeptAside.empty()) << "the new document reads";

    // A second damaged document goes beside the first copy; a device where the document should be
    // is kept aside too, and a readable one is not.
    Write("Preference", "[GlobalSettings\n");
    // Names that are taken are not used again: after Preference.unreadable come the endings -2 and
    // -3, so an earlier copy is never overwritten.
    EXPECT_EQ(Load().PreferenceKeptAside, keptAs + "-2");
    std::filesystem::remove(folder / "UserData/Preference");
    // Reading /dev/zero to its end would never finish, so the load must refuse it by its type
    // before reading.
    std::filesystem::create_symlink("/dev/zero", folder / "UserData/Preference");
    EXPECT_EQ(Load().PreferenceKeptAside, keptAs + "-3");
    // This reaches a regular document only because the load moved the link itself aside; with the
    // link still in place the text would go to the device.
    Write("Preference", "[GlobalSettings]\nMicrophoneVolume = 10\n");
    EXPECT_TRUE(Load().PreferenceKeptAside.empty());
    EXPECT_EQ(ConfigurationStore::Instance().MicrophoneVolume, 10);
}
