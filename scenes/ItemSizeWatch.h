#pragma once

#include "media/ObsHandles.h"

#include <functional>

class QObject;

// Sources such as cameras and captures report their size once their first frame arrives. These
// act on an item once its source has a size (the size it shows, after its filters such as a
// region's cut): they look every 100 ms while the context lives, and
// leave the item as it is when no size comes within 10 s.
void WhenSized(QObject *context, ObsSceneItem item,
               std::function<void(obs_sceneitem_t *item, uint32_t width, uint32_t height)> then);
