#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class VeskLiveSceneItemWindow;
}
using obs_sceneitem_t = struct obs_scene_item;

// One row of the scene item list: the source's name and buttons for its settings, order, removal
// and visibility, and the item's menu on a right click. The owner carries the actions out (and
// records them for undo).
class VeskLiveSceneItemWindow : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(obs_sceneitem_t *)> openSettings;
        std::function<void(obs_sceneitem_t *, bool up)> move;
        std::function<void(obs_sceneitem_t *)> remove;
        std::function<void(obs_sceneitem_t *, bool visible)> setVisible;
        std::function<void(obs_sceneitem_t *, QPoint globalPosition)> openMenu;
    };

    VeskLiveSceneItemWindow(obs_sceneitem_t *item, Actions actions);
    ~VeskLiveSceneItemWindow() override;

    // The row of the item picked in the preview stands out.
    void SetPicked(bool picked);

private:
    std::unique_ptr<Ui::VeskLiveSceneItemWindow> ui;
    obs_sceneitem_t *item;
    Actions actions;
};
