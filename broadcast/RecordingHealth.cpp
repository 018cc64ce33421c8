/*
 * Judges whether a folder can take recordings and whether a running recording can go on. The
 * probes collect facts into a RecordingCheck, and RecordingFailureReason turns those facts into
 * one message without looking at the disk again.
 */
#include "broadcast/RecordingHealth.h"

#include "platform/RecordingProbe.h"

#include <filesystem>
#include <unistd.h>

std::optional<std::string> RecordingFolderProblem(const std::string &folder)
{
    if (folder.empty()) {
        return "没有选择录制文件夹";
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        return "无法创建录制文件夹：" + folder;
    }
    // Creating a file in a directory takes both write and search permission, hence the two bits.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "录制文件夹不能写入：" + folder;
    }
    return std::nullopt;
}

// The order picks the message: a vanished folder takes its file with it, so the folder is tested
// first, which also makes the dereference of freeBytes below valid.
std::optional<std::string> RecordingFailureReason(const RecordingCheck &check)
{
    if (!check.freeBytes) {
        return "录制文件夹已不存在";
    }
    if (!check.fileExists) {
        return "录制文件已被删除";
    }
    if (*check.freeBytes < LowDiskSpaceBytes) {
        return "磁盘空间不足";
    }
    if (!check.muxerRunning) {
        return "录制进程已退出";
    }
    return std::nullopt;
}

RecordingCheck ProbeRecordingFile(const std::string &path)
{
    // muxerRunning keeps its default of true, so this probe alone never leads to the message about
    // an ended muxer.
    RecordingCheck check;
    check.freeBytes = platform::FreeBytes(std::filesystem::path(path).parent_path().string());
    check.fileExists = platform::PathExists(path);
    return check;
}

RecordingCheck ProbeRecording(const std::string &path, const std::string &muxerPath, pid_t knownMuxer)
{
    RecordingCheck check = ProbeRecordingFile(path);
    const std::optional<pid_t> muxer = platform::FindHelperProcess("obs-ffmpeg-mux", muxerPath, knownMuxer);
    check.muxerRunning = muxer.has_value();
    check.muxer = muxer.value_or(0);
    return check;
}
