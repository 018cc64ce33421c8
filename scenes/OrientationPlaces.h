#pragma once

#include "media/ObsHandles.h"
#include "media/StreamingConfiguration.h"

#include <cstdint>

class SceneModel;

// Each item has a place for each orientation of the canvas. The place on screen is the item's own
// in libobs; the other orientation's waits in the item's private settings with the canvas it was
// made on, and goes into the scenes document with the item ("places"), so that turning the canvas
// and back finds every item where the streamer left it.

struct CanvasSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const CanvasSize &) const = default;
};

// Maps a saved place (SaveItemPlace) from one canvas onto one of other proportions as a boxed
// copy: one scale for both axes (the smaller of the two ratios) and centred, so nothing is
// squeezed; a picture that filled a landscape canvas crosses the middle of a portrait one.
void FitItemPlace(obs_data_t *place, CanvasSize from, CanvasSize to);

// Keeps the item's place on screen as its place for that canvas's orientation.
void KeepPlace(obs_sceneitem_t *item, CanvasSize canvas);
// The item's kept place for the orientation of that canvas, carried to it (scaled where the kept
// one was made on a canvas of the same orientation and another size); empty when it has none.
ObsData KeptPlace(obs_sceneitem_t *item, CanvasSize canvas);
// All the item's kept places, as the document stores them (empty when none), and back.
ObsData KeptPlaces(obs_sceneitem_t *item);
void SetKeptPlaces(obs_sceneitem_t *item, obs_data_t *places);

// Turns one item from one canvas to the other: it keeps its place on the old canvas and takes the
// one it kept for the new canvas's orientation, or else a fitted copy of its place on the old one.
void TurnItem(obs_sceneitem_t *item, CanvasSize from, CanvasSize to);
// Turns every item of the three scenes but the watermark.
void TurnScenes(const SceneModel &scenes, CanvasSize from, CanvasSize to);
