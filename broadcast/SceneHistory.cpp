/*
 * Keeps undo and redo for the items of a scene. Edits are recorded as steps in the done list; Undo
 * and Redo move a step between done and undone and have Apply run it in the matching direction.
 * Steps name items by id and look them up in the current scene, because an item that was removed
 * and restored is a different libobs object. Remove, SetVisible and Reorder make the change
 * themselves, while Added and Placed are called after it.
 */
#include "broadcast/SceneHistory.h"

#include "broadcast/SceneDocument.h"

#include <obs.h>

#include <algorithm>
#include <cstring>

SceneHistory::SceneHistory(SceneModel &scenes) : scenes(scenes) {}

obs_sceneitem_t *SceneHistory::Find(int64_t id) const
{
    obs_scene_t *scene = scenes.CurrentScene();
    return scene != nullptr ? obs_scene_find_sceneitem_by_id(scene, id) : nullptr;
}

void SceneHistory::Record(Step step)
{
    Steps &current = Current();
    // The undone steps followed from a state that this new edit replaces, so they can no longer be
    // redone.
    current.undone.clear();
    current.done.push_back(std::move(step));
    // Past Depth the oldest step is given up. Undo and Redo only move steps between the lists, so
    // this is the one place that has to trim.
    if (current.done.size() > Depth) {
        current.done.pop_front();
    }
}

void SceneHistory::Added(obs_sceneitem_t *item)
{
    if (item != nullptr) {
        Record({Step::Kind::Add, obs_sceneitem_get_id(item), {}, {}, 0, 0});
    }
}

// The caller saves before ahead of the change; the state after it is read from the item here.
void SceneHistory::Placed(obs_sceneitem_t *item, ObsData before)
{
    if (item == nullptr || !before) {
        return;
    }
    ObsData after = SaveItemPlace(item);
    // Recording an unchanged place would add an undo step without effect and empty the redo list.
    if (std::strcmp(obs_data_get_json(before.Get()), obs_data_get_json(after.Get())) == 0) {
        return; // nothing moved
    }
    Record({Step::Kind::Place, obs_sceneitem_get_id(item), std::move(before), std::move(after), 0, 0});
}

void SceneHistory::Remove(obs_sceneitem_t *item)
{
    if (item == nullptr) {
        return;
    }
    Step step{Step::Kind::Remove, obs_sceneitem_get_id(item), {}, {}, 0, 0};
    // This fills before and from in the step, so it has to run ahead of Record, which moves the
    // step away.
    TakeOut(step, &Step::before);
    Record(std::move(step));
}

void SceneHistory::SetVisible(obs_sceneitem_t *item, bool visible)
{
    if (item == nullptr || obs_sceneitem_visible(item) == visible) {
        return;
    }
    obs_sceneitem_set_visible(item, visible);
    // from and to carry the old and new visibility as numbers: hiding an item stores 1 and 0.
    Record({Step::Kind::Visibility, obs_sceneitem_get_id(item), {}, {}, visible ? 0 : 1, visible ? 1 : 0});
}

void SceneHistory::Reorder(obs_sceneitem_t *item, obs_order_movement movement)
{
    if (item == nullptr) {
        return;
    }
    const int from = obs_sceneitem_get_order_position(item);
    obs_sceneitem_set_order(item, movement);
    const int to = obs_sceneitem_get_order_position(item);
    // An item already at the end of the order stays where it is, and no step is recorded.
    if (from != to) {
        Record({Step::Kind::Order, obs_sceneitem_get_id(item), {}, {}, from, to});
    }
}

// into selects the field that receives the saved item: before for a removal, after for an undone
// addition. Data and position are read, and aboutToRemove is called, while the item is still in
// the scene. When the item is not found, the step stays as it was.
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

// Recreates the item from saved and puts it back at the position TakeOut stored in from. The
// result can have another id, so steps that name the old one are renumbered. For example, if item
// 7 was moved and then removed, and undoing the removal brings it back as 12, the move step
// changes from 7 to 12 and the next undo still finds its item.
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
    obs_sceneitem_set_order_position(item.Get(), step.from);
    const int64_t oldId = step.item;
    const int64_t newId = obs_sceneitem_get_id(item.Get());
    Steps &current = Current();
    for (Step &other : current.done) {
        other.item = other.item == oldId ? newId : other.item;
    }
    for (Step &other : current.undone) {
        other.item = other.item == oldId ? newId : other.item;
    }
    // Undo and Redo take the step off its list before applying it, so the loops above did not
    // reach it.
    step.item = newId;
}

// Add and Remove mirror each other: undoing an addition takes the item out, as redoing a removal
// does. For the other kinds a missing item makes the step do nothing.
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

// Goes through the steps of all scenes, done and undone alike, so that a later undo or redo puts
// items at places that fit the new scale. Steps without saved data, such as visibility and order,
// are passed over.
void SceneHistory::ScalePlaces(double ratioX, double ratioY)
{
    const auto scale = [&](Step &step) {
        for (ObsData *saved : {&step.before, &step.after}) {
            if (*saved) {
                ScaleItemPlace(saved->Get(), ratioX, ratioY);
            }
        }
    };
    for (Steps &scene : steps) {
        std::for_each(scene.done.begin(), scene.done.end(), scale);
        std::for_each(scene.undone.begin(), scene.undone.end(), scale);
    }
}

bool SceneHistory::CanUndo() const
{
    return !Current().done.empty();
}

bool SceneHistory::CanRedo() const
{
    return !Current().undone.empty();
}

bool SceneHistory::Undo()
{
    Steps &current = Current();
    if (current.done.empty()) {
        return false;
    }
    Step step = std::move(current.done.back());
    current.done.pop_back();
    // Apply may change the step's id and saved data, so the step goes onto the other list only
    // afterwards.
    Apply(step, true);
    current.undone.push_back(std::move(step));
    return true;
}

bool SceneHistory::Redo()
{
    Steps &current = Current();
    if (current.undone.empty()) {
        return false;
    }
    Step step = std::move(current.undone.back());
    current.undone.pop_back();
    Apply(step, false);
    current.done.push_back(std::move(step));
    return true;
}
