#pragma once

#include <QWidget>

// What a region pick in a Wayland session shows while the desktop portal has sent no frame of the
// monitor yet (it may be asking the streamer which monitor to share, and on a monitor where nothing
// moves it sends one only when something changes): the wait, said at once, with 取消.
class PortalWaitNotice : public QWidget {
    Q_OBJECT

public:
    PortalWaitNotice();
};
