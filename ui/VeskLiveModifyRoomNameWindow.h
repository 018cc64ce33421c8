#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveModifyRoomNameWindow;
}
struct IVeskUaiSession;

// Edits the room title on the platform.
class VeskLiveModifyRoomNameWindow : public QWidget {
    Q_OBJECT

public:
    explicit VeskLiveModifyRoomNameWindow(IVeskUaiSession *session);
    ~VeskLiveModifyRoomNameWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveModifyRoomNameWindow> ui;
    IVeskUaiSession *session;
};
