// Faults a streamer meets, against the real VeskLive binary as a process of its own (so nothing in
// the test masks a signal), the platform simulator on the development hosts, nginx's RTMP module
// and ffprobe. One test a fault.
#include "FileProbe.h"
#include "RtmpServer.h"
#include "ShapingRelay.h"
#include "support/Mp4Boxes.h"
#include "support/PrivatePulse.h"
#include "support/Process.h"
#include "support/ResidentMemory.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char *Token = "fault-token";

// CLOCK_MONOTONIC in milliseconds, the clock of the program's "GUI stall ... at" lines.
long long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The process and every process it started, children first.
std::vector<pid_t> ProcessTree(pid_t root)
{
    std::vector<pid_t> tree{root};
    for (size_t next = 0; next < tree.size(); ++next) {
        std::istringstream children(
            ReadFile("/proc/" + std::to_string(tree[next]) + "/task/" + std::to_string(tree[next]) + "/children"));
        for (pid_t child; children >> child;) {
            tree.push_back(child);
        }
    }
    return tree;
}

// A TCP port that completes connections and never says a word: the kernel accepts them into the
// backlog of a socket that nobody accepts from.
class SilentServer {
public:
    SilentServer() : fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 16), 0);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd); }
    std::string Base() const { return "rtmp://127.0.0.1:" + std::to_string(port) + "/live"; }

private:
    int fd;
    int port = 0;
};

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(work / "app/UserData");
        std::filesystem::create_directories(work / "uai");
        std::filesystem::create_directories(work / "home");
        std::filesystem::create_directories(recordings);
        std::filesystem::copy_file(VESK_PROGRAM, work / "app/VeskLive");
        std::filesystem::copy_file(VESK_LIBRARY, work / ("uai/" VESK_LIBRARY_SONAME));
        std::ofstream(work / "app/UserData/Preference") << "[GlobalSettings]\n"
                                                           "EnableExitNotice = false\n"
                                                           "EnableDirectExiting = true\n"
                                                           "EnableStopStreamingNotice = false\n"
                                                           "EnableAutomaticRecording = true\n"
                                                           "StreamingConfigurationIndex = 3\n"
                                                           "AudioInputDevice = \"\"\n"
                                                           "AudioOutputDevice = \"\"\n"
                                                           "RecordingPath = \""
                                                        << recordings << "\"\n";
        std::ofstream(work / "app/UserData/Credential") << "Token = \"" << Token << "\"\n";
    }

    void StartSimulator(const std::string &rtmpBase, const std::vector<std::string> &more = {})
    {
        std::vector<std::string> arguments{VESK_SIMULATOR, "--api-port", VESK_API_PORT, "--site-port", VESK_SITE_PORT,
                                           "--rtmp",       rtmpBase,     "--token",     Token};
        arguments.insert(arguments.end(), more.begin(), more.end());
        simulator = std::make_unique<Process>(arguments, work / "simulator.log");
        ASSERT_TRUE(WaitFor([&] { return Api().Get("/sim/state") != nullptr; }, 10000));
        ASSERT_FALSE(simulator->WaitForExit(300)) << "the simulator could not start (development ports in use?)";
    }

    // Runs the program, through a command in front of it when given and with more environment
    // variables, and waits for its main window.
    void StartProgram(std::vector<std::string> wrapper = {}, const std::vector<std::string> &environment = {})
    {
        Launch(std::move(wrapper), environment);
        // By its role: its Chinese title reads differently in each locale.
        ASSERT_EQ(std::system((OnDisplay() + VESK_SOURCE_DIR "/tests/support/program-window.sh " +
                               std::to_string(program->Pid()) + " main 30 >/dev/null")
                                  .c_str()),
                  0)
            << Log();
    }

    // Runs the program without waiting for anything.
    void Launch(std::vector<std::string> wrapper, const std::vector<std::string> &environment)
    {
        wrapper.push_back(programFolder + "/VeskLive");
        std::vector<std::string> variables{"HOME=" + (work / "home"), "XDG_DATA_HOME=" + (work / "home/data"),
                                           "VESK_WATCH_GUI_STALLS=20"};
        if (!display.empty()) {
            variables.push_back("DISPLAY=" + display);
        }
        variables.insert(variables.end(), environment.begin(), environment.end());
        program = std::make_unique<Process>(wrapper, work / "program.log", variables);
    }

    // Sets one key of the stored preferences before the program starts.
    void SetPreference(const std::string &key, const std::string &value) const
    {
        const std::string path = work / "app/UserData/Preference";
        std::istringstream lines(ReadFile(path));
        std::string kept;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + " =", 0) != 0) {
                kept += line + "\n";
            }
        }
        std::ofstream(path) << kept << key << " = " << value << "\n";
    }

    // Every path the platform was asked for, the login's too.
    std::vector<std::string> AllPlatformPaths() const
    {
        std::vector<std::string> paths;
        if (const auto reply = Api().Get("/sim/log")) {
            for (const json &entry : json::parse(reply->body, nullptr, false)) {
                paths.push_back(entry.value("path", ""));
            }
        }
        return paths;
    }

    // The prefix that runs a command on the program's display.
    std::string OnDisplay() const { return display.empty() ? std::string() : "DISPLAY=" + display + " "; }

    httplib::Client Api() const { return httplib::Client("http://127.0.0.1:" VESK_API_PORT); }

    std::vector<std::string> PlatformCalls() const
    {
        std::vector<std::string> paths;
        const auto reply = Api().Get("/sim/log");
        if (reply) {
            for (const json &entry : json::parse(reply->body, nullptr, false)) {
                const std::string path = entry.value("path", "");
                if (path.rfind("/api/v1/room/12345", 0) != 0 && path != "/api/v1/account/info") {
                    paths.push_back(path);
                }
            }
        }
        return paths;
    }

    std::string StreamKey() const
    {
        const auto reply = Api().Get("/sim/log");
        for (const json &entry : json::parse(reply ? reply->body : "[]", nullptr, false)) {
            if (entry.value("path", "") == "/api/v1/room/start_live") {
                return json::parse(entry.value("body", "{}"), nullptr, false).value("stream_id", "");
            }
        }
        return {};
    }

    std::string Log() const { return ReadFile(work / "program.log"); }

    // Waits until the program's log holds the line (a part of it) after the given offset.
    bool WaitForLog(const std::string &text, int timeoutMs, size_t after = 0) const
    {
        return WaitFor([&] { return Log().find(text, after) != std::string::npos; }, timeoutMs);
    }

    // The longest GUI stall the program reported at or after the moment.
    long long LongestStallSince(long long sinceMs) const
    {
        long long longest = 0;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);) {
            long long stall = 0, at = 0;
            if (std::sscanf(line.c_str(), "GUI stall: %lld ms at %lld", &stall, &at) == 2 && at >= sinceMs) {
                longest = std::max(longest, stall);
            }
        }
        return longest;
    }

    void PressStreamingHotkey() const { ASSERT_EQ(std::system((OnDisplay() + "xdotool key F9").c_str()), 0); }

    // Starts the simulator and the program and goes live with the streaming hotkey; the stream's key
    // goes into streamKey.
    void GoLive(const RtmpServer &server, std::vector<std::string> wrapper = {})
    {
        ASSERT_NO_FATAL_FAILURE(GoLiveTo(server.Base(), std::move(wrapper)));
    }

    // The same through a relay that shapes the path to the server.
    void GoLiveThrough(const ShapingRelay &relay)
    {
        ASSERT_GT(relay.Port(), 0);
        ASSERT_NO_FATAL_FAILURE(GoLiveTo("rtmp://127.0.0.1:" + std::to_string(relay.Port()) + "/live", {}));
    }

    // Starts the simulator and the program and presses the streaming hotkey until the broadcast
    // starts connecting (a key pressed while the program still settles on the display can be lost).
    void StartConnecting(const std::string &rtmpBase, std::vector<std::string> wrapper)
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(rtmpBase));
        ASSERT_NO_FATAL_FAILURE(StartProgram(std::move(wrapper)));
        ASSERT_TRUE(WaitFor(
            [&] {
                PressStreamingHotkey();
                return WaitForLog("broadcast: connecting", 3000);
            },
            20000))
            << Log();
    }

    // Presses the streaming hotkey of a running program until it is live (a key pressed while the
    // program still settles on the display, or signs in, can be lost); the key goes into streamKey.
    void PressUntilLive()
    {
        ASSERT_TRUE(WaitFor(
            [&] {
                PressStreamingHotkey();
                return WaitForLog("broadcast: live", 5000);
            },
            30000))
            << Log();
        streamKey = StreamKey();
    }

    void GoLiveTo(const std::string &rtmpBase, std::vector<std::string> wrapper)
    {
        ASSERT_NO_FATAL_FAILURE(StartConnecting(rtmpBase, std::move(wrapper)));
        ASSERT_TRUE(WaitForLog("broadcast: live", 20000)) << Log();
        streamKey = StreamKey();
    }

    // SIGTERM ends the program the orderly way.
    void ExpectOrderlyExit()
    {
        program->Signal(SIGTERM);
        EXPECT_EQ(program->WaitForExit(10000), std::optional<int>(0));
    }

    std::string RecordingFile() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(recordings)) {
            const std::string name = entry.path().filename().string();
            // Not a clip, nor 横竖同播's second picture.
            if (entry.path().extension() == ".mp4" && name.find("_高光") == std::string::npos &&
                name.find("_竖屏") == std::string::npos && name.find("_横屏") == std::string::npos) {
                return entry.path().string();
            }
        }
        return {};
    }

    // The recordings' folder on a file system of 4 MiB, about half a minute of the smallest preset:
    // the disk fills while live, the recording ends and says so, and the broadcast goes on. What was
    // written plays for at least the seconds given: each file whose name holds one of the marks.
    void FillTheDiskWhileLive(const std::vector<std::string> &marks, double leastSeconds)
    {
        RtmpServer server;
        ASSERT_NO_FATAL_FAILURE(GoLive(server, {"/usr/bin/unshare", "-m", "sh", "-c",
                                                "mount -t tmpfs -o size=4m tmpfs \"$0\" && exec \"$1\"", recordings}));
        const std::string &key = streamKey;
        ASSERT_TRUE(WaitForLog("status: 录制已中断：磁盘空间不足", 90000)) << Log();

        // The broadcast goes on: the server keeps receiving.
        const long long received = server.BytesIn(key);
        EXPECT_TRUE(WaitFor([&] { return server.BytesIn(key) > received + 50000; }, 15000));
        EXPECT_EQ(Log().find("broadcast: off air"), std::string::npos);

        // What was written plays; it lies in the program's own mount namespace.
        // Its root too: the program's may not be this process's (a test run in a chroot).
        const std::string inNamespace = "nsenter -t " + std::to_string(program->Pid()) + " -m -r ";
        for (const std::string &mark : marks) {
            const std::string file = RtmpServer::Capture(inNamespace + "sh -c 'ls " + recordings + "/*" + mark +
                                                         "*.mp4' 2>/dev/null | head -n 1");
            const Probed probed = Probe(file.substr(0, file.find('\n')), inNamespace);
            EXPECT_GT(probed.seconds, leastSeconds) << "the file marked \"" << mark << "\"";
            EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"})) << mark;
            std::printf("the disk filled after %.2f s of recording (\"%s\")\n", probed.seconds, mark.c_str());
        }
        ExpectOrderlyExit();
    }

    TemporaryFolder work;
    const std::string recordings = work / "rec";
    std::string display;                      // the program's X display when not the test's own
    std::string programFolder = work / "app"; // the program and its UserData; the library in ../uai
    std::unique_ptr<Process> simulator;
    std::unique_ptr<Process> program;
    std::string streamKey;
};

} // namespace

TEST_F(FaultTest, KillingTheProgramAndItsHelpersAtOnceLeavesAPlayableRecording)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    ASSERT_TRUE(WaitFor([&] { return !RecordingFile().empty(); }, 20000)) << Log();
    const long long created = MonotonicMs();
    std::this_thread::sleep_for(std::chrono::seconds(6)); // the show to lose
    // A power loss ends everything at once: the program and the muxer helper alike.
    const std::vector<pid_t> tree = ProcessTree(program->Pid());
    ASSERT_GE(tree.size(), 2u) << "the muxer helper runs";
    for (const pid_t pid : tree) {
        kill(pid, SIGKILL);
    }
    const double recordedSeconds = (MonotonicMs() - created) / 1000.0;
    ASSERT_TRUE(program->WaitForExit(30000));

    const Probed probed = Probe(RecordingFile());
    EXPECT_GE(probed.seconds, recordedSeconds - 2.0) << "recorded for " << recordedSeconds << " s";
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
    std::printf("killed after %.2f s of recording: %.2f s playable\n", recordedSeconds, probed.seconds);
}

// 横竖同播: the show's recording and the second picture's beside it both stay playable when
// everything is killed at once.
TEST_F(FaultTest, KillingTheProgramWhileBothShapesRecordLeavesBothPlayable)
{
    SetPreference("EnableDualOrientation", "true");
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    const auto secondFile = [&] {
        for (const auto &entry : std::filesystem::directory_iterator(recordings)) {
            if (entry.path().filename().string().find("_竖屏") != std::string::npos) {
                return entry.path().string();
            }
        }
        return std::string();
    };
    ASSERT_TRUE(WaitFor([&] { return !RecordingFile().empty() && !secondFile().empty(); }, 20000)) << Log();
    ASSERT_NE(RecordingFile(), secondFile());
    const long long created = MonotonicMs();
    std::this_thread::sleep_for(std::chrono::seconds(6)); // the show to lose
    for (const pid_t pid : ProcessTree(program->Pid())) {
        kill(pid, SIGKILL);
    }
    const double recordedSeconds = (MonotonicMs() - created) / 1000.0;
    ASSERT_TRUE(program->WaitForExit(30000));
    for (const std::string &file : {RecordingFile(), secondFile()}) {
        const Probed probed = Probe(file);
        EXPECT_GE(probed.seconds, recordedSeconds - 2.0) << file << ": recorded for " << recordedSeconds << " s";
        EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"})) << file;
    }
}

TEST_F(FaultTest, AFullDiskEndsTheRecordingAndNotTheBroadcast)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system in a private namespace needs root";
    }
    FillTheDiskWhileLive({""}, 10.0);
}

// 横竖同播: the second picture's file on the same full disk ends too, and plays as far as written.
TEST_F(FaultTest, AFullDiskEndsBothShapesRecordingsAndNotTheBroadcast)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system in a private namespace needs root";
    }
    SetPreference("EnableDualOrientation", "true");
    // Two files share the disk. The first in order is the show's (".mp4" before "_竖屏").
    FillTheDiskWhileLive({"", "_竖屏"}, 4.0);
}

TEST_F(FaultTest, TheBroadcastResumesWhenTheServerComesBack)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    const std::string &key = streamKey;
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(key) > 0; }, 10000));

    // Counted before the stop: on a loaded machine the program can notice the loss before the stop
    // script has even returned.
    const size_t stopped = Log().size();
    server.Stop();
    ASSERT_TRUE(WaitForLog("broadcast: reconnecting", 60000, stopped)) << Log();
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(WaitForLog("broadcast: live", 40000, stopped)) << Log();
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(key) > 0; }, 10000)) << "the stream reaches the new server";

    ExpectOrderlyExit();
}

// The uplink goes dead for 20 s and comes back, as when a router restarts: the program says so
// within seconds and is on air again soon after the link, once the server has let the dead
// connection go.
TEST_F(FaultTest, ABlackoutIsShownAtOnceAndTheBroadcastIsBackSoonAfterTheLink)
{
    RtmpServer server;
    ShapingRelay relay("127.0.0.1", server.Port());
    ASSERT_NO_FATAL_FAILURE(GoLiveThrough(relay));
    const std::string &key = streamKey;
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(key) > 0; }, 10000));

    constexpr int BlackoutMs = 20000;
    const size_t before = Log().size();
    const auto cut = Clock::now();
    relay.BlackOut(BlackoutMs);
    ASSERT_TRUE(WaitForLog("broadcast: reconnecting", BlackoutMs, before)) << Log();
    const double noticed = std::chrono::duration<double>(Clock::now() - cut).count();
    EXPECT_LT(noticed, 6.0);

    const size_t reconnecting = Log().size();
    ASSERT_TRUE(WaitForLog("broadcast: live", BlackoutMs + 30000, reconnecting)) << Log();
    const double back = std::chrono::duration<double>(Clock::now() - cut).count() - BlackoutMs / 1000.0;
    EXPECT_LT(back, 10.0);
    const long long received = server.BytesIn(key);
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(key) > received + 50000; }, 10000)) << "the stream flows again";
    std::printf("the loss was shown after %.1f s; on air %.1f s after the link came back\n", noticed, back);

    ExpectOrderlyExit();
}

// 450 kbit/s of uplink for an 800 + 192 kbit/s stream: libobs's dynamic bitrate lowers the video's
// bitrate until the stream fits the uplink, the status line says so, and the bitrate rises again
// once the uplink is wide.
TEST_F(FaultTest, ANarrowUplinkLowersTheBitrateAndAWideOneRaisesItAgain)
{
    RtmpServer server;
    ShapingRelay relay("127.0.0.1", server.Port());
    ASSERT_NO_FATAL_FAILURE(GoLiveThrough(relay));
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > 0; }, 10000));
    ASSERT_TRUE(WaitForLog("Dynamic bitrate enabled", 1000)) << Log();

    constexpr int UplinkKbps = 450, AudioKbps = 192;
    const size_t narrowed = Log().size();
    relay.SetRate(UplinkKbps);
    // The lowest video bitrate libobs has set since, from its "bitrate decreased to: <kbit/s>" lines.
    const auto lowest = [&] {
        int least = 0;
        const std::string log = Log();
        const std::string mark = "bitrate decreased to: ";
        for (size_t at = log.find(mark, narrowed); at != std::string::npos; at = log.find(mark, at + 1)) {
            const int kbps = std::atoi(log.c_str() + at + mark.size());
            least = least == 0 ? kbps : std::min(least, kbps);
        }
        return least;
    };
    EXPECT_TRUE(WaitFor([&] { return lowest() > 0 && lowest() + AudioKbps <= UplinkKbps; }, 60000))
        << "lowest video bitrate " << lowest() << " kbit/s\n"
        << Log();
    EXPECT_TRUE(WaitForLog("status: 网络拥堵，已降低码率", 5000, narrowed)) << Log();
    // The server goes on receiving the lowered stream.
    const long long before = server.BytesIn(streamKey);
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > before + 100000; }, 15000));

    const size_t widened = Log().size();
    relay.SetRate(0);
    EXPECT_TRUE(WaitForLog("bitrate increased to", 60000, widened)) << Log();
    std::printf("lowered to %d kbit/s for %d kbit/s of uplink\n", lowest(), UplinkKbps);

    ExpectOrderlyExit();
}

// A TLS front before the RTMP server, with a certificate of a test authority. The program runs in a
// mount namespace of its own whose certificate folder holds that authority alone and whose hosts file
// names the front, so that nothing outside the test trusts it.
class TlsFront {
public:
    TlsFront(const RtmpServer &server, bool signedByAuthority) : port(FreeLoopbackPort())
    {
        EXPECT_EQ(Script("certificates " + folder.Path() + " " + Host), 0);
        std::ofstream(folder / "hosts") << "127.0.0.1 localhost\n127.0.0.1 " << Host << "\n";
        const std::string name = signedByAuthority ? "server" : "stranger";
        EXPECT_EQ(Script("start " + folder.Path() + " " + std::to_string(port) + " " + std::to_string(server.Port()) +
                         " " + folder / (name + ".pem") + " " + folder / (name + ".key")),
                  0);
    }
    ~TlsFront() { Script("stop " + folder.Path()); }

    std::string Base() const { return "rtmps://" + std::string(Host) + ":" + std::to_string(port) + "/live"; }
    // The command before the program that gives it the test's trust and host name.
    std::vector<std::string> Wrapper() const
    {
        return {"/usr/bin/unshare",
                "-m",
                "sh",
                "-c",
                "mount --bind \"$0\" /etc/ssl/certs && mount --bind \"$1\" /etc/hosts && exec \"$2\"",
                folder / "authority",
                folder / "hosts"};
    }

private:
    static constexpr const char *Host = "rtmp.vesk.test";

    // A port the system chose, given back at once.
    static int FreeLoopbackPort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        close(fd);
        return bound ? ntohs(address.sin_port) : 0;
    }

    static int Script(const std::string &arguments)
    {
        return std::system((VESK_SOURCE_DIR "/tests/support/tls-front.sh " + arguments).c_str());
    }

    TemporaryFolder folder;
    int port;
};

TEST_F(FaultTest, AnRtmpsAddressStreamsThroughTls)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "trusting the test authority in a private mount namespace needs root";
    }
    RtmpServer server;
    TlsFront front(server, true);
    ASSERT_NO_FATAL_FAILURE(GoLiveTo(front.Base(), front.Wrapper()));
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > 50000; }, 15000)) << Log();
    ExpectOrderlyExit();
}

TEST_F(FaultTest, AnRtmpsServerWithAnUntrustedCertificateIsRefusedInChinese)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "trusting the test authority in a private mount namespace needs root";
    }
    RtmpServer server;
    TlsFront front(server, false);
    ASSERT_NO_FATAL_FAILURE(StartConnecting(front.Base(), front.Wrapper()));
    ASSERT_TRUE(WaitForLog("status: 直播已中断", 30000)) << Log();
    const std::string log = Log();
    const size_t at = log.find("status: 直播已中断");
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("证书"), std::string::npos) << line;
    EXPECT_EQ(line.find("certificate"), std::string::npos) << line;
    std::printf("%s\n", line.c_str());
    ExpectOrderlyExit();
}

TEST_F(FaultTest, AServerThatNeverAnswersNeitherFreezesTheWindowNorHoldsTheExit)
{
    SilentServer silent;
    StartSimulator(silent.Base());
    StartProgram();
    const long long pressed = MonotonicMs();
    PressStreamingHotkey();
    ASSERT_TRUE(WaitForLog("Connecting to RTMP URL", 20000)) << Log();
    PressStreamingHotkey(); // "关闭直播" while the connection is being made
    ASSERT_TRUE(WaitForLog("broadcast: off air", 10000)) << Log();

    const auto asked = Clock::now();
    program->Signal(SIGTERM);
    const std::optional<int> status = program->WaitForExit(10000);
    const long long exitMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_LT(exitMs, 5000);
    // A window that waited on the silent server would stand still for many seconds; a loaded machine
    // alone stalls it for a fraction of one.
    const long long stall = LongestStallSince(pressed);
    EXPECT_LT(stall, 1000);
    std::printf("longest GUI stall %lld ms; exit after %lld ms\n", stall, exitMs);
}

TEST_F(FaultTest, AHangingPlatformDuringGoLiveLeavesTheWindowResponsive)
{
    RtmpServer server;
    StartSimulator(server.Base());
    ASSERT_TRUE(Api().Post("/sim/fault", R"({"path": "/api/v1/get_rtmplist", "hang": true})", "application/json"));
    StartProgram();
    const long long pressed = MonotonicMs();
    PressStreamingHotkey();
    ASSERT_TRUE(WaitForLog("broadcast: connecting", 10000)) << Log();
    // The request gives up after its timeout and says so.
    EXPECT_TRUE(WaitForLog("status: 开播失败：无法获取推流地址", 30000)) << Log();
    EXPECT_TRUE(WaitForLog("broadcast: off air", 5000)) << Log();
    // A window that waited on the silent server would stand still for many seconds; a loaded machine
    // alone stalls it for a fraction of one.
    const long long stall = LongestStallSince(pressed);
    EXPECT_LT(stall, 1000);
    std::printf("longest GUI stall while the platform hung: %lld ms\n", stall);

    ExpectOrderlyExit();
}

TEST_F(FaultTest, AHangingPlatformDoesNotHoldTheExit)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_TRUE(Api().Post("/sim/fault", R"({"path": "/api/v1/room/12345", "hang": true})", "application/json"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The room panel's request is on its way and will never be answered.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto reply = Api().Get("/sim/log");
            return reply && reply->body.find("/api/v1/room/12345") != std::string::npos;
        },
        10000));

    const auto asked = Clock::now();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(10000), std::optional<int>(0));
    const long long exitMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    EXPECT_LT(exitMs, 2000);
    std::printf("exit with the platform hanging after %lld ms\n", exitMs);
}

TEST_F(FaultTest, SigtermWhileLiveAndRecordingEndsTheOrderlyWay)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    const std::string &key = streamKey;
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(key) > 0 && !RecordingFile().empty(); }, 10000))
        << key << " " << server.BytesIn(key) << " " << RecordingFile();
    std::this_thread::sleep_for(std::chrono::seconds(3)); // a few seconds of show

    const auto asked = Clock::now();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(10000), std::optional<int>(0));
    std::printf(
        "exit after %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()));

    const std::vector<std::string> calls = PlatformCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "/api/v1/room/close_live");
    const std::string file = RecordingFile();
    EXPECT_EQ(TopLevelBoxes(file), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}));
    const Probed probed = Probe(file);
    EXPECT_GT(probed.seconds, 2.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_NE(ReadFile(work / "app/UserData/Preference").find("MicrophoneHotkey"), std::string::npos)
        << "the settings were saved";
}

// A desktop without a usable OpenGL driver (here: no EGL vendor to load) gets a message that says
// why, not a crash, and the program ends when it is read.
TEST_F(FaultTest, WithoutAGraphicsDriverTheProgramSaysWhyAndEnds)
{
    Launch({}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"});
    ASSERT_TRUE(WaitForLog("无法启动视频：没有可用的 OpenGL 图形驱动", 10000)) << Log();
    // The message box is the program's only window.
    ASSERT_EQ(std::system(("xdotool search --sync --onlyvisible --pid " + std::to_string(program->Pid()) +
                           " --class VeskLive windowfocus --sync")
                              .c_str()),
              0);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(program->WaitForExit(30000), std::optional<int>(1)) << Log();
}

namespace {

// An X server of the test's own, which a test may end while the program runs on it.
class OwnXServer {
public:
    explicit OwnXServer(const std::string &folder)
        : server({"/bin/sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>\"$0\"",
                  folder + "/display"},
                 folder + "/xvfb.log")
    {
        WaitFor(
            [&] {
                const std::string number = ReadFile(folder + "/display");
                if (!number.empty() && number.back() == '\n') {
                    display = ":" + number.substr(0, number.size() - 1);
                }
                return !display.empty();
            },
            10000);
    }

    const std::string &Display() const { return display; }
    void Kill() { server.Signal(SIGKILL); }

private:
    Process server;
    std::string display;
};

// Processes that keep both cores busy for as long as they live.
// A machine too busy for the show, whatever its size: every thread of the program is held to one
// processor, which three spinners share with it, so the encoder falls behind and a stop has a
// backlog to write.
class BusyMachine {
public:
    explicit BusyMachine(const std::string &folder, pid_t program)
    {
        cpu_set_t own;
        CPU_ZERO(&own);
        sched_getaffinity(0, sizeof(own), &own);
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &own)) {
            ++cpu;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/task")) {
            pinned += sched_setaffinity(std::stoi(task.path().filename().string()), sizeof(one), &one) == 0 ? 1 : 0;
        }
        for (int spinner = 0; spinner < 3; ++spinner) {
            burners.push_back(
                std::make_unique<Process>(std::vector<std::string>{"/usr/bin/taskset", "-c", std::to_string(cpu),
                                                                   "/bin/sh", "-c", "while :; do :; done"},
                                          folder + "/busy.log"));
        }
    }
    int PinnedThreads() const { return pinned; }

private:
    int pinned = 0;
    std::vector<std::unique_ptr<Process>> burners;
};

// The hidden copies of clips being written, and the clips themselves, in the folder.
std::vector<std::string> FilesMarkedAsClips(const std::string &folder, bool hidden)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_高光") != std::string::npos && (name[0] == '.') == hidden) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> RewriteLeftovers(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".remuxing") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

} // namespace

// Programs starting and ending all the time beside the show (a browser, a compiler, a game) never
// disturb it: the recording watch reads the program's own children only.
TEST_F(FaultTest, ProcessesComingAndGoingBesideTheShowDoNotEndIt)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    ASSERT_TRUE(WaitFor([&] { return !RecordingFile().empty(); }, 20000)) << Log();
    const long long recordingSeen = MonotonicMs();
    Process churn({"/bin/sh", "-c", "while :; do /bin/true; sleep 0.01; done"}, work / "churn.log");
    // Two minutes of churn: the program must live through all of it.
    const bool ended = WaitFor([&] { return program->WaitForExit(0).has_value(); }, 120000);
    ASSERT_FALSE(ended) << "the program ended beside the churn: " << Log();
    const long long received = server.BytesIn(streamKey);
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > received; }, 10000)) << "the broadcast goes on";
    EXPECT_EQ(Log().find("录制已中断"), std::string::npos) << Log();

    // The later event: the orderly end, and the whole show in the file.
    ExpectOrderlyExit();
    const double recordedSeconds = (MonotonicMs() - recordingSeen) / 1000.0;
    const Probed probed = Probe(RecordingFile());
    EXPECT_GT(probed.seconds, recordedSeconds - 5.0);
    EXPECT_EQ(TopLevelBoxes(RecordingFile()), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}));
    EXPECT_EQ(PlatformCalls().back(), "/api/v1/room/close_live");
    std::printf("%.1f s of churn beside the show; %.1f s recorded\n", recordedSeconds, probed.seconds);
}

// The X server ends under the program (a logout, Xwayland crashing): the show ends the way 退出
// ends it, and nothing reaches for the display that is gone.
TEST_F(FaultTest, TheDisplayGoingAwayEndsTheShowTheOrderlyWay)
{
    OwnXServer xserver(work.Path());
    ASSERT_FALSE(xserver.Display().empty());
    display = xserver.Display();
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > 0 && !RecordingFile().empty(); }, 20000)) << Log();
    const std::string file = RecordingFile();
    // A few fragments of show in the file.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(file) > 200000; }, 30000)) << Log();

    const auto killed = Clock::now();
    xserver.Kill();
    EXPECT_EQ(program->WaitForExit(90000), std::optional<int>(0)) << Log();
    std::printf(
        "ended %lld ms after the X server\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count()));
    EXPECT_NE(Log().find("the display is gone"), std::string::npos) << Log();

    const std::vector<std::string> calls = PlatformCalls();
    const auto started = std::find(calls.begin(), calls.end(), "/api/v1/room/start_live");
    ASSERT_NE(started, calls.end());
    EXPECT_NE(std::find(started, calls.end(), "/api/v1/room/close_live"), calls.end()) << "CloseLive after StartLive";
    EXPECT_EQ(TopLevelBoxes(file), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"})) << Log();
    const Probed probed = Probe(file);
    EXPECT_GT(probed.seconds, 1.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_NE(ReadFile(work / "app/UserData/Preference").find("MicrophoneHotkey"), std::string::npos)
        << "the settings were saved";
}

// The program killed while it rewrites a recording leaves the rewrite's temporary file; the next
// start removes it and leaves the recording, which plays as it was written.
TEST_F(FaultTest, ARewriteCutOffIsCleanedUpAtTheNextStart)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    ASSERT_TRUE(WaitFor([&] { return !RecordingFile().empty(); }, 20000)) << Log();
    const std::string file = RecordingFile();
    // Enough show that the rewrite takes a moment.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(file) > 2000000; }, 120000)) << Log();

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, recordings.c_str(), IN_CREATE), 0);
    PressStreamingHotkey(); // the broadcast and its recording end; the rewrite starts
    bool rewriting = false;
    alignas(inotify_event) char events[4096];
    while (!rewriting) {
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 30000), 1) << "no rewrite started: " << Log();
        const ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            rewriting =
                rewriting || (event->len > 0 && std::string(event->name).find(".remuxing") != std::string::npos);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    for (const pid_t pid : ProcessTree(program->Pid())) {
        kill(pid, SIGKILL);
    }
    close(watch);
    ASSERT_TRUE(program->WaitForExit(30000));
    ASSERT_EQ(RewriteLeftovers(recordings).size(), 1u) << "killed in the middle of the rewrite";

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(WaitFor([&] { return RewriteLeftovers(recordings).empty(); }, 20000)) << Log();
    EXPECT_EQ(RecordingFile(), file);
    const Probed probed = Probe(file);
    EXPECT_GT(probed.seconds, 5.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
    ExpectOrderlyExit();
}

// A clip saved while the disk fills says so, leaves nothing under its name nor half-written beside
// it, and the broadcast goes on.
TEST_F(FaultTest, AHighlightSavedOnAFullDiskSaysSoAndLeavesNothingHalfWritten)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system in a private namespace needs root";
    }
    SetPreference("EnableAutomaticRecording", "false");
    SetPreference("HighlightReplaySeconds", "15");
    RtmpServer server;
    // 1 MiB holds about half of a clip of 15 s at the smallest preset.
    ASSERT_NO_FATAL_FAILURE(GoLive(server, {"/usr/bin/unshare", "-m", "sh", "-c",
                                            "mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$1\"", recordings}));
    ASSERT_TRUE(WaitForLog("highlight buffer:", 20000)) << Log();
    // Sixteen seconds of the show have gone out: the buffer is full.
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > 2000000; }, 60000));
    ASSERT_EQ(std::system((OnDisplay() + "xdotool key F6").c_str()), 0);
    ASSERT_TRUE(WaitForLog("status: 高光保存失败：磁盘空间不足", 30000)) << Log();

    const std::string inNamespace = "nsenter -t " + std::to_string(program->Pid()) + " -m -r ";
    EXPECT_EQ(RtmpServer::Capture(inNamespace + "ls -A " + recordings), "") << "no clip, no copy";
    const long long received = server.BytesIn(streamKey);
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > received + 50000; }, 15000)) << "still live";
    EXPECT_EQ(Log().find("broadcast: off air"), std::string::npos);
    ExpectOrderlyExit();
}

// The program killed while a clip is written leaves no broken file under the clip's name, and its
// recording plays; the next start removes the half-written copy.
TEST_F(FaultTest, KillingTheProgramWhileAClipIsWrittenLeavesNoBrokenClip)
{
    SetPreference("HighlightReplaySeconds", "120");
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(GoLive(server));
    ASSERT_TRUE(WaitForLog("highlight buffer:", 20000)) << Log();
    // Half a minute of the show in the buffer: its clip takes a moment to write.
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > 4000000; }, 90000));

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, recordings.c_str(), IN_CREATE), 0);
    ASSERT_EQ(std::system((OnDisplay() + "xdotool key F6").c_str()), 0);
    bool writing = false;
    alignas(inotify_event) char events[4096];
    while (!writing) {
        pollfd ready{watch, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 30000), 1) << "no clip was written: " << Log();
        const ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            const std::string name = event->len > 0 ? event->name : "";
            writing = writing || (name[0] == '.' && name.find("_高光") != std::string::npos);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    for (const pid_t pid : ProcessTree(program->Pid())) {
        kill(pid, SIGKILL);
    }
    close(watch);
    ASSERT_TRUE(program->WaitForExit(30000));

    EXPECT_EQ(FilesMarkedAsClips(recordings, false), std::vector<std::string>{}) << "killed before it was named";
    ASSERT_EQ(FilesMarkedAsClips(recordings, true).size(), 1u) << "killed while it was written";
    const std::string recording = RecordingFile();
    ASSERT_EQ(recording.find("_高光"), std::string::npos);
    const Probed probed = Probe(recording);
    EXPECT_GT(probed.seconds, 20.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(WaitFor([&] { return FilesMarkedAsClips(recordings, true).empty(); }, 20000)) << Log();
    EXPECT_EQ(RecordingFile(), recording) << "the recording is left as it was";
    ExpectOrderlyExit();
}

// A long show stopped on a machine that is kept busy: everything the encoder produced reaches the
// file, however long the muxer takes to write it.
TEST_F(FaultTest, StoppingALongRecordingOnABusyMachineKeepsItsEnd)
{
    const int showSeconds =
        std::getenv("VESK_LONG_SHOW_SECONDS") != nullptr ? std::atoi(std::getenv("VESK_LONG_SHOW_SECONDS")) : 90;
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(PressStreamingHotkey());
    ASSERT_TRUE(WaitFor([&] { return Log().find("Writing file") != std::string::npos; }, 30000)) << Log();
    const long long recordingStarted = MonotonicMs();
    ASSERT_TRUE(WaitForLog("broadcast: live", 20000)) << Log();
    const BusyMachine busy(work.Path(), program->Pid());
    ASSERT_GT(busy.PinnedThreads(), 10) << "the program's threads share one processor with the spinners";
    // The show: the only event that ends it is its length.
    const bool ended = WaitFor([&] { return program->WaitForExit(0).has_value(); }, showSeconds * 1000);
    ASSERT_FALSE(ended) << Log();
    const size_t stopAt = Log().size();
    const long long stopped = MonotonicMs();
    PressStreamingHotkey();
    ASSERT_TRUE(WaitForLog("status: 正在保存录像…", 10000, stopAt)) << Log();
    const std::string file = RecordingFile();
    const long long savingSeen = MonotonicMs();
    const uintmax_t sizeAtSaving = std::filesystem::file_size(file);
    // The backlog: the file grows while "正在保存录像…" shows (the last size is read before the
    // file is rewritten after the muxer's end).
    uintmax_t sizeWhileSaving = sizeAtSaving;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (Log().find("output 'VeskLive.Record' destroyed", stopAt) != std::string::npos) {
                return true;
            }
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(file, error);
            sizeWhileSaving = error ? sizeWhileSaving : std::max(sizeWhileSaving, size);
            return false;
        },
        180000))
        << Log();
    const double savingSeconds = (MonotonicMs() - savingSeen) / 1000.0;
    const double onAirSeconds = (stopped - recordingStarted) / 1000.0;
    ExpectOrderlyExit();

    const Probed probed = Probe(file);
    std::printf("%.1f s recorded on a busy machine: saving took %.1f s and wrote %ju bytes; the file holds %.1f s\n",
                onAirSeconds, savingSeconds, sizeWhileSaving - sizeAtSaving, probed.seconds);
    EXPECT_GT(sizeWhileSaving, sizeAtSaving) << "frames were still written after the stop";
    EXPECT_NEAR(probed.seconds, onAirSeconds, 1.0) << Log().substr(stopAt);
    EXPECT_EQ(TopLevelBoxes(file), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}));
    EXPECT_EQ(Log().find("stopped at once"), std::string::npos);
}

// Every connection the program opens from its start to its end goes to the platform or to the RTMP
// server the platform named: no module asks a third party for anything. The program runs under
// strace in a network namespace with nothing but the loopback device (ThirdPartyTrafficTest), so
// an attempt to reach anything else is logged and goes nowhere.
TEST_F(FaultTest, TalksToItsPlatformAndItsRtmpServerOnly)
{
    std::istringstream interfaces(ReadFile("/proc/net/dev"));
    int others = 0;
    for (std::string line; std::getline(interfaces, line);) {
        others += line.find(':') != std::string::npos && line.find("lo:") == std::string::npos ? 1 : 0;
    }
    if (others > 0) {
        GTEST_SKIP() << "runs in a network namespace with the loopback device only (ThirdPartyTrafficTest)";
    }
    RtmpServer server;
    const std::string connects = work / "connects.log";
    // strace lets go of the program when it is killed itself: whatever happens, the program goes too.
    const struct EndTree {
        std::function<void()> end;
        ~EndTree() { end(); }
    } endTree{[this] {
        if (program && !program->WaitForExit(0)) {
            for (const pid_t pid : ProcessTree(program->Pid())) {
                kill(pid, SIGKILL);
            }
        }
    }};
    ASSERT_NO_FATAL_FAILURE(
        GoLive(server, {"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=connect", "-o", connects}));
    const long long received = server.BytesIn(streamKey);
    ASSERT_TRUE(WaitFor([&] { return server.BytesIn(streamKey) > received + 50000; }, 15000)) << Log();
    // strace hands the program's exit code on; the signal goes to the program itself.
    const std::vector<pid_t> tree = ProcessTree(program->Pid());
    ASSERT_GE(tree.size(), 2u);
    kill(tree[1], SIGTERM);
    EXPECT_EQ(program->WaitForExit(20000), std::optional<int>(0)) << Log();

    const std::string rtmpPort =
        server.Base().substr(server.Base().rfind(':') + 1, server.Base().rfind('/') - server.Base().rfind(':') - 1);
    const std::regex inet(R"re(sa_family=AF_INET6?, sin6?_port=htons\((\d+)\).*"([0-9a-f.:]+)")re");
    std::set<std::string> reached;
    std::vector<std::string> elsewhere;
    std::istringstream calls(ReadFile(connects));
    for (std::string line; std::getline(calls, line);) {
        std::smatch match;
        if (line.find("connect(") == std::string::npos || line.find("AF_UNIX") != std::string::npos ||
            line.find("AF_UNSPEC") != std::string::npos) {
            continue; // a local socket, or a datagram socket let go of its peer
        }
        const bool allowed = std::regex_search(line, match, inet) && (match[2] == "127.0.0.1" || match[2] == "::1") &&
                             (match[1] == VESK_API_PORT || match[1] == VESK_SITE_PORT || match[1] == rtmpPort);
        if (allowed) {
            reached.insert(match[1]);
        } else {
            elsewhere.push_back(line);
        }
    }
    EXPECT_TRUE(elsewhere.empty()) << "connections elsewhere:\n" << ::testing::PrintToString(elsewhere);
    EXPECT_TRUE(reached.count(VESK_API_PORT) == 1 && reached.count(rtmpPort) == 1)
        << "the log holds the platform's and the RTMP server's connections: " << ReadFile(connects);
}

// The platform cannot be reached at start (the network still coming up): the window shows, the
// stored login is kept through an exit, and the program signs in by itself once the platform
// answers, with no QR code.
TEST_F(FaultTest, APlatformUnreachableAtStartKeepsTheStoredLoginAndSignsInWhenItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForLog("login: the platform could not be reached", 10000)) << Log();
    ExpectOrderlyExit();
    EXPECT_EQ(Log().find("login: the platform refused"), std::string::npos) << Log();

    // The next start finds the token still there, and signs in once the platform is back.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForLog("login: the platform could not be reached", 10000)) << Log();
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_TRUE(WaitForLog("login: the stored token was accepted", 40000)) << Log();
    const std::vector<std::string> paths = AllPlatformPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/api/v1/account/info"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "/api/v2/account/qr_code/generate"), paths.end())
        << "no QR code was asked for";
    ExpectOrderlyExit();

    // And the start after that signs in at once.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(WaitForLog("login: the stored token was accepted", 20000)) << Log();
    ExpectOrderlyExit();
}

// A platform that takes the connection and never answers (a captive portal, a dead route): the
// window shows while the stored login is still being checked, and once the check has given up the
// next one signs in.
TEST_F(FaultTest, APlatformHangingAtStartDoesNotHoldTheWindowBack)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_TRUE(
        Api().Post("/sim/fault", R"({"path": "/api/v1/account/info", "hang": true, "times": 1})", "application/json"));
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const double shownAfter = std::chrono::duration<double>(Clock::now() - started).count();
    // The window is there before the check has come to anything (its request gives up after 15 s).
    const std::string shown = Log();
    EXPECT_EQ(shown.find("login: the"), std::string::npos) << shown;
    EXPECT_TRUE(WaitForLog("login: the platform could not be reached", 30000)) << Log();
    EXPECT_TRUE(WaitForLog("login: the stored token was accepted", 30000)) << Log();
    std::printf("the window showed after %.2f s with the platform hanging\n", shownAfter);
    ExpectOrderlyExit();
}

// Without a stored login and without a platform, the QR window says why it has no code and tries
// again by itself; once the platform is there the code shows and the login goes through, with no
// click.
TEST_F(FaultTest, TheQrLoginSaysWhyWithoutAPlatformAndGoesOnByItself)
{
    std::filesystem::remove(work / "app/UserData/Credential");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForLog("login: no QR code: the platform could not be reached", 15000)) << Log();
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base(), {"--auto-confirm", "0"}));
    ASSERT_TRUE(WaitForLog("login: QR code shown", 40000)) << Log();
    EXPECT_TRUE(WaitForLog("login: signed in with the QR code", 20000)) << Log();
    ExpectOrderlyExit();
}

namespace {

// The sound level (RMS, dBFS) of each of the given bands of what the RTMP server hands its players,
// over two seconds after the first three (a player starts at the last key frame).
std::vector<double> ReceivedBandLevels(const std::string &address, const std::string &file,
                                       const std::vector<int> &bandsHz)
{
    RtmpServer::Capture("ffmpeg -hide_banner -loglevel error -y -i '" + address + "' -ss 3 -t 2 -vn -ac 1 '" + file +
                        "' 2>&1");
    std::vector<double> levels;
    for (const int hz : bandsHz) {
        const std::string stats =
            RtmpServer::Capture("ffmpeg -hide_banner -nostats -i '" + file + "' -af bandpass=f=" + std::to_string(hz) +
                                ":width_type=q:w=8,astats=measure_perchannel=none -f null - 2>&1");
        const size_t at = stats.rfind("RMS level dB: ");
        levels.push_back(at == std::string::npos ? -200.0 : std::strtod(stats.c_str() + at + 14, nullptr));
    }
    return levels;
}

} // namespace

// A sound server that starts after the program, then dies and comes back while live and
// recording (an update, a crash, a Bluetooth headset): the program captures the desktop sound and
// the microphone again by itself each time, and both reach the server.
TEST_F(FaultTest, TheSoundComesBackWhenTheSoundServerRestarts)
{
    PrivatePulse pulse;
    SetPreference("AudioInputDevice", "\"default\"");
    SetPreference("AudioOutputDevice", "\"default\"");
    SetPreference("EnableNoiseSuppression", "false"); // a steady tone is what a denoiser takes out
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_NO_FATAL_FAILURE(StartProgram({}, pulse.Environment()));
    ASSERT_TRUE(WaitForLog("sound server: none to connect to", 10000)) << Log();
    ASSERT_TRUE(pulse.Start());
    ASSERT_TRUE(WaitForLog("sound server: the captures were made anew", 10000)) << Log();
    ASSERT_NO_FATAL_FAILURE(PressUntilLive());
    const std::string address = server.Base() + "/" + streamKey;
    // The desktop sound at 440 Hz, the microphone at 2 kHz: each is told apart in what arrives.
    const std::vector<int> bands{440, 2000};
    const auto playBoth = [&] {
        return std::make_pair(pulse.PlaySine("desktop", bands[0], 0.5), pulse.PlaySine("voice", bands[1], 0.5));
    };
    {
        const auto players = playBoth();
        const std::vector<double> before = ReceivedBandLevels(address, work / "before.wav", bands);
        ASSERT_GT(before[0], -30.0) << "the desktop sound arrives before the restart";
        ASSERT_GT(before[1], -30.0) << "the microphone arrives before the restart\n" << Log();
    }

    const size_t killed = Log().size();
    pulse.Kill();
    ASSERT_TRUE(WaitForLog("sound server: lost", 10000, killed)) << Log();
    ASSERT_TRUE(pulse.Start());
    const auto restarted = Clock::now();
    ASSERT_TRUE(WaitForLog("sound server: the captures were made anew", 10000, killed)) << Log();
    const double rebuiltAfter = std::chrono::duration<double>(Clock::now() - restarted).count();
    const auto players = playBoth();
    const std::vector<double> after = ReceivedBandLevels(address, work / "after.wav", bands);
    EXPECT_GT(after[0], -30.0) << "the desktop sound arrives after the restart\n" << Log();
    EXPECT_GT(after[1], -30.0) << "the microphone arrives after the restart";
    EXPECT_TRUE(WaitForLog("status: 声音服务已恢复", 1000, killed)) << Log();
    std::printf("captures made anew %.1f s after the sound server was back; desktop %.1f dB, microphone %.1f dB\n",
                rebuiltAfter, after[0], after[1]);
    ExpectOrderlyExit();
}

// A libobs plugin installed for another program, in libobs's own module folder or in the folder
// libobs also looks in relative to the working directory, is never loaded: the program starts.
TEST_F(FaultTest, APluginForAnotherProgramIsNeverLoaded)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "putting a plugin into libobs's module folder (in a private mount namespace) needs root";
    }
    // libobs's module folder as installed (seen through a second mount of it), with one more
    // module, seen only by the program.
    const std::string installed = work / "installed-plugins", modules = work / "obs-plugins";
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(modules);
    for (const auto &entry : std::filesystem::directory_iterator(VESK_SYSTEM_OBS_PLUGINS)) {
        std::filesystem::create_symlink(installed + "/" + entry.path().filename().string(),
                                        modules + "/" + entry.path().filename().string());
    }
    std::filesystem::copy_file(VESK_ABORTING_PLUGIN, modules + "/vesk-test-aborting.so");
    // libobs also looks in "../../obs-plugins/64bit" from the working directory, which is the
    // program's folder: a module there under the name of one in use.
    std::filesystem::create_directories(work / "nested");
    std::filesystem::rename(work / "app", work / "nested/app");
    std::filesystem::rename(work / "uai", work / "nested/uai");
    programFolder = work / "nested/app";
    std::filesystem::create_directories(work / "obs-plugins/64bit");
    std::filesystem::copy_file(VESK_ABORTING_PLUGIN, work / "obs-plugins/64bit/image-source.so");

    ASSERT_NO_FATAL_FAILURE(StartProgram({"/usr/bin/unshare", "-m", "sh", "-c",
                                          "mount --bind " VESK_SYSTEM_OBS_PLUGINS
                                          " \"$0\" && mount --bind \"$1\" " VESK_SYSTEM_OBS_PLUGINS " && exec \"$2\"",
                                          installed, modules}));
    const std::string log = Log();
    EXPECT_EQ(log.find("vesk-test-aborting"), std::string::npos) << log;
    EXPECT_NE(log.find("module image-source outside an installed folder is not loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("image-source.so"), std::string::npos) << "the installed one is loaded\n" << log;
    ExpectOrderlyExit();
}

// A termination signal ends the program even while its GUI thread is stuck: the outputs are
// stopped (the recording keeps what was written) and the platform is told the broadcast ended.
TEST_F(FaultTest, ASignalEndsTheProgramWhoseGuiThreadIsStuck)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_NO_FATAL_FAILURE(StartProgram({}, {"VESK_TEST_HOLD_GUI_ON_SIGUSR1=1"}));
    ASSERT_NO_FATAL_FAILURE(PressUntilLive());
    ASSERT_TRUE(WaitFor([&] { return !RecordingFile().empty(); }, 20000)) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(3)); // a few seconds of show to keep

    program->Signal(SIGUSR1);
    ASSERT_TRUE(WaitForLog("test hook: holding the GUI thread", 10000)) << Log();
    const size_t held = Log().size();
    const auto signalled = Clock::now();
    program->Signal(SIGTERM);
    const std::optional<int> code = program->WaitForExit(30000);
    std::printf("a stuck program ended %.1f s after SIGTERM\n",
                std::chrono::duration<double>(Clock::now() - signalled).count());
    ASSERT_TRUE(code) << Log();
    EXPECT_EQ(*code, 3) << Log();
    EXPECT_TRUE(WaitForLog("ended from another thread with exit code 3", 0, held)) << Log();
    const std::vector<std::string> calls = PlatformCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "/api/v1/room/close_live");
    const Probed probed = Probe(RecordingFile());
    EXPECT_GT(probed.seconds, 2.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
}

// What a desktop may leave where a document, a picture or a video should be (a FIFO, a link to a
// device, a huge sparse file) is refused, never waited on or read without end: the program starts,
// keeps an unreadable document aside, shows a scene's item empty, and ends on SIGTERM.
TEST_F(FaultTest, AFifoADeviceOrAHugeFileNeverHoldsTheStartBack)
{
    const std::string userData = programFolder + "/UserData";
    const std::string fifo = work / "fifo", sparse = work / "sparse";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(sparse).close();
    ASSERT_EQ(truncate(sparse.c_str(), off_t{1} << 30), 0); // 1 GiB that takes no disk
    // A scenes document whose image and video are the given file.
    const auto scenesNaming = [](const std::string &file) {
        const json image = {{"id", "image_source"}, {"name", "图像 1"}, {"settings", {{"file", file}}}};
        const json video = {{"id", "ffmpeg_source"},
                            {"name", "视频 1"},
                            {"settings", {{"local_file", file}, {"is_local_file", true}, {"looping", true}}}};
        return json{{"version", 1},
                    {"scenes", json::array({{{"items", json::array({{{"source", image}, {"visible", true}},
                                                                    {{"source", video}, {"visible", true}}})}}})}}
            .dump();
    };
    struct Case {
        std::string document; // in UserData
        std::string target;   // what it is: a link to this, or, for a scenes document, the file it names
        bool named;           // the document names the target (an image and a video of a scene)
        std::string line;     // what the log says
    };
    const std::vector<Case> cases = {
        {"Scenes", fifo, false, "not read, as it is no regular file: " + userData + "/Scenes"},
        {"Scenes", "/dev/zero", false, "not read, as it is no regular file: " + userData + "/Scenes"},
        {"Scenes", sparse, false, "not read, as it is larger than"},
        {"Preference", fifo, false, "not read, as it is no regular file: " + userData + "/Preference"},
        {"Preference", "/dev/zero", false, "not read, as it is no regular file: " + userData + "/Preference"},
        {"Preference", sparse, false, "not read, as it is larger than"},
        {"Scenes", fifo, true, "a scene's file was not opened, as it is no regular file: " + fifo},
        {"Scenes", "/dev/zero", true, "a scene's file was not opened, as it is no regular file: /dev/zero"},
        {"Scenes", sparse, true, "a scene's file was not opened, as it is too large: " + sparse},
    };
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    const std::string preference = ReadFile(userData + "/Preference");
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.document + " " + (entry.named ? "naming " : "as ") + entry.target);
        for (const char *name : {"Scenes", "Scenes.unreadable", "Preference.unreadable"}) {
            std::filesystem::remove(userData + "/" + name);
        }
        std::ofstream(userData + "/Preference") << preference;
        if (entry.named) {
            std::ofstream(userData + "/Scenes") << scenesNaming(entry.target);
        } else {
            std::filesystem::remove(userData + "/" + entry.document);
            std::filesystem::create_symlink(entry.target, userData + "/" + entry.document);
        }
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        EXPECT_TRUE(WaitForLog(entry.line, 0)) << Log();
        ExpectOrderlyExit();
    }
}

// A second start on the same UserData hands over to the running program and ends before it touches
// a file; a program that was killed leaves no lock that holds the next start back.
TEST_F(FaultTest, ASecondStartBringsTheFirstForwardAndEndsWithoutTouchingUserData)
{
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string preference = ReadFile(programFolder + "/UserData/Preference");

    std::vector<std::string> variables{"HOME=" + (work / "home"), "XDG_DATA_HOME=" + (work / "home/data")};
    Process second({programFolder + "/VeskLive"}, work / "second.log", variables);
    EXPECT_EQ(second.WaitForExit(30000), std::optional<int>(0)) << ReadFile(work / "second.log");
    EXPECT_NE(ReadFile(work / "second.log").find("its window was brought to the front"), std::string::npos)
        << ReadFile(work / "second.log");
    EXPECT_TRUE(WaitForLog("another start on this UserData: the window comes to the front", 10000)) << Log();
    EXPECT_EQ(ReadFile(programFolder + "/UserData/Preference"), preference) << "the second start wrote nothing";
    EXPECT_FALSE(std::filesystem::exists(programFolder + "/UserData/Preference.unreadable"));

    program->Signal(SIGKILL);
    ASSERT_TRUE(program->WaitForExit(10000));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ExpectOrderlyExit();
}

// A UserData that cannot be written (a read-only folder or mount) is said at start; the program
// runs and ends as usual.
TEST_F(FaultTest, AReadOnlyUserDataIsSaidAtStart)
{
    const std::string userData = programFolder + "/UserData";
    // Writable again on every way out, so the work folder can be removed.
    const struct Writable {
        std::string folder;
        ~Writable() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
    } writable{userData};
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    if (geteuid() == 0) {
        // Permissions do not hold root back: a read-only mount in the program's own namespace does.
        ASSERT_NO_FATAL_FAILURE(StartProgram(
            {"/usr/bin/unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$1\"", userData}));
    } else {
        std::filesystem::permissions(userData, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ASSERT_NO_FATAL_FAILURE(StartProgram());
    }
    EXPECT_TRUE(WaitForLog("status: 无法写入 " + userData + "：场景和设置不会被保存", 20000)) << Log();
    ExpectOrderlyExit();
}

// The platform as it may answer: markup and images of devices and FIFOs in every room field,
// texts of 1,000 characters, then room replies of 100 MB and one that never ends. The program
// stays up within its memory, the window within the screen, and the end of the show still
// reaches the platform.
TEST_F(FaultTest, AHostilePlatformNeitherEndsTheShowNorWidensTheWindow)
{
    const std::string fifo = work / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string thousand(1000, 'W');
    RtmpServer server;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
    const json room = {{"room_name", "<img src=\"/dev/zero\"><b>粗</b>" + thousand},
                       {"nickname", "<img src=\"" + fifo + "\"><font size=7 color=red>红</font>" + thousand},
                       {"game_name", "<table><tr><td>表</td></tr></table>"},
                       {"child_name", "<a href=\"https://example.invalid\">链接</a>"},
                       {"room_hotv", "<h1>8848</h1>"},
                       {"fans", "<img src=\"/dev/zero\">"}};
    ASSERT_TRUE(Api().Post("/sim/room", room.dump(), "application/json"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForLog("room: a title of 1029 characters shown", 30000)) << Log();

    // Within the screen (1920 px wide), however long the texts.
    const std::string geometry =
        RtmpServer::Capture(OnDisplay() + VESK_SOURCE_DIR "/tests/support/program-window.sh " +
                            std::to_string(program->Pid()) + " main 10 | xargs -r xdotool getwindowgeometry --shell");
    const size_t at = geometry.find("WIDTH=");
    ASSERT_NE(at, std::string::npos) << geometry;
    EXPECT_LE(std::atoi(geometry.c_str() + at + 6), 1920);

    // Replies without end while live: each fails at its cap, and the show goes on.
    ASSERT_NO_FATAL_FAILURE(PressUntilLive());
    ASSERT_TRUE(Api().Post("/sim/fault", R"({"path": "/api/v1/room/12345", "body_bytes": 100000000, "times": 3})",
                           "application/json"));
    ASSERT_TRUE(WaitFor([&] { return Log().find("the reply was larger than") != std::string::npos; }, 30000)) << Log();
    ASSERT_TRUE(Api().Post("/sim/fault", R"({"path": "/api/v1/room/12345", "endless": true})", "application/json"));
    const size_t before = Log().size();
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = Log();
            size_t count = 0;
            for (size_t found = log.find("the reply was larger than", before); found != std::string::npos;
                 found = log.find("the reply was larger than", found + 1)) {
                ++count;
            }
            return count >= 3;
        },
        60000))
        << Log();
    // Well below what a reply read without end takes within seconds (gigabytes).
    constexpr long BoundMiB = 1024;
    const long resident = ResidentKib(program->Pid()) / 1024;
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, BoundMiB);
    std::printf("resident memory with endless room replies: %ld MiB\n", resident);
    EXPECT_EQ(Log().find("broadcast: off air"), std::string::npos);

    ExpectOrderlyExit();
    const std::vector<std::string> paths = AllPlatformPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/api/v1/room/close_live"), paths.end());
}
