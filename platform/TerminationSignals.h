#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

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
    ~TerminationSignals() override;

signals:
    void Requested(int signalNumber);

private:
    void Read();

    QSocketNotifier *notifier = nullptr;
};

} // namespace platform
