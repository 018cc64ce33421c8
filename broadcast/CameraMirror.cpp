/*
 * Polls a scene item with a timer until its camera has both a width and a height, then flips it
 * once by applying the scale and position from MirroredPose and ends the timer.
 */
#include "broadcast/CameraMirror.h"

#include "broadcast/BroadcastFormulas.h"

#include <QTimer>

#include <obs.h>

#include <memory>

void MirrorWhenSized(QObject *context, ObsSceneItem item, bool horizontally, bool vertically)
{
    auto *poll = new QTimer(context);
    auto attempts = std::make_shared<int>(0);
    // The lambda takes over the item handle, so it lasts until poll is deleted. The count sits
    // behind a shared pointer because a lambda that is not mutable cannot change its own captures.
    QObject::connect(poll, &QTimer::timeout, context, [poll, attempts, held = std::move(item), horizontally, vertically] {
        obs_source_t *camera = obs_sceneitem_get_source(held.Get());
        const uint32_t width = obs_source_get_base_width(camera);
        const uint32_t height = obs_source_get_base_height(camera);
        if (width == 0 || height == 0) {
            if (++*attempts >= 100) {
                poll->deleteLater();
            }
            return;
        }
        vec2 position, scale;
        obs_sceneitem_get_pos(held.Get(), &position);
        obs_sceneitem_get_scale(held.Get(), &scale);
        const ItemPose pose = MirroredPose({position.x, position.y, scale.x, scale.y}, width, height, horizontally, vertically);
        const vec2 newPosition{{{pose.x, pose.y}}}, newScale{{{pose.scaleX, pose.scaleY}}};
        obs_sceneitem_set_scale(held.Get(), &newScale);
        obs_sceneitem_set_pos(held.Get(), &newPosition);
        poll->deleteLater();
    });
    poll->start(100);
}
