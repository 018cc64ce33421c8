// What the preview costs in the program's own window: a full-screen capture of a moving picture
// (a box crossing the screen) streamed at the 高清 preset (1280x720 at 30 fps, x264 at 1500 kbit/s)
// to a local RTMP server, first by libobs alone (a process with no window), then by VeskLive
// itself, signed in against the platform simulator, with its window shown, minimised through the
// window manager, unmapped by the X server and hidden to the tray. The moving picture lies above
// every other window, so that all cases capture and encode the same picture; the X server tells no
// program that its window is covered, so the preview draws beneath it as it does when seen. For
// each case: the process's CPU time per second, the X server's, the programme's lagged frames and
// the preview's frames per second; rounds interleave the cases and the table gives the medians, and
// the median of each case's difference from libobs alone in the same round.
//   ProgramPreviewBenchmark <rtmp base, e.g. rtmp://127.0.0.1:1935/live> [seconds per case] [rounds]
// Needs an X display of its own (xvfb-run -a -s "-screen 0 1920x1080x24"), on which it starts
// openbox, trayer and the moving picture. The simulator runs on the development ports: no test may
// run beside it.
#include "MovingPicture.h"
#include "app/MediaStartup.h"
#include "broadcast/BroadcastEngine.h"
#include "broadcast/RtmpServer.h"
#include "media/MediaPipeline.h"
#include "media/ObsHandles.h"
#include "media/ObsRuntime.h"
#include "media/StreamingConfiguration.h"
#include "media/ThreadChoice.h"
#include "platform/AtomicFile.h"
#include "platform/MonotonicClock.h"
#include "platform/X11Display.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneModel.h"
#include "support/Process.h"
#include "support/ResidentMemory.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <obs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PresetIndex = 2; // "高清"
constexpr const char *Token = "benchmark-token";

using Clock = std::chrono::steady_clock;

// One case's figures over its measured seconds.
struct Figures {
    double cpu = 0;        // CPU s per s of the process
    double server = 0;     // CPU s per s of the X server
    double lagged = 0;     // lagged frames of the programme
    double previewFps = 0; // preview frames drawn per second
    double residentMb = 0; // resident memory at the end
};

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// utime + stime of a process, in seconds; 0 when it is gone.
double CpuSeconds(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server of DISPLAY, from its lock file; 0 when unknown.
pid_t XServerPid()
{
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':') {
        return 0;
    }
    const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
    return static_cast<pid_t>(std::atoi(ReadFile("/tmp/.X" + number + "-lock").c_str()));
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// ---- the child processes' own work -------------------------------------------------------------

double OwnCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The scenes the program starts with: a full-screen capture in the first scene.
int WriteScenes(int argc, char **argv, const std::string &path)
{
    SelectX11Platform();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", PresetIndex, "", "");
    bool written = false;
    {
        const StreamingConfiguration &preset = StreamingConfigurationAt(PresetIndex);
        ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator);
        SceneModel scenes;
        scenes.AddFullScreenSource(true);
        const ObsData document = SaveScenes(scenes);
        written = platform::WriteFileAtomically(path, obs_data_get_json(document.Get()), 0644);
    }
    ShutdownObs();
    return written ? 0 : 1;
}

// libobs alone streams the same picture; prints "figures: <CPU s per s> <X server's> <lagged frames>
// <resident MB>". ownThreads: with the rasteriser's and x264's own thread counts (one and one and a
// half per processor), as a program that chooses none runs.
int StreamAlone(int argc, char **argv, const std::string &address, int seconds, bool ownThreads)
{
    if (ownThreads) {
        setenv("LP_NUM_THREADS", std::to_string(UsableProcessors()).c_str(), 1);
    }
    SelectX11Platform();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", PresetIndex, "", "");
    int result = 0;
    {
        const StreamingConfiguration &preset = StreamingConfigurationAt(PresetIndex);
        ResetVideo(preset.width, preset.height, preset.fpsNumerator, preset.fpsDenominator);
        SceneModel scenes;
        scenes.AddFullScreenSource(true);
        BroadcastEngine engine;
        engine.ApplyEncoderSettings(preset.bitrate);
        if (ownThreads) {
            const ObsData settings(obs_data_create());
            obs_data_set_string(settings.Get(), "x264opts", ""); // x264 chooses
            const ObsEncoder encoder = ObsEncoder::Adopt(obs_get_encoder_by_name("VeskLive.VideoEncoder"));
            obs_encoder_update(encoder.Get(), settings.Get());
        }
        engine.ApplyPushAddress(address);
        QString error;
        if (engine.StartStreaming(&error)) {
            QTest::qWait(5000); // connected and settled, as the program is when measured
            const pid_t xServer = XServerPid();
            const uint32_t laggedBefore = obs_get_lagged_frames();
            const double cpuBefore = OwnCpuSeconds();
            const double serverBefore = xServer ? CpuSeconds(xServer) : 0;
            QElapsedTimer wall;
            wall.start();
            QTest::qWait(seconds * 1000);
            const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
            std::printf("figures: %.4f %.4f %u %.1f\n", (OwnCpuSeconds() - cpuBefore) / elapsed,
                        xServer ? (CpuSeconds(xServer) - serverBefore) / elapsed : 0.0,
                        obs_get_lagged_frames() - laggedBefore, static_cast<double>(ResidentKib(getpid())) / 1000.0);
            engine.StopStreaming();
            (void)QTest::qWaitFor([&] { return !engine.Streaming(); }, 5000);
            engine.WaitUntilRetired(5000);
        } else {
            std::fprintf(stderr, "could not go live: %s\n", qPrintable(error));
            result = 1;
        }
    }
    ShutdownObs();
    return result;
}

// ---- the benchmark ------------------------------------------------------------------------------

// The program's last "rendering:" report.
struct Report {
    long long at = 0;
    unsigned long long frames = 0, lagged = 0, preview = 0;
};

Report LastReport(const std::string &log)
{
    Report report;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Report read;
        if (std::sscanf(line.c_str(), "rendering: at %lld frames %llu lagged %llu preview %llu", &read.at, &read.frames,
                        &read.lagged, &read.preview) == 4) {
            report = read;
        }
    }
    return report;
}

class Benchmark {
public:
    Benchmark(std::string self, std::string rtmpBase, int seconds)
        : self(std::move(self)), rtmpBase(std::move(rtmpBase)), seconds(seconds), xServer(XServerPid())
    {
    }

    bool Prepare()
    {
        namespace fs = std::filesystem;
        fs::create_directories(work / "app/UserData");
        fs::create_directories(work / "uai");
        fs::create_directories(work / "home");
        fs::copy_file(VESK_PROGRAM, work / "app/VeskLive");
        fs::copy_file(VESK_LIBRARY, work / ("uai/" VESK_LIBRARY_SONAME));
        WritePreference(Variant::AsInstalled);
        std::ofstream(work / "app/UserData/Credential") << "Token = \"" << Token << "\"\n";
        Process scenes({self, "--write-scenes", work / "app/UserData/Scenes"}, work / "scenes.log");
        if (scenes.WaitForExit(60000) != std::optional<int>(0)) {
            std::fprintf(stderr, "the scenes could not be written:\n%s\n", ReadFile(work / "scenes.log").c_str());
            return false;
        }
        windowManager = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                                  work / "openbox.log");
        tray = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "request"},
            work / "trayer.log");
        picture = std::make_unique<Process>(std::vector<std::string>{self, "--moving-picture"}, work / "picture.log");
        simulator = std::make_unique<Process>(std::vector<std::string>{VESK_SIMULATOR, "--api-port", VESK_API_PORT,
                                                                       "--site-port", VESK_SITE_PORT, "--rtmp",
                                                                       rtmpBase, "--token", Token},
                                              work / "simulator.log");
        if (!WaitFor(
                [] { return std::system("curl -sf -o /dev/null http://127.0.0.1:" VESK_API_PORT "/sim/state") == 0; },
                10000)) {
            std::fprintf(stderr, "the simulator did not start (development ports in use?)\n");
            return false;
        }
        return true;
    }

    // Start-up, signed in, to the main window shown and to the first preview frame (the rendering
    // report every 20 ms says when), with the longest GUI-thread stall until a second after that
    // frame; the medians of some starts are printed.
    bool StartUp(int starts)
    {
        std::vector<Figures> measured; // cpu: ms to the window, server: ms to the first frame, lagged: stall ms
        for (int start = 0; start < starts; ++start) {
            const uint64_t launched = platform::MonotonicMilliseconds();
            Process program({work / "app/VeskLive"}, work / "program.log",
                            {"HOME=" + (work / "home"), "XDG_DATA_HOME=" + (work / "home/data"),
                             "VESK_REPORT_RENDERING=20", "VESK_WATCH_GUI_STALLS=20"});
            const std::string window = RtmpServer::Capture(VESK_SOURCE_DIR "/tests/support/program-window.sh " +
                                                           std::to_string(program.Pid()) + " main 30");
            const uint64_t shown = platform::MonotonicMilliseconds();
            long long firstFrame = 0;
            const bool drew = !window.empty() &&
                              WaitFor(
                                  [&] {
                                      std::istringstream lines(Log());
                                      for (std::string line; std::getline(lines, line);) {
                                          Report read;
                                          if (std::sscanf(line.c_str(),
                                                          "rendering: at %lld frames %llu lagged "
                                                          "%llu preview %llu",
                                                          &read.at, &read.frames, &read.lagged, &read.preview) == 4 &&
                                              read.preview > 0) {
                                              firstFrame = read.at;
                                              return true;
                                          }
                                      }
                                      return false;
                                  },
                                  30000);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            long long longest = 0;
            std::istringstream lines(Log());
            for (std::string line; std::getline(lines, line);) {
                long long stall = 0, at = 0;
                if (std::sscanf(line.c_str(), "GUI stall: %lld ms at %lld", &stall, &at) == 2 &&
                    at <= firstFrame + 1000) {
                    longest = std::max(longest, stall);
                }
            }
            program.Signal(SIGTERM);
            (void)program.WaitForExit(30000);
            if (!drew) {
                std::fprintf(stderr, "the program showed no preview frame:\n%s\n", Log().c_str());
                return false;
            }
            measured.push_back({static_cast<double>(shown - launched), static_cast<double>(firstFrame - launched),
                                static_cast<double>(longest), 0, 0});
            std::fprintf(
                stderr,
                "start-up: window after %llu ms, first preview frame after %lld ms, longest GUI stall %lld ms\n",
                static_cast<unsigned long long>(shown - launched), firstFrame - static_cast<long long>(launched),
                longest);
        }
        std::printf("start-up (median of %d): the main window after %.0f ms, the first preview frame after %.0f ms, "
                    "the longest GUI-thread stall %.0f ms\n\n",
                    starts, Median(measured, &Figures::cpu), Median(measured, &Figures::server),
                    Median(measured, &Figures::lagged));
        return true;
    }

    // One round: libobs alone with its own thread counts and with the program's, the lean pipeline,
    // then the program through its window's states.
    bool Round(int round)
    {
        return Alone(round, true) && Alone(round, false) && Lean(round) && Program(Variant::AsInstalled) &&
               Program(Variant::HighlightOff) && Program(Variant::StudioMode) && Program(Variant::Portrait) &&
               Program(Variant::DualOrientation);
    }

    // The program as after an install (高光回放 on), with 高光回放 off, or in 导播模式.
    enum class Variant { AsInstalled, HighlightOff, StudioMode, Portrait, DualOrientation };

    // The program's settings: the preset, no recording, and the variant's.
    void WritePreference(Variant variant) const
    {
        const bool highlight = variant != Variant::HighlightOff;
        const bool studio = variant == Variant::StudioMode;
        const bool portrait = variant == Variant::Portrait;
        const bool dual = variant == Variant::DualOrientation; // records both shapes while live
        std::ofstream(work / "app/UserData/Preference")
            << "[GlobalSettings]\n"
               "EnableExitNotice = false\n"
               "EnableDirectExiting = false\n"
               "EnableStopStreamingNotice = false\n"
               "EnableAutomaticRecording = false\n"
               "EnableHighlightReplay = "
            << (highlight ? "true" : "false") << "\nEnableStudioMode = " << (studio ? "true" : "false")
            << "\n"
               "StreamingConfigurationIndex = "
            << PresetIndex << "\nPortraitCanvas = " << (portrait ? "true" : "false")
            << "\nEnableDualOrientation = " << (dual ? "true" : "false") << "\nRecordingPath = \"" << (work / "rec")
            << "\"\n"
               "AudioInputDevice = \"\"\n"
               "AudioOutputDevice = \"\"\n";
    }

    bool Alone(int round, bool ownThreads)
    {
        const std::string address = rtmpBase + "/alone" + std::to_string(round) + (ownThreads ? "own" : "");
        Process alone(
            {self, ownThreads ? "--libobs-alone-own-threads" : "--libobs-alone", address, std::to_string(seconds)},
            work / "alone.log");
        if (alone.WaitForExit((seconds + 60) * 1000) != std::optional<int>(0)) {
            std::fprintf(stderr, "libobs alone failed:\n%s\n", ReadFile(work / "alone.log").c_str());
            return false;
        }
        Figures measured;
        unsigned lagged = 0;
        const std::string output = ReadFile(work / "alone.log");
        const size_t at = output.rfind("figures: ");
        if (at == std::string::npos || std::sscanf(output.c_str() + at, "figures: %lf %lf %u %lf", &measured.cpu,
                                                   &measured.server, &lagged, &measured.residentMb) != 4) {
            std::fprintf(stderr, "libobs alone gave no figures:\n%s\n", output.c_str());
            return false;
        }
        measured.lagged = lagged;
        const char *name = Cases[ownThreads ? 0 : 1];
        figures[name].push_back(measured);
        std::fprintf(stderr, "%s: %.3f CPU s/s, X server %.3f, %u lagged, %.0f MB\n", name, measured.cpu,
                     measured.server, lagged, measured.residentMb);
        return true;
    }

    // ffmpeg alone: the screen grabbed, scaled, encoded by x264 at the same rate and sent as FLV.
    bool Lean(int round)
    {
        const char *display = std::getenv("DISPLAY");
        Process lean({"/usr/bin/ffmpeg",
                      "-hide_banner",
                      "-loglevel",
                      "error",
                      "-f",
                      "x11grab",
                      "-framerate",
                      "30",
                      "-video_size",
                      "1920x1080",
                      "-i",
                      display != nullptr ? display : ":0",
                      "-vf",
                      "scale=1280:720",
                      "-pix_fmt",
                      "yuv420p",
                      "-c:v",
                      "libx264",
                      "-preset",
                      "veryfast",
                      "-b:v",
                      "1500k",
                      "-maxrate",
                      "1500k",
                      "-bufsize",
                      "1500k",
                      "-g",
                      "60",
                      "-f",
                      "flv",
                      rtmpBase + "/lean" + std::to_string(round)},
                     work / "lean.log");
        std::this_thread::sleep_for(std::chrono::seconds(5)); // connected and settled
        const double cpuBefore = CpuSeconds(lean.Pid());
        const double serverBefore = xServer ? CpuSeconds(xServer) : 0;
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        Figures measured{(CpuSeconds(lean.Pid()) - cpuBefore) / elapsed,
                         xServer ? (CpuSeconds(xServer) - serverBefore) / elapsed : 0, 0, 0,
                         static_cast<double>(ResidentKib(lean.Pid())) / 1000.0};
        lean.Signal(SIGINT);
        const bool ended = lean.WaitForExit(10000).has_value();
        if (measured.cpu <= 0 || !ended) {
            std::fprintf(stderr, "the lean pipeline failed:\n%s\n", ReadFile(work / "lean.log").c_str());
            return false;
        }
        figures[Cases[2]].push_back(measured);
        std::fprintf(stderr, "%s: %.3f CPU s/s, X server %.3f, %.0f MB\n", Cases[2], measured.cpu, measured.server,
                     measured.residentMb);
        return true;
    }

    // The medians of each case, and of its difference from libobs alone in the same round: the
    // machine drifts between rounds by more than the cases differ, so the pairs say more.
    void PrintTable() const
    {
        std::printf("| 720p30 live, full-screen capture | CPU s per s | against libobs alone | ratio to libobs alone | "
                    "ratio to the lean row | X server CPU s per s | lagged frames | preview fps | resident MB |\n"
                    "|---|---|---|---|---|---|---|---|---|\n");
        const auto alone = figures.find(Cases[0]);
        const auto lean = figures.find(Cases[2]);
        for (const char *name : Cases) {
            const auto found = figures.find(name);
            if (found == figures.end() || found->second.empty()) {
                continue;
            }
            // Per round: the difference from libobs alone, and the ratios to it and to the lean row.
            std::vector<Figures> paired;
            for (size_t round = 0; alone != figures.end() && lean != figures.end() && round < found->second.size() &&
                                   round < alone->second.size() && round < lean->second.size();
                 ++round) {
                const double cpu = found->second[round].cpu;
                paired.push_back(
                    {cpu - alone->second[round].cpu, cpu / alone->second[round].cpu, cpu / lean->second[round].cpu});
            }
            std::printf("| %s | %.3f | %+.3f | %.2f | %.2f | %.3f | %.0f | %.1f | %.0f |\n", name,
                        Median(found->second, &Figures::cpu), paired.empty() ? 0.0 : Median(paired, &Figures::cpu),
                        paired.empty() ? 0.0 : Median(paired, &Figures::server),
                        paired.empty() ? 0.0 : Median(paired, &Figures::lagged),
                        Median(found->second, &Figures::server), Median(found->second, &Figures::lagged),
                        Median(found->second, &Figures::previewFps), Median(found->second, &Figures::residentMb));
        }
        std::fflush(stdout);
    }

private:
    static constexpr const char *Cases[] = {"libobs alone, libobs's own thread counts",
                                            "libobs alone, the program's thread counts",
                                            "ffmpeg alone (the lean limit)",
                                            "program, window shown",
                                            "program, minimised (window manager)",
                                            "program, unmapped (X server)",
                                            "program, hidden to the tray",
                                            "program, window shown, 高光回放 off",
                                            "program, 导播模式, window shown",
                                            "program, 导播模式, minimised",
                                            "program, 竖屏 720x1280, window shown",
                                            "program, 横竖同播 (both shapes recorded), window shown"};

    static double Median(std::vector<Figures> values, double Figures::*field)
    {
        std::sort(values.begin(), values.end(),
                  [&](const Figures &a, const Figures &b) { return a.*field < b.*field; });
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle].*field : (values[middle - 1].*field + values[middle].*field) / 2;
    }

    std::string Log() const { return ReadFile(work / "program.log"); }

    int OnDisplay(const std::string &command) const { return std::system(command.c_str()); }

    // Waits until two reports in a row show the preview drawing (or not).
    bool WaitForPreview(bool drawing) const
    {
        Report previous = LastReport(Log());
        return WaitFor(
            [&] {
                const Report now = LastReport(Log());
                if (now.at == previous.at) {
                    return false;
                }
                const bool drew = now.preview > previous.preview;
                previous = now;
                return drew == drawing;
            },
            15000);
    }

    Figures Measure(pid_t pid) const
    {
        std::this_thread::sleep_for(std::chrono::seconds(3)); // settled in its new state
        const Report before = LastReport(Log());
        const double cpuBefore = CpuSeconds(pid);
        const double serverBefore = xServer ? CpuSeconds(xServer) : 0;
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        const Report after = LastReport(Log());
        const double reported = std::max(1.0, static_cast<double>(after.at - before.at) / 1000.0);
        return {(CpuSeconds(pid) - cpuBefore) / elapsed, xServer ? (CpuSeconds(xServer) - serverBefore) / elapsed : 0,
                static_cast<double>(after.lagged - before.lagged),
                static_cast<double>(after.preview - before.preview) / reported,
                static_cast<double>(ResidentKib(pid)) / 1000.0};
    }

    void Record(const char *name, pid_t pid)
    {
        const Figures measured = Measure(pid);
        figures[name].push_back(measured);
        std::fprintf(stderr, "%s: %.3f CPU s/s, X server %.3f, %0.f lagged, preview %.1f fps, %.0f MB\n", name,
                     measured.cpu, measured.server, measured.lagged, measured.previewFps, measured.residentMb);
    }

    // As installed, the program through its window's states; with 高光回放 off, shown only; in
    // 导播模式, shown and minimised.
    bool Program(Variant variant)
    {
        WritePreference(variant);
        Process program(
            {work / "app/VeskLive"}, work / "program.log",
            {"HOME=" + (work / "home"), "XDG_DATA_HOME=" + (work / "home/data"), "VESK_REPORT_RENDERING=1000"});
        // By its role: its Chinese title reads differently in each locale.
        const std::string window = RtmpServer::Capture(VESK_SOURCE_DIR "/tests/support/program-window.sh " +
                                                       std::to_string(program.Pid()) + " main 30");
        const std::string id = window.substr(0, window.find('\n'));
        if (id.empty()) {
            std::fprintf(stderr, "the program's window did not show:\n%s\n", Log().c_str());
            return false;
        }
        // A key pressed while the program still settles on the display can be lost.
        if (!WaitFor(
                [&] {
                    OnDisplay("xdotool key F9");
                    return WaitFor([&] { return Log().find("broadcast: live") != std::string::npos; }, 5000);
                },
                30000)) {
            std::fprintf(stderr, "the program did not go live:\n%s\n", Log().c_str());
            return false;
        }
        const pid_t pid = program.Pid();
        bool states = WaitForPreview(true);
        if (variant != Variant::AsInstalled) {
            const size_t shown = variant == Variant::HighlightOff ? 7
                                 : variant == Variant::StudioMode ? 8
                                 : variant == Variant::Portrait   ? 10
                                                                  : 11;
            Record(Cases[shown], pid);
            if (variant == Variant::StudioMode) {
                states = OnDisplay("xdotool windowminimize --sync " + id) == 0 && WaitForPreview(false) && states;
                Record(Cases[9], pid);
            }
            program.Signal(SIGTERM);
            return program.WaitForExit(30000) == std::optional<int>(0) && states;
        }
        Record(Cases[3], pid);

        states = OnDisplay("xdotool windowminimize --sync " + id) == 0 && WaitForPreview(false) && states;
        Record(Cases[4], pid);
        states = OnDisplay("xdotool windowactivate --sync " + id) == 0 && WaitForPreview(true) && states;

        states = OnDisplay("xdotool windowunmap --sync " + id) == 0 && WaitForPreview(false) && states;
        Record(Cases[5], pid);
        states = OnDisplay("xdotool windowmap --sync " + id) == 0 && WaitForPreview(true) && states;

        // Closing the window with a tray host running hides it to the tray.
        states = OnDisplay("xdotool windowactivate --sync " + id + " key alt+F4") == 0 && WaitForPreview(false) &&
                 OnDisplay(VESK_SOURCE_DIR "/tests/support/program-window.sh " + std::to_string(program.Pid()) +
                           " main 0 >/dev/null 2>&1") != 0 &&
                 states;
        Record(Cases[6], pid);

        program.Signal(SIGTERM);
        if (program.WaitForExit(30000) != std::optional<int>(0)) {
            std::fprintf(stderr, "the program did not end the orderly way\n");
        }
        if (!states) {
            std::fprintf(stderr, "a window state was not reached (see the log):\n%s\n", Log().c_str());
        }
        return states;
    }

    std::string self;
    std::string rtmpBase;
    int seconds;
    pid_t xServer;
    std::map<std::string, std::vector<Figures>> figures;
    TemporaryFolder work;
    std::unique_ptr<Process> windowManager, tray, picture, simulator;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--write-scenes") {
        return WriteScenes(argc, argv, argv[2]);
    }
    if (argc >= 2 && std::string(argv[1]) == "--moving-picture") {
        return ShowMovingPicture(argc, argv, SelectX11Platform);
    }
    if (argc >= 4 && std::string(argv[1]) == "--libobs-alone") {
        return StreamAlone(argc, argv, argv[2], std::atoi(argv[3]), false);
    }
    if (argc >= 4 && std::string(argv[1]) == "--libobs-alone-own-threads") {
        return StreamAlone(argc, argv, argv[2], std::atoi(argv[3]), true);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <rtmp base> [seconds per case] [rounds]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    Benchmark benchmark(std::filesystem::canonical("/proc/self/exe"), argv[1], seconds);
    bool complete = benchmark.Prepare() && benchmark.StartUp(3);
    for (int round = 0; complete && round < rounds; ++round) {
        complete = benchmark.Round(round);
    }
    benchmark.PrintTable();
    return complete ? 0 : 1;
}
