/*
 * Moves scene items between canvas orientations by reading and writing saved places rather than
 * touching transforms one by one. TurnItem stores the item's live place under the old orientation,
 * looks up the one for the new orientation, fits a copy when there is none, and applies the
 * result. The kept places live in a "places" object within the item's private settings, with one
 * entry per orientation.
 */
#include "scenes/OrientationPlaces.h"

#include "scenes/SceneDocument.h"
#include "scenes/SceneModel.h"

#include <obs.h>

#include <algorithm>

namespace {

constexpr const char *PlacesKey = "places";

const char *OrientationKey(CanvasSize canvas)
{
    return OrientationOf(canvas.width, canvas.height) == CanvasOrientation::Portrait ? "portrait" : "landscape";
}

ObsData PrivateSettings(obs_sceneitem_t *item)
{
    return ObsData(obs_sceneitem_get_private_settings(item));
}

} // namespace

void FitItemPlace(obs_data_t *place, CanvasSize from, CanvasSize to)
{
    if (from.width == 0 || from.height == 0 || to.width == 0 || to.height == 0) {
        return;
    }
    // The smaller ratio keeps the whole old canvas visible. From 1920×1080 to 1080×1920 the ratios
    // are 0.5625 and about 1.78, so 0.5625 is used; the offsets become 0 and (1920 − 607.5) / 2 =
    // 656.25, and an item at (0, 0) lands at (0, 656.25).
    const double scale =
        std::min(static_cast<double>(to.width) / from.width, static_cast<double>(to.height) / from.height);
    const double offsetX = (to.width - from.width * scale) / 2;
    const double offsetY = (to.height - from.height * scale) / 2;
    // Scaling comes before the shift, as the offsets are already in pixels of the new canvas.
    ScaleItemPlace(place, scale, scale);
    vec2 position;
    obs_data_get_vec2(place, "pos", &position);
    position.x = static_cast<float>(position.x + offsetX);
    position.y = static_cast<float>(position.y + offsetY);
    obs_data_set_vec2(place, "pos", &position);
}

void KeepPlace(obs_sceneitem_t *item, CanvasSize canvas)
{
    const ObsData settings = PrivateSettings(item);
    if (!settings) {
        return;
    }
    // An existing object is extended, so the entry of the other orientation survives.
    ObsData places(obs_data_get_obj(settings.Get(), PlacesKey));
    if (!places) {
        places = ObsData(obs_data_create());
    }
    const ObsData place = SaveItemPlace(item);
    obs_data_set_int(place.Get(), "canvas_width", canvas.width);
    obs_data_set_int(place.Get(), "canvas_height", canvas.height);
    obs_data_set_obj(places.Get(), OrientationKey(canvas), place.Get());
    obs_data_set_obj(settings.Get(), PlacesKey, places.Get());
}

ObsData KeptPlace(obs_sceneitem_t *item, CanvasSize canvas)
{
    const ObsData settings = PrivateSettings(item);
    const ObsData places(settings ? obs_data_get_obj(settings.Get(), PlacesKey) : nullptr);
    const ObsData kept(places ? obs_data_get_obj(places.Get(), OrientationKey(canvas)) : nullptr);
    if (!kept) {
        return {};
    }
    // A copy is scaled, since obs_data_get_obj hands out the stored object itself and scaling that
    // would change the kept place.
    ObsData place(obs_data_create());
    obs_data_apply(place.Get(), kept.Get());
    const auto keptWidth = static_cast<double>(obs_data_get_int(kept.Get(), "canvas_width"));
    const auto keptHeight = static_cast<double>(obs_data_get_int(kept.Get(), "canvas_height"));
    // A place kept on 1920×1080 and asked for on 1280×720 is scaled by 2/3 on both axes. Without a
    // recorded canvas size it is returned as it was kept.
    if (keptWidth > 0 && keptHeight > 0 && (keptWidth != canvas.width || keptHeight != canvas.height)) {
        ScaleItemPlace(place.Get(), canvas.width / keptWidth, canvas.height / keptHeight);
    }
    return place;
}

ObsData KeptPlaces(obs_sceneitem_t *item)
{
    const ObsData settings = PrivateSettings(item);
    return ObsData(settings ? obs_data_get_obj(settings.Get(), PlacesKey) : nullptr);
}

void SetKeptPlaces(obs_sceneitem_t *item, obs_data_t *places)
{
    const ObsData settings = PrivateSettings(item);
    if (settings && places != nullptr) {
        obs_data_set_obj(settings.Get(), PlacesKey, places);
    }
}

void TurnItem(obs_sceneitem_t *item, CanvasSize from, CanvasSize to)
{
    // This must precede ApplyItemPlace, which overwrites the live place. Visibility and lock are
    // part of a place, so they too are kept per orientation.
    KeepPlace(item, from);
    ObsData place = KeptPlace(item, to);
    if (!place) {
        place = SaveItemPlace(item);
        FitItemPlace(place.Get(), from, to);
    }
    ApplyItemPlace(item, place.Get());
}

void TurnScenes(const SceneModel &scenes, CanvasSize from, CanvasSize to)
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        for (const ObsSceneItem &item : ItemsOf(scenes.Scene(index))) {
            if (!SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                TurnItem(item.Get(), from, to);
            }
        }
    }
}
