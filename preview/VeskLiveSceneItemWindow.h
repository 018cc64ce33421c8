#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class VeskLiveSceneItemWindow;
}
typedef struct obs_scene_item obs_sceneitem_t;

// One row of the scene item list: the source's name and buttons for its settings, order, removal
// and visibility. Order changes and removal ask the owner to rebuild the list.
class VeskLiveSceneItemWindow : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> rebuildList;
        std::function<void(obs_sceneitem_t *)> aboutToRemove;
        std::function<void(obs_sceneitem_t *)> openSettings;
    };

    VeskLiveSceneItemWindow(obs_sceneitem_t *item, Actions actions);
    ~VeskLiveSceneItemWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveSceneItemWindow> ui;
    obs_sceneitem_t *item;
    Actions actions;
};
