/*
 * Turns pointer and key input, given in canvas pixels, into changes of scene items. Press finds
 * the item and records its frame and saved place; Drag works out a new placement from that frame
 * and the pointer's whole travel, snaps it and writes it to the item; Release hands the saved
 * place to the history. Nudge and RemovePicked do nothing during a drag. The picked and hovered
 * items are atomics, and the scene and the guides each have a mutex, because another thread reads
 * them while they change.
 */
#include "preview/PreviewArranging.h"

#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"

#include <graphics/matrix4.h>
#include <obs.h>

#include <algorithm>
#include <vector>

namespace {

// How near (display pixels) an edge must come to a line to snap to it.
constexpr float SnapDistance = 8.0f;

// Carries the question into one walk over the scene's items and the best match out of it; the
// first three fields are input, the rest is the answer so far.
struct PickRecord {
    CanvasPoint position;
    float scale = 1;
    obs_sceneitem_t *picked = nullptr; // the item whose handles are drawn
    obs_sceneitem_t *item = nullptr;
    PreviewHandle handle = PreviewHandle::None;
    bool onPickedHandle = false; // a handle of the picked item is under the pointer: nothing else counts
};

// Called by libobs for each item from the bottom up: true goes on to the next item, false ends the
// walk. Locked items are passed over like hidden ones, so a click reaches what lies beneath them.
bool PickItem(obs_scene_t *, obs_sceneitem_t *item, void *data)
{
    auto *record = static_cast<PickRecord *>(data);
    // A hidden item is not under the pointer: what lies there is what the streamer sees.
    if ((obs_source_get_output_flags(obs_sceneitem_get_source(item)) & OBS_SOURCE_VIDEO) == 0 ||
        obs_sceneitem_locked(item) || !obs_sceneitem_visible(item)) {
        return true;
    }
    const BoxTransform transform = BoxOf(item);
    const PreviewHandle handle = NearestHandle(transform, record->position, record->scale);
    // The match was made at a lower item; stopping here keeps a higher item from replacing it.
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

ItemPlacement FrameOf(obs_sceneitem_t *item)
{
    vec2 position, scale;
    obs_sceneitem_get_pos(item, &position);
    obs_sceneitem_get_scale(item, &scale);
    return {position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(item)};
}

struct OtherBounds {
    obs_sceneitem_t *moving;
    std::vector<ItemBounds> bounds;
};

// The upright rectangles of the visible items other than the moving one and the locked watermark.
std::vector<ItemBounds> OtherItemBounds(obs_scene_t *scene, obs_sceneitem_t *moving)
{
    OtherBounds others{moving, {}};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *record = static_cast<OtherBounds *>(param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            // A source that reports width 0 has no picture, so it offers no edges to snap to.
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

ObsSource ProgrammeSource()
{
    // libobs returns a counted reference here, as it does for the active source below; Adopt takes
    // it over, so the handle releases it and no extra release is needed.
    ObsSource onAir = ObsSource::Adopt(obs_get_output_source(0));
    // Scenes go on air through a transition: the scene is the one it shows, or goes to.
    if (onAir && obs_source_get_type(onAir.Get()) == OBS_SOURCE_TYPE_TRANSITION) {
        return ObsSource::Adopt(obs_transition_get_active_source(onAir.Get()));
    }
    return onAir;
}

void PreviewArranging::SetScene(ObsSource arranged)
{
    std::lock_guard lock(sceneMutex);
    arrangedScene = std::move(arranged);
}

ObsSource PreviewArranging::Scene() const
{
    {
        // The inner block ends the lock before ProgrammeSource calls into libobs. The caller gets
        // a handle of its own, so SetScene may replace the scene during a walk.
        std::lock_guard lock(sceneMutex);
        if (arrangedScene) {
            return ObsSource::Share(arrangedScene.Get());
        }
    }
    return ProgrammeSource();
}

obs_scene_t *SceneOf(const ObsSource &programme)
{
    // The scene pointer carries no reference of its own: it is good only while the caller keeps
    // the source handle. A source that is not a scene gives null too.
    return programme ? obs_scene_from_source(programme.Get()) : nullptr;
}

BoxTransform BoxOf(obs_sceneitem_t *item)
{
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    // The x and y rows are the box's two sides and t is its origin. An unrotated 200 × 100 item
    // with its top left at (50, 20) gives {200, 0, 0, 100, 50, 20}.
    return {box.x.x, box.y.x, box.x.y, box.y.y, box.t.x, box.t.y};
}

void PreviewArranging::Pick(obs_sceneitem_t *item)
{
    // The exchange returns the former item, so picking the same item again sends no signal.
    if (picked.exchange(item) != item) {
        emit PickChanged(item);
    }
}

void PreviewArranging::Forget(obs_sceneitem_t *item)
{
    // Each compare-exchange clears its pointer only if it still holds this item, so another pick
    // survives. A failed one overwrites its expected value, hence a separate copy for each.
    obs_sceneitem_t *wasHovered = item;
    hovered.compare_exchange_strong(wasHovered, nullptr);
    obs_sceneitem_t *wasPicked = item;
    if (picked.compare_exchange_strong(wasPicked, nullptr)) {
        emit PickChanged(nullptr);
    }
}

std::pair<obs_sceneitem_t *, PreviewHandle> PreviewArranging::ItemAt(CanvasPoint at, float scale) const
{
    const ObsSource programme = Scene();
    obs_scene_t *scene = SceneOf(programme);
    if (scene == nullptr) {
        return {nullptr, PreviewHandle::None};
    }
    PickRecord record{at, scale, picked.load(), nullptr, PreviewHandle::None};
    obs_scene_enum_items(scene, &PickItem, &record);
    return {record.item, record.handle};
}

void PreviewArranging::Hover(CanvasPoint at, float scale)
{
    hovered.store(ItemAt(at, scale).first, std::memory_order_relaxed);
}

obs_sceneitem_t *PreviewArranging::Press(CanvasPoint at, float scale)
{
    const auto [item, handle] = ItemAt(at, scale);
    Pick(item);
    // Set even when nothing was hit; Drag then stops at its null check, and the emptied saved
    // place keeps Release from recording a step.
    dragging = true;
    activeHandle = handle;
    pressCanvasPos = at;
    placeBeforeDrag.Reset();
    if (item != nullptr) {
        pressPlacement = FrameOf(item);
        placeBeforeDrag = SaveItemPlace(item);
    }
    return item;
}

void PreviewArranging::Drag(CanvasPoint at, float scale, bool keepAspect, bool snapping)
{
    obs_sceneitem_t *item = Picked();
    obs_video_info video{};
    if (!dragging || item == nullptr || !obs_get_video_info(&video)) {
        return;
    }
    // Travel is measured from the press, not from the last event, so rounding and earlier snaps do
    // not add up. A press at (100, 100) with the pointer now at (130, 90) gives 30 and −10.
    const float dx = at.x - pressCanvasPos.x;
    const float dy = at.y - pressCanvasPos.y;
    obs_source_t *source = obs_sceneitem_get_source(item);
    const uint32_t width = obs_source_get_width(source), height = obs_source_get_height(source);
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
    if (snapping && (!resizing || (upright && !keepAspect))) {
        SnapSides sides;
        if (resizing) {
            const CanvasPoint unit = HandlePoint(activeHandle);
            // Only the edges the handle sits on may snap: a handle at (1, 0.5) of the unit square
            // allows the right edge alone, a corner at (0, 0) the left and top.
            sides = {unit.x == 0, false, unit.x == 1, unit.y == 0, false, unit.y == 1};
        }
        const ObsSource programme = Scene();
        const std::vector<ItemBounds> others =
            SceneOf(programme) != nullptr ? OtherItemBounds(SceneOf(programme), item) : std::vector<ItemBounds>{};
        // The reach is fixed on the display, so it is divided by the scale: at 0.5 it is 16 canvas
        // pixels. The floor of 0.01 prevents a division by zero and caps it at 800.
        const Snap snap =
            SnapRectangle(BoundsOf({moved.x, moved.y, moved.scaleX, moved.scaleY, rotation}, width, height), sides,
                          static_cast<float>(video.base_width), static_cast<float>(video.base_height), others,
                          SnapDistance / std::max(scale, 0.01f));
        // The correction is added to the pointer's travel and the drag worked out again, so that a
        // resize changes the scale to meet the line instead of shifting the whole item.
        if (snap.guideX || snap.guideY) {
            moved = drag(dx + snap.dx, dy + snap.dy);
        }
        snappedX = snap.guideX;
        snappedY = snap.guideY;
    }
    SetGuides(snappedX, snappedY);

    const vec2 newScale{{{moved.scaleX, moved.scaleY}}};
    const vec2 newPosition{{{moved.x, moved.y}}};
    // Between begin and end libobs holds back the transform, so scale and position take effect
    // together.
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_set_scale(item, &newScale);
    obs_sceneitem_set_pos(item, &newPosition);
    obs_sceneitem_defer_update_end(item);
}

void PreviewArranging::Release()
{
    dragging = false;
    activeHandle = PreviewHandle::None;
    SetGuides(std::nullopt, std::nullopt);
    // If the item was forgotten during the drag, Picked is null and no step is recorded for it.
    if (obs_sceneitem_t *item = Picked(); item != nullptr && history != nullptr && placeBeforeDrag) {
        history->Placed(item, std::move(placeBeforeDrag));
    }
    placeBeforeDrag.Reset();
}

void PreviewArranging::Nudge(float dx, float dy)
{
    obs_sceneitem_t *item = Picked();
    // A nudge during a drag would be lost, since the next Drag places the item from the frame
    // taken at the press.
    if (item == nullptr || dragging || !obs_sceneitem_visible(item)) {
        return;
    }
    // Taken before the move, as the history needs the place the item is leaving.
    ObsData before = SaveItemPlace(item);
    vec2 position;
    obs_sceneitem_get_pos(item, &position);
    const vec2 moved{{{position.x + dx, position.y + dy}}};
    obs_sceneitem_set_pos(item, &moved);
    if (history != nullptr) {
        history->Placed(item, std::move(before), SceneHistory::Placing::Nudge);
    }
}

void PreviewArranging::RemovePicked()
{
    // Without a history nothing is removed, as the removal itself is left to it.
    if (obs_sceneitem_t *item = Picked();
        item != nullptr && obs_sceneitem_visible(item) && history != nullptr && !dragging) {
        history->Remove(item); // the history lets the preview forget it first, and the rows follow
    }
}

std::optional<float> PreviewArranging::GuideX() const
{
    const std::lock_guard lock(guidesMutex);
    return guideX;
}

std::optional<float> PreviewArranging::GuideY() const
{
    const std::lock_guard lock(guidesMutex);
    return guideY;
}

void PreviewArranging::SetGuides(std::optional<float> x, std::optional<float> y)
{
    // One lock covers both values, and passing nullopt for each takes the lines away.
    const std::lock_guard lock(guidesMutex);
    guideX = x;
    guideY = y;
}
