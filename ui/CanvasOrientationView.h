#pragma once

#include <QObject>

class QBoxLayout;
class QPushButton;
class QWidget;
class Studio;
class VeskLiveStreamingPresenterWindow;
struct PreferenceValues;

// 竖屏 in the title bar: one click stands the canvas upright for viewers who hold a phone (the
// quality's portrait twin, each item in its portrait place) and a second lays it down again; the
// choice is stored. Beside it in portrait, 参考线 shows where a phone's player covers the picture.
// Both follow the stored preferences, whoever changed them.
class CanvasOrientationView : public QObject {
    Q_OBJECT

public:
    // The buttons go into the title bar's row before the widget given.
    CanvasOrientationView(QWidget *titleBar, QBoxLayout *row, QWidget *before, Studio &studio,
                          VeskLiveStreamingPresenterWindow *preview);

    QPushButton *OrientationButton() const { return orientation; }
    QPushButton *GuidesButton() const { return guides; }

private:
    void Follow(const PreferenceValues &values);

    Studio &studio;
    VeskLiveStreamingPresenterWindow *preview;
    QPushButton *orientation;
    QPushButton *guides;
};
