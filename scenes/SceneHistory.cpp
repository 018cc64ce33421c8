/*
 * Edits to scene items are carried out or noted here as steps, kept in lanes, one for each pair of
 * scene and orientation. A step names its item by its libobs id and not by a pointer, so the item
 * is looked up afresh at replay. Undo and Redo both go through Replay, which passes the lane's
 * step to Apply with a direction. TakeOut and BringBack are the two halves of adding and removing,
 * and serve either direction.
 */
#include "scenes/SceneHistory.h"

#include "scenes/SceneDocument.h"

#include <obs.h>

#include <cstring>

SceneHistory::SceneHistory(SceneModel &scenes) : scenes(scenes) {}

// Looks in the current scene alone. Null means the item is no longer there, and the callers then
// leave the scene as it is.
obs_sceneitem_t *SceneHistory::Find(int64_t id) const
{
    obs_scene_t *scene = scenes.CurrentScene();
    return scene != nullptr ? obs_scene_find_sceneitem_by_id(scene, id) : nullptr;
}

void SceneHistory::Record(Step step)
{
    // Read now, because the step is moved away in the next statement.
    const bool inPlace = step.kind == Step::Kind::Place;
    // Nudges taking an item from x 100 to 101 and then to 102 leave one step, before 100 and after
    // 102, so a single undo returns it to 100.
    steps.Record(Current(), std::move(step), [](Step &last, Step &next) {
        // A nudge right after a nudge of the same item moves that step's end.
        if (!next.nudge || !last.nudge || last.kind != Step::Kind::Place || last.item != next.item) {
            return false;
        }
        last.after = std::move(next.after);
        return true;
    });
    if (!inPlace && itemsChanged) {
        itemsChanged();
    }
}

void SceneHistory::Added(obs_sceneitem_t *item)
{
    if (item != nullptr) {
        Record({Step::Kind::Add, obs_sceneitem_get_id(item), {}, {}, 0, 0});
    }
}

void SceneHistory::Placed(obs_sceneitem_t *item, ObsData before, Placing placing)
{
    if (item == nullptr || !before) {
        return;
    }
    ObsData after = SaveItemPlace(item);
    // Places are compared as JSON text, so before has to come from SaveItemPlace for an unmoved
    // item to match.
    if (std::strcmp(obs_data_get_json(before.Get()), obs_data_get_json(after.Get())) == 0) {
        return; // nothing moved
    }
    Record({Step::Kind::Place, obs_sceneitem_get_id(item), std::move(before), std::move(after), 0, 0,
            placing == Placing::Nudge});
}

void SceneHistory::Remove(obs_sceneitem_t *item)
{
    if (item == nullptr) {
        return;
    }
    Step step{Step::Kind::Remove, obs_sceneitem_get_id(item), {}, {}, 0, 0};
    TakeOut(step, &Step::before);
    Record(std::move(step));
}

void SceneHistory::SetVisible(obs_sceneitem_t *item, bool visible)
{
    if (item == nullptr || obs_sceneitem_visible(item) == visible) {
        return;
    }
    obs_sceneitem_set_visible(item, visible);
    // Visibility is kept as 0 or 1: hiding a shown item stores from 1 and to 0, and undo applies
    // from.
    Record({Step::Kind::Visibility, obs_sceneitem_get_id(item), {}, {}, visible ? 0 : 1, visible ? 1 : 0});
}

void SceneHistory::Reorder(obs_sceneitem_t *item, obs_order_movement movement)
{
    if (item == nullptr) {
        return;
    }
    // The movement is relative, so the position is read on both sides of it. Moving the topmost
    // item up gives the same number twice and records nothing.
    const int from = obs_sceneitem_get_order_position(item);
    obs_sceneitem_set_order(item, movement);
    const int to = obs_sceneitem_get_order_position(item);
    if (from != to) {
        Record({Step::Kind::Order, obs_sceneitem_get_id(item), {}, {}, from, to});
    }
}

// The member pointer picks where the saved item goes: after for an undone Add, before for a
// Remove. Saving and reading the position must come before the removal, and so must the callback,
// which still gets an item that is in its scene.
void SceneHistory::TakeOut(Step &step, ObsData Step::*into)
{
    obs_sceneitem_t *item = Find(step.item);
    if (item == nullptr) {
        return;
    }
    step.*into = SaveItem(item);
    step.from = obs_sceneitem_get_order_position(item);
    if (aboutToRemove) {
        aboutToRemove(item);
    }
    obs_sceneitem_remove(item);
}

void SceneHistory::BringBack(Step &step, const ObsData &saved)
{
    obs_scene_t *scene = scenes.CurrentScene();
    if (scene == nullptr || !saved) {
        return;
    }
    const ObsSceneItem item = RestoreItem(scene, saved.Get());
    if (!item) {
        return;
    }
    // RestoreItem puts the item on top, so it is moved back down to the position TakeOut noted.
    obs_sceneitem_set_order_position(item.Get(), step.from);
    const int64_t oldId = step.item;
    const int64_t newId = obs_sceneitem_get_id(item.Get());
    // The scene's steps in both orientations name the item.
    for (const CanvasOrientation in : {CanvasOrientation::Landscape, CanvasOrientation::Portrait}) {
        // If item 7 comes back as 12, an older Place step still naming 7 would find nothing when
        // undone.
        steps.ForEachIn(Lane(scenes.CurrentIndex(), in),
                        [oldId, newId](Step &other) { other.item = other.item == oldId ? newId : other.item; });
    }
    step.item = newId;
}

void SceneHistory::Apply(Step &step, bool undo)
{
    switch (step.kind) {
    case Step::Kind::Add:
        undo ? TakeOut(step, &Step::after) : BringBack(step, step.after);
        break;
    case Step::Kind::Remove:
        undo ? BringBack(step, step.before) : TakeOut(step, &Step::before);
        break;
    case Step::Kind::Place:
        if (obs_sceneitem_t *item = Find(step.item)) {
            ApplyItemPlace(item, (undo ? step.before : step.after).Get());
        }
        break;
    case Step::Kind::Visibility:
        if (obs_sceneitem_t *item = Find(step.item)) {
            obs_sceneitem_set_visible(item, (undo ? step.from : step.to) != 0);
        }
        break;
    case Step::Kind::Order:
        if (obs_sceneitem_t *item = Find(step.item)) {
            obs_sceneitem_set_order_position(item, undo ? step.from : step.to);
        }
        break;
    }
}

void SceneHistory::ScalePlaces(double ratioX, double ratioY)
{
    for (int scene = 0; scene < SceneModel::SceneCount; ++scene) {
        // Both ends are scaled, since a step may be replayed either way, and whole items saved by
        // Add or Remove are included. The orientation held at the time of the call picks the
        // lanes.
        steps.ForEachIn(Lane(scene, orientation), [&](Step &step) {
            for (ObsData *saved : {&step.before, &step.after}) {
                if (*saved) {
                    ScaleItemPlace(saved->Get(), ratioX, ratioY);
                }
            }
        });
    }
}

bool SceneHistory::CanUndo() const
{
    return steps.CanUndo(Current());
}

bool SceneHistory::CanRedo() const
{
    return steps.CanRedo(Current());
}

bool SceneHistory::Undo()
{
    return Replay(true);
}

bool SceneHistory::Redo()
{
    return Replay(false);
}

bool SceneHistory::Replay(bool undo)
{
    bool inPlace = true;
    // The step is seen only inside this callback, so its kind is noted here for the notification
    // after the replay.
    const auto apply = [&](Step &step) {
        inPlace = step.kind == Step::Kind::Place;
        Apply(step, undo);
    };
    const bool replayed = undo ? steps.Undo(Current(), apply) : steps.Redo(Current(), apply);
    if (replayed && !inPlace && itemsChanged) {
        itemsChanged();
    }
    return replayed;
}
