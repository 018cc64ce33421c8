/*
 * Carries termination signals out of the handler into the Qt event loop through one pipe shared by
 * the process. OnSignal writes a byte, the notifier wakes, and Read drains the pipe and emits
 * Requested. The pipe outlives the object that made it, and a later object uses it again.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

void OnSignal(int signalNumber)
{
    // The handler can interrupt code that is about to look at errno, and write may change it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void IgnoreBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the loop in Read ends
    // once the pipe is empty.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::Read);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : HandledSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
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
    // Signals that piled up are merged into one Requested carrying the newest number.
    while (read(signalPipe[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0) {
        emit Requested(last);
    }
}

} // namespace platform
