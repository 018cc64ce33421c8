#include "preview/VeskLiveStreamingPresenterWindow.h"

#include "media/SoftwareRendering.h"
#include "scenes/ItemArranging.h"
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

const QColor FrameColour(255, 216, 0);
const QColor GuideColour(255, 77, 115);
constexpr float HandleSize = 8.0f;
constexpr float HandleAt[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};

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

void VeskLiveStreamingPresenterWindow::PaintOverlay(QPainter &painter, const PreviewFit &fit)
{
    const QTransform toDisplay =
        QTransform::fromScale(fit.scale, fit.scale) * QTransform::fromTranslate(fit.offsetX, fit.offsetY);
    const auto frameItem = [&](obs_sceneitem_t *item, float thickness, bool withHandles) {
        matrix4 box;
        obs_sceneitem_get_box_transform(item, &box);
        if (!Invertible(ToBoxTransform(box))) {
            return;
        }
        const QTransform toCanvas(box.x.x, box.x.y, box.y.x, box.y.y, box.t.x, box.t.y);
        const QTransform boxToDisplay = toCanvas * toDisplay;
        QPen pen(FrameColour, thickness);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(boxToDisplay.map(QPolygonF(QRectF(0, 0, 1, 1))));
        if (withHandles) {
            for (const auto &handle : HandleAt) {
                const QPointF at = boxToDisplay.map(QPointF(handle[0], handle[1]));
                painter.fillRect(QRectF(at.x() - HandleSize / 2, at.y() - HandleSize / 2, HandleSize, HandleSize),
                                 FrameColour);
            }
        }
    };
    // The picked and the hovered item, read under the scene's lock and framed after it (items
    // leave their scene on this thread only).
    struct Framed {
        const VeskLiveStreamingPresenterWindow *window;
        obs_sceneitem_t *picked = nullptr;
        obs_sceneitem_t *hovered = nullptr;
    } framed{this};
    const ObsSource programme = ProgrammeSource();
    if (obs_scene_t *scene = SceneOf(programme)) {
        obs_scene_enum_items(
            scene,
            [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
                auto *framed = static_cast<Framed *>(data);
                if (!obs_sceneitem_locked(item)) {
                    if (item == framed->window->SelectedItem()) {
                        framed->picked = item;
                    } else if (item == framed->window->hoveredItem.load(std::memory_order_relaxed)) {
                        framed->hovered = item;
                    }
                }
                return true;
            },
            &framed);
    }
    if (framed.hovered != nullptr) {
        frameItem(framed.hovered, 1.0f, false);
    }
    if (framed.picked != nullptr) {
        frameItem(framed.picked, 2.0f, true);
    }
    // One display pixel wide, on whole pixels.
    obs_video_info video{};
    if (!obs_get_video_info(&video)) {
        return;
    }
    const float width = static_cast<float>(video.base_width) * fit.scale;
    const float height = static_cast<float>(video.base_height) * fit.scale;
    if (const std::optional<float> x = GuideX()) {
        painter.fillRect(QRectF(fit.offsetX + std::floor(*x * fit.scale), fit.offsetY, 1, height), GuideColour);
    }
    if (const std::optional<float> y = GuideY()) {
        painter.fillRect(QRectF(fit.offsetX, fit.offsetY + std::floor(*y * fit.scale), width, 1), GuideColour);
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

    gs_ortho(static_cast<float>(-fit.offsetX), static_cast<float>(static_cast<int>(dw) - fit.offsetX),
             static_cast<float>(-fit.offsetY), static_cast<float>(static_cast<int>(dh) - fit.offsetY), -100.0f, 100.0f);
    gs_reset_viewport();

    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_technique_t *technique = gs_effect_get_technique(solid, "Solid");
    vec4 yellow;
    vec4_set(&yellow, 1.0f, 0.847f, 0.0f, 1.0f);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &yellow);
    gs_technique_begin(technique);
    gs_technique_begin_pass(technique, 0);
    const ObsSource programme = ProgrammeSource();
    if (obs_scene_t *scene = SceneOf(programme)) {
        gs_matrix_push();
        gs_matrix_scale3f(fit.scale, fit.scale, 1.0f);
        obs_scene_enum_items(scene, &VeskLiveStreamingPresenterWindow::DrawItem, window);
        gs_matrix_pop();
    }
    window->DrawGuides(fit.scale);
    gs_load_vertexbuffer(nullptr);
    gs_technique_end_pass(technique);
    gs_technique_end(technique);
    gs_projection_pop();
    gs_viewport_pop();
    return true;
}

bool VeskLiveStreamingPresenterWindow::DrawItem(obs_scene_t *, obs_sceneitem_t *item, void *data)
{
    auto *window = static_cast<VeskLiveStreamingPresenterWindow *>(data);
    if (obs_sceneitem_locked(item)) {
        return true;
    }
    if (item == window->SelectedItem()) {
        DrawFrame(item, 2.0f, true);
    } else if (item == window->hoveredItem.load(std::memory_order_relaxed)) {
        DrawFrame(item, 1.0f, false);
    }
    return true;
}

void VeskLiveStreamingPresenterWindow::DrawFrame(obs_sceneitem_t *item, float thickness, bool withHandles)
{
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (!Invertible(ToBoxTransform(box))) {
        return;
    }

    matrix4 current;
    gs_matrix_get(&current);
    vec2 boxScale;
    obs_sceneitem_get_box_scale(item, &boxScale);
    const float a = thickness / (boxScale.x * current.x.x);
    const float b = thickness / (boxScale.y * current.y.y);

    gs_matrix_push();
    gs_matrix_mul(&box);

    gs_render_start(true);
    const float frame[13][2] = {{0, 0},     {a, 0}, {0, 1},     {a, 1}, {0, 1 - b}, {1, 1}, {1, 1 - b},
                                {1 - a, 1}, {1, 0}, {1 - a, 0}, {1, b}, {0, 0},     {0, b}};
    for (const auto &vertex : frame) {
        gs_vertex2f(vertex[0], vertex[1]);
    }
    gs_vertbuffer_t *frameBuffer = gs_render_save();
    gs_load_vertexbuffer(frameBuffer);
    gs_draw(GS_TRISTRIP, 0, 0);
    gs_vertexbuffer_destroy(frameBuffer);

    if (withHandles) {
        gs_render_start(true);
        gs_vertex2f(0, 0);
        gs_vertex2f(0, 1);
        gs_vertex2f(1, 0);
        gs_vertex2f(1, 1);
        gs_vertbuffer_t *square = gs_render_save();
        gs_load_vertexbuffer(square);
        for (const auto &handle : HandleAt) {
            matrix4 now;
            gs_matrix_get(&now);
            vec3 position;
            vec3_set(&position, handle[0], handle[1], 0.0f);
            vec3_transform(&position, &position, &now);
            gs_matrix_push();
            gs_matrix_identity();
            gs_matrix_translate(&position);
            gs_matrix_translate3f(-HandleSize / 2, -HandleSize / 2, 0.0f);
            gs_matrix_scale3f(HandleSize, HandleSize, 1.0f);
            gs_draw(GS_TRISTRIP, 0, 0);
            gs_matrix_pop();
        }
        gs_vertexbuffer_destroy(square);
    }
    gs_matrix_pop();
}

// Inside the draw callback, with the solid effect's pass begun and display pixels from the
// picture's corner.
void VeskLiveStreamingPresenterWindow::DrawGuides(float scale)
{
    const std::optional<float> x = GuideX(), y = GuideY();
    obs_video_info video{};
    if ((!x && !y) || !obs_get_video_info(&video)) {
        return;
    }
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    vec4 guide;
    vec4_set(&guide, 1.0f, 0.3f, 0.45f, 1.0f);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &guide);
    const float width = static_cast<float>(video.base_width) * scale;
    const float height = static_cast<float>(video.base_height) * scale;
    const auto line = [](float left, float top, float right, float bottom) {
        gs_render_start(true);
        gs_vertex2f(left, top);
        gs_vertex2f(left, bottom);
        gs_vertex2f(right, top);
        gs_vertex2f(right, bottom);
        gs_vertbuffer_t *buffer = gs_render_save();
        gs_load_vertexbuffer(buffer);
        gs_draw(GS_TRISTRIP, 0, 0);
        gs_vertexbuffer_destroy(buffer);
    };
    // One display pixel wide, on whole pixels.
    if (x) {
        const float at = std::floor(*x * scale);
        line(at, 0, at + 1, height);
    }
    if (y) {
        const float at = std::floor(*y * scale);
        line(0, at, width, at + 1);
    }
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
