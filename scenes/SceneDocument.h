#pragma once

#include "media/ObsHandles.h"

class SceneModel;

// The three root scenes as a document that survives the program: for each scene its items from
// the bottom up, each with its source as libobs saves one (kind, name, settings, filters, audio)
// and its place (position, scale, rotation, crop, bounds, visibility). The watermark is not in it;
// it is rebuilt from the preferences.

ObsData SaveItem(obs_sceneitem_t *item);
// The item's place only, without its source.
ObsData SaveItemPlace(obs_sceneitem_t *item);
// Adds the saved item on top of the scene; its source is made anew, even where its device or file
// is gone (it then shows nothing). Empty when the data holds no source.
ObsSceneItem RestoreItem(obs_scene_t *scene, obs_data_t *saved);
// Puts the saved place back on an item.
void ApplyItemPlace(obs_sceneitem_t *item, obs_data_t *saved);
// Carries a saved place (or a whole saved item) over to a canvas of another size, the ratios
// being new size over old: position, scale and bounds follow the canvas; the crop is in the
// source's own pixels and stays.
void ScaleItemPlace(obs_data_t *saved, double ratioX, double ratioY);
// Carries every item of the three scenes (not the watermark) over to a canvas of another size, so
// that the picture looks the same.
void ScaleScenes(const SceneModel &scenes, double ratioX, double ratioY);

ObsData SaveScenes(const SceneModel &scenes);
// Adds the document's items to the (empty) scenes and continues the name counters from their
// names; false when the document is not one of ours. A document saved on a canvas of another size
// (the preset changed meanwhile) is carried over to the current one.
bool RestoreScenes(SceneModel &scenes, obs_data_t *document);
