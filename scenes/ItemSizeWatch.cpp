#include "scenes/ItemSizeWatch.h"

#include <QTimer>

#include <obs.h>

#include <memory>

void WhenSized(QObject *context, ObsSceneItem item,
               std::function<void(obs_sceneitem_t *item, uint32_t width, uint32_t height)> then)
{
    auto *poll = new QTimer(context);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, attempts, held = std::move(item), then = std::move(then)] {
        obs_source_t *source = obs_sceneitem_get_source(held.Get());
        // The size the item shows: after the source's filters, a region's cut among them.
        const uint32_t width = obs_source_get_width(source);
        const uint32_t height = obs_source_get_height(source);
        if (width == 0 || height == 0) {
            if (++*attempts >= 100) {
                poll->deleteLater();
            }
            return;
        }
        poll->deleteLater();
        // An item removed meanwhile is left alone.
        if (obs_sceneitem_get_scene(held.Get()) != nullptr) {
            then(held.Get(), width, height);
        }
    });
    poll->start(100);
}
