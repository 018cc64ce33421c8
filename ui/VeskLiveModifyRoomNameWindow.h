#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveModifyRoomNameWindow;
}
struct IVeskUaiSession;

class QLabel;

// Edits the room title on the platform. It opens at once with the title the room panel shows and
// asks the platform for the current one in the background; an empty title is never sent.
class VeskLiveModifyRoomNameWindow : public QWidget {
    Q_OBJECT

public:
    VeskLiveModifyRoomNameWindow(IVeskUaiSession *session, const QString &shownTitle = QString());
    ~VeskLiveModifyRoomNameWindow() override;

private:
    void Confirm();

    std::unique_ptr<Ui::VeskLiveModifyRoomNameWindow> ui;
    IVeskUaiSession *session;
    QLabel *hint;
};
