/*
 * Maps a source kind to a newly built editor widget for the given source.
 */
#include "editors/SourceEditors.h"

#include "editors/VeskLiveCameraSettingsWindow.h"
#include "editors/VeskLiveGameAssetSelectWindow.h"
#include "editors/VeskLiveImageAssetSelectWindow.h"
#include "editors/VeskLiveStreamAssetSelectWindow.h"
#include "editors/VeskLiveTextAssetSelectWindow.h"
#include "editors/VeskLiveVideoAssetSelectWindow.h"
#include "editors/VeskLiveWindowAssetSelectWindow.h"

// The widget is created without a parent, so the caller has to give it one or delete it.
QWidget *MakeSourceEditor(SourceKind kind, obs_source_t *source)
{
    switch (kind) {
    case SourceKind::Camera:
        return new VeskLiveCameraSettingsWindow(source);
    case SourceKind::Image:
        return new VeskLiveImageAssetSelectWindow(source);
    case SourceKind::Video:
        return new VeskLiveVideoAssetSelectWindow(source);
    case SourceKind::Text:
        return new VeskLiveTextAssetSelectWindow(source);
    case SourceKind::Window:
        return new VeskLiveWindowAssetSelectWindow(source);
    case SourceKind::NetworkStream:
        return new VeskLiveStreamAssetSelectWindow(source);
    case SourceKind::Game:
        return new VeskLiveGameAssetSelectWindow(source);
    // These kinds are listed by name instead of under a default label, so that a compiler can warn
    // when a new kind is added but not handled here. They leave the switch and get a null pointer.
    case SourceKind::ScreenRegion:
    case SourceKind::FullScreen:
        break;
    }
    return nullptr;
}
