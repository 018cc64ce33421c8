/*
 * Carries termination signals out of the signal handler through pipes. The handler writes the
 * signal's number to one pipe, which a socket notifier reads in the Qt event loop to emit
 * Requested, and to a second one, read by the StuckWatch thread if SetStuckEnd was called. That
 * thread gives BeginOrderlyEnd a grace period, then runs the stuck end itself and leaves through
 * ExitNow. The pipes and the flag are shared by the whole process, since a handler has no object
 * to work on.
 */
#include "platform/TerminationSignals.h"

#include "platform/DebugOutput.h"
#include "platform/Guarded.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
// The stuck end's watch hears of every signal too, on a pipe of its own; a zero byte ends it.
int watchPipe[2] = {-1, -1};
// Nothing sets it back: once the orderly end has begun, no later watch runs its stuck end.
std::atomic<bool> orderlyEndBegun{false};
// The exit code when the stuck end itself failed.
constexpr int StuckEndFailedCode = 4;

// Runs in signal context, where only async-signal-safe calls such as write are allowed: no locks,
// allocation or Qt. errno is restored because the interrupted code may be about to read it.
void OnSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    if (watchPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t told = write(watchPipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

struct TerminationSignals::StuckWatch {
    StuckWatch(std::function<int()> stuckEnd, int graceMs) : stuckEnd(std::move(stuckEnd)), graceMs(graceMs)
    {
        // Made once and kept for later watches. Its reading end blocks, unlike the signal pipe's,
        // so the thread sleeps until a byte comes.
        if (watchPipe[0] < 0 && pipe2(watchPipe, O_CLOEXEC) != 0) {
            return;
        }
        thread = std::thread([this] { Run(); });
    }

    ~StuckWatch()
    {
        if (!thread.joinable()) {
            return;
        }
        {
            // Set under the mutex, so the watch cannot test the condition, miss the notify and
            // then sleep on.
            std::lock_guard lock(mutex);
            quitting = true;
        }
        ended.notify_all();
        const unsigned char quit = 0;
        // The thread may be blocked in read instead of in the timed wait, where the notify does
        // not reach it.
        [[maybe_unused]] const ssize_t written = write(watchPipe[1], &quit, 1);
        thread.join();
    }

    void Run()
    {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = read(watchPipe[0], &byte, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got != 1 || byte == 0) {
                return;
            }
            std::unique_lock lock(mutex);
            // The condition is tested once more when the time runs out, so BeginOrderlyEnd needs
            // no notify: with a grace of 3000 ms, a flag set after 100 ms is seen at 3000 ms at
            // the latest.
            if (ended.wait_for(lock, std::chrono::milliseconds(graceMs),
                               [this] { return quitting || orderlyEndBegun.load(); })) {
                return; // the GUI thread took it; the orderly end needs no watch
            }
            lock.unlock();
            WriteDebugLine("signal " + std::to_string(byte) + ": the GUI thread has not begun the end after " +
                           std::to_string(graceMs) + " ms; ending from another thread");
            // If stuckEnd throws, the assignment does not happen and the code stays 4.
            int code = StuckEndFailedCode;
            Guarded("the end of a stuck program", [&] { code = stuckEnd(); });
            WriteDebugLine("ended from another thread with exit code " + std::to_string(code) +
                           " (the GUI thread was stuck)");
            ExitNow(code);
        }
    }

    std::function<int()> stuckEnd;
    const int graceMs;
    std::mutex mutex;
    std::condition_variable ended;
    bool quitting = false;
    std::thread thread;
};

void TerminationSignals::SetStuckEnd(std::function<int()> stuckEnd, int graceMs)
{
    // The old watch must be joined before a new one starts, as both read the same pipe.
    stuckWatch.reset();
    stuckWatch = std::make_unique<StuckWatch>(std::move(stuckEnd), graceMs);
}

void TerminationSignals::BeginOrderlyEnd()
{
    orderlyEndBegun.store(true);
}

void ExitNow(int code)
{
    std::fflush(nullptr);
    // exit_group ends all threads; the plain exit system call would end just the calling one.
    syscall(SYS_exit_group, code);
    __builtin_unreachable();
}

void IgnoreBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    // Programs started from here inherit the ignored SIGPIPE across exec.
    sigaction(SIGPIPE, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and Read can drain it
    // until nothing is left. Without a pipe no handler is installed and the signals keep their
    // former effect.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::Read);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : HandledSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    stuckWatch.reset();
    // From here on a signal ends the program at once again.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : HandledSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void TerminationSignals::Read()
{
    unsigned char byte = 0;
    int last = 0;
    // Signals that pile up give one Requested with the last number: SIGINT (2) then SIGTERM (15)
    // emits 15.
    while (read(signalPipe[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0) {
        emit Requested(last);
    }
}

} // namespace platform
