#pragma once

#include <QObject>

#include <string>

class QSocketNotifier;

namespace platform {

// One program per UserData folder. The first program to start on a folder holds a lock on the
// folder itself (the kernel lets go of it however the program ends, so a killed program never
// blocks the next start) and listens on a socket named after the folder; a later start on the same
// folder finds the lock taken, knocks on that socket so the running program brings its window to
// the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Takes the folder's lock; creates the folder (private) when it is missing.
    explicit SingleInstance(const std::string &folder);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False: another program holds the folder.
    bool First() const { return first; }
    // For a program that is not the first: asks the one that is to show its window. True when it
    // answered within timeoutMs.
    bool HandOver(int timeoutMs) const;
    // For the first program, once the event loop's thread has its application: Knocked arrives on
    // it for every later start.
    void Listen();

    // Where the socket of a folder lives: the user's runtime folder, else the folder itself.
    static std::string SocketPath(const std::string &folder);

signals:
    void Knocked();

private:
    void Answer();

    std::string folder;
    bool first = true;
    int lockFd = -1;
    int listenFd = -1;
    QSocketNotifier *notifier = nullptr;
};

} // namespace platform
