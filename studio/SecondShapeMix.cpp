/*
 * Gives the view a video mix in the twin preset's size and keeps the twin of the current scene on
 * its channel 0. Show records the scene's index, and the Rebuilt handler compares against it to
 * replace only the twin on view.
 */
#include "studio/SecondShapeMix.h"

#include "scenes/SceneModel.h"
#include "scenes/TwinScenes.h"

#include <obs.h>

SecondShapeMix::SecondShapeMix(SceneModel &scenes, const StreamingConfiguration &twin,
                               std::function<Point2()> watermarkPlace)
    : twins(std::make_unique<TwinScenes>(scenes, CanvasSize{twin.width, twin.height}, std::move(watermarkPlace))),
      view(obs_view_create())
{
    obs_video_info video{};
    if (!view || !obs_get_video_info(&video)) {
        return;
    }
    // Only the sizes change; the other values stay as libobs reported them for the running video.
    // An earlier return leaves mix null.
    video.base_width = twin.width;
    video.base_height = twin.height;
    video.output_width = twin.width;
    video.output_height = twin.height;
    mix = obs_view_add2(view.Get(), &video);
    Show(scenes.Programme().Target().Get());
    // A twin laid anew takes the place of the one shown.
    QObject::connect(twins.get(), &TwinScenes::Rebuilt, twins.get(), [this](int index) {
        if (index == shownIndex) {
            obs_view_set_source(view.Get(), 0, twins->TwinOf(index));
        }
    });
}

SecondShapeMix::~SecondShapeMix()
{
    if (view) {
        // Emptying the channel first makes the view let go of its twin.
        obs_view_set_source(view.Get(), 0, nullptr);
    }
    view.Reset(); // the mix goes with it, before the twins it shows
    twins.reset();
}

void SecondShapeMix::Show(obs_source_t *scene)
{
    shownIndex = twins->IndexOf(scene);
    if (view) {
        obs_view_set_source(view.Get(), 0, twins->TwinOf(shownIndex));
    }
}
