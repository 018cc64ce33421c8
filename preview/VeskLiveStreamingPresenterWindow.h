#pragma once

#include <QWidget>

// The live preview of the programme. Until the libobs display is attached it shows black.
class VeskLiveStreamingPresenterWindow : public QWidget {
    Q_OBJECT

public:
    explicit VeskLiveStreamingPresenterWindow(QWidget *parent = nullptr);
};
