// Whether the program's memory grows over a long show: the main window signed in against the
// simulator goes live with the automatic recording to a local nginx, each scene showing a looping
// moving picture and a text; every 3 s the next scene tab is picked and every 2 s the text changes.
// Prints the resident memory (VmRSS) every minute, split by where it lives, with the allocator's
// figures: what is in use and what it keeps beside (a leak grows the first, fragmentation the
// second). It allocates as the program does (jemalloc, but for sanitizer builds).
//   MemorySoakBenchmark [minutes]
// With the C library's allocator, VESK_SOAK_NO_TRIM leaves out the program's limit on its heaps and
// its periodic return of freed memory to the system.
// With jemalloc's profiling on (MALLOC_CONF=prof:true,...), VESK_SOAK_PROFILE has it write a heap
// profile every minute, which jeprof --base=<earlier> compares.
// With VESK_SOAK_NO_TEARDOWN set it ends at once after the last figure, so that a heap profiler
// (heaptrack) reports everything the show still holds.
#include "PlatformSimulator.h"
#include "app/MediaStartup.h"
#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "media/ObsHandles.h"
#include "media/ObsRuntime.h"
#include "platform/AtomicFile.h"
#include "platform/MemoryTrim.h"
#include "platform/X11Display.h"
#include "scenes/SceneModel.h"
#include "sources/TextSource.h"
#include "uai/VeskUaiSession.h"
#include "ui/VeskLiveMainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <obs.h>

#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr int RtmpPort = 19386;

double ResidentMegabytes()
{
    const std::string status = platform::ReadWholeFile("/proc/self/status");
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0.0 : std::strtod(status.c_str() + at + 6, nullptr) / 1024.0;
}

// The resident memory split by where it lives: the main heap, anonymous mappings (the other
// heaps, large blocks, the renderer's buffers), shared memory and files mapped in.
struct ResidentSplit {
    double heap = 0;
    double anonymous = 0;
    double shared = 0;
    double files = 0;
};

ResidentSplit ResidentByMapping()
{
    ResidentSplit split;
    const std::string maps = platform::ReadWholeFile("/proc/self/smaps");
    double *kind = nullptr;
    size_t line = 0;
    while (line < maps.size()) {
        size_t end = maps.find('\n', line);
        if (end == std::string::npos) {
            end = maps.size();
        }
        const std::string text = maps.substr(line, end - line);
        line = end + 1;
        if (!text.empty() && std::isxdigit(static_cast<unsigned char>(text[0])) && text.find('-') < text.find(' ')) {
            // "start-end perms offset dev inode [path]"
            size_t field = 0;
            size_t at = 0;
            while (field < 5 && at != std::string::npos) {
                at = text.find_first_not_of(' ', text.find(' ', at));
                ++field;
            }
            const std::string path = at == std::string::npos ? std::string() : text.substr(at);
            if (path == "[heap]") {
                kind = &split.heap;
            } else if (path.empty()) {
                kind = &split.anonymous;
            } else if (path[0] == '/' && path.rfind("/dev/", 0) != 0 && path.rfind("/memfd:", 0) != 0 &&
                       path.rfind("/SYSV", 0) != 0) {
                kind = &split.files;
            } else {
                kind = &split.shared;
            }
        } else if (kind != nullptr && text.rfind("Rss:", 0) == 0) {
            *kind += std::strtod(text.c_str() + 4, nullptr) / 1024.0;
        }
    }
    return split;
}

double Megabytes(size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

using Mallctl = int (*)(const char *, void *, size_t *, void *, size_t);

Mallctl JemallocControl()
{
    static const auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    return mallctl;
}

void DumpHeapProfile()
{
    if (Mallctl mallctl = JemallocControl()) {
        mallctl("prof.dump", nullptr, nullptr, nullptr, 0);
    }
}

// The allocator's bytes in use and those it keeps mapped beside them.
std::pair<double, double> HeapFigures()
{
    const Mallctl mallctl = JemallocControl();
    if (mallctl == nullptr) {
        const struct mallinfo2 heap = mallinfo2();
        return {Megabytes(heap.uordblks + heap.hblkhd), Megabytes(heap.fordblks)};
    }
    uint64_t epoch = 1;
    size_t length = sizeof epoch;
    mallctl("epoch", &epoch, &length, &epoch, length); // refreshes the statistics
    size_t allocated = 0, resident = 0;
    length = sizeof allocated;
    mallctl("stats.allocated", &allocated, &length, nullptr, 0);
    length = sizeof resident;
    mallctl("stats.resident", &resident, &length, nullptr, 0);
    return {Megabytes(allocated), Megabytes(resident > allocated ? resident - allocated : 0)};
}

int Run(const std::string &command)
{
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does.
    if (!qEnvironmentVariableIsSet("VESK_SOAK_NO_TRIM")) {
        platform::LimitHeapArenas();
    }
    SelectX11Platform();
    QApplication application(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;

    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    const std::string clip = base + "/moving.mp4";
    if (Run("ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -t 10 -pix_fmt yuv420p '" + clip + "'") != 0) {
        std::fprintf(stderr, "ffmpeg could not make the moving picture\n");
        return 1;
    }
    const std::string rtmp = std::string(VESK_SOURCE_DIR "/scripts/rtmp-server.sh ");
    if (Run(rtmp + "start '" + base + "/rtmp' " + std::to_string(RtmpPort) + " >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "nginx could not start\n");
        return 1;
    }
    PlatformSimulator::Options options;
    options.apiPort = 0;
    options.sitePort = 0;
    options.tokens = {"benchmark-token"};
    options.rtmpBase = "rtmp://127.0.0.1:" + std::to_string(RtmpPort) + "/live";
    PlatformSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulator could not start\n");
        return 1;
    }

    ConfigurationStore::Load({base, base + "/keys", base});
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.Token = "benchmark-token";
    store.EnableStopStreamingNotice = false;
    store.EnableAutomaticRecording = true;
    store.RecordingPath = base + "/recordings";
    StartMediaPipeline(base + "/PluginConfig", 3, "", "");

    // As the program does.
    std::unique_ptr<platform::MemoryTrim> trim;
    if (!qEnvironmentVariableIsSet("VESK_SOAK_NO_TRIM")) {
        trim = std::make_unique<platform::MemoryTrim>();
    }
    auto *session = new uai::VeskUaiSession(
        uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    {
        auto window = std::make_unique<VeskLiveMainWindow>(session, QString::fromStdString(simulator.SiteOrigin()));
        window->show();
        // The stored token is checked once the window shows.
        if (!QTest::qWaitFor([&] { return window->SignedIn(); }, 20000)) {
            std::fprintf(stderr, "the window did not sign in\n");
            return 1;
        }
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("SceneTabWidget"));
        std::vector<ObsSource> texts;
        for (int scene = 0; scene < SceneModel::SceneCount; ++scene) {
            tabs->setCurrentIndex(scene);
            const ObsData media(obs_data_create());
            obs_data_set_string(media.Get(), "local_file", clip.c_str());
            obs_data_set_bool(media.Get(), "looping", true);
            const ObsSource movie = ObsSource::Adopt(
                obs_source_create("ffmpeg_source", ("moving " + std::to_string(scene)).c_str(), media.Get(), nullptr));
            window->Scenes().AddToCurrentScene(movie.Get());
            const ObsData text(obs_data_create());
            obs_data_set_string(text.Get(), "text", "维斯克直播伴侣");
            texts.push_back(ObsSource::Adopt(
                obs_source_create(TextSourceId, ("text " + std::to_string(scene)).c_str(), text.Get(), nullptr)));
            window->Scenes().AddToCurrentScene(texts.back().Get());
        }

        window->findChild<QPushButton *>(QStringLiteral("StreamingButton"))->click();
        if (!QTest::qWaitFor([&] { return window->Live().CurrentState() == LiveSession::State::Live; }, 30000)) {
            std::fprintf(stderr, "did not go live\n");
        }
        QTimer sceneSwitch;
        QObject::connect(&sceneSwitch, &QTimer::timeout,
                         [&] { tabs->setCurrentIndex((tabs->currentIndex() + 1) % SceneModel::SceneCount); });
        sceneSwitch.start(3000);
        int change = 0;
        QTimer textChange;
        QObject::connect(&textChange, &QTimer::timeout, [&] {
            ++change;
            const ObsData settings(obs_data_create());
            obs_data_set_string(settings.Get(), "text", ("第 " + std::to_string(change) + " 次更改的文字").c_str());
            for (const ObsSource &text : texts) {
                obs_source_update(text.Get(), settings.Get());
            }
        });
        textChange.start(2000);

        std::printf("| minute | VmRSS MB | main heap | anonymous | shared | files | allocated MB | kept free MB | "
                    "lagged frames | live |\n"
                    "|---|---|---|---|---|---|---|---|---|---|\n");
        for (int minute = 0; minute <= minutes; ++minute) {
            if (minute > 0) {
                QTest::qWait(60000);
            }
            const auto [inUse, kept] = HeapFigures();
            // The simulator keeps every request the program made; that is not the program's memory.
            simulator.ClearRequestLog();
            if (qEnvironmentVariableIsSet("VESK_SOAK_PROFILE")) {
                DumpHeapProfile();
            }
            const ResidentSplit split = ResidentByMapping();
            std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %u | %s |\n", minute,
                        ResidentMegabytes(), split.heap, split.anonymous, split.shared, split.files, inUse, kept,
                        obs_get_lagged_frames(), window->Live().OnAir() ? "yes" : "no");
            std::fflush(stdout);
        }
        sceneSwitch.stop();
        textChange.stop();
        if (qEnvironmentVariableIsSet("VESK_SOAK_NO_TEARDOWN")) {
            // For a heap profiler: everything still held counts as left over.
            Run(rtmp + "stop '" + base + "/rtmp' >/dev/null 2>&1");
            std::fflush(nullptr);
            _exit(0);
        }
        window->FinishBroadcast(3000, 60000);
    }
    session->Release();
    ShutdownObs();
    simulator.Stop();
    Run(rtmp + "stop '" + base + "/rtmp' >/dev/null 2>&1");
    return 0;
}
