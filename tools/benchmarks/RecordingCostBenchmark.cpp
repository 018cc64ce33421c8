// What the crash-safe recording costs: records the same moving picture (a looping test video at
// 720p30, 1500 kbit/s) for the given seconds as a plain MP4 and as the fragmented MP4 the program
// writes, and prints the muxer helper's CPU time, the program's CPU time per second, the file size,
// and the time and size of the rewrite into an ordinary MP4 after the stop.
//   RecordingCostBenchmark [seconds]   (needs a display and ffmpeg for the test video)
#include "app/MediaStartup.h"
#include "broadcast/EncoderSet.h"
#include "broadcast/Mp4Remux.h"
#include "media/ObsRuntime.h"
#include "platform/X11Display.h"
#include "scenes/SceneModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <obs.h>

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Sums the CPU time of all threads in this process. Child processes are not included, which is why
// the muxer helper is measured separately through /proc.
double ProcessCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// CPU seconds (user and system) of the muxer helper writing the file; -1 when it is not found.
double MuxerCpuSeconds(const std::string &path)
{
    DIR *proc = opendir("/proc");
    double seconds = -1;
    // Entries that are not processes need no filter of their own: their cmdline cannot be opened,
    // so it reads as an empty string and fails the name test below.
    while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        std::ifstream commandFile("/proc/" + pid + "/cmdline", std::ios::binary);
        const std::string commandLine((std::istreambuf_iterator<char>(commandFile)), std::istreambuf_iterator<char>());
        if (commandLine.find("obs-ffmpeg-mux") != 0 && commandLine.find("/obs-ffmpeg-mux") == std::string::npos) {
            continue;
        }
        // The output path tells this recording's helper from others. A command line starting with
        // "sh" is skipped because a shell that launches the helper carries the same name and path
        // in its arguments.
        if (commandLine.find(path) == std::string::npos || commandLine.rfind("sh", 0) == 0) {
            continue;
        }
        std::ifstream statFile("/proc/" + pid + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // The process name in parentheses may itself contain spaces or brackets, so splitting
        // starts after the last ')' and its following space. For "812 (a b) S 1 ..." the first
        // field read is "S", which is field 3 of the stat line; user and system time are fields 14
        // and 15.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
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
        // The fields count clock ticks: 150 user plus 50 system ticks at 100 ticks per second give
        // 2.0 seconds.
        seconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return seconds;
}

// Makes one recording with the shared encoders and prints one table row. Empty muxerSettings mean
// a plain MP4, for which the rewrite step is skipped and its column shows "-".
void Record(const EncoderSet &encoders, const std::string &path, const char *muxerSettings, int seconds,
            const char *name)
{
    ObsOutput output = ObsOutput::Adopt(obs_output_create("ffmpeg_muxer", "RecordingCost", nullptr, nullptr));
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "path", path.c_str());
    obs_data_set_string(settings.Get(), "muxer_settings", muxerSettings);
    obs_output_update(output.Get(), settings.Get());
    obs_output_set_video_encoder(output.Get(), encoders.Video());
    obs_output_set_audio_encoder(output.Get(), encoders.Audio(), 0);
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!obs_output_start(output.Get())) {
        std::printf("| %s | could not start |\n", name);
        return;
    }
    // Keeps the Qt event loop running during the recording, which a plain sleep would block.
    QTest::qWait(seconds * 1000);
    // Must be read before the stop, because the helper's /proc entry disappears once it exits. The
    // figure therefore leaves out the work of finishing the file.
    const double muxerCpu = MuxerCpuSeconds(path);
    // CPU time per wall-clock second: 12 CPU seconds over 60 seconds give 0.20. Several busy
    // threads can push it above 1. The muxer column, in contrast, is a total.
    const double programCpu = (ProcessCpuSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
    // The stop only begins here; the output goes inactive later, so the wait below gives it up to
    // 15 seconds before the file is measured.
    obs_output_stop(output.Get());
    (void)QTest::qWaitFor([&] { return !obs_output_active(output.Get()); }, 15000);
    output.Reset();
    // Taken before the rewrite, which works on the same path; the size after it is read separately
    // below.
    const auto size = std::filesystem::file_size(path);
    std::string rewrite = "-";
    if (*muxerSettings != '\0') {
        const std::atomic_bool cancel{false};
        QElapsedTimer remux;
        remux.start();
        const bool plain = RemuxToPlainMp4(path, cancel);
        char text[128];
        std::snprintf(text, sizeof text, "%s in %.2f s, %.2f MB", plain ? "rewritten" : "failed",
                      remux.elapsed() / 1000.0, std::filesystem::file_size(path) / 1e6);
        rewrite = text;
    }
    std::printf("| %s | %.2f | %.2f | %.2f MB | %s |\n", name, muxerCpu, programCpu, size / 1e6, rewrite.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    // Comes before QApplication, which settles on its platform plugin while it is constructed.
    SelectX11Platform();
    QApplication application(argc, argv);
    // Holds the test video, the plugin configuration and both recordings, and deletes them when
    // main returns.
    QTemporaryDir folder;
    const std::string video = folder.path().toStdString() + "/moving.mp4";
    if (std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 "
                     "-t 20 -c:v libx264 -preset ultrafast -c:a aac '" +
                     video + "'")
                        .c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }
    StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", 2, "", "");
    {
        // The inner scope destroys the scenes, source and encoders before ShutdownObs runs, so no
        // OBS references are held past the shutdown.
        SceneModel scenes;
        const ObsData settings(obs_data_create());
        obs_data_set_string(settings.Get(), "local_file", video.c_str());
        obs_data_set_bool(settings.Get(), "is_local_file", true);
        // The clip lasts 20 seconds, so a default 60-second recording needs it to repeat.
        obs_data_set_bool(settings.Get(), "looping", true);
        const ObsSource source =
            ObsSource::Adopt(obs_source_create("ffmpeg_source", "moving", settings.Get(), nullptr));
        scenes.AddToCurrentScene(source.Get());
        EncoderSet encoders(HardwareEncoding{}, nullptr);
        encoders.ApplySettings(1500);
        (void)encoders.Choose();
        // Gives the video time to start playing, so that its startup does not count towards the
        // first recording.
        QTest::qWait(2000);
        std::printf("| recording of %d s | muxer CPU s | program CPU s per s | file | after the stop |\n", seconds);
        std::printf("|---|---|---|---|---|\n");
        // Both recordings run one after the other from the same encoders and scene, leaving the
        // muxer settings as the intended difference.
        Record(encoders, folder.path().toStdString() + "/plain.mp4", "", seconds, "plain MP4");
        Record(encoders, folder.path().toStdString() + "/fragmented.mp4", FragmentedMp4MuxerSettings, seconds,
               "fragmented MP4 (1 s)");
    }
    ShutdownObs();
    return 0;
}
