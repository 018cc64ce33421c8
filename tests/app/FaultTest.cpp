// Faults a streamer meets, against the real VeskLive binary as a process of its own (so nothing in
// the test masks a signal), the platform simulator on the development hosts, nginx's RTMP module
// and ffprobe. One test a fault.
#include "RtmpServer.h"
#include "support/Mp4Boxes.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sstream>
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

// What ffprobe reads of a file: its duration in seconds (negative when unreadable) and streams.
struct Probed {
    double seconds = -1;
    std::vector<std::string> streams;
};

Probed Probe(const std::string &path, const std::string &prefix = "")
{
    const std::string output =
        RtmpServer::Capture(prefix + "ffprobe -v error -show_entries stream=codec_name:format=duration -of json '" +
                            path + "' 2>/dev/null");
    const json probe = json::parse(output, nullptr, false);
    Probed probed;
    if (probe.is_object() && probe.contains("format")) {
        probed.seconds = std::stod(probe["format"].value("duration", "-1"));
        for (const json &stream : probe.value("streams", json::array())) {
            probed.streams.push_back(stream.value("codec_name", ""));
        }
    }
    return probed;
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

    void StartSimulator(const std::string &rtmpBase)
    {
        simulator = std::make_unique<Process>(std::vector<std::string>{VESK_SIMULATOR, "--api-port", VESK_API_PORT,
                                                                       "--site-port", VESK_SITE_PORT, "--rtmp",
                                                                       rtmpBase, "--token", Token},
                                              work / "simulator.log");
        ASSERT_TRUE(WaitFor([&] { return Api().Get("/sim/state") != nullptr; }, 10000));
        ASSERT_FALSE(simulator->WaitForExit(300)) << "the simulator could not start (development ports in use?)";
    }

    // Runs the program, through a command in front of it when given and with more environment
    // variables, and waits for its window.
    void StartProgram(std::vector<std::string> wrapper = {}, const std::vector<std::string> &environment = {})
    {
        wrapper.push_back(work / "app/VeskLive");
        std::vector<std::string> variables{"HOME=" + (work / "home"), "XDG_DATA_HOME=" + (work / "home/data"),
                                           "VESK_WATCH_GUI_STALLS=20"};
        variables.insert(variables.end(), environment.begin(), environment.end());
        program = std::make_unique<Process>(wrapper, work / "program.log", variables);
        ASSERT_EQ(std::system("timeout 30 xdotool search --sync --onlyvisible --name '^维斯克直播伴侣$' >/dev/null"), 0)
            << Log();
    }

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

    static void PressStreamingHotkey() { ASSERT_EQ(std::system("xdotool key F9"), 0); }

    // Starts the simulator and the program and goes live with the streaming hotkey; the stream's key
    // goes into streamKey.
    void GoLive(const RtmpServer &server, std::vector<std::string> wrapper = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(server.Base()));
        ASSERT_NO_FATAL_FAILURE(StartProgram(std::move(wrapper)));
        ASSERT_NO_FATAL_FAILURE(PressStreamingHotkey());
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
            if (entry.path().extension() == ".mp4") {
                return entry.path().string();
            }
        }
        return {};
    }

    TemporaryFolder work;
    const std::string recordings = work / "rec";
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

TEST_F(FaultTest, AFullDiskEndsTheRecordingAndNotTheBroadcast)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system in a private namespace needs root";
    }
    RtmpServer server;
    // 4 MiB hold about half a minute of the smallest preset.
    ASSERT_NO_FATAL_FAILURE(GoLive(server, {"/usr/bin/unshare", "-m", "sh", "-c",
                                            "mount -t tmpfs -o size=4m tmpfs \"$0\" && exec \"$1\"", recordings}));
    const std::string &key = streamKey;
    ASSERT_TRUE(WaitForLog("status: 录制已中断：磁盘空间不足", 90000)) << Log();

    // The broadcast goes on: the server keeps receiving.
    const long long received = server.BytesIn(key);
    EXPECT_TRUE(WaitFor([&] { return server.BytesIn(key) > received + 50000; }, 15000));
    const std::string log = Log();
    EXPECT_EQ(log.find("broadcast: off air"), std::string::npos);

    // What was written plays; it lies in the program's own mount namespace.
    const std::string inNamespace = "nsenter -t " + std::to_string(program->Pid()) + " -m ";
    const std::string file =
        RtmpServer::Capture(inNamespace + "sh -c 'ls " + recordings + "/*.mp4' 2>/dev/null | head -n 1");
    const Probed probed = Probe(file.substr(0, file.find('\n')), inNamespace);
    EXPECT_GT(probed.seconds, 10.0);
    EXPECT_EQ(probed.streams, (std::vector<std::string>{"h264", "aac"}));
    std::printf("the disk filled after %.2f s of recording\n", probed.seconds);

    ExpectOrderlyExit();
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
    ASSERT_NO_FATAL_FAILURE(StartProgram({}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"}));
    ASSERT_TRUE(WaitForLog("无法启动视频：没有可用的 OpenGL 图形驱动", 10000)) << Log();
    ASSERT_EQ(std::system("xdotool search --onlyvisible --name '^维斯克直播伴侣$' windowfocus --sync"), 0);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(program->WaitForExit(30000), std::optional<int>(1)) << Log();
}
