#pragma once

#include "media/ObsHandles.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstdint>

// A widget whose own native window libobs draws into (an X11 window, or its wl_surface on
// Wayland): it makes the libobs display once the window is exposed, keeps its size in step, draws
// only while the window and its top-level can be seen, and lets the display go before its surface
// does. What is drawn is the subclass's DrawDisplay, on libobs's graphics thread. Where libobs
// renders in software (Mesa's llvmpipe or softpipe: no GPU), every frame of the display costs the
// programme's frames processor time, so it draws at SoftwarePreviewFps unless the subclass asks
// for the full rate (while the streamer drags something); with a GPU it draws every frame. A
// subclass may instead paint the widget itself with Qt (PaintWithQt): it is then told when its
// frames are wanted and paints them in PaintFrame.
class ObsDisplayWidget : public QWidget {
    Q_OBJECT

public:
    // How often a display drawn in software is drawn.
    static constexpr int SoftwarePreviewFps = 12;

    explicit ObsDisplayWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    // A subclass removes the display in its own destructor: no draw may reach a half-destroyed one.
    ~ObsDisplayWidget() override;

    // The display is made or, painted by Qt, the frames are coming.
    bool HasDisplay() const { return paintedByQt ? framesWanted : static_cast<bool>(display); }
    // Whether the display draws (at its pace): only while the preview can be seen (not minimised,
    // hidden to the tray, unmapped).
    bool Drawing() const { return paintedByQt ? framesWanted : display && !stoppedForGood && Seen(); }
    // Drawn at SoftwarePreviewFps: libobs renders in software here.
    bool Paced() const { return paintedByQt || renderer.load() == Renderer::Software; }
    // Drawn every frame for now (an item is dragged), not at the software pace.
    bool FullRate() const { return fullRate.load(); }
    // Painted by Qt rather than drawn by libobs.
    bool PaintedByQt() const { return paintedByQt; }
    // Frames drawn so far; tests wait on it to see the picture after a change.
    uint64_t FramesDrawn() const { return framesDrawn.load(std::memory_order_acquire); }
    // Frames drawn by every display of the process so far (the diagnostic report counts them).
    static uint64_t FramesDrawnByAll() { return framesDrawnByAll.load(std::memory_order_relaxed); }
    // Removes the display (and its draw callback) before what it draws goes away.
    void DestroyDisplay();
    // The connection to the windowing system is gone: libobs no longer presents into the window
    // (it would wait on the dead connection). The process then ends without destroying anything.
    void StopDrawingForGood();

protected:
    // Draws a frame of cx × cy display pixels; false when there was nothing to draw. libobs's
    // graphics thread.
    virtual bool DrawDisplay(uint32_t cx, uint32_t cy) = 0;
    obs_display_t *Display() const { return display.Get(); }
    // While set, a display drawn in software is drawn every frame (a drag shows smoothly).
    void SetFullRate(bool full);
    // From now on the subclass paints the widget with Qt; libobs makes no display for it. Call
    // from the subclass's constructor.
    void PaintWithQt();
    // Painted by Qt: whether frames are wanted (only while the widget can be seen and the display
    // is there), and a frame to paint (GUI thread).
    virtual void PaintedFramesWanted(bool /*wanted*/) {}
    virtual void PaintFrame() {}
    // Counts a frame drawn or painted.
    void CountFrameDrawn();
    // Display pixels per widget pixel: the scale of the surface the frames go to. libobs draws into
    // the widget's own window, whose scale a compositor may leave as it was when the output's
    // scale changes under it (Qt 6.4 on Wayland), so the widget's own ratio can differ.
    double DisplayRatio() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPaintEngine *paintEngine() const override { return paintedByQt ? QWidget::paintEngine() : nullptr; }

private:
    static void Draw(void *data, uint32_t cx, uint32_t cy);
    void WatchWindow();
    // The window the widget is shown in: its own native one, or its top-level's when it has none.
    QWindow *ShownIn() const;
    void WatchTopLevel();
    // Whether a person can see the display: its window and its top-level are exposed and the
    // top-level is not minimised.
    bool Seen() const;
    // Draws while seen, not otherwise.
    void UpdateDrawing();
    // Painted by Qt: no more frames, until UpdateDrawing asks again.
    void StopPaintedFrames();
    void CreateDisplay();
    void ResizeDisplay(QSize size);
    QSize DisplaySize(QSize size) const;

    enum class Renderer { Unknown, Hardware, Software };

    ObsDisplay display;
    // The display as the graphics thread sees it (cleared before the display goes).
    std::atomic<obs_display_t *> drawnDisplay{nullptr};
    std::atomic<Renderer> renderer{Renderer::Unknown};
    std::atomic_bool fullRate{false};
    QTimer pace;
    bool stoppedForGood = false;
    bool paintedByQt = false;
    bool nativeChosen = false;
    bool framesWanted = false;
    std::atomic<uint64_t> framesDrawn{0};
    static inline std::atomic<uint64_t> framesDrawnByAll{0};
    bool watchingWindow = false;
    QPointer<QWindow> topLevel;
    // The ratio the display was last sized with.
    double sizedRatio = 0;
};
