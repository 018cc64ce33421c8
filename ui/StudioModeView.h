#pragma once

#include <QObject>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QTabWidget;
class QWidget;
class SceneModel;
class VeskLiveStreamingPresenterWindow;

// 导播模式 in the main window. Switched on, the preview shows the scene being prepared (the
// current tab: arranging, adding and undo act on it) while the programme, what is on air, shows
// smaller beside it with 切换, which takes the prepared scene on air through the transition; the
// tabs mark which scene is on air. Switched off, the programme's scene becomes the current one
// again and nothing changes on air; the window keeps the layout it was designed with. The window
// grows by the programme's column when the screen has the room. The mode and both scenes are kept
// in the configuration store for the next start.
class StudioModeView : public QObject {
    Q_OBJECT

public:
    StudioModeView(QMainWindow *window, SceneModel &scenes, QTabWidget *tabs, QBoxLayout *previewRow,
                   VeskLiveStreamingPresenterWindow *preview, QAbstractButton *modeButton);

    QPushButton *TakeButton() const { return take; }
    // The scenes' state as SceneModel holds it now (at start, after a scene was chosen).
    void Follow();
    void SetOn(bool on);
    void Take();

signals:
    // The mode was switched (the hotkeys follow 切换's button).
    void Switched(bool on);

private:
    void MarkTabs();
    void Remember();

    QMainWindow *window;
    SceneModel &scenes;
    QTabWidget *tabs;
    VeskLiveStreamingPresenterWindow *preview;
    QAbstractButton *modeButton;
    QWidget *column;
    VeskLiveStreamingPresenterWindow *programme;
    QPushButton *take;
};
