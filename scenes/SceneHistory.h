#pragma once

#include "media/ObsHandles.h"
#include "media/StreamingConfiguration.h"
#include "scenes/SceneModel.h"
#include "scenes/StepHistory.h"

#include <cstdint>
#include <functional>

// Undo and redo of what the streamer does to the items of the three root scenes, each scene with
// steps of its own: adding, removing (the item comes back with its source and settings), changes
// of place (moves, resizes, the menu's transforms), order and visibility. Steps are of the scene
// on screen. A new step clears what was undone; nudges of one item in a row are one step. Each
// orientation of the canvas has steps of its own, as each has the items' places of its own.
class SceneHistory {
public:
    static constexpr size_t Depth = StepHistory<int, 1>::Depth;

    // How a change of place came about: nudges in a row of the same item make one step.
    enum class Placing { Move, Nudge };

    explicit SceneHistory(SceneModel &scenes);

    // Called before an item leaves its scene (the preview forgets it).
    void SetAboutToRemove(std::function<void(obs_sceneitem_t *)> callback) { aboutToRemove = std::move(callback); }
    // Called after the items of the scene on screen changed otherwise than in place: a step recorded,
    // undone or done again that added, removed, reordered, showed or hid one (the item rows follow).
    void SetItemsChanged(std::function<void()> callback) { itemsChanged = std::move(callback); }

    // An item was added.
    void Added(obs_sceneitem_t *item);
    // An item's place changed; before is what SaveItemPlace gave before the change.
    void Placed(obs_sceneitem_t *item, ObsData before, Placing placing = Placing::Move);
    // These change the item and record the step.
    void Remove(obs_sceneitem_t *item);
    void SetVisible(obs_sceneitem_t *item, bool visible);
    void Reorder(obs_sceneitem_t *item, obs_order_movement movement);

    // The canvas changed size in its orientation: the places in that orientation's steps follow it
    // (see ScaleItemPlace).
    void ScalePlaces(double ratioX, double ratioY);
    // The canvas turned: undo and redo go through the steps made in this orientation.
    void SetOrientation(CanvasOrientation now) { orientation = now; }

    bool CanUndo() const;
    bool CanRedo() const;
    bool Undo();
    bool Redo();

private:
    struct Step {
        enum class Kind { Add, Remove, Place, Visibility, Order } kind;
        int64_t item = 0;
        ObsData before;     // Place: the place before; Remove: the whole item
        ObsData after;      // Place: the place after; Add, once undone: the whole item
        int from = 0;       // Visibility: before; Order: position before; Add, Remove: position
        int to = 0;         // Visibility: after; Order: position after
        bool nudge = false; // Place: made by the arrow keys
    };

    static constexpr size_t LaneCount = size_t{SceneModel::SceneCount} * 2;
    // The lane of a scene in an orientation.
    static size_t Lane(int scene, CanvasOrientation in)
    {
        return static_cast<size_t>(scene) + (in == CanvasOrientation::Portrait ? SceneModel::SceneCount : 0);
    }
    size_t Current() const { return Lane(scenes.CurrentIndex(), orientation); }
    obs_sceneitem_t *Find(int64_t id) const;
    void Record(Step step);
    // Undoes or redoes the scene's last step; false when there was none.
    bool Replay(bool undo);
    // Takes the item out of its scene; the whole item and its position go into the step.
    void TakeOut(Step &step, ObsData Step::*into);
    // Brings a taken-out item back; its new id replaces the old one in every step.
    void BringBack(Step &step, const ObsData &saved);
    void Apply(Step &step, bool undo);

    SceneModel &scenes;
    StepHistory<Step, LaneCount> steps;
    CanvasOrientation orientation = CanvasOrientation::Landscape;
    std::function<void(obs_sceneitem_t *)> aboutToRemove;
    std::function<void()> itemsChanged;
};
