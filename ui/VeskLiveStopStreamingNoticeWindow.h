#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveStopStreamingNoticeWindow;
}

// "是否确定关闭直播？": 确定 ends the frame with 1, 取消 with 0.
class VeskLiveStopStreamingNoticeWindow : public QWidget {
    Q_OBJECT

public:
    VeskLiveStopStreamingNoticeWindow();
    ~VeskLiveStopStreamingNoticeWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveStopStreamingNoticeWindow> ui;
};
