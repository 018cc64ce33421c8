#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveExitNoticeWindow;
}

// Asks what closing the main window should do: hide to the notification area or exit, and
// whether to ask again. "确定" records the answer and saves the configuration.
class VeskLiveExitNoticeWindow : public QWidget {
    Q_OBJECT

public:
    VeskLiveExitNoticeWindow();
    ~VeskLiveExitNoticeWindow() override;

private:
    void Confirm();

    std::unique_ptr<Ui::VeskLiveExitNoticeWindow> ui;
};
