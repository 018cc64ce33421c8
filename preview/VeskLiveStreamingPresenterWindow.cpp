#include "preview/VeskLiveStreamingPresenterWindow.h"

#include "media/SoftwareRendering.h"
#include "scenes/ItemArranging.h"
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

namespace {

// How near (display pixels) an edge must come to a line to snap to it.
constexpr float SnapDistance = 8.0f;

uint64_t PackView(float scale, int offsetX, int offsetY)
{
    return static_cast<uint64_t>(std::bit_cast<uint32_t>(scale)) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(offsetX))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(offsetY)));
}

BoxTransform ToBoxTransform(const matrix4 &box)
{
    return {box.x.x, box.y.x, box.x.y, box.y.y, box.t.x, box.t.y};
}

// The source on output channel 0, held for as long as the caller walks its scene.
ObsSource ProgrammeSource()
{
    return ObsSource::Adopt(obs_get_output_source(0));
}

obs_scene_t *SceneOf(const ObsSource &programme)
{
    return programme ? obs_scene_from_source(programme.Get()) : nullptr;
}

// Whether a box maps the unit square to an area that maps back: an item squeezed to a line gets
// no frame.
bool Invertible(const BoxTransform &transform)
{
    CanvasPoint unit;
    for (const CanvasPoint corner : {CanvasPoint{0, 0}, CanvasPoint{1, 0}, CanvasPoint{0, 1}, CanvasPoint{1, 1}}) {
        if (!transform.Invert(transform.Apply(corner), &unit) || std::fabs(unit.x - corner.x) > 0.01f ||
            std::fabs(unit.y - corner.y) > 0.01f) {
            return false;
        }
    }
    return true;
}

bool PaintedByLibobsAnyway()
{
    return qEnvironmentVariableIsSet("VESK_PREVIEW_DRAWN_BY_LIBOBS");
}

struct PickRecord {
    CanvasPoint position;
    float scale = 1;
    obs_sceneitem_t *picked = nullptr; // the item whose handles are drawn
    obs_sceneitem_t *item = nullptr;
    PreviewHandle handle = PreviewHandle::None;
    bool onPickedHandle = false; // a handle of the picked item is under the pointer: nothing else counts
};

} // namespace

VeskLiveStreamingPresenterWindow::VeskLiveStreamingPresenterWindow(QWidget *parent, Qt::WindowFlags flags)
    : ObsDisplayWidget(parent, flags), previewView(PackView(1.0f, 0, 0))
{
    setMouseTracking(true); // the item under the pointer gets a thin frame
    setFocusPolicy(Qt::ClickFocus);
    if (LibobsRendersInSoftware() && !PaintedByLibobsAnyway()) {
        frames = std::make_unique<ProgrammeFrameTap>([this](const video_data &frame) { TakeFrame(frame); });
        PaintWithQt();
    }
}

VeskLiveStreamingPresenterWindow::~VeskLiveStreamingPresenterWindow()
{
    // No draw callback may run on a widget that is going away.
    DestroyDisplay();
    frames.reset();
}

void VeskLiveStreamingPresenterWindow::PaintedFramesWanted(bool wanted)
{
    if (frames) {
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
    if (wanted.isEmpty() || format == nullptr || !pace.Take(frame.timestamp, FullRate())) {
        return;
    }
    if (sparePicture.size() != wanted) {
        sparePicture = QImage(wanted, QImage::Format_RGB32);
    }
    if (!scaler.Scale(frame, *format, sparePicture)) {
        return;
    }
    {
        const std::lock_guard lock(pictureMutex);
        std::swap(picture, sparePicture);
    }
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void VeskLiveStreamingPresenterWindow::PaintFrame()
{
    QPainter painter(this);
    const double ratio = devicePixelRatio();
    const auto cx = static_cast<uint32_t>(std::lround(width() * ratio));
    const auto cy = static_cast<uint32_t>(std::lround(height() * ratio));
    // Display pixels, as libobs draws.
    painter.setTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    painter.fillRect(QRectF(0, 0, cx, cy), Qt::black);
    obs_video_info video{};
    if (!obs_get_video_info(&video) || cx == 0 || cy == 0) {
        return;
    }
    const PreviewFit fit = FitCanvas(cx, cy, video.base_width, video.base_height);
    previewView.store(PackView(fit.scale, fit.offsetX, fit.offsetY), std::memory_order_relaxed);
    const int viewW = static_cast<int>(static_cast<float>(video.base_width) * fit.scale);
    const int viewH = static_cast<int>(static_cast<float>(video.base_height) * fit.scale);
    pictureSize.store(static_cast<uint64_t>(std::max(viewW, 0)) << 32 | static_cast<uint32_t>(std::max(viewH, 0)),
                      std::memory_order_relaxed);
    QImage shown;
    {
        const std::lock_guard lock(pictureMutex);
        shown = picture;
    }
    if (shown.isNull()) {
        return;
    }
    painter.drawImage(QRect(fit.offsetX, fit.offsetY, viewW, viewH), shown);
    PaintOverlay(painter, fit);
    CountFrameDrawn();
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
    // The picked and the hovered item, read under the scene's lock (items leave their scene on the
    // GUI thread only).
    struct Found {
        const VeskLiveStreamingPresenterWindow *window;
        OverlayState *state;
    } found{this, &state};
    const ObsSource programme = ProgrammeSource();
    if (obs_scene_t *scene = SceneOf(programme)) {
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
                const auto *found = static_cast<Found *>(data);
                if (obs_sceneitem_locked(item)) {
                    return true;
                }
                const bool picked = item == found->window->SelectedItem();
                if (picked || item == found->window->hoveredItem.load(std::memory_order_relaxed)) {
                    matrix4 box;
                    obs_sceneitem_get_box_transform(item, &box);
                    if (Invertible(ToBoxTransform(box))) {
                        (picked ? found->state->picked : found->state->hovered) = ToBoxTransform(box);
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
    return {static_cast<int16_t>(static_cast<uint16_t>(view >> 16)), static_cast<int16_t>(static_cast<uint16_t>(view))};
}

void VeskLiveStreamingPresenterWindow::Unselect(obs_sceneitem_t *item)
{
    obs_sceneitem_t *hovered = item;
    hoveredItem.compare_exchange_strong(hovered, nullptr);
    obs_sceneitem_t *expected = item;
    if (selectedItem.compare_exchange_strong(expected, nullptr)) {
        emit PickChanged(nullptr);
    }
}

bool VeskLiveStreamingPresenterWindow::DrawDisplay(uint32_t cx, uint32_t cy)
{
    VeskLiveStreamingPresenterWindow *window = this;
    obs_video_info video{};
    if (!obs_get_video_info(&video) || cx == 0 || cy == 0) {
        return false;
    }
    gs_viewport_push();
    gs_projection_push();

    const PreviewFit fit = FitCanvas(cx, cy, video.base_width, video.base_height);
    window->previewView.store(PackView(fit.scale, fit.offsetX, fit.offsetY), std::memory_order_relaxed);
    const int viewW = static_cast<int>(static_cast<float>(video.base_width) * fit.scale);
    const int viewH = static_cast<int>(static_cast<float>(video.base_height) * fit.scale);
    uint32_t dw = cx, dh = cy;
    obs_display_size(window->Display(), &dw, &dh);

    gs_ortho(0.0f, static_cast<float>(video.base_width), 0.0f, static_cast<float>(video.base_height), -100.0f, 100.0f);
    gs_set_viewport(fit.offsetX, fit.offsetY, viewW, viewH);
    obs_render_main_texture_src_color_only();
    gs_load_vertexbuffer(nullptr);

    // The overlay in display pixels from the preview's corner.
    gs_ortho(0.0f, static_cast<float>(dw), 0.0f, static_cast<float>(dh), -100.0f, 100.0f);
    gs_reset_viewport();

    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_eparam_t *colour = gs_effect_get_param_by_name(solid, "color");
    gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
    gs_technique_begin(technique);
    gs_technique_begin_pass(technique, 0);
    for (const OverlayQuad &quad : DescribeOverlay(window->OverlayNow(fit))) {
        vec4 rgba;
        vec4_set(&rgba, static_cast<float>((quad.rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((quad.rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(quad.rgb & 0xFF) / 255.0f,
                 1.0f);
        gs_effect_set_vec4(colour, &rgba);
        gs_render_start(true);
        for (const size_t corner : {0, 1, 3, 2}) { // a strip of two triangles
            gs_vertex2f(quad.corners[corner].x, quad.corners[corner].y);
        }
        gs_vertbuffer_t *buffer = gs_render_save();
        gs_load_vertexbuffer(buffer);
        gs_draw(GS_TRISTRIP, 0, 0);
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
    return WidgetToCanvas(position.x(), position.y(), devicePixelRatio(), PreviewScale(), offset.x(), offset.y());
}

bool VeskLiveStreamingPresenterWindow::PickItem(obs_scene_t *, obs_sceneitem_t *item, void *data)
{
    auto *record = static_cast<PickRecord *>(data);
    // A hidden item is not under the pointer: what lies there is what the streamer sees.
    if ((obs_source_get_output_flags(obs_sceneitem_get_source(item)) & OBS_SOURCE_VIDEO) == 0 ||
        obs_sceneitem_locked(item) || !obs_sceneitem_visible(item)) {
        return true;
    }
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    const BoxTransform transform = ToBoxTransform(box);
    const PreviewHandle handle = NearestHandle(transform, record->position, record->scale);
    if (record->onPickedHandle) {
        return false;
    }
    // A handle square is drawn half outside its item; the picked item's handles take the pointer
    // on the whole square, above any item.
    if (item == record->picked && handle != PreviewHandle::None) {
        record->item = item;
        record->handle = handle;
        record->onPickedHandle = true;
        return true;
    }
    if (!BoxContains(transform, record->position)) {
        return true;
    }
    record->item = item; // later (higher) items replace lower ones
    record->handle = handle;
    return true;
}

std::pair<obs_sceneitem_t *, PreviewHandle> VeskLiveStreamingPresenterWindow::ItemAt(const QPointF &position) const
{
    const ObsSource programme = ProgrammeSource();
    obs_scene_t *scene = SceneOf(programme);
    if (scene == nullptr) {
        return {nullptr, PreviewHandle::None};
    }
    PickRecord record{ToCanvas(position), PreviewScale(), selectedItem.load(), nullptr, PreviewHandle::None};
    obs_scene_enum_items(scene, &VeskLiveStreamingPresenterWindow::PickItem, &record);
    return {record.item, record.handle};
}

void VeskLiveStreamingPresenterWindow::Pick(obs_sceneitem_t *item)
{
    if (selectedItem.exchange(item) != item) {
        emit PickChanged(item);
    }
}

std::optional<float> VeskLiveStreamingPresenterWindow::GuideX() const
{
    const std::lock_guard lock(guidesMutex);
    return guideX;
}

std::optional<float> VeskLiveStreamingPresenterWindow::GuideY() const
{
    const std::lock_guard lock(guidesMutex);
    return guideY;
}

void VeskLiveStreamingPresenterWindow::SetGuides(std::optional<float> x, std::optional<float> y)
{
    const std::lock_guard lock(guidesMutex);
    guideX = x;
    guideY = y;
}

void VeskLiveStreamingPresenterWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const auto [item, handle] = ItemAt(event->position());
    Pick(item);
    if (event->button() == Qt::RightButton) {
        setCursor(Qt::ArrowCursor);
        if (item != nullptr) {
            emit MenuRequested(item, event->globalPosition().toPoint());
        }
        return;
    }
    mouseDown = true;
    SetFullRate(true); // a drag shows smoothly
    activeHandle = handle;
    pressCanvasPos = ToCanvas(event->position());
    placeBeforeDrag.Reset();
    if (item != nullptr) {
        vec2 position, scale;
        obs_sceneitem_get_pos(item, &position);
        obs_sceneitem_get_scale(item, &scale);
        pressPlacement = {position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(item)};
        placeBeforeDrag = SaveItemPlace(item);
    }
}

namespace {

struct OtherBounds {
    obs_sceneitem_t *moving;
    std::vector<ItemBounds> bounds;
};

ItemPlacement FrameOf(obs_sceneitem_t *item)
{
    vec2 position, scale;
    obs_sceneitem_get_pos(item, &position);
    obs_sceneitem_get_scale(item, &scale);
    return {position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(item)};
}

// The upright rectangles of the visible items other than the moving one and the locked watermark.
std::vector<ItemBounds> OtherItemBounds(obs_scene_t *scene, obs_sceneitem_t *moving)
{
    OtherBounds others{moving, {}};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *record = static_cast<OtherBounds *>(param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            if (item != record->moving && obs_sceneitem_visible(item) && !obs_sceneitem_locked(item) &&
                obs_source_get_width(source) > 0) {
                record->bounds.push_back(
                    BoundsOf(FrameOf(item), obs_source_get_width(source), obs_source_get_height(source)));
            }
            return true;
        },
        &others);
    return others.bounds;
}

} // namespace

void VeskLiveStreamingPresenterWindow::Drag(const QPointF &position, Qt::KeyboardModifiers modifiers)
{
    obs_sceneitem_t *item = SelectedItem();
    obs_video_info video{};
    if (item == nullptr || !obs_get_video_info(&video)) {
        return;
    }
    const CanvasPoint now = ToCanvas(position);
    const float dx = now.x - pressCanvasPos.x;
    const float dy = now.y - pressCanvasPos.y;
    obs_source_t *source = obs_sceneitem_get_source(item);
    const uint32_t width = obs_source_get_width(source), height = obs_source_get_height(source);
    const bool keepAspect = (modifiers & Qt::ShiftModifier) != 0;
    const auto drag = [&](float x, float y) {
        return keepAspect ? DragItemKeepingAspect(pressPlacement, width, height, activeHandle, x, y)
                          : DragItem(pressPlacement, width, height, activeHandle, x, y);
    };
    ItemPlacement moved = drag(dx, dy);

    // Snapping: a moved item by any side or its middle; a resized upright item by the edges its
    // handle drags (not while the aspect is kept).
    const float rotation = obs_sceneitem_get_rot(item);
    std::optional<float> snappedX, snappedY;
    const bool resizing = activeHandle != PreviewHandle::None;
    const bool upright = rotation == 0.0f && moved.scaleX > 0 && moved.scaleY > 0;
    if ((modifiers & Qt::ControlModifier) == 0 && (!resizing || (upright && !keepAspect))) {
        SnapSides sides;
        if (resizing) {
            const CanvasPoint unit = HandlePoint(activeHandle);
            sides = {unit.x == 0, false, unit.x == 1, unit.y == 0, false, unit.y == 1};
        }
        const ObsSource programme = ProgrammeSource();
        const std::vector<ItemBounds> others =
            SceneOf(programme) != nullptr ? OtherItemBounds(SceneOf(programme), item) : std::vector<ItemBounds>{};
        const Snap snap =
            SnapRectangle(BoundsOf({moved.x, moved.y, moved.scaleX, moved.scaleY, rotation}, width, height), sides,
                          static_cast<float>(video.base_width), static_cast<float>(video.base_height), others,
                          SnapDistance / std::max(PreviewScale(), 0.01f));
        if (snap.guideX || snap.guideY) {
            moved = drag(dx + snap.dx, dy + snap.dy);
        }
        snappedX = snap.guideX;
        snappedY = snap.guideY;
    }
    SetGuides(snappedX, snappedY);

    const vec2 newScale{{{moved.scaleX, moved.scaleY}}};
    const vec2 newPosition{{{moved.x, moved.y}}};
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_set_scale(item, &newScale);
    obs_sceneitem_set_pos(item, &newPosition);
    obs_sceneitem_defer_update_end(item);
}

void VeskLiveStreamingPresenterWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!mouseDown) {
        obs_sceneitem_t *under = ItemAt(event->position()).first;
        hoveredItem.store(under, std::memory_order_relaxed);
        return;
    }
    Drag(event->position(), event->modifiers());
}

void VeskLiveStreamingPresenterWindow::mouseReleaseEvent(QMouseEvent *)
{
    if (!mouseDown) {
        return;
    }
    mouseDown = false;
    SetFullRate(false);
    unsetCursor();
    activeHandle = PreviewHandle::None;
    SetGuides(std::nullopt, std::nullopt);
    if (obs_sceneitem_t *item = SelectedItem(); item != nullptr && history != nullptr && placeBeforeDrag) {
        history->Placed(item, std::move(placeBeforeDrag));
    }
    placeBeforeDrag.Reset();
}

void VeskLiveStreamingPresenterWindow::leaveEvent(QEvent *event)
{
    hoveredItem.store(nullptr, std::memory_order_relaxed);
    QWidget::leaveEvent(event);
}

void VeskLiveStreamingPresenterWindow::Nudge(float dx, float dy)
{
    obs_sceneitem_t *item = SelectedItem();
    if (item == nullptr || mouseDown || !obs_sceneitem_visible(item)) {
        return; // a hidden item is moved through its row's editor, not blindly
    }
    ObsData before = SaveItemPlace(item);
    vec2 position;
    obs_sceneitem_get_pos(item, &position);
    const vec2 moved{{{position.x + dx, position.y + dy}}};
    obs_sceneitem_set_pos(item, &moved);
    if (history != nullptr) {
        history->Placed(item, std::move(before), SceneHistory::Placing::Nudge);
    }
}

void VeskLiveStreamingPresenterWindow::keyPressEvent(QKeyEvent *event)
{
    const float step = (event->modifiers() & Qt::ShiftModifier) != 0 ? 10.0f : 1.0f;
    switch (event->key()) {
    case Qt::Key_Left:
        Nudge(-step, 0);
        break;
    case Qt::Key_Right:
        Nudge(step, 0);
        break;
    case Qt::Key_Up:
        Nudge(0, -step);
        break;
    case Qt::Key_Down:
        Nudge(0, step);
        break;
    case Qt::Key_Delete:
        if (obs_sceneitem_t *item = SelectedItem();
            item != nullptr && obs_sceneitem_visible(item) && history != nullptr && !mouseDown) {
            history->Remove(item); // the history lets the preview forget it first, and the rows follow
        }
        break;
    case Qt::Key_Escape:
        Pick(nullptr);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
