/*
 * Shows the live picture with its overlay and turns pointer and key events into calls on
 * PreviewArranging. The picture takes one of two paths. DrawDisplay renders it through libobs;
 * otherwise a frame tap hands pictures to TakeFrame or TakePicture, KeepPicture swaps them in
 * under a lock, and PaintFrame paints the latest on the GUI thread. Both painters publish how the
 * canvas is fitted in previewView, from which ToCanvas works out canvas positions. PaintFrame also
 * publishes pictureSize, so no programme frame is kept before a first paint has set a size.
 */
#include "preview/VeskLiveStreamingPresenterWindow.h"

#include "media/SoftwareRendering.h"
#include "preview/PreviewArranging.h"
#include "scenes/PreviewOverlay.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPolygonF>
#include <QTransform>

#include <graphics/graphics.h>
#include <graphics/matrix4.h>
#include <graphics/vec4.h>
#include <media-io/video-io.h>
#include <obs.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

uint64_t PackView(float scale, int offsetX, int offsetY)
{
    // The scale's bits fill the upper half, then 16 bits for each offset. Going through uint16_t
    // stops a negative offset from spreading its sign bits over its neighbours: -10 is stored as
    // 0xFFF6. Offsets must fit int16_t. Scale 1 with offsets 0 and 90 gives 0x3F8000000000005A.
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(scale)) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(offsetX))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(offsetY)));
}

// Whether a box maps the unit square to an area that maps back: an item squeezed to a line gets
// no frame.
bool Invertible(const BoxTransform &transform)
{
    CanvasPoint unit;
    for (const CanvasPoint corner : {CanvasPoint{0, 0}, CanvasPoint{1, 0}, CanvasPoint{0, 1}, CanvasPoint{1, 1}}) {
        // Each corner goes out and back and must return to within 0.01. With a box of no width,
        // (0,0) and (1,0) land on the same point, so at least one of them cannot come back.
        if (!transform.Invert(transform.Apply(corner), &unit) || std::fabs(unit.x - corner.x) > 0.01f ||
            std::fabs(unit.y - corner.y) > 0.01f) {
            return false;
        }
    }
    return true;
}

bool PaintedByLibobsAnyway()
{
    // Only the variable's presence counts, so an empty value also keeps the drawing with libobs.
    return qEnvironmentVariableIsSet("VESK_PREVIEW_DRAWN_BY_LIBOBS");
}

} // namespace

VeskLiveStreamingPresenterWindow::VeskLiveStreamingPresenterWindow(QWidget *parent, Qt::WindowFlags flags)
    : ObsDisplayWidget(parent, flags), previewView(PackView(1.0f, 0, 0)), arranging(new PreviewArranging(this))
{
    connect(arranging, &PreviewArranging::PickChanged, this, &VeskLiveStreamingPresenterWindow::PickChanged);
    setMouseTracking(true); // the item under the pointer gets a thin frame
    setFocusPolicy(Qt::ClickFocus);
    // Decided once, here: from now on a non-null frames means that Qt paints, and ShowScene and
    // PaintedFramesWanted go by that.
    if (LibobsRendersInSoftware() && !PaintedByLibobsAnyway()) {
        frames = std::make_unique<ProgrammeFrameTap>([this](const video_data &frame) { TakeFrame(frame); });
        PaintWithQt();
    }
}

VeskLiveStreamingPresenterWindow::~VeskLiveStreamingPresenterWindow()
{
    // No draw callback may run on a widget that is going away.
    DestroyDisplay();
    // The taps' callbacks use the mutex, the pictures and the scaler, which are declared after the
    // taps and would be destroyed before them. So the taps go first, by hand.
    frames.reset();
    sceneFrames.reset();
}

void VeskLiveStreamingPresenterWindow::PaintedFramesWanted(bool wanted)
{
    // While a scene is shown its tap stands in for the programme's, which ShowScene has closed.
    // With neither tap libobs draws, and there is nothing to open.
    if (sceneFrames) {
        wanted ? sceneFrames->Open() : sceneFrames->Close();
    } else if (frames) {
        wanted ? frames->Open() : frames->Close();
    }
}

// libobs's video thread.
void VeskLiveStreamingPresenterWindow::TakeFrame(const video_data &frame)
{
    const uint64_t size = pictureSize.load(std::memory_order_relaxed);
    const QSize wanted(static_cast<int>(size >> 32), static_cast<int>(size & 0xffffffffu));
    video_t *video = obs_get_video();
    const video_output_info *format = video != nullptr ? video_output_get_info(video) : nullptr;
    // Take comes last because a yes moves the due time on: a frame dropped for want of a size or a
    // format must not use up the turn of the next one.
    if (wanted.isEmpty() || format == nullptr || !pace.Take(frame.timestamp, FullRate())) {
        return;
    }
    if (sparePicture.size() != wanted) {
        sparePicture = QImage(wanted, QImage::Format_RGB32);
    }
    // When scaling fails, the picture on screen stays as it is.
    if (!scaler.Scale(frame, *format, sparePicture)) {
        return;
    }
    KeepPicture();
}

void VeskLiveStreamingPresenterWindow::TakePicture(const SceneFrameTap::Picture &shot)
{
    const QSize size(static_cast<int>(shot.width), static_cast<int>(shot.height));
    // The spare may be one that TakeFrame made as RGB32, so the format is compared as well as the
    // size.
    if (sparePicture.size() != size || sparePicture.format() != QImage::Format_RGBA8888) {
        sparePicture = QImage(size, QImage::Format_RGBA8888);
    }
    const auto rowBytes = static_cast<size_t>(shot.width) * 4;
    // Copied row by row because the source's rows lie lineSize bytes apart, which may be more than
    // the pixels need: a row 100 pixels wide copies 400 bytes, whatever the distance to the next.
    for (uint32_t row = 0; row < shot.height; ++row) {
        std::memcpy(sparePicture.scanLine(static_cast<int>(row)), shot.rgba + static_cast<size_t>(row) * shot.lineSize,
                    rowBytes);
    }
    KeepPicture();
}

void VeskLiveStreamingPresenterWindow::KeepPicture()
{
    {
        // Only the two image handles change places under the lock, so a paint is hardly held up.
        // The picture shown until now becomes the spare that the next frame is written into.
        const std::lock_guard lock(pictureMutex);
        std::swap(picture, sparePicture);
    }
    // This runs on the tap's thread, while a widget may only be updated on the GUI thread, so the
    // call is queued there.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void VeskLiveStreamingPresenterWindow::PaintFrame()
{
    QPainter painter(this);
    const double ratio = DisplayRatio();
    // The widget's size is in logical pixels; the fit is worked out in display pixels. At a ratio
    // of 1.5, a width of 801 gives 1201.5, rounded to 1202.
    const auto cx = static_cast<uint32_t>(std::lround(width() * ratio));
    const auto cy = static_cast<uint32_t>(std::lround(height() * ratio));
    // Display pixels, as libobs draws.
    painter.setTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    // Gives the bars beside the picture, and the whole widget while there is no picture yet.
    painter.fillRect(QRectF(0, 0, cx, cy), Qt::black);
    obs_video_info video{};
    if (!obs_get_video_info(&video) || cx == 0 || cy == 0) {
        return;
    }
    const PreviewFit fit = FitCanvas(cx, cy, video.base_width, video.base_height);
    // Stored before the check for a picture, so that pointer positions can be converted even when
    // nothing has been painted but black.
    previewView.store(PackView(fit.scale, fit.offsetX, fit.offsetY), std::memory_order_relaxed);
    const int viewW = static_cast<int>(static_cast<float>(video.base_width) * fit.scale);
    const int viewH = static_cast<int>(static_cast<float>(video.base_height) * fit.scale);
    // Negative sides become 0, as their sign bits would otherwise spill through the packed word.
    // TakeFrame takes a side of 0 as no size and skips the frame.
    pictureSize.store(static_cast<uint64_t>(std::max(viewW, 0)) << 32 | static_cast<uint32_t>(std::max(viewH, 0)),
                      std::memory_order_relaxed);
    QImage shown;
    {
        const std::lock_guard lock(pictureMutex);
        // The copy shares its pixels with picture, so the lock is short and the drawing happens
        // outside it. Should the other thread write to those pixels meanwhile, QImage gives it a
        // copy of its own.
        shown = picture;
    }
    if (shown.isNull()) {
        return;
    }
    // After a resize the latest picture still has the old size; it is stretched into the new
    // rectangle until one of the right size arrives.
    painter.drawImage(QRect(fit.offsetX, fit.offsetY, viewW, viewH), shown);
    PaintOverlay(painter, fit);
    CountFrameDrawn();
}

void VeskLiveStreamingPresenterWindow::ShowPhoneGuides(bool shown)
{
    // Atomic because OverlayNow also reads it from DrawDisplay, on libobs's thread.
    phoneGuides.store(shown);
    update();
}

OverlayState VeskLiveStreamingPresenterWindow::OverlayNow(const PreviewFit &fit) const
{
    OverlayState state;
    state.fit = fit;
    if (obs_video_info video{}; obs_get_video_info(&video)) {
        state.canvasWidth = static_cast<float>(video.base_width);
        state.canvasHeight = static_cast<float>(video.base_height);
    }
    state.guideX = GuideX();
    state.guideY = GuideY();
    state.phoneGuides = phoneGuides.load();
    // The picked and the hovered item, read under the scene's lock (items leave their scene on the
    // GUI thread only).
    struct Found {
        const VeskLiveStreamingPresenterWindow *window;
        OverlayState *state;
    } found{this, &state};
    // Held in a local for as long as its items are walked through. A preview that is not
    // arrangeable gets no scene here, and so no item frames.
    const ObsSource programme = arranging->Scene();
    obs_scene_t *scene = arrangeable ? SceneOf(programme) : nullptr;
    if (scene != nullptr) {
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
                const auto *found = static_cast<Found *>(data);
                // True goes on to the next item; a locked one just gets no frame.
                if (obs_sceneitem_locked(item)) {
                    return true;
                }
                const bool picked = item == found->window->SelectedItem();
                // An item that is both picked and hovered counts as picked, so it is framed once.
                if (picked || item == found->window->arranging->Hovered()) {
                    if (const BoxTransform box = BoxOf(item); Invertible(box)) {
                        (picked ? found->state->picked : found->state->hovered) = box;
                    }
                }
                return true;
            },
            &found);
    }
    return state;
}

void VeskLiveStreamingPresenterWindow::PaintOverlay(QPainter &painter, const PreviewFit &fit)
{
    // Without a pen the quads keep their exact size; an outline would widen them. QColor ignores
    // the alpha of a QRgb, so they are filled opaque.
    painter.setPen(Qt::NoPen);
    for (const OverlayQuad &quad : DescribeOverlay(OverlayNow(fit))) {
        painter.setBrush(QColor(static_cast<QRgb>(quad.rgb)));
        QPolygonF polygon;
        for (const CanvasPoint &corner : quad.corners) {
            polygon << QPointF(corner.x, corner.y);
        }
        painter.drawPolygon(polygon);
    }
}

float VeskLiveStreamingPresenterWindow::PreviewScale() const
{
    return std::bit_cast<float>(static_cast<uint32_t>(previewView.load(std::memory_order_relaxed) >> 32));
}

QPoint VeskLiveStreamingPresenterWindow::PreviewOffset() const
{
    const uint64_t view = previewView.load(std::memory_order_relaxed);
    // The way through int16_t brings the sign back: 0xFFF6 reads as -10.
    return {static_cast<int16_t>(static_cast<uint16_t>(view >> 16)), static_cast<int16_t>(static_cast<uint16_t>(view))};
}

void VeskLiveStreamingPresenterWindow::Unselect(obs_sceneitem_t *item)
{
    arranging->Forget(item);
}

bool VeskLiveStreamingPresenterWindow::DrawDisplay(uint32_t cx, uint32_t cy)
{
    VeskLiveStreamingPresenterWindow *window = this;
    obs_video_info video{};
    if (!obs_get_video_info(&video) || cx == 0 || cy == 0) {
        return false;
    }
    // Both early exits lie above, so these pushes are always matched by the pops at the end.
    gs_viewport_push();
    gs_projection_push();

    const PreviewFit fit = FitCanvas(cx, cy, video.base_width, video.base_height);
    window->previewView.store(PackView(fit.scale, fit.offsetX, fit.offsetY), std::memory_order_relaxed);
    const int viewW = static_cast<int>(static_cast<float>(video.base_width) * fit.scale);
    const int viewH = static_cast<int>(static_cast<float>(video.base_height) * fit.scale);
    uint32_t dw = cx, dh = cy;
    obs_display_size(window->Display(), &dw, &dh);

    // The scene is drawn in canvas pixels, and the viewport scales them to the fitted area.
    gs_ortho(0.0f, static_cast<float>(video.base_width), 0.0f, static_cast<float>(video.base_height), -100.0f, 100.0f);
    gs_set_viewport(fit.offsetX, fit.offsetY, viewW, viewH);
    ObsSource scene;
    {
        // The lock covers only taking a reference of its own. The rendering after it neither
        // blocks ShowScene nor loses the scene if that replaces it meanwhile.
        const std::lock_guard lock(window->shownMutex);
        scene = ObsSource::Share(window->shownScene.Get());
    }
    if (scene) {
        obs_source_video_render(scene.Get());
    } else {
        obs_render_main_texture_src_color_only();
    }
    gs_load_vertexbuffer(nullptr);

    // The overlay in display pixels from the preview's corner.
    gs_ortho(0.0f, static_cast<float>(dw), 0.0f, static_cast<float>(dh), -100.0f, 100.0f);
    // The overlay's corners already include the fit's offset, so the viewport must span the whole
    // display again.
    gs_reset_viewport();

    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_eparam_t *colour = gs_effect_get_param_by_name(solid, "color");
    gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
    gs_technique_begin(technique);
    gs_technique_begin_pass(technique, 0);
    for (const OverlayQuad &quad : DescribeOverlay(window->OverlayNow(fit))) {
        vec4 rgba;
        // The colour is packed as 0xRRGGBB: 0xFFD800 becomes 1.0, 0.847 and 0.
        vec4_set(&rgba, static_cast<float>((quad.rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((quad.rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(quad.rgb & 0xFF) / 255.0f,
                 1.0f);
        gs_effect_set_vec4(colour, &rgba);
        gs_render_start(true);
        // The corners run round the quad, but a strip needs them in zigzag: 0, 1, 3 and 1, 3, 2
        // are the two triangles.
        for (const size_t corner : {0, 1, 3, 2}) { // a strip of two triangles
            gs_vertex2f(quad.corners[corner].x, quad.corners[corner].y);
        }
        gs_vertbuffer_t *buffer = gs_render_save();
        gs_load_vertexbuffer(buffer);
        gs_draw(GS_TRISTRIP, 0, 0);
        // gs_render_save hands the buffer over to the caller, so each quad's is destroyed once
        // drawn.
        gs_vertexbuffer_destroy(buffer);
    }
    gs_load_vertexbuffer(nullptr);
    gs_technique_end_pass(technique);
    gs_technique_end(technique);
    gs_projection_pop();
    gs_viewport_pop();
    return true;
}

CanvasPoint VeskLiveStreamingPresenterWindow::ToCanvas(const QPointF &position) const
{
    const QPoint offset = PreviewOffset();
    return WidgetToCanvas(position.x(), position.y(), DisplayRatio(), PreviewScale(), offset.x(), offset.y());
}

void VeskLiveStreamingPresenterWindow::Pick(obs_sceneitem_t *item)
{
    arranging->Pick(item);
}

obs_sceneitem_t *VeskLiveStreamingPresenterWindow::SelectedItem() const
{
    return arranging->Picked();
}

void VeskLiveStreamingPresenterWindow::SetHistory(SceneHistory *sceneHistory)
{
    arranging->SetHistory(sceneHistory);
}

void VeskLiveStreamingPresenterWindow::ShowScene(ObsSource scene)
{
    // The pick belongs to the old scene, so it is dropped before the new scene is set.
    arranging->Pick(nullptr);
    arranging->SetScene(ObsSource::Share(scene.Get()));
    // Read before the old tap goes, so that the new one carries on open or closed as the old one
    // was.
    if (frames) {
        // Painted by Qt: the programme's frames, or pictures of the scene drawn at the picture's size.
        const bool open = frames->IsOpen() || (sceneFrames && sceneFrames->IsOpen());
        sceneFrames.reset();
        if (scene) {
            // Both taps' callbacks use pace and sparePicture without a lock, so the programme's is
            // closed before the scene's may open.
            frames->Close();
            sceneFrames = std::make_unique<SceneFrameTap>(
                ObsSource::Share(scene.Get()),
                SceneFrameTap::Receiver{[this](uint64_t now) { return pace.Take(now, FullRate()); },
                                        [this] {
                                            const uint64_t size = pictureSize.load(std::memory_order_relaxed);
                                            return std::pair<uint32_t, uint32_t>(
                                                static_cast<uint32_t>(size >> 32),
                                                static_cast<uint32_t>(size & 0xffffffffu));
                                        },
                                        [this](const SceneFrameTap::Picture &shot) { TakePicture(shot); }});
            if (open) {
                sceneFrames->Open();
            }
        } else if (open) {
            frames->Open();
        }
    }
    // Last, because the move empties scene, which the code above still shares and tests.
    const std::lock_guard lock(shownMutex);
    shownScene = std::move(scene);
}

void VeskLiveStreamingPresenterWindow::SetArrangeable(bool can)
{
    arrangeable = can;
    setMouseTracking(can);
    // Without focus from clicks or Tab, the arranging keys do not come here by those ways.
    setFocusPolicy(can ? Qt::ClickFocus : Qt::NoFocus);
}

std::optional<float> VeskLiveStreamingPresenterWindow::GuideX() const
{
    return arranging->GuideX();
}

std::optional<float> VeskLiveStreamingPresenterWindow::GuideY() const
{
    return arranging->GuideY();
}

void VeskLiveStreamingPresenterWindow::mousePressEvent(QMouseEvent *event)
{
    if (!arrangeable || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const CanvasPoint at = ToCanvas(event->position());
    if (event->button() == Qt::RightButton) {
        obs_sceneitem_t *item = arranging->ItemAt(at, PreviewScale()).first;
        // Picked before the menu is asked for, so that the menu's item is the framed one. A right
        // click on an empty place picks none and asks for no menu.
        arranging->Pick(item);
        setCursor(Qt::ArrowCursor);
        if (item != nullptr) {
            emit MenuRequested(item, event->globalPosition().toPoint());
        }
        return;
    }
    arranging->Press(at, PreviewScale());
    SetFullRate(true); // a drag shows smoothly
}

void VeskLiveStreamingPresenterWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!arrangeable) {
        return;
    }
    const CanvasPoint at = ToCanvas(event->position());
    if (!arranging->Dragging()) {
        arranging->Hover(at, PreviewScale());
        return;
    }
    arranging->Drag(at, PreviewScale(), (event->modifiers() & Qt::ShiftModifier) != 0,
                    (event->modifiers() & Qt::ControlModifier) == 0);
}

void VeskLiveStreamingPresenterWindow::mouseReleaseEvent(QMouseEvent *)
{
    if (!arranging->Dragging()) {
        return;
    }
    SetFullRate(false);
    unsetCursor();
    arranging->Release();
}

void VeskLiveStreamingPresenterWindow::leaveEvent(QEvent *event)
{
    arranging->Leave();
    QWidget::leaveEvent(event);
}

void VeskLiveStreamingPresenterWindow::keyPressEvent(QKeyEvent *event)
{
    // Steps are in canvas pixels, and y grows downwards, so Up is negative.
    const float step = (event->modifiers() & Qt::ShiftModifier) != 0 ? 10.0f : 1.0f;
    switch (event->key()) {
    case Qt::Key_Left:
        arranging->Nudge(-step, 0);
        break;
    case Qt::Key_Right:
        arranging->Nudge(step, 0);
        break;
    case Qt::Key_Up:
        arranging->Nudge(0, -step);
        break;
    case Qt::Key_Down:
        arranging->Nudge(0, step);
        break;
    case Qt::Key_Delete:
        arranging->RemovePicked();
        break;
    case Qt::Key_Escape:
        Pick(nullptr);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Leaves before accept, so that a key not used here can still go to the parent widget.
        return;
    }
    event->accept();
}
