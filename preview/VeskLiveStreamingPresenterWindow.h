#pragma once

#include "broadcast/ObsHandles.h"
#include "preview/PreviewGeometry.h"

#include <QWidget>

#include <atomic>
#include <cstdint>

// The live preview: libobs draws the programme into the widget's own X11 window, fitted with black
// bars, and frames the picked scene item in yellow with eight handles. A press picks the topmost
// item under the pointer; dragging moves it or, from a handle, resizes it.
class VeskLiveStreamingPresenterWindow : public QWidget {
    Q_OBJECT

public:
    explicit VeskLiveStreamingPresenterWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~VeskLiveStreamingPresenterWindow() override;

    // Read by tests and by the mouse handlers; written by the draw callback on libobs's thread.
    float PreviewScale() const;
    QPoint PreviewOffset() const;
    obs_sceneitem_t *SelectedItem() const { return selectedItem.load(std::memory_order_relaxed); }
    bool HasDisplay() const { return static_cast<bool>(display); }
    // Whether the display draws: only while the preview can be seen (not minimised, hidden to the
    // tray or covered by nothing but its own window's absence).
    bool Drawing() const { return display && obs_display_enabled(display.Get()); }
    // Removes the display (and its draw callback) before the scenes it draws go away.
    void DestroyDisplay() { display.Reset(); }
    // Forgets the picked item when it is about to leave its scene.
    void Unselect(obs_sceneitem_t *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPaintEngine *paintEngine() const override { return nullptr; }

private:
    static void Draw(void *data, uint32_t cx, uint32_t cy);
    static bool DrawItem(obs_scene_t *scene, obs_sceneitem_t *item, void *data);
    static bool PickItem(obs_scene_t *scene, obs_sceneitem_t *item, void *data);

    void WatchWindow();
    void CreateDisplay();
    void ResizeDisplay(QSize size);
    QSize DisplaySize(QSize size) const;
    CanvasPoint ToCanvas(const QPointF &position) const;

    ObsDisplay display;
    // Scale and offset travel together in one word, so a reader never pairs values of two frames.
    std::atomic<uint64_t> previewView;
    std::atomic<obs_sceneitem_t *> selectedItem{nullptr};
    bool mouseDown = false;
    CanvasPoint lastCanvasPos;
    PreviewHandle activeHandle = PreviewHandle::None;
    bool watchingWindow = false;
};
