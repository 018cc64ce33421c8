/*
 * Holds the root scenes and decides which is being arranged and which is on air, two indices that
 * part only in studio mode. Select changes the first, and Take copies it to the second and starts
 * the programme's transition. New sources are named from the current scene's counters and added to
 * that scene, while the watermark is one source placed in all the root scenes and recognised by a
 * mark in its settings.
 */
#include "scenes/SceneModel.h"

#include "media/DeviceChoice.h"
#include "media/MediaPipeline.h"
#include "platform/X11Monitors.h"
#include "scenes/WatermarkPlace.h"

#include <obs.h>

#include <vector>

SceneModel::SceneModel()
{
    for (ObsScene &scene : rootScenes) {
        scene = ObsScene::Adopt(obs_scene_create_private("VeskLive.RootScene"));
    }
    // The first scene is put on air at once with Show, so the program starts without a transition
    // from nothing.
    if (rootScenes[0]) {
        programme.Show(obs_scene_get_source(rootScenes[0].Get()));
    }
}

SceneModel::~SceneModel() = default;

// An index outside 0 to SceneCount - 1 gives null, as does a scene that could not be created, so
// callers test the result.
obs_scene_t *SceneModel::Scene(int index) const
{
    return index >= 0 && index < SceneCount ? rootScenes[static_cast<size_t>(index)].Get() : nullptr;
}

void SceneModel::Select(int index)
{
    if (index < 0 || index >= SceneCount) {
        return;
    }
    currentSceneIndex = index;
    if (!studioMode) {
        Take();
    }
}

void SceneModel::SetStudioMode(bool on)
{
    studioMode = on;
    if (!on) {
        // With scene 0 on air and scene 2 being prepared, leaving studio mode makes 0 current
        // again. Scene 2 keeps what was arranged in it.
        currentSceneIndex = programmeIndex;
    }
}

void SceneModel::Take()
{
    // The index and the picture on air change together; with no scene, neither does. The source
    // pointer is borrowed from the scene and needs no release.
    if (obs_scene_t *scene = CurrentScene()) {
        programmeIndex = currentSceneIndex;
        programme.To(obs_scene_get_source(scene));
    }
}

void SceneModel::Restore(int onAir, int current, bool studio)
{
    // Saved indices may be out of range, and such a one becomes 0: an onAir of 5 shows the first
    // scene. Outside studio mode the saved current index is ignored, which keeps the two indices
    // equal.
    const auto within = [](int index) { return index >= 0 && index < SceneCount ? index : 0; };
    programmeIndex = within(onAir);
    if (obs_scene_t *scene = Scene(programmeIndex)) {
        programme.Show(obs_scene_get_source(scene));
    }
    studioMode = studio;
    currentSceneIndex = studio ? within(current) : programmeIndex;
}

std::string SceneModel::MakeSourceName(SourceKind kind)
{
    return names.Next(currentSceneIndex, kind);
}

ObsSceneItem SceneModel::AddToCurrentScene(obs_source_t *source)
{
    obs_scene_t *scene = CurrentScene();
    if (scene == nullptr || source == nullptr) {
        return {};
    }
    // obs_scene_add returns an item owned by the scene, so the handle takes a reference of its own
    // with Share. Adopt would release one that belongs to the scene.
    return ObsSceneItem::Share(obs_scene_add(scene, source));
}

// The capture is made with default settings first, because the list of screens is read from the
// properties of an existing source. The chosen values are then applied in one update.
ObsSource SceneModel::CreateScreenCapture(SourceKind kind, bool showCursor)
{
    const std::string name = MakeSourceName(kind);
    ObsSource capture =
        ObsSource::Adopt(obs_source_create_private(SourceKindInfoOf(kind).sourceId, name.c_str(), nullptr));
    if (!capture) {
        return capture;
    }
    const ObsData settings(obs_data_create());
    obs_data_set_bool(settings.Get(), CaptureCursorKey(), showCursor);
    // The primary monitor, where the region overlay shows too; an empty list leaves the default.
    const ObsProperties properties(obs_source_properties(capture.Get()));
    const std::vector<IntegerEntry> screens = ListPropertyIntegers(properties.Get(), SourceKeys::Screen);
    const QRect primary = platform::PrimaryMonitor().value_or(QRect());
    // Without a matching entry the key stays unset, and the update leaves the source's own choice
    // of screen.
    if (const auto screen = ScreenEntryOf(screens, primary.x(), primary.y(), primary.width(), primary.height())) {
        obs_data_set_int(settings.Get(), SourceKeys::Screen, *screen);
    }
    obs_source_update(capture.Get(), settings.Get());
    return capture;
}

ObsSceneItem SceneModel::AddFullScreenSource(bool showCursor)
{
    const ObsSource capture = CreateScreenCapture(SourceKind::FullScreen, showCursor);
    return capture ? AddToCurrentScene(capture.Get()) : ObsSceneItem{};
}

ObsSceneItem SceneModel::AddScreenRegionSource(const CaptureRegion &region, bool showCursor)
{
    const ObsSource capture = CreateScreenCapture(SourceKind::ScreenRegion, showCursor);
    return capture ? AddRegionOfCapture(capture.Get(), region) : ObsSceneItem{};
}

ObsSceneItem SceneModel::AddRegionOfCapture(obs_source_t *capture, const CaptureRegion &region)
{
    const std::string filterName = std::string(obs_source_get_name(capture)) + " Filter";
    const ObsSource filter = ObsSource::Adopt(obs_source_create_private(CropFilterId, filterName.c_str(), nullptr));
    if (filter) {
        const ObsData settings(obs_data_create());
        // With relative off, the crop filter takes cx and cy as the size to keep and not as
        // margins. A region at left 100, top 50, sized 640 by 360, keeps columns 100 to 739 and
        // rows 50 to 409.
        obs_data_set_bool(settings.Get(), "relative", false);
        obs_data_set_int(settings.Get(), "left", region.left);
        obs_data_set_int(settings.Get(), "top", region.top);
        obs_data_set_int(settings.Get(), "cx", region.width);
        obs_data_set_int(settings.Get(), "cy", region.height);
        obs_source_update(filter.Get(), settings.Get());
        // The capture holds its own reference to the filter, so the local handle can let go on
        // return.
        obs_source_filter_add(capture, filter.Get());
    }
    return AddToCurrentScene(capture);
}

bool SceneModel::IsWatermark(obs_source_t *source)
{
    // obs_source_get_settings returns a new reference, which the handle releases. A source without
    // the mark reads as false.
    const ObsData settings(obs_source_get_settings(source));
    return obs_data_get_bool(settings.Get(), SourceKeys::IsWatermark);
}

std::vector<ObsSceneItem> ItemsOf(obs_scene_t *scene)
{
    std::vector<ObsSceneItem> items;
    if (scene == nullptr) {
        return items;
    }
    // The callback only collects; returning true carries the enumeration on to the next item.
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<std::vector<ObsSceneItem> *>(param)->push_back(ObsSceneItem::Share(item));
            return true;
        },
        &items);
    return items;
}

void SceneModel::RemoveWatermark()
{
    for (const ObsScene &scene : rootScenes) {
        // ItemsOf gives a separate list of held items, so removing one does not disturb the loop
        // or free the item in use.
        for (const ObsSceneItem &item : ItemsOf(scene.Get())) {
            if (IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                obs_sceneitem_remove(item.Get());
            }
        }
    }
}

// Adds to what is there, so replacing a watermark takes a call to RemoveWatermark first. False
// means that the picture's source could not be created, and the scenes are then unchanged.
bool SceneModel::PlaceWatermark(const std::string &pngPath, const StreamingConfiguration &preset, uint8_t corner)
{
    const ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), SourceKeys::ImageFile, pngPath.c_str());
    // This mark is what IsWatermark looks for, and so what lets RemoveWatermark find the items
    // later.
    obs_data_set_bool(settings.Get(), SourceKeys::IsWatermark, true);
    const std::string name = MakeSourceName(SourceKind::ScreenRegion);
    const ObsSource watermark = ObsSource::Adopt(
        obs_source_create_private(SourceKindInfoOf(SourceKind::Image).sourceId, name.c_str(), settings.Get()));
    if (!watermark) {
        return false;
    }
    const Point2 place = WatermarkPosition(preset, corner);
    const vec2 position{{{place.x, place.y}}};
    for (const ObsScene &scene : rootScenes) {
        if (obs_sceneitem_t *item = scene ? obs_scene_add(scene.Get(), watermark.Get()) : nullptr) {
            obs_sceneitem_set_locked(item, true);
            obs_sceneitem_set_pos(item, &position);
        }
    }
    return true;
}
