#pragma once

#include <QObject>

#include <memory>

namespace platform {

// Follows the connection to the sound server (PulseAudio, or PipeWire's Pulse server) on a
// connection of its own: Lost when a server the program was connected to goes away (a crash, an
// update, `systemctl --user restart pipewire-pulse`), Returned when a server is there again after
// a loss, or for the first time after a start without one. While no server is there it tries to
// connect once a second. Signals arrive on the thread that made the watch.
class SoundServerWatch : public QObject {
    Q_OBJECT

public:
    explicit SoundServerWatch(QObject *parent = nullptr);
    ~SoundServerWatch() override;

signals:
    void Lost();
    void Returned();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace platform
