#pragma once

#include "media/ObsHandles.h"
#include "media/OutputSignal.h"
#include "scenes/OrientationPlaces.h"
#include "scenes/WatermarkPlace.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>

class SceneModel;

// 横竖同播's second shape: a twin of each of the three scenes for the other orientation's canvas.
// A twin holds the same sources (nothing is captured twice), each at the place its item keeps for
// that orientation, or else a fitted copy of its place on screen; the watermark goes to its corner
// of the twin's canvas. A twin follows its scene, on the GUI thread: items added, removed,
// reordered, shown or hidden there are so in the twin.
class TwinScenes : public QObject {
    Q_OBJECT

public:
    TwinScenes(const SceneModel &scenes, CanvasSize twinCanvas, std::function<Point2()> watermarkPlace);
    ~TwinScenes() override;

    // Which root scene a source is (0 to 2); -1 for any other source.
    int IndexOf(obs_source_t *scene) const;
    // The twin of root scene index; nullptr for none.
    obs_source_t *TwinOf(int index) const;
    // Lays the twin of scene index anew from its scene.
    void Rebuild(int index);

signals:
    // A twin was laid anew, as a new scene in the place of the one before, which goes when this
    // returns: a mix showing that one shows the new one now.
    void Rebuilt(int index);

private:
    static void SceneChanged(void *data, calldata_t *call);

    const SceneModel &scenes;
    CanvasSize twinCanvas;
    std::function<Point2()> watermarkPlace;
    std::array<ObsScene, 3> twins;
    struct Watch {
        TwinScenes *twins;
        int index;
    };
    std::array<Watch, 3> watches;
    std::vector<OutputSignal> connections; // go first
};
