#pragma once

#include "media/FrameScaler.h"
#include "media/ObsHandles.h"
#include "media/ProgrammeFrameTap.h"
#include "media/SceneFrameTap.h"
#include "preview/ObsDisplayWidget.h"
#include "preview/PreviewArranging.h"
#include "preview/PreviewPace.h"
#include "scenes/PreviewGeometry.h"
#include "scenes/PreviewOverlay.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class SceneHistory;

// Items travel in signals as plain pointers.
Q_DECLARE_OPAQUE_POINTER(obs_sceneitem_t *)

// The live preview: libobs draws the programme into the widget's own window, fitted with black
// bars, and frames the picked scene item in yellow with eight handles (the item under the pointer
// gets a thin frame). A press picks the topmost item under the pointer; dragging moves it or, from
// a handle, resizes it; Shift keeps a corner drag's aspect; edges and middles snap to the canvas
// and to other items (a guide line shows where), Ctrl turns snapping off. Arrow keys move the
// picked item (Shift: ten pixels), Delete removes it, Esc lets go of it. A right click asks for
// the item's menu. Changes go into the scene history. In 导播模式 it shows the scene being prepared
// instead, and a second one, which only shows, the programme. Where libobs renders in software, the
// preview is painted by Qt from the programme's frames as the encoders get them, scaled on the CPU
// to its size at SoftwarePreviewFps: drawing them through libobs's software renderer costs several
// times as much.
class VeskLiveStreamingPresenterWindow : public ObsDisplayWidget {
    Q_OBJECT

public:
    explicit VeskLiveStreamingPresenterWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~VeskLiveStreamingPresenterWindow() override;

    // Read by tests and by the mouse handlers; written by the draw callback on libobs's thread.
    float PreviewScale() const;
    QPoint PreviewOffset() const;
    obs_sceneitem_t *SelectedItem() const;
    // Forgets the picked or hovered item when it is about to leave its scene.
    void Unselect(obs_sceneitem_t *item);
    // Picks an item of the scene on screen (the item rows do); nullptr picks none.
    void Pick(obs_sceneitem_t *item);
    // Where changes are recorded for undo.
    void SetHistory(SceneHistory *sceneHistory);
    // Shows the scene and arranges its items (导播模式's prepared scene); none shows the programme.
    void ShowScene(ObsSource scene);
    // A preview that only shows (导播模式's programme): no picking, no overlay.
    void SetArrangeable(bool can);
    // On a portrait canvas, lines where a phone's player covers the picture.
    void ShowPhoneGuides(bool shown);
    // Guide lines shown while a drag is snapped (canvas pixels); for tests.
    std::optional<float> GuideX() const;
    std::optional<float> GuideY() const;

signals:
    void PickChanged(obs_sceneitem_t *item);
    void MenuRequested(obs_sceneitem_t *item, QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

    bool DrawDisplay(uint32_t cx, uint32_t cy) override;
    void PaintedFramesWanted(bool wanted) override;
    void PaintFrame() override;

private:
    // libobs's video thread: keeps a frame scaled to the picture's size when one is due.
    void TakeFrame(const video_data &frame);
    // libobs's graphics thread: keeps a picture of the shown scene, drawn at the picture's size.
    void TakePicture(const SceneFrameTap::Picture &shot);
    void KeepPicture();
    // What the overlay shows now (DescribeOverlay makes the quads both painters fill).
    OverlayState OverlayNow(const PreviewFit &fit) const;
    // Painted by Qt: the frames of the picked and hovered items, and the guides.
    void PaintOverlay(QPainter &painter, const PreviewFit &fit);

    CanvasPoint ToCanvas(const QPointF &position) const;

    // Scale and offset travel together in one word, so a reader never pairs values of two frames.
    std::atomic<uint64_t> previewView;
    // Picking, dragging, snapping, nudging: the pointer's and the keys' work on the items.
    PreviewArranging *arranging;
    // Painted by Qt: the programme's frames, the latest scaled to the picture's size (pictureSize,
    // packed as width << 32 | height) and which frames are taken.
    std::unique_ptr<ProgrammeFrameTap> frames;
    std::unique_ptr<SceneFrameTap> sceneFrames; // instead, while a scene is shown
    std::mutex pictureMutex;
    QImage picture;
    QImage sparePicture; // the video thread's
    FrameScaler scaler;  // the video thread's
    std::atomic<uint64_t> pictureSize{0};
    std::atomic_bool phoneGuides{false};
    // The scene shown instead of the programme, read by libobs's draw callback.
    mutable std::mutex shownMutex;
    ObsSource shownScene;
    bool arrangeable = true;
    PreviewPace pace{1000000000ull / SoftwarePreviewFps}; // the video thread's
};
