#pragma once

#include "media/ObsHandles.h"

#include <QPoint>

#include <functional>

class QMenu;
class QObject;
class QWidget;
class SceneHistory;

// How the item menu arranges an item on the canvas.
enum class ItemArrangement {
    Fit,
    Stretch,
    Centre,
    ResetSize,
    FlipHorizontally,
    FlipVertically,
    TurnClockwise,
    TurnAnticlockwise
};

// Arranges the item and records the change for undo (with a history).
void ArrangeItem(obs_sceneitem_t *item, ItemArrangement arrangement, SceneHistory *history);

// Fits a new item into the canvas once its source reports a size larger than the canvas (captures
// and cameras report it a little later); smaller ones keep their size. Not an undo step of its
// own: undoing the adding takes the item away.
void FitWhenSizedLarger(QObject *context, ObsSceneItem item);
// Mirrors a camera's item as the menu's flips do, once its source has a size (so the mirrored item
// covers the area the unmirrored one did; an item of width 0 would end up beside the canvas). Not
// an undo step of its own either.
void MirrorWhenSized(QObject *context, ObsSceneItem item, bool horizontally, bool vertically);

// The menu of a scene item, in the preview and on its row: the arrangements and "删除". It goes
// away when closed; its changes go into the history.
QMenu *ShowItemMenu(QWidget *parent, QPoint globalPosition, ObsSceneItem item, SceneHistory &history);
