/*
 * Lets SIGUSR1 block the GUI thread for good: the signal handler only writes a byte to a pipe, and
 * a notifier on its read end starts the endless wait from inside the event loop.
 */
#include "app/TestHooks.h"

#include "platform/DebugOutput.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int holdPipe[2] = {-1, -1};

void OnHoldSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = 1;
    [[maybe_unused]] const ssize_t written = write(holdPipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void HoldForGood()
{
    platform::WriteDebugLine("test hook: holding the GUI thread");
    for (;;) {
        pause(); // a signal's handler runs and the thread goes on waiting
    }
}

} // namespace

void InstallTestHooks()
{
    if (qEnvironmentVariableIntValue("VESK_TEST_HOLD_GUI_ON_SIGUSR1") != 1 ||
        pipe2(holdPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto *notifier = new QSocketNotifier(holdPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { HoldForGood(); });
    // The handler goes in last, once the pipe it writes to exists.
    struct sigaction action {};
    action.sa_handler = OnHoldSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}
