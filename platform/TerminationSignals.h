#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Ends the process at once with the code: output flushed, nothing else run (not even the program's
// own _exit, which would run the orderly end).
[[noreturn]] void ExitNow(int code);

// SIGPIPE ignored: a helper process that exits (a recording muxer on a full disk) must not take
// the program with it; writes to it then fail with EPIPE instead. Call first thing in main.
void IgnoreBrokenPipes();

// Turns SIGTERM, SIGINT and SIGHUP (a desktop logging out, Ctrl+C in a terminal) into the signal
// Requested on the GUI thread, so the program can end the orderly way. The handler only writes
// the signal number into a pipe; a second signal while the first is handled changes nothing.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Stops the stuck end's watch first.
    ~TerminationSignals() override;

    // A signal must end the program even when the GUI thread is stuck: when the orderly end has not
    // begun (BeginOrderlyEnd) within graceMs of a signal, stuckEnd runs on a thread of its own and
    // the process exits at once with the code it returns.
    void SetStuckEnd(std::function<int()> stuckEnd, int graceMs);
    // The GUI thread has taken the signal and ends the program: the stuck end never runs.
    static void BeginOrderlyEnd();

signals:
    void Requested(int signalNumber);

private:
    void Read();

    QSocketNotifier *notifier = nullptr;
    struct StuckWatch;
    std::unique_ptr<StuckWatch> stuckWatch;
};

} // namespace platform
