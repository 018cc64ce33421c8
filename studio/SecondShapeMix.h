#pragma once

#include "media/ObsHandles.h"
#include "media/StreamingConfiguration.h"
#include "scenes/WatermarkPlace.h"

#include <functional>
#include <memory>

class SceneModel;
class TwinScenes;
struct video_output;
using video_t = struct video_output;

// 横竖同播's second picture: the scenes mixed again on the other orientation's canvas, through a
// libobs view of its own (the programme's rate and format, the twin preset's size), showing the
// twin of the scene on air. The view is drawn only while an encoder takes its frames, so it costs
// nothing until a show starts; then, without a GPU, about as much again as the programme's own.
class SecondShapeMix {
public:
    // twin: the preset of the other orientation; watermarkPlace: where the watermark goes on it.
    SecondShapeMix(SceneModel &scenes, const StreamingConfiguration &twin, std::function<Point2()> watermarkPlace);
    ~SecondShapeMix();
    SecondShapeMix(const SecondShapeMix &) = delete;
    SecondShapeMix &operator=(const SecondShapeMix &) = delete;

    // The frames to encode; nullptr when libobs could not make the mix.
    video_t *Mix() const { return mix; }
    // The scene the programme shows or goes to: its twin is shown.
    void Show(obs_source_t *scene);

private:
    std::unique_ptr<TwinScenes> twins;
    ObsView view;
    video_t *mix = nullptr;
    int shownIndex = -1; // the root scene whose twin the view shows
};
