/*
 * Converts the scenes to an obs_data document and back. SaveScenes walks the scenes and stores
 * each item as its place, its source and its kept orientation places; RestoreScenes rebuilds the
 * items in stored order and adapts them to the present canvas. The place functions work on their
 * own as well: SaveItemPlace reads a live item, ScaleItemPlace changes only the saved data, and
 * ApplyItemPlace writes it back to an item. OrientationPlaces builds on these same three.
 * Watermark items are left out of both saving and scaling.
 */
#include "scenes/SceneDocument.h"

#include "platform/DebugOutput.h"
#include "platform/FileCheck.h"
#include "scenes/OrientationPlaces.h"
#include "scenes/SceneModel.h"

#include <obs.h>

#include <algorithm>
#include <vector>

namespace {

// RestoreScenes refuses a document with any other number, so raising it makes existing documents
// unreadable unless they are converted there.
constexpr int DocumentVersion = 1;

// A picture or a video the document names that libobs would block on (a FIFO) or read without end
// (a device, a huge picture) is not handed to it: the item comes back empty, as with a missing file.
void ForgetUnusableFile(obs_data_t *sourceData)
{
    const std::string kind = obs_data_get_string(sourceData, "id");
    const ObsData settings(obs_data_get_obj(sourceData, "settings"));
    if (!settings) {
        return;
    }
    const char *key = nullptr;
    uint64_t maxBytes = UINT64_MAX;
    if (kind == "image_source") {
        key = "file";
        maxBytes = platform::MaxPictureFileBytes;
    } else if (kind == "ffmpeg_source" && obs_data_get_bool(settings.Get(), "is_local_file")) {
        key = "local_file";
    }
    // Other kinds of source, and an ffmpeg_source that does not play a local file, leave the key
    // null and pass through unchanged.
    const std::string path = key != nullptr ? obs_data_get_string(settings.Get(), key) : "";
    if (path.empty()) {
        return;
    }
    const platform::FileProblem problem = platform::CheckFile(path, maxBytes);
    // Only these two results clear the path. Any other one leaves it for libobs to deal with.
    if (problem == platform::FileProblem::NotRegular || problem == platform::FileProblem::TooLarge) {
        platform::WriteDebugLine("a scene's file was not opened, as it is " +
                                 std::string(platform::FileProblemText(problem)) + ": " + path);
        // The settings object is the one inside sourceData, not a copy, so the caller's load sees
        // the emptied path.
        obs_data_set_string(settings.Get(), key, "");
    }
}

} // namespace

ObsData SaveItem(obs_sceneitem_t *item)
{
    // The place's fields sit at the top level of the entry, beside "source" and "places". That is
    // why ScaleItemPlace and ApplyItemPlace can be given a whole entry.
    ObsData saved = SaveItemPlace(item);
    const ObsData source(obs_save_source(obs_sceneitem_get_source(item)));
    obs_data_set_obj(saved.Get(), "source", source.Get());
    // Its places for each orientation of the canvas; readers that know none pass them by.
    if (const ObsData places = KeptPlaces(item)) {
        obs_data_set_obj(saved.Get(), "places", places.Get());
    }
    return saved;
}

// Reads everything that places an item, including its crop, visibility and lock. The source and
// its settings are not part of it.
ObsData SaveItemPlace(obs_sceneitem_t *item)
{
    ObsData saved(obs_data_create());
    vec2 position, scale, bounds;
    obs_sceneitem_get_pos(item, &position);
    obs_sceneitem_get_scale(item, &scale);
    obs_sceneitem_get_bounds(item, &bounds);
    obs_data_set_vec2(saved.Get(), "pos", &position);
    obs_data_set_vec2(saved.Get(), "scale", &scale);
    obs_data_set_vec2(saved.Get(), "bounds", &bounds);
    obs_data_set_double(saved.Get(), "rot", obs_sceneitem_get_rot(item));
    obs_data_set_int(saved.Get(), "align", obs_sceneitem_get_alignment(item));
    obs_data_set_int(saved.Get(), "bounds_type", obs_sceneitem_get_bounds_type(item));
    obs_data_set_int(saved.Get(), "bounds_align", obs_sceneitem_get_bounds_alignment(item));
    obs_sceneitem_crop crop{};
    obs_sceneitem_get_crop(item, &crop);
    obs_data_set_int(saved.Get(), "crop_left", crop.left);
    obs_data_set_int(saved.Get(), "crop_top", crop.top);
    obs_data_set_int(saved.Get(), "crop_right", crop.right);
    obs_data_set_int(saved.Get(), "crop_bottom", crop.bottom);
    obs_data_set_bool(saved.Get(), "visible", obs_sceneitem_visible(item));
    obs_data_set_bool(saved.Get(), "locked", obs_sceneitem_locked(item));
    return saved;
}

// Expects a complete place as SaveItemPlace writes it. A missing flag reads as false, so an entry
// without "visible" would hide the item.
void ApplyItemPlace(obs_sceneitem_t *item, obs_data_t *saved)
{
    vec2 position, scale, bounds;
    obs_data_get_vec2(saved, "pos", &position);
    obs_data_get_vec2(saved, "scale", &scale);
    obs_data_get_vec2(saved, "bounds", &bounds);
    // libobs holds back the recalculation of the transform until the matching end call. The item
    // then changes once, not through mixtures such as the new position with the old scale.
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_set_alignment(item, static_cast<uint32_t>(obs_data_get_int(saved, "align")));
    obs_sceneitem_set_pos(item, &position);
    obs_sceneitem_set_scale(item, &scale);
    obs_sceneitem_set_rot(item, static_cast<float>(obs_data_get_double(saved, "rot")));
    obs_sceneitem_set_bounds_type(item, static_cast<obs_bounds_type>(obs_data_get_int(saved, "bounds_type")));
    obs_sceneitem_set_bounds_alignment(item, static_cast<uint32_t>(obs_data_get_int(saved, "bounds_align")));
    obs_sceneitem_set_bounds(item, &bounds);
    obs_sceneitem_crop crop{static_cast<int>(obs_data_get_int(saved, "crop_left")),
                            static_cast<int>(obs_data_get_int(saved, "crop_top")),
                            static_cast<int>(obs_data_get_int(saved, "crop_right")),
                            static_cast<int>(obs_data_get_int(saved, "crop_bottom"))};
    obs_sceneitem_set_crop(item, &crop);
    obs_sceneitem_defer_update_end(item);
    obs_sceneitem_set_visible(item, obs_data_get_bool(saved, "visible"));
    obs_sceneitem_set_locked(item, obs_data_get_bool(saved, "locked"));
}

ObsSceneItem RestoreItem(obs_scene_t *scene, obs_data_t *saved)
{
    const ObsData sourceData(obs_data_get_obj(saved, "source"));
    // A missing "id" reads as an empty string, so both cases end here, before libobs is asked for
    // a source of no kind.
    if (!sourceData || *obs_data_get_string(sourceData.Get(), "id") == '\0') {
        return {};
    }
    // Has to happen before the load, because creating the source may already open its file.
    ForgetUnusableFile(sourceData.Get());
    const ObsSource source = ObsSource::Adopt(obs_load_private_source(sourceData.Get()));
    if (!source) {
        return {};
    }
    // obs_scene_add returns a pointer without giving the caller a reference, unlike
    // obs_load_private_source, hence Share here and Adopt above.
    ObsSceneItem item = ObsSceneItem::Share(obs_scene_add(scene, source.Get()));
    if (item) {
        ApplyItemPlace(item.Get(), saved);
        if (const ObsData places(obs_data_get_obj(saved, "places")); places) {
            // TurnItem looks for the other orientation's place in the item's private settings, so
            // these must be back before RestoreScenes turns the item.
            SetKeptPlaces(item.Get(), places.Get());
        }
    }
    return item;
}

void ScaleItemPlace(obs_data_t *saved, double ratioX, double ratioY)
{
    // Both scale and bounds are changed, so the size follows whichever of them the item's bounds
    // type uses. With a ratio of 2/3, a position of 300 becomes 200 and a scale of 1.5 becomes 1.
    // The crop stays, as it counts pixels of the source, and so does the rotation. Kept places
    // nested in an entry are not touched either: they carry their own canvas size, and KeptPlace
    // scales them when they are read.
    for (const char *key : {"pos", "scale", "bounds"}) {
        vec2 value;
        obs_data_get_vec2(saved, key, &value);
        value.x = static_cast<float>(value.x * ratioX);
        value.y = static_cast<float>(value.y * ratioY);
        obs_data_set_vec2(saved, key, &value);
    }
}

void ScaleScenes(const SceneModel &scenes, double ratioX, double ratioY)
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        for (const ObsSceneItem &item : ItemsOf(scenes.Scene(index))) {
            if (!SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                // The live place goes through saved data and back, so that the scaling rule exists
                // only in ScaleItemPlace.
                const ObsData place = SaveItemPlace(item.Get());
                ScaleItemPlace(place.Get(), ratioX, ratioY);
                ApplyItemPlace(item.Get(), place.Get());
            }
        }
    }
}

ObsData SaveScenes(const SceneModel &scenes)
{
    ObsData document(obs_data_create());
    obs_data_set_int(document.Get(), "version", DocumentVersion);
    // The canvas the places are in, so that a document comes back right after a preset change.
    if (obs_video_info video{}; obs_get_video_info(&video)) {
        obs_data_set_int(document.Get(), "canvas_width", video.base_width);
        obs_data_set_int(document.Get(), "canvas_height", video.base_height);
    }
    const ObsDataArray sceneArray(obs_data_array_create());
    // Each scene gets an entry, with an empty item list when it has no root, because RestoreScenes
    // matches scenes by their index alone.
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        const ObsData scene(obs_data_create());
        const ObsDataArray items(obs_data_array_create());
        if (obs_scene_t *root = scenes.Scene(index)) {
            for (const ObsSceneItem &item : ItemsOf(root)) {
                if (!SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                    obs_data_array_push_back(items.Get(), SaveItem(item.Get()).Get());
                }
            }
        }
        obs_data_set_array(scene.Get(), "items", items.Get());
        obs_data_array_push_back(sceneArray.Get(), scene.Get());
    }
    obs_data_set_array(document.Get(), "scenes", sceneArray.Get());
    return document;
}

// Adds the document's items to the scenes without clearing what is there. False means that the
// document as a whole was refused, before anything was added; an item that cannot be rebuilt is
// skipped and the result is still true.
bool RestoreScenes(SceneModel &scenes, obs_data_t *document)
{
    const ObsDataArray sceneArray(obs_data_get_array(document, "scenes"));
    if (!sceneArray || obs_data_get_int(document, "version") != DocumentVersion) {
        return false;
    }
    // The canvas the document was saved on and the one now: of the same orientation, the places
    // scale with the canvas; turned, each item takes the place it kept for this orientation, or a
    // fitted copy.
    const CanvasSize saved{static_cast<uint32_t>(std::max<long long>(obs_data_get_int(document, "canvas_width"), 0)),
                           static_cast<uint32_t>(std::max<long long>(obs_data_get_int(document, "canvas_height"), 0))};
    // Without video information the canvas counts as unchanged, which gives ratios of 1 and no
    // turn.
    CanvasSize now = saved;
    if (obs_video_info video{}; obs_get_video_info(&video)) {
        now = {video.base_width, video.base_height};
    }
    // A document without canvas sizes reads as 0 × 0. Its places are then taken as they stand, and
    // the divisions below are avoided.
    const bool known = saved.width > 0 && saved.height > 0 && now.width > 0 && now.height > 0;
    const bool turned = known && OrientationOf(saved.width, saved.height) != OrientationOf(now.width, now.height);
    // From 1280×720 to 1920×1080 both ratios are 1.5, so a position of (100, 50) becomes (150,
    // 75). For a turned canvas they stay 1, since TurnItem needs the place in the old canvas's
    // pixels.
    const double ratioX = known && !turned ? static_cast<double>(now.width) / saved.width : 1.0;
    const double ratioY = known && !turned ? static_cast<double>(now.height) / saved.height : 1.0;
    // Surplus scenes in the document are ignored, and scenes it does not mention stay as they are.
    const size_t count = std::min<size_t>(obs_data_array_count(sceneArray.Get()), SceneModel::SceneCount);
    for (size_t index = 0; index < count; ++index) {
        const ObsData scene(obs_data_array_item(sceneArray.Get(), index));
        const ObsDataArray items(obs_data_get_array(scene.Get(), "items"));
        obs_scene_t *root = scenes.Scene(static_cast<int>(index));
        for (size_t i = 0; items && root != nullptr && i < obs_data_array_count(items.Get()); ++i) {
            const ObsData entry(obs_data_array_item(items.Get(), i));
            if (ratioX != 1.0 || ratioY != 1.0) {
                ScaleItemPlace(entry.Get(), ratioX, ratioY);
            }
            const ObsSceneItem item = RestoreItem(root, entry.Get());
            if (!item) {
                continue;
            }
            if (turned) {
                // Runs on the restored item, whose live place is still that of the saved canvas.
                // TurnItem keeps it for the old orientation before replacing it, so turning back
                // later finds it again.
                TurnItem(item.Get(), saved, now);
            }
            scenes.NoteSourceName(static_cast<int>(index), obs_source_get_name(obs_sceneitem_get_source(item.Get())));
        }
    }
    return true;
}
