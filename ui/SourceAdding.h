#pragma once

#include "media/ObsHandles.h"
#include "scenes/SourceKinds.h"

#include <QObject>
#include <QString>

#include <functional>

class QImage;
class QWidget;
class SceneModel;
struct CaptureRegion;

// How the streamer adds sources to the scene on screen and edits them: each kind through its editor
// in a hosted dialog, 截屏 through the screen-region overlay, 全屏 at once, and in a Wayland session
// window and game captures through the desktop portal. Each new item goes to added (the window
// records it for undo and fits it into the canvas).
class SourceAdding : public QObject {
    Q_OBJECT

public:
    SourceAdding(QWidget *window, SceneModel &scenes, std::function<void(const ObsSceneItem &)> added);

    // Creates a source of the kind, lets its editor fill it in a hosted dialog, and adds it to the
    // scene on screen when the editor was confirmed; a camera is then mirrored as its editor asked.
    void AddEditedSource(SourceKind kind, const std::function<QWidget *(obs_source_t *)> &makeEditor);
    // Adds a source of the kind the way its offer says (its button's click).
    void Add(SourceKind kind);
    // Adds a source of the kind through its own editor.
    void AddSource(SourceKind kind);
    // A window or game capture through the desktop portal (a Wayland session), without an editor.
    void AddPortalWindowCapture(SourceKind kind);
    // A new source of the kind with its counted name and the settings it starts with.
    ObsSource CreateNamedSource(SourceKind kind);
    // Opens the editor of an existing source (the settings button of its row).
    void EditSource(obs_source_t *source);
    void AddFullScreenSource();
    void AddScreenRegionSource(const CaptureRegion &region);
    // Opens the screen-region overlay; its rectangle becomes a region capture. In a Wayland session
    // the overlay shows the portal's first frame of the monitor; until it comes, a notice says that
    // the program waits for it, as long as it takes, and its 取消 ends the pick.
    void PickScreenRegion();
    // The overlay over the given picture of the monitor (null: it grabs the screen itself); the
    // region becomes a cut of the given capture, or of a new one when there is none.
    void OpenRegionOverlay(const QImage &monitorPicture, const ObsSource &capture);

private:
    // Releases a portal capture no longer wanted once the portal is done with it.
    void LetGoWhenSettled(ObsSource capture);

    QWidget *window;
    SceneModel &scenes;
    std::function<void(const ObsSceneItem &)> added;
};
