#pragma once

#include "broadcast/ObsHandles.h"

class QObject;

// Turns a camera's item around once the camera reports a size, so that the flipped item covers
// the area the unflipped one did. A camera reports its size once frames arrive: until then a flip
// has nothing to turn around (an item of width 0 would end up beside the canvas). Looks every
// 100 ms while the context lives, and leaves the item as it is when no size comes within 10 s.
void MirrorWhenSized(QObject *context, ObsSceneItem item, bool horizontally, bool vertically);
