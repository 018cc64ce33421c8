/*
 * Keeps a private second scene beside each root scene, holding the same sources laid out for
 * another canvas. The constructor listens to each scene's change signals and lays the first twins.
 * A signal only queues a rebuild on this object's thread; the rebuild reads the scene as it is by
 * then, lays a whole new twin, swaps it in and emits Rebuilt. Several signals in a row give one
 * rebuild each.
 */
#include "scenes/TwinScenes.h"

#include "platform/Guarded.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneModel.h"

#include <QMetaObject>

#include <obs.h>

#include <string>
#include <utility>

namespace {

// What a scene says when its items change otherwise than in place.
constexpr const char *ChangeSignals[] = {"item_add", "item_remove", "reorder", "item_visible", "refresh"};

} // namespace

TwinScenes::TwinScenes(const SceneModel &scenes, CanvasSize twinCanvas, std::function<Point2()> watermarkPlace)
    : scenes(scenes), twinCanvas(twinCanvas), watermarkPlace(std::move(watermarkPlace))
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        // Filled before connecting, since the callback gets this element's address. The array is a
        // member and does not move, so the address holds as long as the object.
        watches[static_cast<size_t>(index)] = {this, index};
        if (obs_scene_t *scene = scenes.Scene(index)) {
            signal_handler_t *handler = obs_source_get_signal_handler(obs_scene_get_source(scene));
            for (const char *change : ChangeSignals) {
                connections.emplace_back(handler, change, &TwinScenes::SceneChanged,
                                         &watches[static_cast<size_t>(index)]);
            }
        }
        // Laid after connecting, so a change made meanwhile queues another rebuild instead of
        // being lost.
        Rebuild(index);
    }
}

TwinScenes::~TwinScenes()
{
    connections.clear(); // no more calls, before the twins go
}

int TwinScenes::IndexOf(obs_source_t *scene) const
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        if (obs_scene_t *root = scenes.Scene(index); root != nullptr && obs_scene_get_source(root) == scene) {
            return index;
        }
    }
    return -1;
}

obs_source_t *TwinScenes::TwinOf(int index) const
{
    if (index < 0 || index >= SceneModel::SceneCount || !twins[static_cast<size_t>(index)]) {
        return nullptr;
    }
    // A borrowed pointer: obs_scene_get_source adds no reference, so it is good only until the
    // next Rebuild of this index replaces the twin.
    return obs_scene_get_source(twins[static_cast<size_t>(index)].Get());
}

void TwinScenes::Rebuild(int index)
{
    obs_scene_t *root = scenes.Scene(index);
    if (root == nullptr) {
        return;
    }
    // Laid as a new scene and put in the old one's place once whole: the mix never shows a twin
    // half laid.
    const std::string name = "VeskLive.TwinScene" + std::to_string(index + 1);
    ObsScene twin = ObsScene::Adopt(obs_scene_create_private(name.c_str()));
    if (!twin) {
        return;
    }
    obs_video_info video{};
    // Without video running there is no canvas size to read; the twin's own size then stands in,
    // so both sizes given to the fitting are equal.
    const CanvasSize shown = obs_get_video_info(&video) ? CanvasSize{video.base_width, video.base_height} : twinCanvas;
    for (const ObsSceneItem &item : ItemsOf(root)) {
        obs_source_t *source = obs_sceneitem_get_source(item.Get());
        obs_sceneitem_t *copy = obs_scene_add(twin.Get(), source);
        if (copy == nullptr) {
            continue;
        }
        // The watermark starts from its present place, as its position is set below. Other items
        // take the place kept for the twin's canvas, and if none is kept, their present place
        // fitted from the shown canvas.
        ObsData place = SceneModel::IsWatermark(source) ? SaveItemPlace(item.Get()) : KeptPlace(item.Get(), twinCanvas);
        if (!place) {
            place = SaveItemPlace(item.Get());
            FitItemPlace(place.Get(), shown, twinCanvas);
        }
        ApplyItemPlace(copy, place.Get());
        // Comes after ApplyItemPlace, which would otherwise put the scene's own position back over
        // the corner.
        if (SceneModel::IsWatermark(source) && watermarkPlace) {
            const Point2 corner = watermarkPlace();
            const vec2 position{{{corner.x, corner.y}}};
            obs_sceneitem_set_pos(copy, &position);
        }
        obs_sceneitem_set_visible(copy, obs_sceneitem_visible(item.Get()));
    }
    // The old twin is held until the function ends, after the signal, so a directly connected
    // receiver can move to the new one before this reference goes.
    const ObsScene old = std::exchange(twins.at(static_cast<size_t>(index)), std::move(twin));
    emit Rebuilt(index);
}

// Any thread a scene is changed on: the twin is laid anew on the GUI thread.
void TwinScenes::SceneChanged(void *data, calldata_t *)
{
    platform::Guarded("a twin scene's follow", [data] {
        const auto *watch = static_cast<const Watch *>(data);
        // With this object as context, Qt drops the queued call if the object is destroyed first.
        // The inner guard is needed because the lambda runs later, outside the outer one.
        QMetaObject::invokeMethod(
            watch->twins,
            [twins = watch->twins, index = watch->index] {
                platform::Guarded("a twin scene's follow", [twins, index] { twins->Rebuild(index); });
            },
            Qt::QueuedConnection);
    });
}
