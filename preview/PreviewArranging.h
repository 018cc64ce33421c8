#pragma once

#include "media/ObsHandles.h"
#include "scenes/ItemArranging.h"
#include "scenes/PreviewGeometry.h"

#include <QObject>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

class SceneHistory;

// The programme's scene (the one the transition on output channel 0 shows or goes to), held for as
// long as the caller walks it.
ObsSource ProgrammeSource();
obs_scene_t *SceneOf(const ObsSource &programme);
// An item's box: the unit square to canvas pixels.
BoxTransform BoxOf(obs_sceneitem_t *item);

// What the streamer does to the items of the scene on screen, in canvas pixels, with no widget:
// picking the topmost item under the pointer (or a handle of the picked one, on its whole square),
// dragging it or, from a handle, resizing it (keeping a corner's aspect when asked), snapping
// edges and middles to the canvas and to other items with guides, nudging and removing. Every
// change goes into the scene history. The picked and hovered items and the guides are read by
// libobs's draw callback too.
class PreviewArranging : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void SetHistory(SceneHistory *sceneHistory) { history = sceneHistory; }
    // The scene whose items are arranged: the given one (导播模式's prepared scene), or none for
    // the programme's.
    void SetScene(ObsSource arranged);
    // Held for as long as the caller walks it; read by libobs's draw callback too.
    ObsSource Scene() const;

    obs_sceneitem_t *Picked() const { return picked.load(std::memory_order_relaxed); }
    obs_sceneitem_t *Hovered() const { return hovered.load(std::memory_order_relaxed); }
    // Picks an item of the scene on screen; nullptr picks none.
    void Pick(obs_sceneitem_t *item);
    // Forgets the picked or hovered item when it is about to leave its scene.
    void Forget(obs_sceneitem_t *item);
    // The topmost item at the canvas point and the handle there; scale: display pixels per canvas
    // pixel (handles take the pointer within a few display pixels).
    std::pair<obs_sceneitem_t *, PreviewHandle> ItemAt(CanvasPoint at, float scale) const;
    // The pointer moved with no button down: the item under it gets a thin frame.
    void Hover(CanvasPoint at, float scale);
    void Leave() { hovered.store(nullptr, std::memory_order_relaxed); }

    // A press picks what lies under it and starts a drag of it; the picked item, or none.
    obs_sceneitem_t *Press(CanvasPoint at, float scale);
    // While the button is down: the picked item follows. snapping false (Ctrl) turns snapping off.
    void Drag(CanvasPoint at, float scale, bool keepAspect, bool snapping);
    // The button goes up: the drag is one step of the history.
    void Release();
    bool Dragging() const { return dragging; }

    // The picked item moved by arrow keys; a hidden item is moved through its row's editor, not
    // blindly.
    void Nudge(float dx, float dy);
    // Delete: the picked item leaves its scene (through the history).
    void RemovePicked();

    // Guide lines shown while a drag is snapped (canvas pixels).
    std::optional<float> GuideX() const;
    std::optional<float> GuideY() const;

signals:
    void PickChanged(obs_sceneitem_t *item);

private:
    void SetGuides(std::optional<float> x, std::optional<float> y);

    mutable std::mutex sceneMutex;
    ObsSource arrangedScene;
    std::atomic<obs_sceneitem_t *> picked{nullptr};
    std::atomic<obs_sceneitem_t *> hovered{nullptr};
    SceneHistory *history = nullptr;
    bool dragging = false;
    CanvasPoint pressCanvasPos;
    ItemPlacement pressPlacement; // the picked item's when the drag began
    ObsData placeBeforeDrag;
    PreviewHandle activeHandle = PreviewHandle::None;
    mutable std::mutex guidesMutex;
    std::optional<float> guideX, guideY;
};
