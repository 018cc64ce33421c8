#include "broadcast/HighlightBuffer.h"

#include "broadcast/BroadcastEngine.h"
#include "broadcast/HighlightClipFile.h"
#include "broadcast/HighlightFormulas.h"
#include "broadcast/OutputRetirement.h"
#include "media/ObsHandles.h"
#include "media/OutputSignal.h"
#include "platform/DebugOutput.h"
#include "platform/Guarded.h"
#include "platform/LeftoverFiles.h"
#include "platform/RecordingFolderLink.h"
#include "platform/RecordingProbe.h"
#include "platform/RunInBackground.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <obs.h>

#include <csignal>
#include <filesystem>
#include <vector>

namespace {

// A clip of two minutes at the highest preset is written in well under a second; a helper that has
// not ended after this long is looked at.
constexpr int WritingLookMs = 15000;
constexpr int StopStepMs = 20;
// How long a stopped buffer may take to let its last packets go before it is stopped at once.
constexpr int StopWaitMs = 5000;
constexpr int SettleWaitMs = 5000;
// Muxer settings of a clip: its index in front, as sites that take short videos want it.
constexpr const char *ClipMuxerSettings = "movflags=faststart";

} // namespace

// The running buffer with its signal connections, which go first when it is released.
struct HighlightBuffer::Output {
    ObsOutput output;
    uint64_t id = 0;
    std::shared_ptr<GuiRelay<HighlightBuffer>> relay;
    std::vector<OutputSignal> connections;
};

// A clip from its save to its name.
struct HighlightBuffer::Clip {
    std::string path;        // its name
    std::string writingPath; // the hidden copy it is written as
    std::string muxerPath;   // the same as the muxer helper names it (through a link for some folders)
    std::unique_ptr<platform::RecordingFolderLink> folderLink;
    std::unique_ptr<platform::FileBeingWritten> writingMark;
    uint64_t bufferId = 0;
    bool helperEnded = false;
};

HighlightBuffer::HighlightBuffer(OutputRetirement *retirement, QObject *parent)
    : QObject(parent), retirement(retirement), settling(new QThreadPool),
      relay(std::make_shared<GuiRelay<HighlightBuffer>>(this))
{
    settling->setMaxThreadCount(1);
    settling->setObjectName(QStringLiteral("HighlightClips"));
    writingWatch.setSingleShot(true);
    writingWatch.setInterval(WritingLookMs);
    connect(&writingWatch, &QTimer::timeout, this, &HighlightBuffer::LookAtWriting);
}

HighlightBuffer::~HighlightBuffer()
{
    relay->Detach();
    Stop();
    if (settling->waitForDone(SettleWaitMs)) {
        delete settling;
    } else {
        platform::WriteDebugLine("a highlight clip is still being checked; it is left to the end of the process");
    }
}

bool HighlightBuffer::Start(obs_encoder_t *video, obs_encoder_t *audio, int seconds, int megabytes, QString *error)
{
    if (running) {
        return true;
    }
    const ObsData settings(obs_data_create());
    obs_data_set_int(settings.Get(), "max_time_sec", HighlightBufferSeconds(seconds));
    obs_data_set_int(settings.Get(), "max_size_mb", megabytes);
    obs_data_set_string(settings.Get(), "extension", "mp4");
    obs_data_set_bool(settings.Get(), "allow_spaces", true);
    obs_data_set_string(settings.Get(), "muxer_settings", ClipMuxerSettings);
    ObsOutput output =
        ObsOutput::Adopt(obs_output_create("replay_buffer", "VeskLive.Highlight", settings.Get(), nullptr));
    if (!output) {
        *error = QStringLiteral("无法创建高光回放");
        return false;
    }
    auto buffer = std::make_shared<Output>();
    buffer->output = std::move(output);
    buffer->id = nextId++;
    buffer->relay = relay;
    obs_output_t *raw = buffer->output.Get();
    buffer->connections.emplace_back(raw, "saved", &HighlightBuffer::OnSaved, buffer.get());
    buffer->connections.emplace_back(raw, "stop", &HighlightBuffer::OnStop, buffer.get());
    obs_output_set_video_encoder(raw, video);
    obs_output_set_audio_encoder(raw, audio, 0);
    if (!obs_output_start(raw)) {
        const char *lastError = obs_output_get_last_error(raw);
        *error = OutputStopText(OBS_OUTPUT_ERROR, QString::fromUtf8(lastError != nullptr ? lastError : ""));
        running = std::move(buffer);
        Stop();
        return false;
    }
    clipSeconds = seconds;
    running = std::move(buffer);
    platform::WriteDebugLine("highlight buffer: " + std::to_string(HighlightBufferSeconds(seconds)) + " s, at most " +
                             std::to_string(megabytes) + " MiB");
    return true;
}

void HighlightBuffer::Stop()
{
    writingWatch.stop();
    if (queued) {
        emit SaveFailed(QString::fromStdString(*queued), QStringLiteral("直播和录制已结束"));
        queued.reset();
    }
    if (!running) {
        return;
    }
    // The clip being written is finished by the job that ends the buffer: libobs lets the buffer go
    // only once its helper has ended.
    retirement->Retire(BroadcastOutputs::Role::Recording, [buffer = std::move(running), clip = std::move(writing),
                                                           reports = relay](const std::atomic_bool &cancel) mutable {
        obs_output_t *output = buffer->output.Get();
        obs_output_stop(output);
        QElapsedTimer waited;
        waited.start();
        while (obs_output_active(output) && waited.elapsed() < StopWaitMs && !cancel.load()) {
            QThread::msleep(StopStepMs);
        }
        if (obs_output_active(output)) {
            obs_output_force_stop(output);
        }
        buffer.reset(); // disconnects, then releases the output and joins its writer
        if (!clip) {
            return;
        }
        std::optional<std::string> failure = platform::PathExists(clip->writingPath)
                                                 ? SettleHighlight(clip->writingPath, clip->path)
                                                 : std::optional<std::string>("直播和录制已结束，没有来得及保存");
        reports->Post([path = clip->path, failure](HighlightBuffer &target) { target.Settled(path, failure); });
    });
    writing.reset();
}

BroadcastOutputs::HighlightSave HighlightBuffer::Save(const std::string &clipPath)
{
    if (!running) {
        return BroadcastOutputs::HighlightSave::NotRunning;
    }
    if (writing) {
        if (queued) {
            return BroadcastOutputs::HighlightSave::Busy;
        }
        queued = clipPath;
        return BroadcastOutputs::HighlightSave::Queued;
    }
    Begin(clipPath);
    return BroadcastOutputs::HighlightSave::Started;
}

void HighlightBuffer::Begin(std::string clipPath)
{
    auto clip = std::make_shared<Clip>();
    const std::filesystem::path file(clipPath);
    clip->path = std::move(clipPath);
    clip->writingPath = HighlightWritingPath(clip->path);
    clip->folderLink = std::make_unique<platform::RecordingFolderLink>(file.parent_path().string());
    if (clip->folderLink->Path().empty()) {
        emit SaveFailed(QString::fromStdString(clip->path), QStringLiteral("无法使用录制文件夹"));
        return;
    }
    const std::string hiddenName = std::filesystem::path(clip->writingPath).filename().string();
    clip->muxerPath = clip->folderLink->Path() + "/" + hiddenName;
    clip->writingMark = std::make_unique<platform::FileBeingWritten>(clip->writingPath);
    clip->bufferId = running->id;
    // libobs names the clip "<directory>/<format>.<extension>" when it writes it; the name holds no
    // "%", so its time fields leave it as it is.
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "directory", clip->folderLink->Path().c_str());
    obs_data_set_string(settings.Get(), "format", hiddenName.substr(0, hiddenName.size() - 4).c_str());
    obs_output_update(running->output.Get(), settings.Get());
    calldata_t call{};
    proc_handler_call(obs_output_get_proc_handler(running->output.Get()), "save", &call);
    calldata_free(&call);
    writing = std::move(clip);
    writingWatch.start();
}

// libobs threads: only post to the GUI thread, keyed by the buffer's id.
void HighlightBuffer::OnSaved(void *data, calldata_t *)
{
    platform::Guarded("a highlight clip's save", [data] {
        auto *buffer = static_cast<Output *>(data);
        buffer->relay->Post([id = buffer->id](HighlightBuffer &target) { target.SavedBy(id); });
    });
}

void HighlightBuffer::OnStop(void *data, calldata_t *call)
{
    platform::Guarded("the highlight buffer's stop", [data, call] {
        auto *buffer = static_cast<Output *>(data);
        const int code = static_cast<int>(calldata_int(call, "code"));
        buffer->relay->Post([id = buffer->id, code](HighlightBuffer &target) { target.StoppedBy(id, code); });
    });
}

void HighlightBuffer::SavedBy(uint64_t id)
{
    if (!writing || writing->bufferId != id) {
        return; // ended with its buffer meanwhile
    }
    writingWatch.stop();
    Settle(writing);
    writing.reset();
    if (queued && running) {
        std::string next = std::move(*queued);
        queued.reset();
        Begin(std::move(next));
    }
}

void HighlightBuffer::StoppedBy(uint64_t id, int code)
{
    if (!running || running->id != id) {
        return; // one that was asked to stop
    }
    platform::WriteDebugLine("the highlight buffer ended by itself: " + std::to_string(code));
    Stop();
    emit Ended(OutputStopText(code, QString()));
}

void HighlightBuffer::LookAtWriting()
{
    if (!writing) {
        return;
    }
    platform::RunInBackground(
        settling, this,
        [muxerPath = writing->muxerPath, ended = writing->helperEnded]() -> int {
            const std::optional<pid_t> helper = platform::FindHelperProcess("obs-ffmpeg-mux", muxerPath);
            if (!helper) {
                return 0; // gone: its report is lost, or it never started
            }
            if (!ended && platform::HelperInputClosed(*helper)) {
                platform::WriteDebugLine("a highlight clip's muxer hangs at its end; it is ended");
                kill(*helper, SIGKILL);
                return 2;
            }
            return 1; // still being handed the clip
        },
        [this, clip = writing](int helper) {
            if (writing != clip) {
                return; // reported meanwhile
            }
            if (helper == 0) {
                SavedBy(clip->bufferId);
                return;
            }
            writing->helperEnded = writing->helperEnded || helper == 2;
            writingWatch.start();
        });
}

void HighlightBuffer::Settle(const std::shared_ptr<Clip> &clip)
{
    // A check that could not run (an exception, stopped on its thread) leaves checked false.
    struct Check {
        bool checked = false;
        std::optional<std::string> failure;
    };
    platform::RunInBackground(
        settling, this,
        [clip] {
            return Check{true, SettleHighlight(clip->writingPath, clip->path)};
        },
        [this, path = clip->path](const Check &check) {
            Settled(path, check.checked ? check.failure : std::optional<std::string>("无法检查保存的文件"));
        });
}

void HighlightBuffer::Settled(const std::string &path, const std::optional<std::string> &failure)
{
    if (failure) {
        platform::WriteDebugLine("highlight clip not saved: " + *failure);
        emit SaveFailed(QString::fromStdString(path), QString::fromStdString(*failure));
    } else {
        platform::WriteDebugLine("highlight clip saved: " + path);
        emit Saved(QString::fromStdString(path));
    }
}

bool HighlightBuffer::WaitUntilSettled(int timeoutMs)
{
    return settling->waitForDone(timeoutMs);
}
