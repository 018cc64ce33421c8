/*
 * Saves the scenes only when their JSON text differs from the text remembered in written. Restore
 * has to run before the first SaveIfChanged, which would otherwise find nothing remembered and
 * replace the stored document.
 */
#include "scenes/SavedScenes.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneModel.h"

#include <obs.h>

#include <sys/stat.h>

SavedScenes::SavedScenes(SceneModel &scenes, std::string path) : scenes(scenes), path(std::move(path)) {}

SavedScenes::Restored SavedScenes::Restore()
{
    platform::RemoveLeftoverTemporaryFiles(path);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return Restored::Nothing;
    }
    const std::string text = platform::ReadWholeFile(path);
    // An empty text gives no document and so ends in the branch that moves the file aside.
    const ObsData document(text.empty() ? nullptr : obs_data_create_from_json(text.c_str()));
    if (document && RestoreScenes(scenes, document.Get())) {
        // Remembers the scenes as they serialise now rather than the file's text, so the next
        // comparison is between two texts made the same way.
        written = obs_data_get_json(SaveScenes(scenes).Get());
        return Restored::Scenes;
    }
    // Kept for the streamer (or for us) to look at; the scenes start empty and are saved anew.
    keptAside = platform::MoveAside(path, "unreadable");
    platform::WriteDebugLine("the scenes document could not be read; it was kept as " + keptAside);
    return Restored::KeptAside;
}

bool SavedScenes::SaveIfChanged()
{
    const ObsData document = SaveScenes(scenes);
    const std::string text = obs_data_get_json(document.Get());
    if (text == written) {
        return true;
    }
    if (!platform::WriteFileAtomically(path, text, 0600)) {
        return false;
    }
    written = text;
    return true;
}
