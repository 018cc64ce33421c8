#include "platform/AtomicFile.h"
#include "platform/RecordingProbe.h"
#include "support/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;

namespace {

bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(RecordingProbe, ReadsWhatTheKernelWrites)
{
    EXPECT_EQ(platform::ParseChildren("123 4567 \n"), (std::vector<pid_t>{123, 4567}));
    EXPECT_EQ(platform::ParseChildren(""), std::vector<pid_t>{});
    EXPECT_EQ(platform::ParseChildren("12 x 13"), std::vector<pid_t>{12}) << "stops at what is not a pid";

    const struct {
        std::string commandLine;
        bool matches;
    } lines[] = {
        {"/usr/bin/obs-ffmpeg-mux\0/rec/a b.mp4\0--x\0"s, true},
        {"obs-ffmpeg-mux\0/rec/a b.mp4\0"s, true},
        {"/usr/bin/obs-ffmpeg-mux\0/rec/other.mp4\0"s, false},
        {"/usr/bin/obs-ffmpeg-muxer\0/rec/a b.mp4\0"s, false},
        {"sh\0-c\0obs-ffmpeg-mux \"/rec/a b.mp4\"\0"s, false},
        {"obs-ffmpeg-mux"s, false}, // cut short: no argument at all
        {""s, false},               // a process that has ended reads empty
    };
    for (const auto &line : lines) {
        EXPECT_EQ(platform::CommandLineIs(line.commandLine, "obs-ffmpeg-mux", "/rec/a b.mp4"), line.matches)
            << line.commandLine;
    }

    EXPECT_EQ(platform::ProcessStateOf("42 (a) b) (c) S 1 2"), 'S');
    EXPECT_EQ(platform::ProcessStateOf("42 (zombie) Z 1"), 'Z');
    EXPECT_EQ(platform::ProcessStateOf("42 (cut"), '?');
    EXPECT_EQ(platform::ProcessStateOf(""), '?');
}

TEST(RecordingProbe, FindsItsOwnDescendantsAndNoOtherProcess)
{
    // A grandchild through a shell, as libobs starts its helper.
    ChildProcess shell({"/bin/sh", "-c", "/bin/sleep 31 & trap 'kill $!; exit' TERM; echo $!; wait"});
    const pid_t sleeping = std::stoi(shell.ReadLine());
    ASSERT_TRUE(WaitFor([&] { return platform::FindHelperProcess("sleep", "31") == sleeping; }));
    EXPECT_EQ(platform::FindHelperProcess("sleep", "32"), std::nullopt);
    EXPECT_EQ(platform::FindHelperProcess("sleep", "32", sleeping), std::nullopt) << "a known process must match";

    // A process of the same command line that is not ours is not looked at: the shell that
    // started it is gone, so it belongs to another parent.
    ChildProcess detached({"/bin/sh", "-c", "setsid /bin/sleep 33 </dev/null >/dev/null 2>&1 & echo $!"});
    const std::string detachedPid = detached.ReadLine();
    ASSERT_FALSE(detachedPid.empty());
    detached.Wait();
    ASSERT_TRUE(WaitFor([&] {
        return platform::CommandLineIs(platform::ReadWholeFile("/proc/" + detachedPid + "/cmdline"), "sleep", "33");
    }));
    EXPECT_EQ(platform::FindHelperProcess("sleep", "33"), std::nullopt);
    kill(std::stoi(detachedPid), SIGKILL);
}

// Children that come and go while the watch reads: what ended meanwhile is simply not there,
// nothing is thrown, and the helper found once is found every time.
TEST(RecordingProbe, ChildrenEndingWhileReadDoNotDisturbTheWatch)
{
    ChildProcess helper({"/bin/sh", "-c", "/bin/sleep 34 & trap 'kill $!; exit' TERM; echo $!; wait"});
    const pid_t sleeping = std::stoi(helper.ReadLine());
    ASSERT_TRUE(WaitFor([&] { return platform::FindHelperProcess("sleep", "34") == sleeping; }));
    std::atomic_bool done{false};
    std::thread churn([&] {
        while (!done.load()) {
            ChildProcess brief({"/bin/true"});
            brief.Wait();
        }
    });
    int found = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until || rounds < 100) {
        ASSERT_NO_THROW(found += platform::FindHelperProcess("sleep", "34", sleeping) == sleeping ? 1 : 0);
        ++rounds;
    }
    done.store(true);
    churn.join();
    EXPECT_EQ(found, rounds);
}

// A helper whose input this process still writes has not been handed everything; once this
// process closes the pipe, it has.
TEST(RecordingProbe, AHelpersInputCountsAsClosedOnceThisProcessLetsGoOfIt)
{
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        dup2(input[0], STDIN_FILENO);
        execl("/bin/sleep", "sleep", "35", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(input[0]);
    ASSERT_TRUE(WaitFor([&] { return platform::FindHelperProcess("sleep", "35") == helper; }));
    EXPECT_FALSE(platform::HelperInputClosed(helper)) << "this process still holds the writing end";
    close(input[1]);
    EXPECT_TRUE(platform::HelperInputClosed(helper));
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
    EXPECT_FALSE(platform::HelperInputClosed(helper)) << "a helper that is gone has no input";
}
