#include "preview/ObsDisplayWidget.h"

#include "media/ObsNixPlatform.h"
#include "media/SoftwareRendering.h"
#include "platform/DisplaySession.h"
#include "platform/Guarded.h"

#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <obs.h>

#include <cmath>
#include <limits>

namespace {

int ScaledDimension(double value)
{
    const double rounded = std::round(value);
    return rounded > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(rounded);
}

} // namespace

ObsDisplayWidget::ObsDisplayWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Native or not is chosen when the widget is first polished, once the subclass has said how it
    // is painted: setting it makes the native window at once, and clearing it later keeps it.
    // Drawn in software, the display is let draw one frame at each tick.
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1000 / SoftwarePreviewFps);
    connect(&pace, &QTimer::timeout, this, [this] {
        if (renderer.load() == Renderer::Hardware) {
            pace.stop(); // a GPU draws every frame: nothing to pace
            return;
        }
        if (Paced() && display && !stoppedForGood && Seen()) {
            obs_display_set_enabled(display.Get(), true);
        }
    });
    pace.start();
}

ObsDisplayWidget::~ObsDisplayWidget()
{
    DestroyDisplay();
}

void ObsDisplayWidget::DestroyDisplay()
{
    StopPaintedFrames();
    drawnDisplay.store(nullptr);
    display.Reset(); // waits for a frame being drawn
}

void ObsDisplayWidget::StopPaintedFrames()
{
    if (paintedByQt) {
        framesWanted = false;
        PaintedFramesWanted(false);
    }
}

void ObsDisplayWidget::PaintWithQt()
{
    paintedByQt = true;
    pace.stop(); // the subclass paces its frames
    setAttribute(Qt::WA_PaintOnScreen, false);
}

QWindow *ObsDisplayWidget::ShownIn() const
{
    return windowHandle() != nullptr ? windowHandle() : window()->windowHandle();
}

void ObsDisplayWidget::CountFrameDrawn()
{
    framesDrawn.fetch_add(1, std::memory_order_release);
    framesDrawnByAll.fetch_add(1, std::memory_order_relaxed);
}

void ObsDisplayWidget::SetFullRate(bool full)
{
    fullRate.store(full);
    if (full) {
        UpdateDrawing();
    }
}

double ObsDisplayWidget::DisplayRatio() const
{
    return paintedByQt || windowHandle() == nullptr ? devicePixelRatio() : windowHandle()->devicePixelRatio();
}

QSize ObsDisplayWidget::DisplaySize(QSize size) const
{
    const double ratio = DisplayRatio();
    return {ScaledDimension(size.width() * ratio), ScaledDimension(size.height() * ratio)};
}

void ObsDisplayWidget::WatchWindow()
{
    QWindow *window = ShownIn();
    if (watchingWindow || window == nullptr) {
        return;
    }
    watchingWindow = true;
    window->installEventFilter(this);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            return;
        }
        display ? ResizeDisplay(size()) : CreateDisplay();
    });
    connect(window, &QWindow::screenChanged, this, [this](QScreen *) {
        CreateDisplay();
        ResizeDisplay(size());
    });
    WatchTopLevel();
    if (window != windowHandle()) {
        UpdateDrawing(); // a top-level already shown sends no expose to say so
    }
}

void ObsDisplayWidget::WatchTopLevel()
{
    // The window's own exposure does not change when its top-level goes (unmapped by another
    // program, minimised through the window manager, on another workspace): its children get no
    // events then, so the top-level is watched too.
    QWindow *top = this->window()->windowHandle();
    if (top == nullptr || top == windowHandle() || top == topLevel) {
        return;
    }
    if (topLevel != nullptr) {
        topLevel->removeEventFilter(this);
        disconnect(topLevel, nullptr, this, nullptr);
    }
    topLevel = top;
    top->installEventFilter(this);
    connect(top, &QWindow::windowStateChanged, this, &ObsDisplayWidget::UpdateDrawing);
    connect(top, &QWindow::visibleChanged, this, &ObsDisplayWidget::UpdateDrawing);
}

bool ObsDisplayWidget::Seen() const
{
    const QWindow *own = ShownIn();
    if (own == nullptr || !own->isExposed()) {
        return false;
    }
    return topLevel == nullptr || (topLevel->isExposed() && (topLevel->windowStates() & Qt::WindowMinimized) == 0);
}

void ObsDisplayWidget::UpdateDrawing()
{
    if (paintedByQt) {
        const bool before = framesWanted;
        framesWanted = !stoppedForGood && Seen();
        PaintedFramesWanted(framesWanted);
        if (framesWanted && !before) {
            update(); // the first paint sizes the frames to come
        }
    } else if (display) {
        obs_display_set_enabled(display.Get(), !stoppedForGood && Seen());
    }
}

bool ObsDisplayWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !nativeChosen) {
        nativeChosen = true;
        // libobs draws into a native window of the widget's own. On Wayland a native child painted
        // by Qt through the top-level's buffer reports its damage in its own coordinates on the
        // top-level's surface, so only the part of the preview that overlaps the window's top-left
        // corner would ever be redrawn: painted by Qt there, it is an ordinary child.
        if (!paintedByQt || platform::CurrentDisplayServer() != platform::DisplayServer::Wayland) {
            setAttribute(Qt::WA_NativeWindow);
        }
    }
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        WatchWindow();
    } else if (event->type() == QEvent::ParentChange) {
        WatchTopLevel();
    }
    return QWidget::event(event);
}

bool ObsDisplayWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A Wayland surface goes when the window is hidden; the display drawing into it goes first.
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        DestroyDisplay();
    }
    // Expose events reach the QWindow, not the widget. Nothing is drawn while nobody can see it
    // (minimised, hidden to the tray, unmapped): the preview costs as much as the stream otherwise.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        CreateDisplay();
        if (DisplayRatio() != sizedRatio) {
            ResizeDisplay(size()); // the output's scale changed under the window
        }
        UpdateDrawing();
    } else if (watched == topLevel && event->type() == QEvent::Expose) {
        UpdateDrawing();
    }
    return QWidget::eventFilter(watched, event);
}

void ObsDisplayWidget::CreateDisplay()
{
    WatchWindow();
    if (paintedByQt || display || windowHandle() == nullptr || !windowHandle()->isExposed()) {
        return;
    }
    const QSize pixels = DisplaySize(size());
    sizedRatio = DisplayRatio();
    gs_init_data info{};
    if (obs_get_nix_platform() == OBS_NIX_PLATFORM_WAYLAND) {
        // libobs draws into the window's own wl_surface, which exists once the window is exposed.
        info.window.display = platform::WaylandSurfaceOf(windowHandle());
        if (info.window.display == nullptr) {
            return;
        }
    } else {
        info.window.id = static_cast<uint32_t>(winId());
        info.window.display = obs_get_nix_platform_display();
    }
    info.cx = static_cast<uint32_t>(pixels.width());
    info.cy = static_cast<uint32_t>(pixels.height());
    info.num_backbuffers = 0;
    info.format = GS_BGRA;
    info.zsformat = GS_ZS_NONE;
    info.adapter = 0;
    display.Reset(obs_display_create(&info, 0));
    if (display) {
        drawnDisplay.store(display.Get());
        obs_display_add_draw_callback(display.Get(), &ObsDisplayWidget::Draw, this);
        UpdateDrawing();
    }
}

void ObsDisplayWidget::ResizeDisplay(QSize newSize)
{
    if (display && isVisible()) {
        const QSize pixels = DisplaySize(newSize);
        sizedRatio = DisplayRatio();
        obs_display_resize(display.Get(), static_cast<uint32_t>(pixels.width()),
                           static_cast<uint32_t>(pixels.height()));
    }
}

void ObsDisplayWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CreateDisplay();
    ResizeDisplay(event->size());
}

void ObsDisplayWidget::paintEvent(QPaintEvent *event)
{
    if (paintedByQt) {
        // Nothing is painted for nobody (a repaint asked for just before the window went).
        if (framesWanted) {
            PaintFrame();
        }
        return;
    }
    CreateDisplay();
    QWidget::paintEvent(event);
}

void ObsDisplayWidget::StopDrawingForGood()
{
    stoppedForGood = true;
    pace.stop();
    StopPaintedFrames();
    if (display) {
        obs_display_set_enabled(display.Get(), false);
    }
}

// libobs's graphics thread.
void ObsDisplayWidget::Draw(void *data, uint32_t cx, uint32_t cy)
{
    auto *widget = static_cast<ObsDisplayWidget *>(data);
    platform::Guarded("the preview's drawing", [=] {
        if (widget->renderer.load() == Renderer::Unknown) {
            widget->renderer.store(CurrentContextRendersInSoftware() ? Renderer::Software : Renderer::Hardware);
        }
        if (widget->DrawDisplay(cx, cy)) {
            widget->CountFrameDrawn();
        }
        // Drawn in software, one frame until the next tick lets it draw again.
        if (widget->renderer.load() == Renderer::Software && !widget->fullRate.load()) {
            if (obs_display_t *shown = widget->drawnDisplay.load()) {
                obs_display_set_enabled(shown, false);
            }
        }
    });
}
